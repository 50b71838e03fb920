// The voucher procedures' registration by name, which the program's start calls once.
#pragma once

namespace merix::vouchers {

void RegistrarProcedimientosComprobantes();

}  // namespace merix::vouchers
