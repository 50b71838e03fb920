// The query by form: its filter text, its saved queries (one INI key per query, the conditions
// as "field;operator;value" joined by "|", with those three characters escaped), and its window.
#include "shell/services/record_query.h"

#include "dictionary/programa.h"
#include "runtime/core/locale.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"
#include "shell/services/common_window.h"
#include "shell/services/vs_find.h"

namespace merix::services {
namespace {

constexpr const char* kNombres = "Consultas";  // the key that lists the saved names

// A field with no picture, or with an "s" anywhere in its picture in either case, counts as text:
// "@s30" is text, "@n10" is not. Filter quotes the value for text and reads it by the picture
// otherwise.
bool IsText(std::string_view picture) {
  return picture.empty() || core::Lower(picture).find('s') != std::string::npos;
}

std::string Quoted(std::string_view text) {
  return "'" + vsDoubleQuotes(text) + "'";
}

// The percent sign is escaped along with the two separators so that Unescape can reverse the
// result: "a|b" becomes "a%7Cb" and a typed "%7C" becomes "%257C".
std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '%' || c == '|' || c == ';') {
      // Room for the percent sign, two hex digits and the terminating null.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A percent sign with fewer than two characters after it is copied as it stands.
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      // Skips the two digits; the loop's own step passes the percent sign.
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Empty text gives no parts, but an empty part between or after separators is kept: "0;=;" gives
// "0", "=" and "". Load relies on that when it counts the parts of a condition.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = s.find(sep, start);
    out.emplace_back(s.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return out;
}

// The window: a row per field (title, operator, value), accept, clear, cancel, and the saved
// queries by name.
class VentanaConsulta : public CommonWindow {
 public:
  // Build reads the query's fields through query_, so the query must outlive the window and keep
  // its fields meanwhile.
  explicit VentanaConsulta(RecordQuery& query)
      : CommonWindow(rt::WindowKind::Dialog, kTituloConsulta, "RecordQuery",
                     {SizeRule::kHeightAtLeast9, false, false}),
        query_(query) {
    Build();
  }

  int Init() override {
    if (int rv = CommonWindow::Init(); rv != rt::kLevelBenign) return rv;
    AddButtonResponse(cancel_, rt::ResponseCancelled);
    // The controls already exist from the constructor, so conditions set earlier are in place when
    // the window opens.
    Show();
    Open();
    PrepareOpenedWindow();
    return rt::kLevelBenign;
  }

  int OnAccepted(int control) override {
    int rv = CommonWindow::OnAccepted(control);
    if (rv == rt::kLevelNotify) return rv;
    rt::Window& w = GetWindow();
    if (control == ok_) {
      // The conditions are taken first because Filter reads the query, not the controls. Building
      // the filter here is only a check: a value that does not fit its picture is reported and the
      // window stays open for correcting it.
      Take();
      std::string error;
      query_.Filter(&error);
      if (!error.empty()) {
        rt::Message(error, "Consulta", rt::kIconExclamation);
        return rt::kLevelNotify;
      }
      SetResponse(rt::ResponseCompleted);
      Post(rt::ev::CloseWindow);
    } else if (control == clear_) {
      // The window stays open with blank rows; accepting it then gives an empty filter.
      query_.Conditions().clear();
      Show();
    } else if (control == save_) {
      // Save writes the query's conditions, so what is on screen must be taken into them first.
      Take();
      std::string name(core::TrimBlanks(w.Control(name_).value));
      if (name.empty()) {
        rt::Message("Escriba el nombre de la consulta.", "Consulta", rt::kIconExclamation);
      } else if (core::Outcome o = query_.Save(name); !o) {
        rt::Message("No se pudo guardar la consulta: " + o.error, "Consulta", rt::kIconHand);
      } else {
        w.SetChoices(saved_, Joined(query_.SavedNames()));
      }
    } else if (control == load_) {
      std::string name(core::TrimBlanks(w.Control(saved_).value));
      // Load replaces the conditions only when it finds the query, so the rows are filled again
      // only then.
      if (!name.empty() && query_.Load(name)) Show();
    }
    return rv;
  }

 private:
  static std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : "|") + n;
    return out;
  }

