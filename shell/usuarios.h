// The users file's browse and form. `ExaminarUsuarios` lists code, name and login (never the
// password, nor in its find, query or export); below level 9 it neither adds nor deletes, the
// level read once as it opens. `FormularioUsuario` edits one user under the access rule:
// only level 9 sets levels or edits another user's name, login and password, and below level 9
// the inactive mark is one's own. The password entry starts empty and is never the stored
// value: what is typed is stored as its salted hash (on insert the empty text's when nothing is
// typed); a change that leaves the entry untouched keeps the stored hash.
#pragma once

namespace merix::shell {

void ExaminarUsuarios();
void FormularioUsuario();

inline constexpr const char* kTituloExaminarUsuarios = "Examinando el archivo de Usuarios";
inline constexpr const char* kTituloFormularioUsuario = "Actualizando un registro de Usuarios";
// The users form asked to add or delete by a user below level 9 (whoever called it).
inline constexpr const char* kTextoSoloAdministrador =
    "Solamente un usuario de nivel 9 puede agregar o borrar usuarios.";

}  // namespace merix::shell
