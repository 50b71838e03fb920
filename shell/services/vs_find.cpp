// The find window: the find spec's parsing, the pattern and filter texts, and the window itself,
// whose entry reads the value through the chosen column's picture (a date or number column takes
// the value in its stored form) and which rebuilds its filter text after every event.
#include "shell/services/vs_find.h"

#include "dictionary/por_hilo.h"
#include "runtime/core/locale.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"
#include "shell/services/common_window.h"

namespace merix::services {
namespace {

constexpr std::size_t kToken = 32;
constexpr std::size_t kValueChars = 60;

// Counts characters, not bytes: the detour through UTF-32 keeps an accented letter, two bytes in
// UTF-8, from being split at the limit.
std::string Cut(std::string_view s, std::size_t chars) {
  std::u32string u = core::ToU32(s);
  if (u.size() > chars) u.resize(chars);
  return core::ToUtf8(u);
}

// An "s" in either case marks a text picture: "@s30" is one, "@n6" and an empty picture are not.
bool IsTextPicture(std::string_view picture) {
  return core::Lower(std::string(picture)).find('s') != std::string::npos;
}

// Keeps the value twice: shown_ as typed, for the entry, and stored_ in the form the pattern
// needs; TakeText sets both together. criteria_ follows every refresh, while the caller's title,
// value and find_next are references written only when a find button is accepted, so leaving by
// any other way changes nothing.
class VentanaBusqueda : public CommonWindow {
 public:
  VentanaBusqueda(FindColumns columns, std::string& title, std::string& value,
                  std::uint8_t& find_next, FindStart start)
      : CommonWindow(rt::WindowKind::Dialog, kTituloBusqueda, "vsFind",
                     {SizeRule::kHeightAtLeast9, false, false}),
        columns_(std::move(columns)),
        title_(title),
        value_(value),
        find_next_(find_next),
        start_(start) {
    Build();
  }

  // Empty until a find button is accepted; kept apart from criteria_, which is rebuilt while the
  // window is open.
  const std::string& Result() const { return result_; }

  int Init() override {
    if (int rv = CommonWindow::Init(); rv != rt::kLevelBenign) return rv;
    rt::Window& w = GetWindow();
    rt::ControlState& list = w.Control(fields_);
    // Rows count from 1, and 0 means there is no column. A title that matches none leaves the
    // first row chosen; a match at index 2 selects row 3.
    list.selected = columns_.titles.empty() ? 0 : 1;
    picture_ = "@s60";
    std::string wanted(core::TrimBlanks(title_));
    if (!wanted.empty()) {
      for (std::size_t i = 0; i < columns_.titles.size(); ++i)
        if (core::TrimBlanks(columns_.titles[i]) == wanted) {
          list.selected = static_cast<int>(i) + 1;
          picture_ = columns_.pictures[i].empty() ? "@s60" : columns_.pictures[i];
          break;
        }
    }
    // Must follow the column search, because TakeText reads through picture_. A last value that
    // does not read leaves the entry empty.
    if (start_ == FindStart::kLastValue) TakeText(value_);
    AddButtonResponse(cancel_, rt::ResponseCancelled);
    Open();
    PrepareOpenedWindow();
    w.Select(value_control_);
    return rt::kLevelBenign;
  }

  int OnNewSelection(int control) override {
    if (control == fields_) {
      // The entry reads its value through the picture of the column now chosen.
      int row = GetWindow().Control(fields_).selected;
      if (row >= 1 && row <= static_cast<int>(columns_.pictures.size())) {
        const std::string& p = columns_.pictures[static_cast<std::size_t>(row) - 1];
        picture_ = p.empty() ? "@s60" : p;
        GetWindow().Control(value_control_).picture = picture_;
        // The text already typed is read again under the new picture. TakeText leaves the old pair
        // in place when it fails, so both are cleared here, or a value from the former column
        // would stay in the filter.
        if (!TakeText(shown_)) shown_.clear(), stored_.clear();
      }
    }
    return CommonWindow::OnNewSelection(control);
  }

