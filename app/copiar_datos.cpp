/*
 * Copies the data set in use to a database server or to an existing folder. The source settings
 * are settled first, the target starts as a copy of them with its server or folder replaced, and
 * CopyDataSet does the work, reporting its lines through a callback. Each refusal is written to
 * errores and returns 1.
 */
#include "app/copiar_datos.h"

#include <filesystem>

#include "dictionary/archivos.h"
#include "runtime/data/copy_data.h"
#include "runtime/data/pg_settings.h"

namespace merix::app {

int CopiarDatos(const std::string& destino, std::ostream& salida, std::ostream& errores) {
  rt::StorageConfig origen = rt::CurrentStorageConfig();
  // With no data folder set, the default storage is configured first and the settings read again.
  if (origen.data_folder.empty()) {
    const std::string rechazo = rt::ConfigureStorage(rt::DefaultStorageConfig());
    if (!rechazo.empty()) {
      errores << rechazo << '\n';
      return 1;
    }
    origen = rt::CurrentStorageConfig();
  }
  rt::StorageConfig hacia = origen;
  const bool servidor = destino.find('=') != std::string::npos || destino.rfind("postgres", 0) == 0;
  if (servidor) {
    const rt::CheckedServer comprobado = rt::CheckServerSetting(destino);
    if (!comprobado) {
      errores << comprobado.error << '\n';
      return 1;
    }
    hacia.server = comprobado.conninfo;
  } else {
    std::error_code error;
    const auto carpeta = std::filesystem::absolute(destino, error);
    if (error || !std::filesystem::is_directory(carpeta)) {
      errores << "La carpeta de destino \"" << destino << "\" no existe.\n";
      return 1;
    }
    hacia.server.clear();
    hacia.data_folder = carpeta.string();
    // Tested only when the source is embedded: for a source on a server, its own data folder is a
    // valid target. equivalent compares the directories themselves, so another spelling or a link
    // is caught too.
    if (origen.server.empty() &&
        std::filesystem::equivalent(carpeta, std::filesystem::path(origen.data_folder), error)) {
      errores << "El destino es la misma carpeta de datos: no hay nada que copiar.\n";
      return 1;
    }
  }
  if (servidor && hacia.server == origen.server) {
    errores << "El destino es el mismo servidor de datos: no hay nada que copiar.\n";
    return 1;
  }
  auto resultado = rt::CopyDataSet(origen, hacia, dictionary::TablasDelConjunto(),
                                   [&](const std::string& linea) { salida << linea << '\n'; });
  if (!resultado) {
    errores << resultado.error << '\n';
    return 1;
  }
  salida << "Copia terminada.\n";
  return 0;
}

}  // namespace merix::app
