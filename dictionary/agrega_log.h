// `AgregaLog`: appends one dated line to the audit log of the current user and day, the file
// named by `NombreArchivoLog` (globales.h) in the per-user temp folder:
//
//   NombreArchivoLog.Set(ArmaNombreArchivoLog());   // .../temp\LogKV-0007-82090.txt
//   AgregaLog("  FORMULARIOCLIENTES - Insertar - Cod. 12 - Ingreso  ");
//   // "29/09/2025 14:05:09 - FORMULARIOCLIENTES - Insertar - Cod. 12 - Ingreso"
//
// The whole line is cut at 1024 characters. Each line is one write at the end of the file, so
// lines that several threads append never mix. The file is opened and closed on every call.
//
// The audit log never stops the program: when it cannot be written, the reason goes to the debug
// tracer and nothing is shown (the message window writes every message it shows through here, so
// a message about the log would only come back to it).
#pragma once

#include <string>
#include <string_view>

namespace merix::dictionary {

void AgregaLog(std::string_view texto);

// The line AgregaLog writes for `texto` at day `fecha` and time value `hora`.
std::string LineaLog(long fecha, long hora, std::string_view texto);

}  // namespace merix::dictionary
