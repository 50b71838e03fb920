#include "vouchers/libro_iva.h"

namespace merix::vouchers {

core::Decimal NetoDeImporteConIVA(const core::Decimal& importe, const core::Decimal& alicuota) {
  const core::Decimal uno = *core::Decimal::Parse("1");
  const core::Decimal cien = *core::Decimal::Parse("100");
  return (importe / (uno + alicuota / cien)).Stored(core::DecimalType::Packed(7, 2));
}

}  // namespace merix::vouchers
