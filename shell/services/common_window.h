// CommonWindow: the steps every form and tool window of the program takes around the framework's
// ProcedureWindow. It names the procedure for the error messages and holds its traced lock for
// the window's life, carries the font scaler, the focus highlighter and the toolbar relay, and,
// once the window is open (PrepareOpenedWindow), greys the Close item, colours the controls,
// makes Enter act as Tab, applies the program's font and arms Esc, which takes the focus to
// "?OK". The Close item never blocks the program's end: a window asked to close at shut-down
// goes through its close handling all the same.
//
//   class Herramienta : public CommonWindow { ... int Init() override {
//       ... Open(); PrepareOpenedWindow(); return rt::kLevelBenign; } };
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/traced_lock.h"
#include "runtime/ui/procedure_window.h"
#include "shell/services/focus_highlighter.h"
#include "shell/services/font_scaler.h"
#include "shell/services/toolbar_relay.h"

namespace merix::services {

// How the colouring raises controls that are too small: the forms raise a font below 9 points to
// 9; the browses and reference forms make a control lower than 9 dialog units 9 high.
enum class SizeRule { kFontAtLeast9, kHeightAtLeast9 };

// Background colours of the colouring (0x00BBGGRR).
namespace colores {
inline constexpr rt::Color Requerido = 0xE0F0FF;
inline constexpr rt::Color SoloLectura = 0xF0F0F0;
inline constexpr rt::Color Moneda = 0xE8FFE8;
inline constexpr rt::Color TextoRequerido = 0xF0FFFF;
inline constexpr rt::Color Texto = 0xF8FFFF;
inline constexpr rt::Color CasillaRequerida = 0xFFE8E8;
inline constexpr rt::Color Lista = 0xF8F8F8;
}  // namespace colores

struct WindowOptions {
  SizeRule size_rule = SizeRule::kFontAtLeast9;
  bool grey_close = true;  // the Close item of the system menu greyed while the window is open
  bool esc_to_ok = true;   // Esc alerted, taking the focus to "?OK"
};

// A control of the frame's whose texts a window words its own way: its caption, its tooltip and
// its status-bar message, each left as the frame has it when not given.
//   {"?CLOSE", "Cerrar", "Cierra la ventana.", "Cierra la ventana"}
struct ControlTexts {
  std::string control;  // "?CLOSE", "?List"
  std::optional<std::string> text, tip, message;
};

// Applies the texts to the window's controls; a name the window does not hold is a fault of the
// declaration (std::logic_error).
void ApplyControlTexts(rt::Window& window, const std::vector<ControlTexts>& texts);

// A small window that stands, under the wait cursor, while its thread works without taking
// events (an export putting its request together, a PDF file being written): its icon beside
// its lines, each a control name and its text. It opens when made, and the making returns once
// the screen shows it painted; it closes when it ends.
class VentanaEspera {
 public:
  VentanaEspera(std::string title, std::string icon,
                const std::vector<std::pair<std::string, std::string>>& lines);
  ~VentanaEspera() { window_.Close(); }
  VentanaEspera(const VentanaEspera&) = delete;
  VentanaEspera& operator=(const VentanaEspera&) = delete;

 private:
  rt::Window window_;
};

// Colours every control by its kind and its required, own-colour, read-only and "$"-picture
// attributes, and applies the size rule.
void ColorControls(rt::Window& window, SizeRule rule);

// What Enter does as Tab for the focused control: in a plain list it presses the window's default
// button (nothing when there is none), on a button it presses the button, in a multi-line text it
// breaks the line, anywhere else it moves on as Tab.
void EnterAsTab(rt::Window& window);

class CommonWindow : public rt::ProcedureWindow {
 public:
  CommonWindow(rt::WindowKind kind, std::string title, std::string procedure,
               WindowOptions options = {});

  int HandleEvent(const rt::Event& e) override;
  int OnWindowEvent(const rt::Event& e) override;
  int Kill() override;

  FocusHighlighter& Highlighter() { return highlighter_; }
  FontScaler& Scaler() { return scaler_; }
  const WindowOptions& Options() const { return options_; }

 protected:
  // The steps after the window opened, in their order; OwnInitSteps comes before Esc is alerted.
  void PrepareOpenedWindow();
  virtual void OwnInitSteps() {}
  // Work the window does for every event, after the highlighter has seen it and before the
  // framework dispatches it.
  virtual void EachEvent(const rt::Event&) {}
  // A shared toolbar button; kLevelNotify when the window handled it.
  virtual int ToolbarButton(int) { return rt::kLevelBenign; }

 private:
  dictionary::ProcedureScope scope_;
  WindowOptions options_;
  FocusHighlighter highlighter_;
  FontScaler scaler_;
  ToolbarRelay relay_;
};

}  // namespace merix::services
