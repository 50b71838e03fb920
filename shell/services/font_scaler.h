// FontScaler: shows a window in the user's font. The user font lives in section "WinFont" of the
// program INI (dictionary::GestorINI) and is read once per run into the process-wide window-font
// settings; each window owns a scaler that replaces its design font by the user font wherever a
// control took the window's font, keeps the geometry of its controls (in dialog units, which follow
// the font), leaves the menus and the toolbar alone, and converts the window's size back when it
// closes.
//
//   FontScaler scaler(window);        // at the procedure's entry
//   AplicarFuenteDelPrograma(scaler);  // in Init, once the window is open
//   ...
//   scaler.UnscaleWindow();            // in Kill, after the framework's close-down
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/globales.h"
#include "runtime/ui/window.h"

namespace merix::services {

// The program's window font lives in the process-wide globals (dictionary/globales.h): the main
// procedure sets its start values, and the first window to open reads "FontName", "FontSize",
// "FontColor", "FontStyle", "FontCharset" and "Disable" of the font's section of the program INI
// over them, once per run (bit value 4 of EstadoFuentes). A missing key keeps the start value.
inline constexpr long kFuentesLeidas = 4;
// Reads the keys unless this run has read them already; the font in force afterwards.
dictionary::FuenteVentana LeerFuenteDeVentanas();
// True when "Disable" was set: windows keep their design font.
bool FuentesDeshabilitadas();

// Controls that keep their size or their font (none in this program).
struct ExcepcionFuente {
  bool no_resize = false;
  bool no_font_change = false;
};
using ExcepcionesFuente = std::map<int, ExcepcionFuente>;

class FontScaler {
 public:
  // Font as the scaler handles it; -1 in size, colour, style or character set means "not set".
  struct FontInfo {
    std::string NAME;
    long SIZE = -1, COLOUR = -1, STYLE = -1, CHARSET = -1;
    bool operator==(const FontInfo&) const = default;
  };
  struct ControlEntry {
    int CTRL = 0;  // 0: the window
    long XPOS = 0, YPOS = 0, WIDTH = 0, HEIGHT = 0;
    bool NORESIZE = false;
    bool NOFONTCHANGE = false;
  };

  explicit FontScaler(rt::Window& window);
  ~FontScaler();
  FontScaler(const FontScaler&) = delete;
  FontScaler& operator=(const FontScaler&) = delete;

  void WriteDebug(std::string_view text) const;
  void EnableScaling() { AFDISABLE = 0; }
  void DisableScaling() { AFDISABLE = 1; }
  void SetFont(std::string_view name, bool keep_name, long size, long colour,
               const ExcepcionesFuente* exceptions, bool keep_geometry, long charset, long style);
  void RefreshControlFonts();
  void UnscaleWindow();
  void TakeRefreshEvent(int event);
  void ResetWindow() { UnscaleWindow(); }
  void RestoreControl(const ControlEntry& entry, bool keep_geometry);
  void RestoreLayout(bool keep_geometry);
  void RegisterControl(int control, const ExcepcionesFuente* exceptions);
  void CaptureLayout(const ExcepcionesFuente* exceptions);
  void ApplyControlFont(int control);
  void ApplyListStyleFonts(int list) const;
  void ApplyAllFonts();
  void ClearControls() { controls_.clear(); }

  const std::vector<ControlEntry>& Controls() const { return controls_; }

  FontInfo OLDFONT;
  FontInfo NEWFONT;
  long AFDISABLE = 0;
  long REFRESHEVENT = 2127;
  long INITED = 0;
  long PRESERVETOOLBAR = 1;
  long PRESERVEMENUBAR = 1;
  bool MAX_ = false;
  struct {
    double X = 1.0, Y = 1.0, W = 1.0, H = 1.0;
  } WINRATIO_, WIN_AT_;

 private:
  bool Preserved(const rt::ControlState& c) const;
  FontInfo Replace(const FontInfo& current) const;

  rt::Window& window_;
  std::vector<ControlEntry> controls_;
};

// What every window does with its scaler once its window is open: reads "WinFont" once per run
// and, unless "Disable" is set, applies the program's font; then refreshes the list fonts.
void AplicarFuenteDelPrograma(FontScaler& scaler);

}  // namespace merix::services
