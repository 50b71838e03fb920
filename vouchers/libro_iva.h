// What the VAT books and the tax authority's import files share of the amounts of a voucher.
//
//   NetoDeImporteConIVA(121.00, 21.00)  // 100.00
//   NetoDeImporteConIVA(10.00, 10.50)   //   9.05 (9.0497... to the cent, half away from zero)
#pragma once

#include "runtime/core/decimal.h"

namespace merix::vouchers {

// The net of an amount that includes its VAT at `alicuota` percent: importe / (1 + alicuota / 100),
// to the cent, half away from zero. An `alicuota` of -100 gives core::DecimalError.
core::Decimal NetoDeImporteConIVA(const core::Decimal& importe, const core::Decimal& alicuota);

}  // namespace merix::vouchers
