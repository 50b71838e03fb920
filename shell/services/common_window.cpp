// The common window steps: colouring by control kind, Enter as Tab, Esc to OK, the greyed Close
// item, the program's font and the focus highlight, in the order every form and tool window
// takes them.
#include "shell/services/common_window.h"

#include <algorithm>
#include <stdexcept>

#include "runtime/threads/events.h"
#include "runtime/ui/backend.h"

namespace merix::services {
namespace {

// One limit for two measures: points for a font, dialog units for a height.
constexpr int kMinimo = 9;

// The colour of one control, or nullopt to leave it as it is.
std::optional<rt::Color> ColorOf(const rt::ControlState& c) {
  // A control with a colour of its own is treated as a required one by most kinds, so that colour
  // marks the control and is then replaced by the standard one.
  bool propio = c.bg != rt::kNoColor;
  bool requerido_o_propio = c.required || propio;
  switch (c.type) {
    case rt::ControlType::Entry:
    case rt::ControlType::Spin:
      // The order of the tests is the precedence: a required entry that is also read-only or has a
      // "$" picture takes the required colour.
      if (requerido_o_propio) return colores::Requerido;
      if (c.read_only) return colores::SoloLectura;
      if (c.picture.find('$') != std::string::npos) return colores::Moneda;
      return std::nullopt;
    case rt::ControlType::Text:
      if (requerido_o_propio) return colores::TextoRequerido;
      if (c.read_only) return colores::SoloLectura;
      return colores::Texto;
    case rt::ControlType::Option:
    case rt::ControlType::Radio:
      if (requerido_o_propio) return colores::Requerido;
      return std::nullopt;
    case rt::ControlType::Check:
      if (requerido_o_propio) return colores::CasillaRequerida;
      return std::nullopt;
    case rt::ControlType::Combo:
    case rt::ControlType::DropList:
      // Being required does not colour these two kinds; only a colour of their own does.
      if (propio) return colores::Requerido;
      if (c.read_only) return colores::SoloLectura;
      return std::nullopt;
    case rt::ControlType::List:
      if (c.read_only && !requerido_o_propio) return colores::SoloLectura;
      return colores::Lista;
    default:
      return std::nullopt;
  }
}

// Texts, options and radio buttons are left out, so their font and height stay as designed.
bool TakesSizeRule(rt::ControlType t) {
  switch (t) {
    case rt::ControlType::Entry:
    case rt::ControlType::Spin:
    case rt::ControlType::Check:
    case rt::ControlType::Combo:
    case rt::ControlType::DropList:
    case rt::ControlType::List:
    case rt::ControlType::Button:
      return true;
    default:
      return false;
  }
}

}  // namespace

void ApplyControlTexts(rt::Window& window, const std::vector<ControlTexts>& texts) {
  for (const ControlTexts& t : texts) {
    int id = window.Find(t.control);
    // The texts before the unknown name have been applied by then; those after it are not.
    if (id == 0) throw std::logic_error("La ventana no tiene el control " + t.control);
    rt::ControlState& c = window.Control(id);
    // A text given as empty clears the caption, while one not given leaves it.
    if (t.text) c.text = *t.text;
    if (t.tip) c.tip = *t.tip;
    if (t.message) c.message = *t.message;
  }
}

VentanaEspera::VentanaEspera(std::string title, std::string icon,
                             const std::vector<std::pair<std::string, std::string>>& lines)
    : window_(rt::WindowKind::ToolWindow, std::move(title)) {
  constexpr int kAncho = 180, kLinea = 12, kTexto = 36;  // dialog units
  // Each control is set up before the next is added: adding one may move the others.
  window_.State().icon = icon;
  rt::ControlState& imagen = window_.Control(window_.Add(rt::ControlType::Image, "?Icono"));
  // The icon can be moved here because the window's state took its copy above.
  imagen.icon = std::move(icon);
  imagen.x = imagen.y = 8;
  imagen.width = imagen.height = 20;
  int y = 8;
  for (const auto& [name, text] : lines) {
    rt::ControlState& c = window_.Control(window_.Add(rt::ControlType::Prompt, name, text));
    c.x = kTexto, c.y = y, c.width = kAncho - kTexto - 8, c.height = 10;
    y += kLinea;
  }
  window_.State().width = kAncho;
  // The 28 is the foot of the image, 8 + 20. One line ends at y 20, so the image decides and the
  // height is 36; three lines end at 44 and give 52.
  window_.State().height = std::max(y, 28) + 8;
  window_.State().busy = true;
  window_.Open();
  window_.Flush();
  // The work that follows takes no events: the window must stand on the screen, painted, before
  // it starts.
  if (std::shared_ptr<rt::Backend> ui = rt::CurrentBackend()) {
    rt::UiRequest shown;
    shown.kind = rt::RequestKind::WindowShown;
    shown.window = window_.Id();
    ui->Ask(shown);
  }
}

// Meant to run once for a window: the colours it sets would count as the controls' own on a second
// run, and a read-only entry would then turn into a required one.
void ColorControls(rt::Window& window, SizeRule rule) {
  int fuente_ventana = window.State().font.size;
  for (int id = 1; id <= window.ControlCount(); ++id) {
    rt::ControlState& c = window.Control(id);
    if (TakesSizeRule(c.type)) {
      if (rule == SizeRule::kFontAtLeast9) {
        // A control with no font size goes by the window's: under a window font of 8 it gets 9 of
        // its own. When both are 0 the size is unknown and is left alone.
        int tamano = c.font.size ? c.font.size : fuente_ventana;
        if (tamano > 0 && tamano < kMinimo) c.font.size = kMinimo;
      } else if (c.height > 0 && c.height < kMinimo) {
        c.height = kMinimo;
      }
    }
    if (auto color = ColorOf(c)) c.bg = *color;
  }
}

void EnterAsTab(rt::Window& window) {
  int foco = window.Focus();
  // With no control in focus there is nothing to decide by, so Enter is plain Tab.
  if (foco < 1 || foco > window.ControlCount()) {
    window.PressKey(rt::key::Tab);
    return;
  }
  const rt::ControlState& c = window.Control(foco);
  switch (c.type) {
    case rt::ControlType::List:
      // The keyboard input that follows is held until the next flush, so nothing typed after
      // Enter reaches the list while the default button runs.
      for (int id = 1; id <= window.ControlCount(); ++id) {
        const rt::ControlState& b = window.Control(id);
        // The first default button in control order is the one pressed.
        if (b.type == rt::ControlType::Button && b.is_default) {
          window.Post(rt::ev::Accepted, id);
          return;
        }
      }
      return;
    case rt::ControlType::Button:
      window.Post(rt::ev::Accepted, foco);
      return;
    case rt::ControlType::Text:
      // Enter itself is alerted by PrepareOpenedWindow, so the line break is sent as Shift+Enter.
      window.PressKey(rt::key::ShiftEnter);
      return;
    default:
      window.PressKey(rt::key::Tab);
  }
}

// The scope takes the name from Procedure() because the parameter has already been moved into the
// base. The relay's call goes through the virtual ToolbarButton, so a derived window receives its
// buttons by overriding that.
CommonWindow::CommonWindow(rt::WindowKind kind, std::string title, std::string procedure,
                           WindowOptions options)
    : rt::ProcedureWindow(kind, std::move(title), std::move(procedure)),
      scope_(Procedure()),
      options_(options),
      highlighter_(GetWindow()),
      scaler_(GetWindow()),
      relay_([this](int boton) { return ToolbarButton(boton); }) {
  AddComponent(relay_);
}

// To be called from Init after Open. The small fonts are raised before the program's font is
// applied, and the scaler's two PRESERVE settings are made before it is handed over.
void CommonWindow::PrepareOpenedWindow() {
  rt::Window& w = GetWindow();
  if (options_.grey_close) w.State().close_enabled = false;
  ColorControls(w, options_.size_rule);
  w.Alert(rt::key::Enter);
  scaler_.PRESERVETOOLBAR = 1;
  scaler_.PRESERVEMENUBAR = 1;
  AplicarFuenteDelPrograma(scaler_);
  ArmAlerts();
  OwnInitSteps();
  if (options_.esc_to_ok) w.Alert(rt::key::Esc);
  ConfigurarResaltado(highlighter_);
}

// Esc ends here: the highlighter, EachEvent and the framework do not see it, and the window stays
// open. Without an "?OK" control the key is still consumed.
int CommonWindow::HandleEvent(const rt::Event& e) {
  if (options_.esc_to_ok && e.code == rt::ev::AlertKey && e.keycode == rt::key::Esc) {
    if (int ok = GetWindow().Find("?OK")) GetWindow().Select(ok);
    return rt::kLevelNotify;
  }
  highlighter_.TakeFocusEvent(e);
  EachEvent(e);
  return rt::ProcedureWindow::HandleEvent(e);
}

int CommonWindow::OnWindowEvent(const rt::Event& e) {
  int rv = rt::ProcedureWindow::OnWindowEvent(e);
  // The framework's handling comes first and may have closed the window, in which case there is no
  // focus left to act on.
  if (e.code == rt::ev::AlertKey && e.keycode == rt::key::Enter && GetWindow().IsOpen())
    EnterAsTab(GetWindow());
  return rv;
}

// The base's Kill runs first and its result is returned; the alerts and the scaling are undone
// whatever it was.
int CommonWindow::Kill() {
  int rv = rt::ProcedureWindow::Kill();
  GetWindow().ClearAlerts();
  scaler_.UnscaleWindow();
  return rv;
}

}  // namespace merix::services
