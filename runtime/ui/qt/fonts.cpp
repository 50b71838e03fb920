#include "runtime/ui/qt/fonts.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>

#include "runtime/core/text.h"

namespace merix::rt::qt {
namespace {

struct Substitution {
  const char* name;    // as the windows name it
  const char* family;  // what this system has
  int weight;          // 0: the font's own weight
};

// Liberation fonts keep the metrics of the faces they stand for; the bitmap and display faces go
// to the nearest installed face of the same kind (proportional, serif or monospaced).
constexpr std::array kSubstitutions = {
    Substitution{"MS Sans Serif", "Liberation Sans", 0},
    Substitution{"Microsoft Sans Serif", "Liberation Sans", 0},
    Substitution{"MS Shell Dlg", "Liberation Sans", 0},
    Substitution{"MS Shell Dlg 2", "Liberation Sans", 0},
    Substitution{"Arial", "Liberation Sans", 0},
    Substitution{"Helvetica", "Liberation Sans", 0},
    Substitution{"Tahoma", "DejaVu Sans", 0},
    Substitution{"Verdana", "DejaVu Sans", 0},
    Substitution{"Segoe UI", "DejaVu Sans", 0},
    Substitution{"Arial Narrow", "Liberation Sans Narrow", 0},
    Substitution{"Times New Roman", "Liberation Serif", 0},
    Substitution{"Times", "Liberation Serif", 0},
    Substitution{"MS Serif", "Liberation Serif", 0},
    Substitution{"Courier New", "Liberation Mono", 0},
    Substitution{"Courier", "Liberation Mono", 0},
    Substitution{"Arial Monospaced 02", "Liberation Mono", 0},
    Substitution{"Lucida Console", "DejaVu Sans Mono", 0},
    Substitution{"LettrGoth12 BT", "DejaVu Sans Mono", 0},
    Substitution{"LettrGoth07 BT", "DejaVu Sans Mono", 0},
    Substitution{"Letter Gothic", "DejaVu Sans Mono", 0},
    Substitution{"Roboto", "Roboto", 0},
    Substitution{"Roboto Medium", "Roboto", 500},
    Substitution{"Roboto Light", "Roboto", 300},
    Substitution{"Roboto Condensed", "Roboto Condensed", 0},
};

const Substitution* Find(std::string_view name) {
  name = core::TrimBlanks(name);
  for (const auto& s : kSubstitutions)
    if (core::SameCaseFree(s.name, name)) return &s;
  return nullptr;
}

QFont DefaultWindowFont() {
  Font f;
  f.name = kDefaultFontName;
  f.size = kDefaultFontSize;
  QFont base;
  const Substitution* s = Find(f.name);
  base.setFamily(QString::fromUtf8(s ? s->family : f.name.c_str()));
  base.setPointSize(f.size);
  base.setWeight(QFont::Normal);
  return base;
}

}  // namespace

std::string SubstituteFamily(std::string_view name) {
  const Substitution* s = Find(name);
  return s ? s->family : std::string(name);
}

QFont QtFont(const Font& font, const QFont& base) {
  QFont f = base;
  if (!font.name.empty()) {
    const Substitution* s = Find(font.name);
    f.setFamilies(QStringList{QString::fromStdString(SubstituteFamily(font.name))});
    if (s && s->weight) f.setWeight(static_cast<QFont::Weight>(s->weight));
  }
  if (font.size > 0) f.setPointSize(font.size);
  int weight = font.style & 0x0FFF;
  if (weight >= 100 && weight <= 900) {
    // A named medium face keeps its weight when the style asks for the regular one.
    const Substitution* s = font.name.empty() ? nullptr : Find(font.name);
    if (!(s && s->weight && weight == 400)) f.setWeight(static_cast<QFont::Weight>(weight));
  }
  if (font.style != 0 || !font.name.empty()) {
    f.setItalic((font.style & 0x1000) != 0);
    f.setUnderline((font.style & 0x2000) != 0);
    f.setStrikeOut((font.style & 0x4000) != 0);
  }
  return f;
}

QFont QtFont(const Font& font) {
  return QtFont(font, DefaultWindowFont());
}

DialogUnits::DialogUnits(const QFont& font) {
  QFontMetrics m(font);
  // The average width of the 52 letters, rounded as the system rounds it.
  int letters =
      m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  base_x_ = std::max(1, (letters / 26 + 1) / 2);
  base_y_ = std::max(1, m.height());
}

int DialogUnits::ToPixelsX(int units) const {
  return static_cast<int>(std::lround(units * base_x_ / 4.0));
}
int DialogUnits::ToPixelsY(int units) const {
  return static_cast<int>(std::lround(units * base_y_ / 8.0));
}
int DialogUnits::ToUnitsX(int pixels) const {
  return static_cast<int>(std::lround(pixels * 4.0 / base_x_));
}
int DialogUnits::ToUnitsY(int pixels) const {
  return static_cast<int>(std::lround(pixels * 8.0 / base_y_));
}

// A self-sizing label keeps one dialog unit free above and below its text.
constexpr int kLabelMargin = 2;

QSize TextExtentUnits(std::string_view text, const QFont& font, const QFont& window_font) {
  if (text.ends_with("\r\n"))
    text.remove_suffix(2);
  else if (text.ends_with("\n"))
    text.remove_suffix(1);
  QFontMetrics m(font);
  QStringList lines =
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).split(QLatin1Char('\n'));
  int widest = 0;
  for (QString line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    widest = std::max(widest, m.horizontalAdvance(line));
  }
  DialogUnits u(window_font);
  // Whole units that hold the text: round up.
  int w = (widest * 4 + u.BaseX() - 1) / u.BaseX();
  int h = (static_cast<int>(lines.size()) * m.lineSpacing() * 8 + u.BaseY() - 1) / u.BaseY();
  return {w, h + kLabelMargin};
}

}  // namespace merix::rt::qt
