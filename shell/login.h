// The login window and the change of user: `VentanaPresentacionLogin` asks for a login name and a
// password, checks them against the users file and makes the user the current user of the whole
// process, remembers the login name in "win.ini" and records the login in `LogSistema`;
// `Relogin` clears the current user's code and level and runs it again. Closing the window
// without a valid login while users exist ends the program.
//
// Passwords are kept as salted hashes (runtime/data/password.h); a password kept as typed by an
// older users file is checked as such and replaced by its hash at the first correct login.
#pragma once

namespace merix::shell {

void VentanaPresentacionLogin();
void Relogin();

// The texts of the refusals.
inline constexpr const char* kTituloErrorAcceso = " Error de Acceso...";
inline constexpr const char* kTextoLoginInvalido =
    " El login de usuario que ha ingresado no|corresponde a un usuario valido para el|sistema.||"
    "Por favor, ingreselo correctamente, o|consulte con el Admistrador del sistema.";
inline constexpr const char* kTextoPasswordInvalido =
    " El password que ha ingresado no|corresponde al usuario indicado.||Por favor, reintente con "
    "los datos correctos, o|consulte con el Admistrador del sistema.";
inline constexpr const char* kTextoUsuariosIlegibles =
    "No se pudieron leer los archivos de Usuarios y de ingresos, por lo que|no es posible "
    "validar el ingreso al sistema.||El programa se cerrará. Consulte con el Administrador del "
    "sistema.";
inline constexpr const char* kSinRestriccion = "Sin Restricción";

}  // namespace merix::shell
