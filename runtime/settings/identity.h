// Who the program is, as far as the runtime must know it to find the program's files: the folder
// name under the per-user folders, the program INI, the two databases, the name its messages use
// and the icon of windows that name none. The program hands its identity over once at start-up,
// before any thread of its own starts; tests hand one of their own. The runtime names nothing of
// the program besides what it reads here.
//
//   SetProgramIdentity({.name = "Libros", .folder = "libros", .ini = ".\\LIBROS.INI", ...});
//   Identity().folder  // "libros": $XDG_CONFIG_HOME/libros, $XDG_DATA_HOME/libros
#pragma once

#include <string>

namespace merix::rt {

struct ProgramIdentity {
  std::string name;           // the program's name in messages to the user
  std::string folder;         // its folder under $XDG_CONFIG_HOME and $XDG_DATA_HOME
  std::string ini;            // the program INI, as program text (".\name" is in the data folder)
  std::string database;       // the data files' database in the data folder
  std::string work_database;  // the work files' database in the per-user data folder
  std::string default_icon;   // the icon of a window that names none
};

// The identity in force; until the program sets one, a neutral one ("programa").
// Thread-safe; the result is a copy.
ProgramIdentity Identity();
// Replaces the identity. An identity with an empty folder, INI or database name is refused
// (std::invalid_argument): a path built from it would name the folder itself.
void SetProgramIdentity(ProgramIdentity identity);

}  // namespace merix::rt
