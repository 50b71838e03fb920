// Lays the export's print out: each column's width first from the browse's widths, then the
// columns of numbers, dates and times widened to their widest value and the others narrowed to
// make room; the detail font shrinks a point at a time while the widened columns alone are wider
// than the page.
#include "shell/services/listado_exportacion.h"

#include <algorithm>

#include "runtime/core/picture.h"
#include "runtime/core/text.h"

namespace merix::services {
namespace {

namespace rp = rt::report;

constexpr int kEspacio = 40;  // between two columns

// What a column must hold whole: its widest value at `fuente` and a gap; 0 for a text column.
int Minimo(const ColumnaImpresa& c, const rt::Font& fuente) {
  std::string mas_ancho = core::WidestPictureText(c.picture);
  if (mas_ancho.empty()) return 0;
  if (core::KindOfPicture(c.picture) == core::PictureKind::kNumber)
    std::replace(mas_ancho.begin(), mas_ancho.end(), '0', '9');
  return static_cast<int>(rp::TextWidth(fuente, mas_ancho)) + 1 + kEspacio;
}

// The columns' widths over `ancho`: each at least its minimum, the rest shared in proportion to
// the browse's widths among the columns not held at their minimum.
std::vector<int> Anchos(const std::vector<ColumnaImpresa>& columnas, const rt::Font& fuente,
                        int ancho) {
  const std::size_t n = columnas.size();
  std::vector<int> minimo(n), out(n, 0);
  std::vector<bool> fijo(n, false);
  for (std::size_t i = 0; i < n; ++i) minimo[i] = Minimo(columnas[i], fuente);
  // Columns whose share falls under their minimum take the minimum and leave the sharing.
  for (bool cambio = true; cambio;) {
    cambio = false;
    int libre = ancho, suma = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (fijo[i])
        libre -= minimo[i];
      else
        suma += std::max(columnas[i].ancho, 1);
    for (std::size_t i = 0; i < n; ++i) {
      if (fijo[i]) {
        out[i] = minimo[i];
        continue;
      }
      out[i] = std::max(libre, 0) * std::max(columnas[i].ancho, 1) / std::max(suma, 1);
      if (out[i] < minimo[i]) fijo[i] = cambio = true;
    }
  }
  return out;
}

int SumaMinimos(const std::vector<ColumnaImpresa>& columnas, const rt::Font& fuente) {
  int suma = 0;
  for (const ColumnaImpresa& c : columnas) suma += Minimo(c, fuente);
  return suma;
}

}  // namespace

rp::Layout DisenoListaExportada(const std::string& titulo,
                                const std::vector<ColumnaImpresa>& columnas,
                                const std::vector<std::string>& fila) {
  rp::Layout l;
  l.page_width = rp::kA4Height;
  l.page_height = rp::kA4Width;
  l.area = {500, 500, l.page_width - 1000, l.page_height - 1000};
  while (l.font.size > 5 && SumaMinimos(columnas, l.font) > l.area.width) --l.font.size;
  const int alto = rp::LineHeight(l.font) + 10;
  const std::vector<int> anchos = Anchos(columnas, l.font, l.area.width);

  l.header.height = 240 + alto;
  l.header.controls.push_back(rp::Label({0, 0, l.area.width, 200}, titulo));
  l.header.controls.back().font = {"Arial", 11, rt::kNoColor, rt::kFontBold, 0};
  l.header.controls.back().cut = true;
  l.details.push_back({alto, {}});
  l.closing.height = 50 + alto + 30;
  int x = 0;
  for (std::size_t i = 0; i < columnas.size(); ++i) {
    const ColumnaImpresa& col = columnas[i];
    const int w = std::max(anchos[i] - kEspacio, 1);
    const bool numero = core::KindOfPicture(col.picture) == core::PictureKind::kNumber;
    const rp::Align a = numero ? rp::Align::kRight : rp::Align::kLeft;
    l.header.controls.push_back(rp::Label({x, 220, w, alto}, col.titulo, a));
    l.header.controls.back().cut = true;
    l.details[0].controls.push_back(rp::Field(
        {x, 0, w, alto}, [&fila, i] { return core::PictureValue(fila[i]); }, "@s255", a));
    // A text stops at its column's edge; a number, a date or a time always fits.
    l.details[0].controls.back().cut = Minimo(col, l.font) == 0;
    if (col.total) {
      std::string pict = col.picture;
      l.closing.controls.push_back(rp::Sum(
          {x, 50, w, alto},
          [&fila, i, pict]() -> core::PictureValue {
            core::Deformatted d = core::DeformatPicture(core::Clip(fila[i]), pict);
            if (!d) return core::Decimal(0);
            return d.value->AsDecimal().value_or(core::Decimal(0));
          },
          pict));
    }
    x += anchos[i];
  }
  l.closing.controls.push_back(rp::Line(0, 20, l.area.width, 20));
  return l;
}

}  // namespace merix::services
