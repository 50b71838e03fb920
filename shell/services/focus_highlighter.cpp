#include "shell/services/focus_highlighter.h"

#include <algorithm>
#include <atomic>

#include "runtime/threads/context.h"

namespace merix::services {
namespace {

// The on-screen keyboard: the process-wide switch, and whether touch input was looked for.
std::atomic<bool> g_teclado_en_pantalla{false};
std::atomic<bool> g_tactil_detectado{false};

}  // namespace

FocusHighlighter::FocusHighlighter(rt::Window& window) : window_(window) {
  // Touch input is looked for once per process. This system has no touch keyboard to start, so
  // the switch stays off.
  if (!g_tactil_detectado.exchange(true)) g_teclado_en_pantalla = false;
  ENABLEOSK = g_teclado_en_pantalla;
}

FocusHighlighter::~FocusHighlighter() {
  EXCLUDEDCONTROLTYPE.clear();
}

void FocusHighlighter::ConfigureHighlight(bool change_color, rt::Color background, bool bold,
                                          rt::Color background_required) {
  CHANGECOLOR = change_color;
  BACKGROUNDCOLOR = background;
  USEBOLDTEXT = bold;
  BACKGROUNDCOLORREQUIRED = background_required;
  // The kinds that take no input, plus buttons and drop lists.
  using T = rt::ControlType;
  for (T kind :
       {T::Prompt, T::String, T::Image, T::Region, T::Box, T::Group, T::Option, T::Progress,
        T::Sheet, T::Tab, T::Menubar, T::Menu, T::Item, T::Toolbar, T::Button, T::DropList})
    ExcludeControlType(kind);
}

void FocusHighlighter::TakeFocusEvent(const rt::Event& e) {
  if (!window_.IsOpen()) return;
  if (e.code == rt::ev::Selected && e.control > 0) {
    UnmarkControl();
    MarkControl(e.control);
  } else if (e.code == rt::ev::OpenWindow) {
    // Opening gives the first control the focus without a selection event of its own.
    UnmarkControl();
    MarkControl(window_.Focus());
  } else if (e.code == rt::ev::Sized) {
    int remembered = SCFIELD;
    UnmarkControl();
    MarkControl(remembered);
  }
}

void FocusHighlighter::UnmarkControl() {
  ColourControl(false);
}

void FocusHighlighter::MarkControl(int control) {
  RememberControl(control);
  if (SCFIELD == 0) return;
  if (ENABLEOSK && IsTextInput(SCFIELD)) StartOnScreenKeyboard();
  ColourControl(true);
}

bool FocusHighlighter::OnToolbar(const rt::ControlState& c) const {
  int parent = c.parent;
  for (int guard = 0; parent > 0 && guard < 64; ++guard) {
    const rt::ControlState& p = window_.Control(parent);
    if (p.type == rt::ControlType::Toolbar) return true;
    parent = p.parent;
  }
  return false;
}

bool FocusHighlighter::IsHighlightable(int control) const {
  if (control <= 0 || control > window_.ControlCount()) return false;
  const rt::ControlState& c = window_.Control(control);
  if (OnToolbar(c) || c.hidden) return false;
  return std::find(EXCLUDEDCONTROLTYPE.begin(), EXCLUDEDCONTROLTYPE.end(), c.type) ==
         EXCLUDEDCONTROLTYPE.end();
}

bool FocusHighlighter::IsTextInput(int control) const {
  if (control <= 0 || control > window_.ControlCount()) return false;
  switch (window_.Control(control).type) {
    case rt::ControlType::Entry:
    case rt::ControlType::Combo:
    case rt::ControlType::Spin:
    case rt::ControlType::Text:
      return true;
    default:
      return false;
  }
}

void FocusHighlighter::RememberControl(int control) {
  if (!IsHighlightable(control)) {
    SCFIELD = 0;
    return;
  }
  const rt::ControlState& c = window_.Control(control);
  SCFIELD = control;
  SCSTYLE = c.font.style;
  SCCOLOR = c.bg;
}

void FocusHighlighter::ColourControl(bool mark) {
  if (SCFIELD == 0 || SCFIELD > window_.ControlCount()) return;
  rt::ControlState& c = window_.Control(SCFIELD);
  if (c.type == rt::ControlType::List) return;
  if (!CHANGECOLOR) return;
  if (mark) {
    if (USEBOLDTEXT) c.font.style = rt::kFontBold;
    // A combo shows the colour in its edit part; the back end leaves its drop-down as it is.
    c.bg = c.required ? BACKGROUNDCOLORREQUIRED : BACKGROUNDCOLOR;
  } else {
    c.bg = SCCOLOR;
    if (USEBOLDTEXT) c.font.style = SCSTYLE;
  }
}

void FocusHighlighter::SetOnScreenKeyboard(bool enable, bool keep) {
  if (!keep) g_teclado_en_pantalla = enable;
  ENABLEOSK = g_teclado_en_pantalla;
}

// There is no on-screen keyboard program to run here: the request turns the keyboard off for
// this window, as a failed start does.
void FocusHighlighter::StartOnScreenKeyboard() {
  if (!ENABLEOSK) return;
  ENABLEOSK = false;
}

void ConfigurarResaltado(FocusHighlighter& resaltado) {
  resaltado.ConfigureHighlight(true, kColorResaltado, false, kColorResaltado);
  resaltado.SetOnScreenKeyboard(false, false);
}

}  // namespace merix::services