  void Build() {
    rt::Window& w = GetWindow();
    // Returns the id it was given, so that a control can be added, placed and remembered in one
    // expression.
    auto place = [&](int id, int x, int y, int width, int height) {
      rt::ControlState& c = w.Control(id);
      c.x = x, c.y = y, c.width = width, c.height = height;
      return id;
    };
    std::string ops;
    for (const std::string& o : QueryOperators()) ops += (ops.empty() ? "" : "|") + o;
    int y = 6;
    // One row per field, 16 units apart. With two fields the rows stand at 6 and 22, the name at
    // 42, the saved queries at 60, the buttons at 82, and the window is 102 high.
    for (std::size_t i = 0; i < query_.Fields().size(); ++i) {
      std::string n = std::to_string(i + 1);
      place(w.Add(rt::ControlType::Prompt, "?Campo" + n, query_.Fields()[i].title), 6, y + 2, 80,
            10);
      int op = place(w.Add(rt::ControlType::DropList, "?Operador" + n), 90, y, 60, 12);
      w.SetChoices(op, ops);
      int value = place(w.Add(rt::ControlType::Entry, "?Valor" + n), 154, y, 120, 12);
      w.Control(value).picture = "@s60";
      ops_.push_back(op);
      values_.push_back(value);
      y += 16;
    }
    y += 4;
    place(w.Add(rt::ControlType::Prompt, "?Nombre:Prompt", "Consulta:"), 6, y + 2, 80, 10);
    name_ = place(w.Add(rt::ControlType::Entry, "?NombreConsulta"), 90, y, 120, 12);
    w.Control(name_).picture = "@s40";
    save_ = place(w.Add(rt::ControlType::Button, "?Guardar", "&Guardar"), 214, y, 60, 14);
    w.Control(save_).icon = "QkQBE.ico";
    y += 18;
    place(w.Add(rt::ControlType::Prompt, "?Guardadas:Prompt", "Guardadas:"), 6, y + 2, 80, 10);
    saved_ = place(w.Add(rt::ControlType::DropList, "?Guardadas"), 90, y, 120, 12);
    w.SetChoices(saved_, Joined(query_.SavedNames()));
    load_ = place(w.Add(rt::ControlType::Button, "?Cargar", "C&argar"), 214, y, 60, 14);
    w.Control(load_).icon = "QkLoad.ico";
    y += 22;
    ok_ = place(w.Add(rt::ControlType::Button, "?QOK", "&Aceptar"), 94, y, 56, 14);
    w.Control(ok_).is_default = true;
    clear_ = place(w.Add(rt::ControlType::Button, "?QCLEAR", "&Limpiar"), 154, y, 56, 14);
    cancel_ = place(w.Add(rt::ControlType::Button, "?QCANCEL", "&Cancelar"), 214, y, 60, 14);
    w.State().width = 282;
    w.State().height = y + 20;
  }

  // The controls' values into the query's conditions.
  void Take() {
    rt::Window& w = GetWindow();
    query_.Conditions().clear();
    for (std::size_t i = 0; i < values_.size(); ++i) {
      std::string value(core::ClipBlanks(w.Control(values_[i]).value));
      std::string op = w.Control(ops_[i]).value;
      // A row without a value makes no condition, whatever its operator.
      if (value.empty()) continue;
      query_.Conditions().push_back({static_cast<int>(i), op.empty() ? "=" : op, value});
    }
  }

  void Show() {
    rt::Window& w = GetWindow();
    // Rows without a condition must go back to blank and "=", or they would keep what an earlier
    // query showed.
    for (std::size_t i = 0; i < values_.size(); ++i) {
      w.Control(values_[i]).value.clear();
      w.Control(ops_[i]).value = "=";
    }
    for (const QueryCondition& c : query_.Conditions()) {
      // An index read from the settings file may lie outside the fields offered now. Where two
      // conditions name the same field, the later one is shown.
      if (c.field < 0 || c.field >= static_cast<int>(values_.size())) continue;
      w.Control(values_[static_cast<std::size_t>(c.field)]).value = c.value;
      w.Control(ops_[static_cast<std::size_t>(c.field)]).value = c.op;
    }
  }

  RecordQuery& query_;
  // Parallel lists of control ids: position i in both belongs to field i of the query, which is
  // how Take and Show turn rows into condition indexes.
  std::vector<int> ops_, values_;
  int name_ = 0, save_ = 0, saved_ = 0, load_ = 0, ok_ = 0, clear_ = 0, cancel_ = 0;
};

}  // namespace

