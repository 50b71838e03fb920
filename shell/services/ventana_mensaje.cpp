/*
 * Shows a message box that sizes itself to its text, icon and buttons, and returns the answer.
 * VentanaMensaje cuts the short arguments, passes the text to the audit function and runs one
 * CuadroMensaje. Init creates the controls in a small hidden window, OnOpenWindow lays them out
 * and shows it, OnAccepted records the press, and Result is read once Run has returned.
 * InstalarVentanaMensaje routes the runtime's messages here. The audit function is shared by all
 * threads under a mutex; the layout state belongs to a single message.
 */
#include "shell/services/ventana_mensaje.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include "runtime/core/cp1252.h"
#include "runtime/core/text.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/procedure_window.h"
#include "runtime/ui/window.h"

namespace merix::services {

// Set to 1 when F12 is pressed in a message, before the support procedure is called, so that
// procedure can already read it.
std::atomic<unsigned char> SoporteDesdeMensaje{0};

namespace {

// The captions of the button bits, in bit order, as the window shows them.
constexpr std::array<const char*, 8> kCaptions = {"Aceptar",    "&Si",      "&No",      "&Abortar",
                                                  "&Reitentar", "&Ignorar", "Cancelar", "&Ayuda"};
// Bit 6, the seventh caption, "Cancelar". Result gives this answer when the window is closed
// without a press.
constexpr unsigned kCancelBit = 64;

constexpr std::size_t kArgWidth = 255;
constexpr std::size_t kCaptionWidth = 20;
// Matches the number of captions and of button controls that Init creates; AddButtons must not go
// past it.
constexpr int kMaxButtons = 8;

// Design sizes, in dialog units.
constexpr int kImageX = 0, kImageY = 9, kImageW = 19, kImageH = 21;
// A full row takes 4 * 50 + 3 * 5 = 215 units, and eight buttons fill two rows.
constexpr int kButtonW = 50, kButtonH = 14, kGap = 5, kPerRow = 4;
constexpr int kMinTextWidth = 160;

std::mutex g_audit_mutex;
std::function<void(std::string_view)> g_audit;  // guarded by g_audit_mutex

// The limit counts characters; CharOffset turns it into the byte position where the cut falls.
std::string Cut(std::string_view s, std::size_t chars) {
  return std::string(s.substr(0, core::CharOffset(s, chars)));
}

bool Blank(const std::optional<std::string>& s) {
  return !s || core::TrimBlanks(*s).empty();
}

// Decides how the buttons argument is read: "6" is a set of bits, while "6a", "-1" and
// "Seguir|Salir" are caption lists.
bool IsNumber(std::string_view s) {
  std::string_view t = core::TrimBlanks(s);
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Halves are exact; the place keeps whole units.
int Whole(double v) {
  // Truncates toward zero: 7.5 gives 7 and -7.5 gives -7.
  return static_cast<int>(std::trunc(v));
}

struct Button {
  int control = 0;
  std::string caption;
  unsigned value = 0;
};

class CuadroMensaje : public rt::ProcedureWindow {
 public:
  explicit CuadroMensaje(const rt::MessageArgs& args)
      : ProcedureWindow(rt::WindowKind::Dialog, "", "VentanaMensaje"), args_(args) {
    KeepPlace(false);  // it centres itself on every message
  }

  // All eight buttons are created hidden, because which ones are needed is not settled until
  // Layout. The font of the text is set here and Measure later uses it.
  int Init() override {
    rt::Window& w = GetWindow();
    w.State().width = 15;
    w.State().height = 15;
    w.State().hidden = true;  // shown once laid out
    w.State().font = {"MS Sans Serif", 8};
    text_ = w.Add(rt::ControlType::String, "?TEXT");
    rt::ControlState& t = w.Control(text_);
    t.auto_size = true;
    t.font = {"Microsoft Sans Serif", 8, 0x000000, 400};
    image_ = w.Add(rt::ControlType::Image, "?IMAGE");
    Place(image_, kImageX, kImageY, kImageW, kImageH);
    w.Control(image_).hidden = true;
    cartel_ =
        w.Add(rt::ControlType::String, "?CARTELF12", "F12: Enviar Mail de Soporte a Tessavolta");
    w.Control(cartel_).auto_size = true;
    w.Control(cartel_).font = {"Microsoft Sans Serif", 8, 0x0000FF, rt::kFontBold};
    for (int i = 1; i <= kMaxButtons; ++i) {
      int id = w.Add(rt::ControlType::Button, "?BUTTON" + std::to_string(i));
      Place(id, 0, 0, kButtonW, kButtonH);
      w.Control(id).hidden = true;
      w.Control(id).cursor = "mano.cur";
      button_controls_.push_back(id);
    }
    // Without this alert, OnWindowEvent would not get F12 as an AlertKey event.
    w.Alert(rt::key::F12);
    Open();
    return rt::kLevelBenign;
  }

  int OnOpenWindow() override {
    Layout();
    GetWindow().State().hidden = false;
    return rt::kLevelBenign;
  }

  int OnAccepted(int control) override {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      if (buttons_[i].control != control) continue;
      // A caption list answers with the position from 1, a bit set with the bit's value: the third
      // caption gives 3, while "&No" gives 4.
      result_ = list_mode_ ? static_cast<unsigned>(i + 1) : buttons_[i].value;
      pressed_ = true;
      Post(rt::ev::CloseWindow);
      return rt::kLevelNotify;
    }
    return rt::kLevelBenign;
  }

  // F12 does not close the message; the user still has to answer it when the called procedure
  // returns.
  int OnWindowEvent(const rt::Event& e) override {
    if (e.code == rt::ev::AlertKey && e.keycode == rt::key::F12) {
      SoporteDesdeMensaje = 1;
      // Until the support mail exists, F12 says so as the menu items do.
      if (rt::HasProcedure(kProcedimientoSoporte))
        rt::CallProcedure(kProcedimientoSoporte);
      else if (rt::HasProcedure(kProcedimientoNoDisponible))
        rt::CallProcedure(kProcedimientoNoDisponible, {kProcedimientoSoporte});
      return rt::kLevelNotify;
    }
    return ProcedureWindow::OnWindowEvent(e);
  }

  // Closing without a press counts as Cancel if that button was offered, or as the sole button if
  // there is just one; otherwise the answer is 0. With bits 70 (2 + 4 + 64) it is 64, with bits 6
  // it is 0.
  unsigned Result() const {
    if (pressed_) return result_;
    if (!list_mode_) {
      for (const Button& b : buttons_)
        if (b.value == kCancelBit) return kCancelBit;
    }
    if (buttons_.size() == 1) return list_mode_ ? 1 : buttons_.front().value;
    return 0;
  }

 private:
  void Place(int id, int x, int y, int width, int height) {
    rt::ControlState& c = GetWindow().Control(id);
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
  }

  void Resize(int width, int height) {
    GetWindow().State().width = width;
    GetWindow().State().height = height;
  }

  // The label's size as it sizes itself to `text`.
  std::pair<int, int> Measure(const std::string& text) {
    rt::UiRequest r;
    r.kind = rt::RequestKind::TextExtent;
    r.window = GetWindow().Id();
    r.text = text;
    r.font = GetWindow().Control(text_).font;
    rt::UiReply reply = rt::CurrentBackend()->Ask(r);
    return {reply.width, reply.height};
  }

  // Each step grows the window from what the previous one left, so the order matters: icon, text,
  // buttons, and the final position once the size is known.
  void Layout() {
    rt::Window& w = GetWindow();
    rt::WindowState& s = w.State();
    // Caption.
    if (!Blank(args_.caption)) s.title = core::TrimBlanks(*args_.caption);
    // Icon.
    bool icon = !Blank(args_.icon);
    if (icon) {
      rt::ControlState& img = w.Control(image_);
      img.hidden = false;
      img.icon = core::TrimBlanks(*args_.icon);
      // Starts from the icon's corner, 19 by 30, instead of the 15 by 15 given by Init.
      Resize(img.x + img.width, img.y + img.height);
    }
    // Text.
    std::string text(core::TrimBlanks(args_.text));
    int W = s.width, H = s.height;
    std::vector<std::string> pieces = core::SplitBars(text);
    int tw = 0, line_height = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      // Every line but the last is measured with its line break. The widest line sets the width
      // and the tallest sets the height used for all.
      auto [mw, mh] = Measure(i + 1 < pieces.size() ? pieces[i] + "\r\n" : pieces[i]);
      tw = std::max(tw, mw);
      line_height = std::max(line_height, mh - 2);
    }
    tw = std::max(tw, kMinTextWidth);
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) joined += (i ? "\r\n" : "") + pieces[i];
    w.Control(text_).text = joined;
    int th = line_height * static_cast<int>(pieces.size());
    const rt::ControlState& img = w.Control(image_);
    if (th > H) H = th + 10;
    // The text is at least 160 wide, so this widens the window: to 180 for the minimum without an
    // icon, or to 219 with one.
    if (tw > W) {
      W = tw + 20;
      if (icon) W += img.x + img.width + 20;
    }
    int tx, ty;
    if (icon) {
      tx = img.x + img.width + 20;
      // Text shorter than the icon is centred on the icon, taller text on the window. A height of
      // 10 gives 9 + 10.5 - 5 = 14.5, cut to 14.
      ty = th < img.height ? Whole(img.y + img.height / 2.0 - th / 2.0) : Whole(H / 2.0 - th / 2.0);
    } else {
      tx = Whole(W / 2.0 - tw / 2.0);
      ty = Whole(H / 2.0 - th / 2.0);
    }
    Place(text_, tx, ty, tw, th);
    Resize(W + 15, H);
    Place(cartel_, tx, ty + th + 4, 160, 10);
    // Buttons.
    AddButtons();
    int count = static_cast<int>(buttons_.size());
    W = s.width;
    H = s.height;
    int k = std::min(count, kPerRow);
    int rw = k * kButtonW + (k - 1) * kGap;
    // Only the first row needs checking, as the second never holds more buttons. Four buttons in a
    // window 195 wide make it 215 + 15 = 230.
    if (rw > W) W = rw + 15;
    int x = Whole(W / 2.0 - rw / 2.0);
    int y = ty + th + 22;
    int right = 0, bottom = 0;
    for (int i = 0; i < count; ++i) {
      // The fifth button starts a second row, centred by its own count: with six buttons, two
      // remain and take 105 units.
      if (i == kPerRow) {
        int rest = count - kPerRow;
        x = Whole(W / 2.0 - (rest * kButtonW + (rest - 1) * kGap) / 2.0);
        y += kButtonH + kGap;
      }
      Place(buttons_[i].control, x, y, kButtonW, kButtonH);
      right = std::max(right, x + kButtonW);
      bottom = std::max(bottom, y + kButtonH);
      x += kButtonW + kGap;
    }
    W = std::max(W, right);
    if (bottom > H) H = bottom + 5;
    Resize(W, H);
    // Default button. It also takes the focus, so that Enter presses it and not the first button
    // (a "delete?" question whose default is "&No" must not delete on Enter).
    int chosen = -1;
    for (int i = 0; i < count; ++i) {
      // Default 0 means the first button; otherwise it is a position in a caption list or a bit
      // value in a bit set.
      bool match = args_.default_button == 0 ? i == 0
                   : list_mode_              ? static_cast<unsigned>(i + 1) == args_.default_button
                                             : buttons_[i].value == args_.default_button;
      if (match) {
        chosen = i;
        break;
      }
    }
    // A default that matches no button falls to the last one.
    if (chosen < 0) chosen = count - 1;
    if (chosen >= 0) {
      w.Control(buttons_[chosen].control).is_default = true;
      w.Select(buttons_[chosen].control);
    }
    // Centred on the point where the small window opened.
    s.x = Whole(s.x - s.width / 2.0);
    // The height is final only now, after the buttons have been placed.
    s.y = Whole(s.y - s.height / 2.0);
    s.default_position = false;
    if (icon) {
      rt::ControlState& image = w.Control(image_);
      int image_right = image.x + image.width, image_bottom = image.y + image.height;
      // The icon moves last because its place depends on the final height. Its box becomes 29 wide
      // from 5, ending at 34, before the text at 39.
      Place(image_, 5, Whole(s.height / 2.0 - image.height / 2.0), image_right + 10, image_bottom);
    }
  }