  int OnAccepted(int control) override {
    int rv = CommonWindow::OnAccepted(control);
    if (rv == rt::kLevelNotify) return rv;
    if (control == find_ || control == find_next_button_) {
      int row = GetWindow().Control(fields_).selected;
      if (row < 1 || row > static_cast<int>(columns_.titles.size())) {
        rt::Message("Select a field first.", "Error", rt::kIconExclamation);
        return rt::kLevelNotify;
      }
      // Brings criteria_ up to the value just accepted before it is copied to result_ below.
      Rebuild();
      title_ = columns_.titles[static_cast<std::size_t>(row) - 1];
      value_ = shown_;
      // Only ever set, never reset: the caller has to clear it before the call to tell the two
      // buttons apart.
      if (control == find_next_button_) find_next_ = 1;
      result_ = criteria_;
      SetResponse(rt::ResponseCompleted);
      Post(rt::ev::CloseWindow);
      return rt::kLevelNotify;
    }
    return rv;
  }

  // The filter text is rebuilt first, so the base class refreshes with criteria_ already current.
  void Refresh() override {
    Rebuild();
    CommonWindow::Refresh();
  }

 private:
  void Build() {
    rt::Window& w = GetWindow();
    auto place = [&](int id, int x, int y, int width, int height) {
      rt::ControlState& c = w.Control(id);
      c.x = x, c.y = y, c.width = width, c.height = height;
    };
    place(w.Add(rt::ControlType::Prompt, "?SEARCHFIELDS:Prompt", "&Campo a Buscar:"), 6, 6, 80, 10);
    fields_ = w.Add(rt::ControlType::List, "?SEARCHFIELDS");
    place(fields_, 6, 18, 150, 70);
    w.SetFormat(fields_, "140L(2)|M~Campo~@s32@");
    for (const std::string& t : columns_.titles)
      w.Control(fields_).rows.push_back(rt::TextRow({t}));
    place(w.Add(rt::ControlType::Prompt, "?SEARCHVALUE:Prompt", "&Cadena a Buscar:"), 6, 94, 80,
          10);
    value_control_ = w.Add(rt::ControlType::Entry, "?SEARCHVALUE");
    place(value_control_, 6, 106, 244, 12);
    rt::ControlState& v = w.Control(value_control_);
    v.picture = "@s60";
    v.tip = "Search for this value (wildcards accepted)";
    v.message = "(Eg. *computer*, Computer, Co??uter)";
    // Both callbacks capture this, so the window object must stay where it was built. When the
    // text does not read, the reason goes out through error and the former value stays.
    w.Bind(value_control_, rt::BindWith([this] { return shown_; },
                                        [this](std::string_view text, std::string& error) {
                                          if (TakeText(std::string(text))) return true;
                                          error = error_;
                                          return false;
                                        }));
    criteria_control_ = w.Add(rt::ControlType::String, "?MATCHCRITERIA");
    place(criteria_control_, 6, 124, 244, 10);
    // Only the display is cut to 128 characters; the filter returned to the caller is whole. The
    // setter accepts and drops any text, as the line is for reading only.
    w.Bind(criteria_control_, rt::BindWith([this] { return Cut(criteria_, 128); },
                                           [](std::string_view, std::string&) { return true; }));
    find_ = w.Add(rt::ControlType::Button, "?FIND", "&Buscar...");
    place(find_, 90, 140, 52, 14);
    w.Control(find_).is_default = true;
    find_next_button_ = w.Add(rt::ControlType::Button, "?FINDNEXT", "Buscar &Próximo");
    place(find_next_button_, 146, 140, 60, 14);
    cancel_ = w.Add(rt::ControlType::Button, "?CANCEL", "Cancelar");
    place(cancel_, 210, 140, 44, 14);
    // The size leaves 6 units beyond the last button: 210 + 44 = 254 across and 140 + 14 = 154
    // down.
    w.State().width = 260;
    w.State().height = 160;
  }

