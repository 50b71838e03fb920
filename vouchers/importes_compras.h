// The arithmetic of a purchase voucher, kept apart from its window: the amounts typed in the
// currency of the voucher's payment means converted to pesos at the voucher's exchange rate, the
// VAT recomputed from the taxed amounts when the supplier's category discriminates it, the totals;
// and the voucher and remito numbers, kept as one number (point of sale × 100000000 + number).
// The form (compras_formulario.cpp) calls these; nothing here reads a file or a window.
//
//   core::Outcome o = RecalculaImportesCompra(cmp, /*discrimina_iva=*/true);
//   // 1000.00 at 21 % and 200.00 at 10.5 %: VAT 231.00, MontoMedioCobro 1431.00
//   ComponeNumeroComprobante({12, 345});   // 1200000345
#pragma once

#include <cstdint>

#include "dictionary/archivos_ventas_compras.h"
#include "runtime/core/outcome.h"

namespace merix::vouchers {

// Recomputes the peso amounts, the VAT (when `discrimina_iva`), MontoMedioCobro (the sum of the
// thirteen typed amounts) and Monto (that sum × Cotizacion, not the sum of the peso amounts).
// Each product is stored rounded half away from zero to two places. When a result does not fit
// its DECIMAL(7,2) field the record is left as it was and the failure names the amount.
core::Outcome RecalculaImportesCompra(dictionary::ComprasRecord& cmp, bool discrimina_iva);

// Refuses a voucher whose amounts would enter the books at zero: a total typed while the
// exchange rate is 0 (a payment means missing or without a rate).
core::Outcome ControlaCotizacion(const dictionary::ComprasRecord& cmp);

// A voucher or remito number as the form shows it.
struct NumeroComprobante {
  std::uint32_t punto_venta = 0;
  std::uint32_t numero = 0;
  bool operator==(const NumeroComprobante&) const = default;
};

inline constexpr std::int64_t kFactorPuntoVenta = 100000000;

// Splits a stored number (both parts cut toward zero); 0, a negative or a value that is not a
// whole number within range gives {0, 0} for what cannot be read.
NumeroComprobante SeparaNumeroComprobante(double almacenado);
// point of sale × 100000000 + number, exact (a REAL holds every such number exactly).
double ComponeNumeroComprobante(const NumeroComprobante& n);

}  // namespace merix::vouchers
