#include "dictionary/entorno.h"

#include <array>
#include <limits>
#include <optional>

#include "runtime/core/cp1252.h"
#include "runtime/settings/desktop.h"
#include "runtime/settings/environment.h"
#include "runtime/threads/context.h"

namespace merix::dictionary {

namespace {

constexpr std::array<std::string_view, 33> kVariables{
    "%ALLUSERSPROFILE%",
    "%APPDATA%",
    "%CD%",
    "%CMDCMDLINE%",
    "%CMDEXTVERSION%",
    "%COMPUTERNAME%",
    "%COMSPEC%",
    "%DATE%",
    "%ERRORLEVEL%",
    "%HOMEDRIVE%",
    "%HOMEPATH%",
    "%HOMESHARE%",
    "%LOGONSERVER%",
    "%NUMBER_OF_PROCESSORS%",
    "%OS%",
    "%PATH%",
    "%PATHEXT%",
    "%PROCESSOR_ARCHITECTURE%",
    "%PROCESSOR_IDENTIFIER%",
    "%PROCESSOR_LEVEL%",
    "%PROCESSOR_REVISION%",
    "%PROGRAMFILES%",
    "%PROMPT%",
    "%RANDOM%",
    "%SYSTEMDRIVE%",
    "%SYSTEMROOT%",
    "%TEMP%",
    "%TMP%",
    "%TIME%",
    "%USERDOMAIN%",
    "%USERNAME%",
    "%USERPROFILE%",
    "%WINDIR%",
};

// The longest value the procedure gives; a longer one is no value, as the expansion of the
// Windows program fails then.
constexpr std::size_t kLongestValue = 259;

}  // namespace

std::string NombreVariableEntorno(long indice) {
  if (indice < 1 || indice > static_cast<long>(kVariables.size())) return {};
  return std::string(kVariables[static_cast<std::size_t>(indice - 1)]);
}

std::string VariableEntorno(long indice) {
  // The lowest long has no negative; it is an unmapped number like any other.
  if (indice == std::numeric_limits<long>::min()) return {};
  std::string nombre = NombreVariableEntorno(indice < 0 ? -indice : indice);
  if (nombre.empty() || indice < 0) return nombre;
  std::optional<std::string> valor = rt::WindowsVariable(nombre.substr(1, nombre.size() - 2));
  if (!valor || core::CharCount(*valor) > kLongestValue) return {};
  return *valor;
}

core::Outcome AbrirDocumento(long /*ventana*/, std::string_view destino) {
  core::Outcome resultado = rt::OpenDocument(destino);
  if (!resultado) rt::DebugOutput("AbrirDocumento: " + resultado.error);
  return resultado;
}

}  // namespace merix::dictionary
