// The appearance window `VentanaConfigAspecto`: a typeface and size, the switch of the typeface
// change and the colour of mandatory fields, kept in the process-wide values while the program
// runs and under the current user's registry key "Software\Tessavolta\MERIX" between runs. The
// colour starts again from its default (16443110) each time the window opens.
#pragma once

namespace merix::shell {

void VentanaConfigAspecto();

inline constexpr const char* kTituloAspecto = "Configuración de Aspecto";
inline constexpr const char* kTituloFuente = "Selección de Fuente";
inline constexpr const char* kTituloColor = "Seleccione Color";

}  // namespace merix::shell
