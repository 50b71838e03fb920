// The layout of the browse export's print: the selected columns across an A4 page turned on its
// side, their titles at the top of every page, a line per row and the totals of the marked
// columns at the end. exportar_salida.cpp feeds it the rows; the preview shows its pages.
//
// The columns share the width as the browse's own widths do, except that a column of numbers,
// dates or times is never narrower than its widest value (its total included), so that no
// value is cut; a text wider than its column is cut at the column's edge. When the numbers
// alone do not fit the page, the type gets smaller, down to 5 points.
#pragma once

#include <string>
#include <vector>

#include "runtime/report/layout.h"

namespace merix::services {

struct ColumnaImpresa {
  std::string titulo;
  std::string picture;  // the browse's, for the alignment, the widest value and the total
  int ancho = 10;       // the browse's width, in proportion to the others
  bool total = false;
};

// The layout of `columnas`; each detail prints `fila` (one text per column, already formatted),
// which must outlive the layout's use.
rt::report::Layout DisenoListaExportada(const std::string& titulo,
                                        const std::vector<ColumnaImpresa>& columnas,
                                        const std::vector<std::string>& fila);

}  // namespace merix::services
