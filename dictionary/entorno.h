// Environment variables by number and opening documents: the program-wide procedures that the
// frame and the login use for the audit log's folder, the support ticket for the computer name,
// and the customer, supplier and contact forms for their e-mail and web links.
//
//   NombreVariableEntorno(6)   "%COMPUTERNAME%"
//   VariableEntorno(-27)       "%TEMP%"
//   VariableEntorno(27)        the per-user temp folder
//   VariableEntorno(0)         ""
//
// What each Windows name means on this system is decided in runtime/settings/environment.h.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/outcome.h"
#include "runtime/settings/paths.h"

namespace merix::dictionary {

// The name of variable `indice` (1 to 33), between percent signs; "" for any other number.
std::string NombreVariableEntorno(long indice);

// 1 to 33: the variable's value, "" when it has none here, is not set or is longer than 259
// characters; -1 to -33: the name itself; any other number: "".
std::string VariableEntorno(long indice);

// Hands a file, an http(s) address or a "mailto:" link to the desktop, as the user's system
// opens it. Anything else is refused; the callers may ignore the outcome, which is also written
// to the debug output when it is a refusal.
core::Outcome AbrirDocumento(long ventana, std::string_view destino);

}  // namespace merix::dictionary