  void AddButtons() {
    buttons_.clear();
    auto add = [&](std::string caption, unsigned value) {
      // Takes the next unused control, so the count of buttons already added is also the index.
      int id = button_controls_[buttons_.size()];
      rt::ControlState& c = GetWindow().Control(id);
      c.text = caption;
      c.hidden = false;
      buttons_.push_back({id, std::move(caption), value});
    };
    if (!Blank(args_.buttons) && !IsNumber(*args_.buttons)) {
      list_mode_ = true;
      std::vector<std::string> captions = core::SplitBars(*args_.buttons);
      for (std::size_t i = 0; i < captions.size() && i < kMaxButtons; ++i)
        add(Cut(captions[i], kCaptionWidth), 0);
      return;
    }
    list_mode_ = false;
    // Nine digits at most keep the value within 32 bits, and IsNumber has already ruled out other
    // characters, so stoul does not throw. A blank argument gives 0 and ends with the single
    // "Aceptar" below.
    unsigned long bits =
        Blank(args_.buttons)
            ? 0
            : std::stoul(std::string(core::TrimBlanks(*args_.buttons).substr(0, 9)));
    for (int bit = 0; bit < kMaxButtons; ++bit)
      if (bits & (1ul << bit)) add(kCaptions[bit], 1u << bit);
    // A number without any of the eight bits would leave the message with no way to answer it.
    if (buttons_.empty()) add(kCaptions[0], 1);
  }