// These texts are stored in saved queries and compared literally in Filter, so rewording one
// breaks queries already saved. None may contain "|", which separates them in the drop list.
const std::vector<std::string>& QueryOperators() {
  static const std::vector<std::string> ops = {
      "=", "<>", ">", ">=", "<", "<=", "Contiene", "Comienza con"};
  return ops;
}

RecordQuery::RecordQuery(std::string name, std::vector<QueryField> fields)
    : name_(std::move(name)), fields_(std::move(fields)) {}

// Parts are joined with AND. One unreadable value empties the whole filter, so a caller that
// passes no `error` cannot tell that from having no conditions. `error` is not cleared on success
// and should come in empty.
std::string RecordQuery::Filter(std::string* error) const {
  std::string out;
  for (const QueryCondition& c : conditions_) {
    if (c.field < 0 || c.field >= static_cast<int>(fields_.size())) continue;
    const QueryField& f = fields_[static_cast<std::size_t>(c.field)];
    std::string part;
    if (c.op == "Contiene" || c.op == "Comienza con") {
      // The pattern keeps the value as typed, for fields of any picture: "cha" gives '*cha*' for
      // contains and 'cha*' for begins with.
      std::string pattern = c.op == "Contiene" ? "*" + c.value + "*" : c.value + "*";
      part = "MATCH(" + f.expression + "," + Quoted(pattern) + ",17)";
    } else if (IsText(f.picture)) {
      // Both sides are put in upper case: "=" with "cha" gives UPPER(PRV:Provincia) = 'CHA'.
      part = "UPPER(" + f.expression + ") " + c.op + " " + Quoted(core::Upper(c.value));
    } else {
      core::Deformatted d = core::DeformatPicture(c.value, f.picture);
      if (!d) {
        if (error) *error = f.title + ": " + d.error;
        return {};
      }
      // The value goes in unquoted, as the plain text of what the picture read, not as the user
      // typed it.
      part = f.expression + " " + c.op + " " + d.value->AsText();
    }
    out += (out.empty() ? "" : " AND ") + part;
  }
  return out;
}

// Fields are stored by index, so reordering a query's fields changes what its saved queries mean.
// The query is written before the list of names; if that fails, the list is left alone.
core::Outcome RecordQuery::Save(std::string_view as) const {
  std::string text;
  for (const QueryCondition& c : conditions_)
    text += (text.empty() ? "" : "|") + std::to_string(c.field) + ";" + Escape(c.op) + ";" +
            Escape(c.value);
  dictionary::SettingsFile& ini = dictionary::GestorINI();
  // An empty query is stored as ";" because Load takes empty text for a missing query. Load splits
  // ";" into two parts instead of three, skips it, and ends with no conditions.
  if (core::Outcome o = ini.Update(name_, as, text.empty() ? ";" : text); !o) return o;
  std::vector<std::string> names = SavedNames();
  // A name already listed, in whatever case, keeps its listed spelling and the list is not
  // rewritten.
  for (const std::string& n : names)
    if (core::SameCaseFree(n, as)) return {};
  names.emplace_back(as);
  std::string joined;
  for (const std::string& n : names) joined += (joined.empty() ? "" : "|") + Escape(n);
  return ini.Update(name_, kNombres, joined);
}

bool RecordQuery::Load(std::string_view name) {
  std::string text = dictionary::GestorINI().Fetch(name_, name);
  if (text.empty()) return false;
  conditions_.clear();
  // Splitting comes before unescaping, so a "|" or ";" inside a value is not taken for a
  // separator.
  for (const std::string& part : Split(text, '|')) {
    std::vector<std::string> f = Split(part, ';');
    if (f.size() != 3 || f[0].empty()) continue;
    conditions_.push_back({std::atoi(f[0].c_str()), Unescape(f[1]), Unescape(f[2])});
  }
  return true;
}

std::vector<std::string> RecordQuery::SavedNames() const {
  std::vector<std::string> out;
  for (const std::string& n : Split(dictionary::GestorINI().Fetch(name_, kNombres), '|'))
    if (!n.empty()) out.push_back(Unescape(n));
  return out;
}

// The window edits this object's conditions directly, so the result only tells whether the user
// accepted; Filter then gives the text to apply.
bool RecordQuery::Ask() {
  VentanaConsulta ventana(*this);
  return ventana.Run() == rt::ResponseCompleted;
}

}  // namespace merix::services
