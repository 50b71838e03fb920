// The export window's plain logic: the field list of parameter entry 1 and the three column
// lists with what each column button does to them.
#include <algorithm>
#include <cctype>

#include "runtime/core/text.h"
#include "shell/services/ventana_exportar.h"

namespace merix::services {
namespace {

// CargarListaExportacion cuts its sort titles to the same length.
constexpr std::size_t kTituloOrden = 30;

std::string PrimerosModelo(std::string_view texto, std::size_t n) {
  std::u32string t = core::ToU32(texto);
  if (t.size() > n) t.resize(n);
  return core::ToUtf8(t);
}

bool Valida(int i, std::size_t size) {
  return i >= 0 && static_cast<std::size_t>(i) < size;
}

// The row to highlight after a removal at `i`: the one that moved up into its place, or the new
// last one. Removing index 2 of three rows gives 1; an emptied list gives -1.
int Resaltada(int i, std::size_t size) {
  if (size == 0) return -1;
  return std::min(i, static_cast<int>(size) - 1);
}

}  // namespace

// Reads up to the first blank: "3,,12 x" gives 3 and 12, as empty places between commas are
// skipped. After a failure `campos` may still hold the numbers read before it.
core::Outcome LeerCamposExportacion(std::string_view lista, std::vector<int>& campos) {
  campos.clear();
  std::string numero;
  auto cerrar = [&]() -> core::Outcome {
    if (numero.empty()) return core::Outcome::Ok();
    // The length is tested first, so std::stoi never sees a number too large for it. "007" is
    // field 7, while "0012" and "0" are refused.
    if (numero.size() > 3 || std::stoi(numero) == 0)
      return core::Outcome::Fail("La lista de campos a exportar no es válida: \"" + numero +
                                 "\" no es un número de campo.");
    campos.push_back(std::stoi(numero));
    numero.clear();
    return core::Outcome::Ok();
  };
  for (char c : lista) {
    if (c == ' ') break;
    if (std::isdigit(static_cast<unsigned char>(c))) {
      numero += c;
    } else if (c == ',') {
      if (core::Outcome o = cerrar(); !o) return o;
    }
  }
  // The last number has no comma after it to close it.
  if (core::Outcome o = cerrar(); !o) return o;
  if (campos.empty()) return core::Outcome::Fail("La lista de campos a exportar está vacía.");
  return core::Outcome::Ok();
}

void ModeloExportacion::Abrir(const std::vector<int>& campos,
                              const std::vector<ExportHeader>& cabeceras) {
  disponibles.clear();
  seleccionadas.clear();
  orden.clear();
  // Fields and headers are paired by position, up to the shorter list. A `tot` of 0 becomes mark 1
  // and a `tot` of 1 becomes mark 2, the one that totals. Columns named ECNOEXPORT enter neither
  // list.
  for (std::size_t k = 0; k < campos.size() && k < cabeceras.size(); ++k) {
    if (core::Clip(cabeceras[k].nombre) == "ECNOEXPORT") continue;
    seleccionadas.push_back({cabeceras[k].nombre, cabeceras[k].tot + 1, campos[k]});
  }
}

int ModeloExportacion::Seleccionar(int i) {
  if (!Valida(i, disponibles.size())) return -1;
  // A copy, since the erase below would invalidate a reference.
  ColumnaExportada c = disponibles[static_cast<std::size_t>(i)];
  c.marca = 1;  // a move carries the title and the row field only
  seleccionadas.push_back(c);
  disponibles.erase(disponibles.begin() + i);
  return Resaltada(i, disponibles.size());
}

// The sort list is left alone, so a column can go on sorting the rows without being exported.
int ModeloExportacion::Deseleccionar(int i) {
  if (!Valida(i, seleccionadas.size())) return -1;
  ColumnaExportada c = seleccionadas[static_cast<std::size_t>(i)];
  c.marca = 1;
  disponibles.push_back(c);
  seleccionadas.erase(seleccionadas.begin() + i);
  return Resaltada(i, seleccionadas.size());
}

// Taking row 0 each time appends the columns in their present order.
void ModeloExportacion::SeleccionarTodas() {
  while (!disponibles.empty()) Seleccionar(0);
}

void ModeloExportacion::DeseleccionarTodas() {
  while (!seleccionadas.empty()) Deseleccionar(0);
}

// Returns where the moved row now stands, so the highlight can follow it; a row that cannot move
// keeps its index.
int ModeloExportacion::Bajar(int i) {
  if (!Valida(i, seleccionadas.size())) return i;
  if (static_cast<std::size_t>(i) + 1 == seleccionadas.size()) return i;
  std::swap(seleccionadas[static_cast<std::size_t>(i)],
            seleccionadas[static_cast<std::size_t>(i) + 1]);
  return i + 1;
}

int ModeloExportacion::Subir(int i) {
  if (!Valida(i, seleccionadas.size()) || i == 0) return i;
  std::swap(seleccionadas[static_cast<std::size_t>(i)],
            seleccionadas[static_cast<std::size_t>(i) - 1]);
  return i - 1;
}

// Switches between 1 and 2 and returns the new mark, or 0 when no row is chosen.
int ModeloExportacion::Totalizar(int i) {
  if (!Valida(i, seleccionadas.size())) return 0;
  int& marca = seleccionadas[static_cast<std::size_t>(i)].marca;
  marca = marca == 1 ? 2 : 1;
  return marca;
}

// `i` counts in the selected columns but the result counts in the sort list. A field already there
// is not added twice: its position is returned and its sign kept.
int ModeloExportacion::AgregarOrden(int i) {
  if (!Valida(i, seleccionadas.size())) return -1;
  const ColumnaExportada& c = seleccionadas[static_cast<std::size_t>(i)];
  for (std::size_t k = 0; k < orden.size(); ++k)
    if (orden[k].campo == c.campo) return static_cast<int>(k);
  orden.push_back({"+", PrimerosModelo(c.titulo, kTituloOrden), c.campo});
  return static_cast<int>(orden.size()) - 1;
}

int ModeloExportacion::QuitarOrden(int i) {
  if (!Valida(i, orden.size())) return -1;
  orden.erase(orden.begin() + i);
  return Resaltada(i, orden.size());
}

// "-" sorts the field in descending order.
void ModeloExportacion::InvertirOrden(int i) {
  if (!Valida(i, orden.size())) return;
  std::string& s = orden[static_cast<std::size_t>(i)].signo;
  s = s == "+" ? "-" : "+";
}

}  // namespace merix::services
