// Exports of tabular contents to files their usual readers open: spreadsheets (XLSX, ODS), a
// word-processor table (DOCX), HTML, XML and plain text. Rows stream in one at a time from a
// callback and go straight to the file, so an export of any size holds one row. Each cell comes
// as its display text and its column's picture; numbers ("@n") and dates ("@d") become numeric
// and date cells where the format has them, the rest stays text. Totals are exact sums of the
// marked columns over the rows written. What the columns are and where the rows come from is
// the caller's business; nothing here knows of browses or windows.
//
//   ExportLayout layout{.title = "Clientes", .columns = {{"Nombre", "@s40"}, {"Saldo", "@n12.2",
//   true}}}; core::Outcome o = WriteExport(ExportFormat::kText, layout, next_row,
//   "/datos/Exportados/c.txt");
//
// The file appears under its name only when it is complete: it is written under a unique
// temporary name in the same folder and renamed into place; a failure removes it and says why.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/outcome.h"

namespace merix::rt::exports {

enum class ExportFormat { kText, kHtml, kXml, kXlsx, kOds, kDocx };

struct ExportColumn {
  std::string title;
  std::string picture;  // the display picture of the column's texts ("@n12.2", "@d6", "@s40")
  bool total = false;   // summed in a totals row
};

struct ExportLayout {
  std::string title;  // the document's title (sheet name, HTML title)
  std::vector<ExportColumn> columns;
  std::string separator = ";";  // between the fields of a plain-text line
};

// Fills `cells` (one text per column, in column order) with the next row; false after the last.
using RowSource = std::function<bool(std::vector<std::string>& cells)>;

// The file's usual extension, with its dot (".xlsx").
const char* Extension(ExportFormat format);

// The most rows a spreadsheet or document table holds, titles and totals included.
inline constexpr long kMaxSheetRows = 1048576;

// Writes every row of `rows` to `target` in `format`. On failure no file of that name is left
// behind (an earlier file of that name is not touched) and the message names the file. A source
// that can end early for a failure of its own (SortRows) says why in `*rows_error`: a text there
// after the last row fails the export the same way.
core::Outcome WriteExport(ExportFormat format, const ExportLayout& layout, const RowSource& rows,
                          const std::filesystem::path& target,
                          const std::string* rows_error = nullptr);

}  // namespace merix::rt::exports
