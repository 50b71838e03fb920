// The fonts the windows name, mapped through one substitution table to the fonts this system has,
// and the dialog units of a window, computed from its font as the runtime computes them: a
// horizontal unit is a quarter of the font's average character width, a vertical unit an eighth
// of its height. Usable on any thread once the QGuiApplication exists (the reports measure and
// paint their pages on their own threads); nothing here keeps state between calls.
//
//   SubstituteFamily("MS Sans Serif") == "Liberation Sans"
//   DialogUnits u(QtFont({"MS Sans Serif", 8}));  u.ToPixelsX(4) is one average character.
#pragma once

#include <QFont>
#include <QSize>
#include <string>
#include <string_view>

#include "runtime/ui/control.h"

namespace merix::rt::qt {

// The window font when a window names none: the runtime's default.
inline constexpr const char* kDefaultFontName = "MS Sans Serif";
inline constexpr int kDefaultFontSize = 8;

// The installed family that stands in for `name` (compared without regard to case); names the
// table does not hold pass through unchanged, and the font database then picks its own.
std::string SubstituteFamily(std::string_view name);

// The Qt font for a runtime font. Empty name or zero size take `base`'s. The weight, italic and
// underline bits of `style` apply as given; the colour is not part of a QFont.
QFont QtFont(const Font& font, const QFont& base);
QFont QtFont(const Font& font);  // based on the default window font

// The dialog units of one font.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  int BaseX() const { return base_x_; }  // pixels per 4 horizontal units
  int BaseY() const { return base_y_; }  // pixels per 8 vertical units
  int ToPixelsX(int units) const;
  int ToPixelsY(int units) const;
  int ToUnitsX(int pixels) const;
  int ToUnitsY(int pixels) const;

 private:
  int base_x_ = 6;
  int base_y_ = 13;
};

// The size of a self-sizing label showing `text` in `font`, in the dialog units of
// `window_font`: the widest line by the lines (lines end at CR LF or LF; a line break at the very
// end adds no line), with the label's margin of one unit above and one below the text, which
// callers that stack lines take off again.
QSize TextExtentUnits(std::string_view text, const QFont& font, const QFont& window_font);

}  // namespace merix::rt::qt
