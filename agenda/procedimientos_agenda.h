// The procedures of the office agenda, started or called by name through the procedure registry.
//
//   RegistrarProcedimientosAgenda();   // at start-up, by app/
//   rt::StartProcedure("Notas");       // from the frame's menu
#pragma once

namespace merix::agenda {

// Registers every procedure of this subsystem with the procedure registry.
void RegistrarProcedimientosAgenda();

}  // namespace merix::agenda
