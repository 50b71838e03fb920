/*
 * Collects all that pdftotext prints through a pipe, then rebuilds it line by line and word by
 * word; a command that prints nothing gives an empty list.
 */
#include "tests/support/pdf_text.h"

#include <cstdio>
#include <sstream>

namespace merix::testing {

std::vector<std::string> PdfLines(const std::filesystem::path& pdf) {
  std::string texto, comando = "pdftotext -layout '" + pdf.string() + "' -";
  if (FILE* f = ::popen(comando.c_str(), "r")) {
    char buf[4096];
    while (std::size_t r = std::fread(buf, 1, sizeof buf, f)) texto.append(buf, r);
    ::pclose(f);
  }
  std::vector<std::string> lineas;
  std::istringstream in(texto);
  for (std::string linea; std::getline(in, linea);) {
    // Extraction by words skips tabs and form feeds too, so a page break adds nothing.
    std::istringstream palabras(linea);
    std::string palabra, junta;
    while (palabras >> palabra) junta += (junta.empty() ? "" : " ") + palabra;
    if (!junta.empty()) lineas.push_back(junta);
  }
  return lineas;
}

}  // namespace merix::testing