  rt::MessageArgs args_;
  int text_ = 0, image_ = 0, cartel_ = 0;
  std::vector<int> button_controls_;
  std::vector<Button> buttons_;
  bool list_mode_ = false;
  // Tells a real press from a window closed some other way, which result_ alone could not.
  bool pressed_ = false;
  unsigned result_ = 0;
};

std::optional<std::string> CutArg(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  return Cut(*s, kArgWidth);
}

}  // namespace

unsigned VentanaMensaje(const rt::MessageArgs& given) {
  rt::MessageArgs args;
  args.text = given.text;  // whole: a message is never cut, the window grows to hold it
  args.caption = CutArg(given.caption);
  args.icon = CutArg(given.icon);
  args.buttons = CutArg(given.buttons);
  args.default_button = given.default_button;
  args.style = given.style;
  {
    std::function<void(std::string_view)> audit;
    {
      std::lock_guard lock(g_audit_mutex);
      // Copied under the lock but called outside it, so the audit function can show a message or
      // replace itself without a deadlock.
      audit = g_audit;
    }
    if (audit) audit(args.text);
  }
  CuadroMensaje controller(args);
  controller.Run();
  return controller.Result();
}

// Copies the views into owned strings and leaves cutting and auditing to the other overload.
unsigned VentanaMensaje(std::string_view text, std::optional<std::string_view> caption,
                        std::optional<std::string_view> icon,
                        std::optional<std::string_view> buttons, unsigned default_button,
                        unsigned style) {
  rt::MessageArgs args;
  args.text = std::string(text);
  if (caption) args.caption = std::string(*caption);
  if (icon) args.icon = std::string(*icon);
  if (buttons) args.buttons = std::string(*buttons);
  args.default_button = default_button;
  args.style = style;
  return VentanaMensaje(args);
}

void InstalarVentanaMensaje() {
  rt::SetMessageHook([](const rt::MessageArgs& args) { return VentanaMensaje(args); });
}

// An empty function turns auditing off. A message that has already taken its copy still calls the
// old one.
void SetAuditoriaMensaje(std::function<void(std::string_view)> hook) {
  std::lock_guard lock(g_audit_mutex);
  g_audit = std::move(hook);
}

}  // namespace merix::services
