// The system settings window `VentanaParametrosSistema`: the settings of "plovix.ini" that have
// no window of their own (login switch, company name and data lines, the VAT books' legal name
// and tax number, backup obligation, date tolerance, the accountant's address). The login switch,
// the company name, its data lines and the tolerance are the process-wide values themselves, so
// other windows see an accepted change at once; a window closed without "OK" puts back the values
// it read when it opened. A value the file refuses is said, and the window stays open.
#pragma once

namespace merix::shell {

void VentanaParametrosSistema();

inline constexpr const char* kTituloParametros =
    "Ventana de Configuración - Parametros del Sistema";

}  // namespace merix::shell
