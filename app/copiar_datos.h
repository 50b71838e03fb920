// `merix --copiar-datos <servidor|carpeta>`: moves the data folder's data set to a database
// server (a connection string) or back into the embedded database of a folder, with a line per
// file, and checks every file afterwards.
#pragma once

#include <ostream>
#include <string>

namespace merix::app {

// Copies the data set of the storage as configured now (rt::CurrentStorageConfig) to `destino`:
// a connection string when it holds "=" or starts with "postgres", else a folder. Lines go to
// `salida`, the refusal to `errores`; returns the exit status (0 done, 1 refused).
int CopiarDatos(const std::string& destino, std::ostream& salida, std::ostream& errores);

}  // namespace merix::app
