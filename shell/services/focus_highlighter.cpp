#include "shell/services/focus_highlighter.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "runtime/settings/paths.h"
#include "runtime/settings/registry.h"
#include "runtime/threads/context.h"

namespace merix::services {
namespace {

// The on-screen keyboard: the process-wide switch, and whether touch input was looked for.
std::atomic<bool> g_teclado_en_pantalla{false};
std::atomic<bool> g_tactil_detectado{false};

constexpr std::size_t kMaxPath = 260;

}  // namespace

FocusHighlighter::FocusHighlighter(rt::Window& window) : window_(window) {
  // InitFocusHighlighter: the common program files folder, and touch input looked for once per
  // process. This system has no touch keyboard to start, so the switch stays off.
  _POPUPTOUCHKEYBOARDFOLDER =
      rt::ReadRegistryText(rt::RegistryHive::kLocalMachine,
                           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "CommonW6432Dir");
  if (!g_tactil_detectado.exchange(true)) g_teclado_en_pantalla = false;
  ENABLEOSK = g_teclado_en_pantalla;
}

FocusHighlighter::~FocusHighlighter() {
  EXCLUDEDCONTROLTYPE.clear();
}

void FocusHighlighter::ConfigureHighlight(std::string_view indicator, bool change_color,
                                          rt::Color background, bool bold, int indicator_offset,
                                          rt::Color indicator_color, bool display_indicator,
                                          rt::Color box_border_required,
                                          rt::Color box_fill_required, int box_size,
                                          rt::Color box_border, rt::Color box_fill,
                                          bool display_box, rt::Color background_required) {
  INDICATORCHARACTER = std::string(indicator);
  CHANGECOLOR = change_color;
  BACKGROUNDCOLOR = background;
  USEBOLDTEXT = bold;
  INDICATOROFFSET = indicator_offset;
  INDICATORCOLOR = indicator_color;
  DISPLAYINDICATOR = display_indicator;
  BOXBORDERCOLORREQUIRED = box_border_required;
  BOXFILLCOLORREQUIRED = box_fill_required;
  BOXSIZE = box_size;
  BOXBORDERCOLOR = box_border;
  BOXFILLCOLOR = box_fill;
  DISPLAYBOX = display_box;
  BACKGROUNDCOLORREQUIRED = background_required;
  EXCLUDEDROPLIST = false;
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
  DrawFocusBox(false);
}

void FocusHighlighter::MarkControl(int control) {
  RememberControl(control);
  if (SCFIELD == 0) return;
  if (ENABLEOSK && IsTextInput(SCFIELD)) StartOnScreenKeyboard();
  ColourControl(true);
  DrawFocusBox(true);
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
  SCX = c.x;
  SCY = c.y;
  SCW = c.width;
  SCH = c.height;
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

// The box and the indicator are drawn only when configured, which no window of the program
// does; the window model has no drawing surface for them.
void FocusHighlighter::DrawFocusBox(bool) {}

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
  resaltado.ConfigureHighlight("»", true, kColorResaltado, false, 8, 8421504, false, 0, 65535, 2, 0,
                               65535, false, kColorResaltado);
  resaltado.SetOnScreenKeyboard(false, false);
}

int MakeFolder(std::string_view path) {
  while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
  if (path.empty() || path.size() >= kMaxPath) return 1;
  rt::ResolvedPath resolved = rt::ResolvePath(path);
  if (!resolved) return 1;
  std::error_code ec;
  if (!std::filesystem::create_directory(resolved.path, ec)) return 1;
  return 0;
}

}  // namespace merix::services
