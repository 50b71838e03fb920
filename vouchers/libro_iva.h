// What the sales and purchases VAT books share, as plain code a test calls without a window: the
// amounts of a printed line, the summary list, the voucher-type texts, the printed tax number and
// amounts, the placing of a sales voucher into the book's columns; and the net of a
// VAT-inclusive amount, which the tax authority's import files use too. The two report
// procedures (libro_iva_ventas.cpp, libro_iva_compras.cpp) read the files and print.
//
//   NetoDeImporteConIVA(121.00, 21.00)  // 100.00
//   NetoDeImporteConIVA(10.00, 10.50)   //   9.05 (9.0497... to the cent, half away from zero)
//   CuitImpreso(20123456789)            // "20-12345678-9"
//   ImporteVentas(-1234.5)              // "       -1.234,50"
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "runtime/core/decimal.h"
#include "runtime/core/text.h"
#include "shell/services/report_frame.h"

namespace merix::vouchers {

// The two books, started by name from the main menu, each on a thread of its own.
void LibroIVAVentas();
void LibroIVACompras();
// Their declarations, each holding the state of one run, and their runs (the tests hold a run
// through the declaration's `hold`). The run answers as services::EjecutarListado.
services::ReportDecl DeclLibroIVAVentas();
services::ReportDecl DeclLibroIVACompras();
int EjecutaLibroIVAVentas(const services::ReportDecl& decl);
int EjecutaLibroIVACompras(const services::ReportDecl& decl);

// The net of an amount that includes its VAT at `alicuota` percent: importe / (1 + alicuota / 100),
// to the cent, half away from zero. An `alicuota` of -100 gives core::DecimalError.
core::Decimal NetoDeImporteConIVA(const core::Decimal& importe, const core::Decimal& alicuota);

// Every amount of the books is a DECIMAL(7,2): a sum that does not fit raises core::DecimalError.
inline constexpr core::DecimalType kImporteLibro = core::DecimalType::Packed(7, 2);

// A line's amounts (and the period's, and a summary entry's), in the book's column order.
template <std::size_t N>
struct Importes {
  std::array<core::Decimal, N> v{};
  core::Decimal& operator[](std::size_t i) { return v[i]; }
  const core::Decimal& operator[](std::size_t i) const { return v[i]; }
  Importes& operator+=(const Importes& o) {
    for (std::size_t i = 0; i < N; ++i) v[i] = (v[i] + o.v[i]).Stored(kImporteLibro);
    return *this;
  }
  // Whether every amount is 0.
  bool EnCero() const {
    for (const core::Decimal& x : v)
      if (!x.IsZero()) return false;
    return true;
  }
  Importes Negados() const {
    Importes r;
    for (std::size_t i = 0; i < N; ++i) r.v[i] = -v[i];
    return r;
  }
};

// The sales book's columns: the nets of the three book rates for registered customers (RI) and
// for all others (CF), the taxed amounts at any other rate, exempt, VAT, withholdings, total.
enum ColumnaVentas : std::size_t {
  kNetoRI1,
  kNetoRI2,
  kNetoRI3,
  kNetoCF1,
  kNetoCF2,
  kNetoCF3,
  kOtrasAlicuotas,
  kExentoVentas,
  kIVAVentas,
  kRetenciones,
  kTotalVentas,
  kColumnasVentas
};
using ImportesVentas = Importes<kColumnasVentas>;

// The purchases book's columns, every one a stored amount of the voucher.
enum ColumnaCompras : std::size_t {
  kNeto21,
  kNeto105,
  kNeto27,
  kNeto5,
  kNeto25,
  kIVACredito,
  kNoGravadoExento,
  kMonotributo,
  kPercepcionIVA,
  kPercepcionIIBB,
  kPercepcionGanancias,
  kImpuestosInternos,
  kTotalCompras,
  kColumnasCompras
};
using ImportesCompras = Importes<kColumnasCompras>;

// The three rates over the sales book's net columns: the first three categories (by code) that
// are only for articles and not exempt give rate 1, 2 and 3; a rate without one stays 0.
using TasasLibro = std::array<core::Decimal, 3>;
TasasLibro TasasDelLibro(const std::vector<dictionary::CategIVARecord>& categorias_por_codigo);

// A sales voucher in the book's columns. Each taxed subtotal goes to the RI column (registered
// category) or the CF column whose book rate equals its own rate, or else to "Otras alícuotas";
// a category that is not registered and a voucher that does not discriminate VAT give the net
// of the taxed amount, its VAT being the rest. `categoria` adds back, for the category summary,
// what such a net took off. A credit note has every amount negated.
struct LineaVentas {
  ImportesVentas linea;
  ImportesVentas categoria;
};
LineaVentas ColocaVenta(const dictionary::VentasRecord& v, const dictionary::CategIVARecord& iva,
                        const TasasLibro& tasas);

// Whether a purchase voucher of letter `letra` gives no VAT credit: letters B and C do not state
// their VAT apart, so the buyer computes none of it (the book and the tax-authority file alike).
bool CompraSinCreditoFiscal(std::string_view letra);

// A purchase voucher in the book's columns, negated for a credit note. The VAT of a voucher that
// gives no credit (CompraSinCreditoFiscal) goes to the not-taxed-and-exempt column instead of
// the credit, so that the line still adds up to its total.
ImportesCompras ColocaCompra(const dictionary::ComprasRecord& c);

// The one list behind the three summaries: entries by kind ('C' voucher type, 'I' VAT category,
// 'P' province) and whole name (trailing blanks aside), in the order their names first occurred.
template <std::size_t N>
class ResumenLibro {
 public:
  struct Entrada {
    char clase;
    std::string nombre;
    Importes<N> importes;
  };
  void Suma(char clase, std::string_view nombre, const Importes<N>& importes);
  std::vector<const Entrada*> DeClase(char clase) const;
  std::size_t Size() const { return entradas_.size(); }

 private:
  std::vector<Entrada> entradas_;
};

// The names of the voucher types in each book; a type the table does not list is "Otro".
std::string TipoComprobanteVentas(std::string_view tipo);
std::string TipoComprobanteCompras(std::string_view tipo);

// A customer's or supplier's tax number: a plain number ("@n13_") below 99,999,999, else
// "@P##-########-#P".
std::string CuitImpreso(double cuit);
// An amount in 16 characters, "." between thousands and "," before the decimals; the sales book
// prints zero as "0,00", the purchases book leaves it blank (ImporteComprasTotal: "0,00").
std::string ImporteVentas(const core::Decimal& importe);
std::string ImporteCompras(const core::Decimal& importe);
std::string ImporteComprasTotal(const core::Decimal& importe);
// A rate over a column, as a percentage with two decimals: "21,00 %".
std::string TasaImpresa(const core::Decimal& tasa);

// ---- details only past this point ------------------------------------------------------------

template <std::size_t N>
void ResumenLibro<N>::Suma(char clase, std::string_view nombre, const Importes<N>& importes) {
  std::string clave(core::ClipBlanks(nombre));
  for (Entrada& e : entradas_) {
    if (e.clase == clase && e.nombre == clave) {
      e.importes += importes;
      return;
    }
  }
  entradas_.push_back({clase, std::move(clave), Importes<N>{}});
  entradas_.back().importes += importes;
}

template <std::size_t N>
std::vector<const typename ResumenLibro<N>::Entrada*> ResumenLibro<N>::DeClase(char clase) const {
  std::vector<const Entrada*> r;
  for (const Entrada& e : entradas_)
    if (e.clase == clase) r.push_back(&e);
  return r;
}

}  // namespace merix::vouchers
