// The procedures of the application shell that the program starts by name: the frame
// ("Principal", which the main procedure runs) and the change history ("WhatsNew"), and the
// calendar of the common window services ("Calendario").
#pragma once

namespace merix::shell {

// Registers them with the procedure registry; app/ calls it at start-up.
void RegistrarProcedimientosShell();

}  // namespace merix::shell
