// The procedures of the vouchers, started or called by name through the procedure registry.
//
//   RegistrarProcedimientosComprobantes();   // at start-up, by app/
//   rt::StartProcedure("ExaminarCompras");   // from the frame's menu
#pragma once

namespace merix::vouchers {

// Registers every procedure of this subsystem with the procedure registry.
void RegistrarProcedimientosComprobantes();

}  // namespace merix::vouchers