  // The typed text read through the entry's picture; false (with the reason) when it does not
  // read. A text picture keeps it as typed.
  bool TakeText(const std::string& text) {
    std::string typed = Cut(text, kValueChars);
    // Blank text is taken under any picture, so an emptied entry in a number column means no
    // value, not an error.
    if (IsTextPicture(picture_) || core::TrimBlanks(typed).empty()) {
      shown_ = typed;
      stored_ = std::string(core::ClipBlanks(typed));
      return true;
    }
    core::Deformatted d = core::DeformatPicture(typed, picture_);
    if (!d) {
      error_ = d.error;
      return false;
    }
    // Assigned only once the text has been read, so a failure leaves shown_ and stored_ agreeing
    // with each other.
    shown_ = typed;
    stored_ = d.value->AsText();
    return true;
  }

  void Rebuild() {
    int row = GetWindow().Control(fields_).selected;
    if (row < 1 || row > static_cast<int>(columns_.fields.size())) {
      criteria_.clear();
      return;
    }
    // The chosen column's picture says whether the value is wrapped in stars.
    std::string field(core::TrimBlanks(columns_.fields[static_cast<std::size_t>(row) - 1]));
    // A stored "12" under "@n6" stays bare and gives MATCH(USU:Cod_Usuario,'12',17) for that
    // field; under a text picture it would become '*12*'.
    criteria_ = FindCriterion(
        field, PatternValue(stored_, columns_.pictures[static_cast<std::size_t>(row) - 1]));
  }

  FindColumns columns_;
  std::string& title_;
  std::string& value_;
  std::uint8_t& find_next_;
  FindStart start_;
  std::string picture_ = "@s60";
  std::string shown_, stored_, error_, criteria_, result_;
  int fields_ = 0, value_control_ = 0, criteria_control_ = 0;
  int find_ = 0, find_next_button_ = 0, cancel_ = 0;
};

}  // namespace

// Tokens go to the three lists in turn by n % 3. An empty token between two bars is kept, so the
// later ones hold their places, while a bar at the very end adds nothing.
FindColumns ParseFindSpec(std::string_view spec) {
  FindColumns out;
  std::string_view rest = core::TrimBlanks(spec);
  int n = 0;
  while (!rest.empty()) {
    std::size_t bar = rest.find('|');
    std::string token = Cut(rest.substr(0, bar), kToken);
    std::vector<std::string>& into = n % 3 == 0   ? out.titles
                                     : n % 3 == 1 ? out.pictures
                                                  : out.fields;
    into.push_back(token);
    ++n;
    // Needed for a last token without a bar: npos + 1 wraps to 0, so remove_prefix would drop
    // nothing and the loop would never end.
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  // Titles are filled first in each group of three, so this only ever pads, and one row index is
  // valid in all three lists.
  out.pictures.resize(out.titles.size());
  out.fields.resize(out.titles.size());
  return out;
}

// An apostrophe left single would end the quoted pattern inside MATCH early.
std::string vsDoubleQuotes(std::string_view text) {
  std::string out;
  for (char c : core::ClipBlanks(text)) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

std::string PatternValue(std::string_view value, std::string_view picture) {
  std::string v(core::ClipBlanks(value));
  if (v.empty() || v.find_first_of("*?") != std::string::npos || !IsTextPicture(picture)) return v;
  return "*" + v + "*";
}

std::string FindCriterion(std::string_view field, std::string_view pattern) {
  return "MATCH(" + std::string(core::TrimBlanks(field)) + ",'" + vsDoubleQuotes(pattern) + "',17)";
}

std::string vsFind(std::string_view columns, std::string& title, std::string& value,
                   std::uint8_t& find_next, FindStart start) {
  VentanaBusqueda ventana(ParseFindSpec(columns), title, value, find_next, start);
  int response = ventana.Run();
  dictionary::RespuestaGlobal() = static_cast<std::uint8_t>(response);
  // Any response other than ResponseCompleted gives "", so an empty result always means that no
  // search was asked for.
  return response == rt::ResponseCompleted ? ventana.Result() : std::string();
}

}  // namespace merix::services
