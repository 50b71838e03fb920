// The amounts of a sales voucher: the four article VAT rates every voucher starts from
// (`CargaDatosIVA`, read from the VAT categories) and the totals (`CalculaTotales`), computed from
// the record's own inputs in exact decimals. Plain code without a window: the sales form calls it
// on every event, and the tests call it directly.
//
//   VentasRecord v;  // taxed 1 = 1000.00 at 21.00 %, exempt 100.00, discount 10 %, surcharge 5 %,
//   CalculaTotales(v);  // DiscriminaIVA 1: MontoSubtotal 1039.50, MontoIVAInscripto 198.45,
//                       // MontoTotal 1237.95
#pragma once

#include <cstdint>

#include "dictionary/archivos_ventas_compras.h"
#include "runtime/core/stored_decimal.h"

namespace merix::vouchers {

// One of the four process-wide article rates: a VAT-category code and its rate.
struct AlicuotaArticulo {
  std::int16_t cod_iva = 0;
  core::StoredDecimal<3, 2> alicuota;
};

inline constexpr int kAlicuotasArticulos = 4;

// The largest discount percentage of a voucher: more would take off more than its amounts.
inline const core::Decimal kDescuentoMaximo{100};

// Fills the article-rate slots from the first four categories of `CategIVA`, in the order of
// their code, that are article categories (`SoloArticulos`) and not exempt (`IVAEXENTO` 0).
// Slots it does not reach keep their values; a file that cannot be opened leaves them all.
void CargaDatosIVA();

// Slot `n` (1 to 4) as it stands now; both values of a slot are read together.
AlicuotaArticulo AlicuotaArticuloActual(int n);
// Sets slot `n` (1 to 4); CargaDatosIVA's own write, and a test's starting point.
void FijaAlicuotaArticulo(int n, const AlicuotaArticulo& valor);

// Recomputes every output of `v` from its inputs: gross taxed amount, each base's discount and
// surcharge (cut to whole hundredths), the subtotals, the VAT per rate and of non-registered
// buyers when the category shows VAT, and the total less the retentions. core::DecimalError when
// an output does not fit its field (the record then holds the outputs computed before it).
void CalculaTotales(dictionary::VentasRecord& v);

}  // namespace merix::vouchers
