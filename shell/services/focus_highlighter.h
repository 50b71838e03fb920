// FocusHighlighter: paints the background of the control that holds the focus in a highlight
// colour and gives the control its own colour back when the focus moves on. Buttons, drop lists,
// lists and the controls that take no input are never coloured. Every window owns one and passes
// it every event before its own handling; it is also a window component, so a ProcedureWindow
// that adds it passes the events by itself.
//
//   FocusHighlighter resaltado(window);   // at the procedure's entry
//   ConfigurarResaltado(resaltado);        // in Init, after the window font
//   resaltado.TakeFocusEvent(event);       // for every event
//
// The class can also start an on-screen keyboard; the program configures every window with the
// keyboard off.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/threads/events.h"
#include "runtime/ui/procedure_window.h"
#include "runtime/ui/window.h"

namespace merix::services {

inline constexpr rt::Color kColorResaltado = 16705485;  // red 205, green 231, blue 254

class FocusHighlighter : public rt::WindowComponent {
 public:
  explicit FocusHighlighter(rt::Window& window);
  ~FocusHighlighter() override;
  FocusHighlighter(const FocusHighlighter&) = delete;
  FocusHighlighter& operator=(const FocusHighlighter&) = delete;

  // The colours of the control with the focus (normal and required), and whether its text turns
  // bold; with `change_color` false nothing is coloured.
  void ConfigureHighlight(bool change_color, rt::Color background, bool bold,
                          rt::Color background_required);
  void TakeFocusEvent(const rt::Event& e);
  void UnmarkControl();
  void MarkControl(int control);
  bool IsHighlightable(int control) const;
  bool IsTextInput(int control) const;
  void ColourControl(bool mark);
  void SetOnScreenKeyboard(bool enable, bool keep);
  void RememberControl(int control);
  void ExcludeControlType(rt::ControlType kind) { EXCLUDEDCONTROLTYPE.push_back(kind); }
  void StartOnScreenKeyboard();

  // As a window component: sees every event first and consumes none.
  int TakeEvent(const rt::Event& e) override {
    TakeFocusEvent(e);
    return rt::kLevelBenign;
  }

  bool CHANGECOLOR = true;
  rt::Color BACKGROUNDCOLOR = kColorResaltado;
  bool USEBOLDTEXT = false;
  rt::Color BACKGROUNDCOLORREQUIRED = kColorResaltado;
  bool ENABLEOSK = true;
  int SCFIELD = 0;  // the control that holds the colour, with what it had before
  rt::Color SCCOLOR = rt::kNoColor;
  int SCSTYLE = 0;
  std::vector<rt::ControlType> EXCLUDEDCONTROLTYPE;

 private:
  bool OnToolbar(const rt::ControlState& c) const;
  rt::Window& window_;
};

// The settings every window gives its highlighter: the background 16705485 for normal and
// required controls, no bold text, and the on-screen keyboard off.
void ConfigurarResaltado(FocusHighlighter& resaltado);

}  // namespace merix::services
