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
// The class can also draw a box and an indicator beside the control and start an on-screen
// keyboard; the program configures every window with the colour only and the keyboard off.
//
// MakeFolder creates one folder (its parent must exist): 0 when it was created.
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

  void ConfigureHighlight(std::string_view indicator, bool change_color, rt::Color background,
                          bool bold, int indicator_offset, rt::Color indicator_color,
                          bool display_indicator, rt::Color box_border_required,
                          rt::Color box_fill_required, int box_size, rt::Color box_border,
                          rt::Color box_fill, bool display_box, rt::Color background_required);
  void TakeFocusEvent(const rt::Event& e);
  void UnmarkControl();
  void MarkControl(int control);
  bool IsHighlightable(int control) const;
  bool IsTextInput(int control) const;
  void ColourControl(bool mark);
  void DrawFocusBox(bool mark);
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
  bool EXCLUDEDROPLIST = false;
  rt::Color BACKGROUNDCOLORREQUIRED = kColorResaltado;
  bool DISPLAYBOX = false;
  rt::Color BOXFILLCOLOR = 65535;
  rt::Color BOXBORDERCOLOR = 0;
  int BOXSIZE = 2;
  rt::Color BOXFILLCOLORREQUIRED = 65535;
  rt::Color BOXBORDERCOLORREQUIRED = 0;
  bool DISPLAYINDICATOR = false;
  rt::Color INDICATORCOLOR = 8421504;
  std::string INDICATORCHARACTER = "»";
  int INDICATOROFFSET = 8;
  bool ENABLEOSK = true;
  std::string _POPUPTOUCHKEYBOARDFOLDER;
  int SCFIELD = 0;
  rt::Color SCCOLOR = rt::kNoColor;
  int SCSTYLE = 0;
  int SCX = 0, SCY = 0, SCW = 0, SCH = 0;
  std::vector<rt::ControlType> EXCLUDEDCONTROLTYPE;

 private:
  bool OnToolbar(const rt::ControlState& c) const;
  rt::Window& window_;
};

// The settings every window gives its highlighter: the background 16705485 for normal and
// required controls, no bold text, no box, no indicator, and the on-screen keyboard off.
void ConfigurarResaltado(FocusHighlighter& resaltado);

// Creates the folder `path` (trailing blanks cut; a relative path is taken from the data
// folder). 0 when it was created; non-zero when it exists already, its parent is missing, the
// path is longer than 260 bytes or cannot be a path here.
int MakeFolder(std::string_view path);

}  // namespace merix::services
