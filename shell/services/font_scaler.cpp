/*
 * Swaps a window's design font for the program's font and converts the window's size back at
 * close. LeerFuenteDeVentanas loads the settings once under a mutex, and AplicarFuenteDelPrograma
 * hands them to SetFont unless they are disabled. SetFont notes the old and new fonts, records the
 * layout, changes the fonts, pins the old one on menus and toolbar, and writes the recorded
 * geometry back. The entries in controls_ carry the layout between these steps, the window's own
 * entry first. UnscaleWindow relies on the ratio RestoreLayout leaves and does nothing until
 * SetFont has set INITED.
 */
#include "shell/services/font_scaler.h"

#include <atomic>
#include <charconv>

#include "dictionary/programa.h"
#include "runtime/core/text.h"
#include "runtime/threads/context.h"

namespace merix::services {
namespace {

std::mutex g_fuente_mutex;  // one reading of the INI at a time
// Stays 0 until LeerFuenteDeVentanas has read the INI, so ask FuentesDeshabilitadas after that
// call.
std::atomic<long> g_deshabilitar{0};

// A number of the INI; the value before when the text is none.
long ReadLong(const dictionary::SettingsFile& ini, const std::string& section, const char* key,
              long before) {
  std::string text = ini.Fetch(section, key, "");
  if (text.empty()) return before;
  long value = 0;
  // The whole text has to be a number: "10" gives 10, while "10pt", a leading blank or a value too
  // big for long keeps `before`.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return before;
  return value;
}

// The model keeps "not set" as an empty name, a zero size, style or character set and no colour.
FontScaler::FontInfo FromModel(const rt::Font& f) {
  // Zero and negative values become -1 here, so Replace and SetFont have one mark for "not set";
  // ToModel turns it back into 0.
  FontScaler::FontInfo info;
  info.NAME = f.name;
  info.SIZE = f.size > 0 ? f.size : -1;
  info.COLOUR = f.color;
  info.STYLE = f.style > 0 ? f.style : -1;
  info.CHARSET = f.charset > 0 ? f.charset : -1;
  return info;
}

rt::Font ToModel(const FontScaler::FontInfo& info) {
  rt::Font f;
  f.name = info.NAME;
  f.size = info.SIZE > 0 ? static_cast<int>(info.SIZE) : 0;
  f.color = static_cast<rt::Color>(info.COLOUR);
  f.style = info.STYLE > 0 ? static_cast<int>(info.STYLE) : 0;
  f.charset = info.CHARSET > 0 ? static_cast<int>(info.CHARSET) : 0;
  return f;
}

bool IsListOrCombo(rt::ControlType t) {
  return t == rt::ControlType::List || t == rt::ControlType::Combo;
}

bool IsMenuPart(rt::ControlType t) {
  return t == rt::ControlType::Menubar || t == rt::ControlType::Menu || t == rt::ControlType::Item;
}

}  // namespace

dictionary::FuenteVentana LeerFuenteDeVentanas() {
  std::lock_guard lock(g_fuente_mutex);
  dictionary::FuenteVentana f = dictionary::FuenteVentanaPorDefecto();
  // Tested under the lock: a second window waits for the first reading to end and then gets the
  // stored settings without touching the INI.
  if (dictionary::EstadoFuentes.load() & kFuentesLeidas) return f;
  const dictionary::SettingsFile& ini = dictionary::GestorINI();
  const std::string seccion = f.seccion.empty() ? "WinFont" : f.seccion;
  std::string name = core::Clip(ini.Fetch(seccion, "FontName", ""));
  if (!name.empty()) f.nombre = name;
  f.tamano = ReadLong(ini, seccion, "FontSize", f.tamano);
  f.color = ReadLong(ini, seccion, "FontColor", f.color);
  f.estilo = ReadLong(ini, seccion, "FontStyle", f.estilo);
  f.juego_caracteres = ReadLong(ini, seccion, "FontCharset", f.juego_caracteres);
  g_deshabilitar = ReadLong(ini, seccion, "Disable", 0);
  dictionary::FijaFuenteVentanaPorDefecto(f);
  // Raised after the settings are stored, as the bit makes later calls skip the INI. The fetch_or
  // leaves the other bits of EstadoFuentes alone.
  dictionary::EstadoFuentes.fetch_or(kFuentesLeidas);
  return f;
}

bool FuentesDeshabilitadas() {
  return g_deshabilitar.load() != 0;
}

void AplicarFuenteDelPrograma(FontScaler& scaler) {
  // Has to come before the test of FuentesDeshabilitadas, because this reading is what sets the
  // flag.
  dictionary::FuenteVentana f = LeerFuenteDeVentanas();
  if (!FuentesDeshabilitadas()) {
    scaler.SetFont(f.nombre, false, f.tamano, f.color, nullptr, false, f.juego_caracteres,
                   f.estilo);
  }
  scaler.RefreshControlFonts();
}

// ---- the scaler ---------------------------------------------------------------------------------

FontScaler::FontScaler(rt::Window& window) : window_(window) {}

FontScaler::~FontScaler() {
  ClearControls();
}

void FontScaler::WriteDebug(std::string_view text) const {
  rt::DebugOutput("[winfont] " + core::Clip(text));
}

void FontScaler::SetFont(std::string_view name, bool keep_name, long size, long colour,
                         const ExcepcionesFuente* exceptions, bool keep_geometry, long charset,
                         long style) {
  if (AFDISABLE == 1) return;
  // Taken before any font changes: Replace and the loop over the preserved controls both compare
  // with or fall back on the window's former font.
  OLDFONT = FromModel(window_.State().font);
  std::string given = core::Clip(name);
  // An empty name or a -1 keeps the old attribute, so a caller may change the size alone.
  NEWFONT.NAME = keep_name || given.empty() ? OLDFONT.NAME : given;
  NEWFONT.SIZE = size == -1 ? OLDFONT.SIZE : size;
  NEWFONT.COLOUR = colour == -1 ? OLDFONT.COLOUR : colour;
  NEWFONT.STYLE = style == -1 ? OLDFONT.STYLE : style;
  NEWFONT.CHARSET = charset == -1 ? OLDFONT.CHARSET : charset;
  // The geometry is recorded while the design font is still in force, for RestoreLayout to put
  // back at the end.
  CaptureLayout(exceptions);
  // The wallpaper stays as designed.
  ApplyAllFonts();
  // Menus and the toolbar keep the font they had: where they took the window's font they are
  // given the old one explicitly, as the new window font would reach them otherwise.
  for (int id = 1; id <= window_.ControlCount(); ++id) {
    rt::ControlState& c = window_.Control(id);
    if (!Preserved(c)) continue;
    FontInfo own = FromModel(c.font);
    // Only a missing name or size is filled in; a menu or toolbar control with its own keeps it.
    if (own.NAME.empty()) own.NAME = OLDFONT.NAME;
    if (own.SIZE < 0) own.SIZE = OLDFONT.SIZE;
    c.font = ToModel(own);
  }
  RestoreLayout(keep_geometry);
  // Arms UnscaleWindow, now that RestoreLayout has worked out the ratio.
  INITED = 1;
}

// Decides both which controls RegisterControl leaves out and which ones SetFont gives the old
// font, so the two PRESERVE settings must not change between those steps.
bool FontScaler::Preserved(const rt::ControlState& c) const {
  if (IsMenuPart(c.type)) return PRESERVEMENUBAR == 1;
  if (PRESERVETOOLBAR != 1) return false;
  if (c.type == rt::ControlType::Toolbar) return true;
  int parent = c.parent;
  // Climbs the parents, as a button may sit several levels below its toolbar. The limit of 64
  // steps ends the climb even if the parent links form a loop.
  for (int guard = 0; parent > 0 && guard < 64; ++guard) {
    const rt::ControlState& p = window_.Control(parent);
    if (p.type == rt::ControlType::Toolbar) return true;
    parent = p.parent;
  }
  return false;
}

void FontScaler::RefreshControlFonts() {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if (it->CTRL > 0 && !it->NOFONTCHANGE && IsListOrCombo(window_.Control(it->CTRL).type))
      ApplyListStyleFonts(it->CTRL);
}

// The lists of this program keep their styles in their own rows; nothing here carries a font.
void FontScaler::ApplyListStyleFonts(int) const {}

void FontScaler::UnscaleWindow() {
  if (INITED != 1) return;
  // Cleared first so that a second call, from Kill after a refresh event for instance, does not
  // apply the ratio twice.
  INITED = 0;
  rt::WindowState& s = window_.State();
  // The ratio is recorded size over size after the font change: 400 recorded and 500 shown give
  // 0.8, so a window since widened to 600 is left at 480. The cast drops any fraction.
  int width = static_cast<int>(WINRATIO_.W * s.width);
  int height = static_cast<int>(WINRATIO_.H * s.height);
  if (s.x < 0) s.x = 1;
  if (s.y < 0) s.y = 1;
  s.width = width;
  s.height = height;
}

void FontScaler::TakeRefreshEvent(int event) {
  if (event == REFRESHEVENT) ResetWindow();
}

void FontScaler::CaptureLayout(const ExcepcionesFuente* exceptions) {
  const rt::WindowState& s = window_.State();
  WIN_AT_.X = s.x;
  WIN_AT_.Y = s.y;
  WIN_AT_.W = s.width;
  WIN_AT_.H = s.height;
  MAX_ = s.maximized;
  // Entries of an earlier SetFont go first; otherwise each control would be listed twice, once
  // with outdated geometry.
  ClearControls();
  RegisterControl(0, exceptions);
  for (int id = 1; id <= window_.ControlCount(); ++id) RegisterControl(id, exceptions);
}

void FontScaler::RegisterControl(int control, const ExcepcionesFuente* exceptions) {
  ControlEntry e;
  e.CTRL = control;
  if (control == 0) {
    const rt::WindowState& s = window_.State();
    e.XPOS = s.x;
    e.YPOS = s.y;
    e.WIDTH = s.width;
    e.HEIGHT = s.height;
  } else {
    const rt::ControlState& c = window_.Control(control);
    // Without an entry, a drop list is passed by in ApplyAllFonts and RestoreLayout; the same
    // holds for the preserved controls below.
    if (c.type == rt::ControlType::DropList) return;
    if (Preserved(c)) return;
    e.XPOS = c.x;
    e.YPOS = c.y;
    e.WIDTH = c.width;
    e.HEIGHT = c.height;
  }
  if (exceptions) {
    // Exceptions are looked up by control number, and 0 addresses the window itself.
    auto it = exceptions->find(control);
    if (it != exceptions->end()) {
      e.NORESIZE = it->second.no_resize;
      e.NOFONTCHANGE = it->second.no_font_change;
    }
  }
  controls_.push_back(std::move(e));
}

FontScaler::FontInfo FontScaler::Replace(const FontInfo& current) const {
  // What the control set itself stays; what it shares with the old font takes the new one. An
  // attribute it does not set follows the window, which takes the new font as a whole.
  FontInfo out = current;
  // With an old size of 8 and a new one of 10, a control at 8 goes to 10, one at 14 stays at 14,
  // and an unset one stays unset. Each attribute is judged by itself, so a control may take the
  // new name and keep its own size.
  if (!current.NAME.empty() && current.NAME == OLDFONT.NAME) out.NAME = NEWFONT.NAME;
  if (current.SIZE >= 0 && current.SIZE == OLDFONT.SIZE) out.SIZE = NEWFONT.SIZE;
  if (current.COLOUR >= 0 && current.COLOUR == OLDFONT.COLOUR) out.COLOUR = NEWFONT.COLOUR;
  if (current.STYLE >= 0 && current.STYLE == OLDFONT.STYLE) out.STYLE = NEWFONT.STYLE;
  if (current.CHARSET >= 0 && current.CHARSET == OLDFONT.CHARSET) out.CHARSET = NEWFONT.CHARSET;
  return out;
}

void FontScaler::ApplyControlFont(int control) {
  if (control == 0) {
    // The window takes the font as a whole and stays where it was.
    rt::WindowState& s = window_.State();
    int x = s.x, y = s.y;
    s.font = ToModel(NEWFONT);
    s.x = x;
    s.y = y;
    return;
  }
  rt::ControlState& c = window_.Control(control);
  c.font = ToModel(Replace(FromModel(c.font)));
}

void FontScaler::ApplyAllFonts() {
  // Runs backwards, so the window, registered first, takes its font after its controls.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if (!it->NOFONTCHANGE) ApplyControlFont(it->CTRL);
}

void FontScaler::RestoreControl(const ControlEntry& e, bool keep_geometry) {
  if (e.CTRL == 0) {
    // Dialog units follow the font, so the window's design size stands as recorded.
    rt::WindowState& s = window_.State();
    // A maximized window keeps its present size.
    if (s.maximized || e.NORESIZE) return;
    if (e.WIDTH > 0) s.width = static_cast<int>(e.WIDTH);
    if (e.HEIGHT > 0) s.height = static_cast<int>(e.HEIGHT);
    return;
  }
  rt::ControlState& c = window_.Control(e.CTRL);
  if (!keep_geometry) {
    // Zero or negative values are not written back: a control recorded at x = 0 keeps the x it has
    // now.
    if (e.XPOS > 0) c.x = static_cast<int>(e.XPOS);
    if (e.YPOS > 0) c.y = static_cast<int>(e.YPOS);
  }
  if (!e.NORESIZE) {
    if (e.WIDTH > 0) c.width = static_cast<int>(e.WIDTH);
    if (e.HEIGHT > 0) c.height = static_cast<int>(e.HEIGHT);
  }
}

void FontScaler::RestoreLayout(bool keep_geometry) {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    RestoreControl(*it, keep_geometry);
  const rt::WindowState& s = window_.State();
  WINRATIO_.X = s.x - WIN_AT_.X;
  WINRATIO_.Y = s.y - WIN_AT_.Y;
  // WIN_AT_ holds doubles, so this is no integer division. A width or height of zero gives the
  // neutral ratio 1.0.
  WINRATIO_.W = s.width > 0 ? WIN_AT_.W / s.width : 1.0;
  WINRATIO_.H = s.height > 0 ? WIN_AT_.H / s.height : 1.0;
  if (MAX_) window_.State().maximized = true;
}

}  // namespace merix::services
