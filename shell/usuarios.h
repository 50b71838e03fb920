// The users file's browse and form. `FormularioUsuario` edits one user under the access rule:
// only level 9 sets levels or edits another user's name, login and password, and below level 9
// the inactive mark is one's own. The password entry starts empty and is never the stored
// value: what is typed is stored as its salted hash (on insert the empty text's when nothing is
// typed); a change that leaves the entry untouched keeps the stored hash.
#pragma once

namespace merix::shell {

void FormularioUsuario();

inline constexpr const char* kTituloFormularioUsuario = "Actualizando un registro de Usuarios";

}  // namespace merix::shell
