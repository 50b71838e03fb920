// What the two VAT-book reports share of their run, for libro_iva_ventas.cpp and
// libro_iva_compras.cpp only: the period and page numbering of a run (the run window's fields,
// the values taken at the first "Comenzar", the page number kept in the system INI), the files a
// printing pass opens, and the pieces of their layouts. The amounts themselves are libro_iva.h's.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/table_access.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/data/file.h"
#include "runtime/data/view.h"
#include "runtime/report/layout.h"
#include "runtime/ui/window.h"
#include "shell/services/report_frame.h"

namespace merix::vouchers::libro {

// A run's period and numbering. The window's fields edit `mes`, `ano`, `primera` and
// `definitivo`; `Toma` copies the first three at the first "Comenzar" into the run's values,
// which the view's filter ("Mes", "Ano") and the printing pass read.
struct Periodo {
  explicit Periodo(const char* clave) : clave_pagina(clave) {}
  const char* clave_pagina;  // "Ventas" or "Compras" in section "LibrosIva"
  long mes = 0, ano = 0, primera = 1;
  std::uint8_t definitivo = 0;
  long mes_run = 0, ano_run = 0;
  std::string razon_social, cuit;
};

// Today's month and year, the company's legal name and tax number, the first page offered.
void Prepara(Periodo& p);
// "Mes" and "Ano" for the view's filter.
void NombraPeriodo(Periodo& p);
// The run window's fields; answers the height they take.
int Campos(rt::Window& w, Periodo& p);
// At the first "Comenzar": the period and the first page as they stand.
void Toma(Periodo& p, services::ReportRun& run);
// After the last page: with "Definitivo" checked, the last page's number is kept.
void GuardaPagina(const Periodo& p, int ultima);
// Limits `view`, ordered by a key whose first component is the book's date, to the days of the
// run's month: the rows the filter on "Mes" and "Ano" passes lie among them. A month or year that
// names no month of the calendar (13, or a year of two digits) gives a range without days.
bool RangoDelPeriodo(rt::View& view, const Periodo& p);

// What the two books' declarations share: the procedure and its file, the names the filter reads
// (the period, the localities and provinces), the run window's fields with "Comenzar" and pause,
// the period taken at the first "Comenzar" and the page kept after the last. `prepara` runs after
// the period is prepared; `periodo` lives as long as the declaration's hooks.
services::ReportDecl DeclLibro(const char* procedure, const char* title, const rt::FileDecl& file,
                               const char* read_error_file, std::shared_ptr<Periodo> periodo,
                               std::function<void()> prepara);

// The files a printing pass reads, open while it lives, closed in reverse order.
class Archivos {
 public:
  Archivos() = default;
  ~Archivos();
  Archivos(const Archivos&) = delete;
  Archivos& operator=(const Archivos&) = delete;
  // Opens `decl`; null (already shown) when it cannot be opened.
  dictionary::TableAccess* Abre(const rt::FileDecl& decl);

 private:
  std::vector<dictionary::TableAccess*> abiertos_;
};

// The province of a locality code: clears both buffers first, so that a missing locality or
// province gives a blank name, never the previous voucher's.
std::string Provincia(dictionary::TableAccess& loc, dictionary::TableAccess& prv,
                      std::uint32_t cod_postal);

// The layout's pieces. A4 across in Arial 5: a line's amounts of 16 characters ("-999.999.999,99"),
// thirteen of them in the purchases book, leave room for a voucher's date, number and name at
// their full width; the tax number and the category go on a second row, under the number and
// the name. A name or category wider than its box (only one of wide capitals at its full
// length) is cut at the box's edge; amounts, dates and numbers always print whole.
inline constexpr int kAltoFila = 90;                   // a row of the detail font
inline constexpr int kAltoLinea = 2 * kAltoFila + 20;  // a voucher: its two rows and a gap
inline constexpr int kAnchoImporte = 560;              // "-999.999.999,99" and a gap
const rt::Font& FuenteDetalle();
rt::report::Layout Hoja();
// A text control in the detail font; with `cortar`, cut at its box's edge.
rt::report::Control Texto(rt::report::Rect r, std::function<std::string()> f,
                          rt::report::Align a = rt::report::Align::kLeft, bool cortar = false);
rt::report::Control Rotulo(rt::report::Rect r, std::string texto,
                           rt::report::Align a = rt::report::Align::kLeft);
// The page header's first lines: company, legal name, title, tax number, period, page number.
std::vector<rt::report::Control> Membrete(const Periodo& p, const std::string& titulo,
                                          const std::string& rotulo_cuit, int ancho);

// What a voucher's line says of it before its amounts, which start at `x_importes`: date and
// voucher, name over tax number and category.
struct Identificacion {
  std::function<core::PictureValue()> fecha;
  std::function<std::string()> comprobante, nombre, cuit, categoria;
};
void Identifica(std::vector<rt::report::Control>& c, int x_importes, Identificacion i);
// Their captions, in two rows from `y`.
void RotulosIdentificacion(std::vector<rt::report::Control>& c, int y, int x_importes);

// The detail bands of a book's layout, in their order.
enum Banda { kLinea, kTotales, kCabeceraResumen, kLineaResumen, kTotalesResumen };

// The printing pass over `archivo` from where it was set: `cada` prints the record in the buffer
// and answers false once the period has ended. A decimal error names the voucher (`comprobante`)
// and a read error the file (`nombre`); either ends the run as failed, and the answer is false.
bool Recorre(services::ReportRun& run, rt::DataFile& archivo, const char* nombre,
             const std::function<bool()>& cada, const std::function<std::string()>& comprobante);

// A voucher as the failure names it: "FC A 0001-00000012".
template <class Rec>
std::string Comprobante(const Rec& r) {
  return core::Clip(r.TipoComprobante.Text()) + " " + r.LetraComprobante.Text() + " " +
         core::FormatPicture(r.NroComprobante, "@P####-########P");
}

// The closing steps of a pass: the period's totals, then each summary under its title, its
// entries in order of first occurrence and its totals. Nothing when every column of the period
// adds to 0; a total of 0 alone is not enough (an invoice and an exempt credit note of the same
// total still leave VAT to show).
template <class Estado>
void Cierre(services::ReportRun& run, Estado& e,
            std::initializer_list<std::pair<char, const char*>> resumenes) {
  if (e.totales.EnCero()) return;
  run.Engine().Detail(kTotales);
  for (auto [clase, titulo] : resumenes) {
    e.titulo_resumen = titulo;
    e.sumas = {};
    run.Engine().Detail(kCabeceraResumen);
    for (const auto* entrada : e.resumen.DeClase(clase)) {
      e.entrada = entrada;
      e.sumas += entrada->importes;
      run.Engine().Detail(kLineaResumen);
    }
    run.Engine().Detail(kTotalesResumen);
  }
}

}  // namespace merix::vouchers::libro
