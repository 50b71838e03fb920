// What the sales voucher windows share: the check that a voucher's type, letter and number are
// not stored already, read through the file's second declaration so that the caller's buffer
// keeps its record and position.
#pragma once

#include <cstdint>

#include "dictionary/archivos_ventas_compras.h"

namespace merix::vouchers {

// Whether another voucher than `propio` (its Cod_CpteVenta; 0 for none) has the type, letter
// and number of `v`. Blank type or letter, or number 0, is never a duplicate.
bool NumeroDuplicado(const dictionary::VentasRecord& v, std::uint32_t propio);

}  // namespace merix::vouchers
