// A PDF's text as the tests read it back: pdftotext's layout, each line with one blank between
// its words, blank lines left out. A PDF that cannot be read gives no lines.
//
//   PdfLines(pdf)  // {"Listado de Notas", "1 Compras del mes", ...}
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace merix::testing {

std::vector<std::string> PdfLines(const std::filesystem::path& pdf);

}  // namespace merix::testing
