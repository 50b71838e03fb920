// The data-file maintenance window `RuntimeFileManager` ("Administrador de Versiones de Bases de
// Datos"): the program's data files in one list, tagged by the user, and the operations run over
// the tagged ones in a "Progress..." window: rebuild the keys, pack, release held records, check
// and repair, freshen the structure, count the records and create missing files. It also opens
// before the frame when an earlier run died while opening a file, with none of the frame's
// globals set.
//
//   ArchivosMantenidos()[0].etiqueta   // "Agenda"; 26 entries, upper case before lower case
//   RuntimeFileManager();              // the window, on the calling thread
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/data/declaration.h"

namespace merix::shell {

// Runs the window on the calling thread; its response goes to the thread's RespuestaGlobal.
void RuntimeFileManager();

// One row of the list: the file's label, its declaration, its driver's name, the tag and what the
// last operation learnt of it ("?" records until known; the disk name or the last error).
struct ArchivoMantenido {
  std::string etiqueta;
  const rt::FileDecl* decl = nullptr;
  std::string driver;
  bool marcado = false;
  std::string registros = "?";
  std::string disco;
};

// The program's data files less the copy files, sorted by label in character order.
std::vector<ArchivoMantenido> ArchivosMantenidos();

// The operations of the window's buttons, by their action words.
enum class Accion { kBuild, kPack, kRelease, kFix, kFreshen, kInfo, kCreate };

// Called on the window's thread before each step of a walk with the step's text ("Key : ...");
// a test uses it to act between steps. Null for none. Thread-safe.
void ObservarPasos(std::function<void(const std::string& paso)> observador);

inline constexpr const char* kTituloMantenimiento = "Administrador de Versiones de Bases de Datos";
inline constexpr const char* kTituloProgreso = "Progress...";
inline constexpr const char* kTituloAccesoExclusivo = "File Access Error";

// ---- details only past this point --------------------------------------------------------------

namespace detalle {
// Runs `accion` over the tagged entries in the "Progress..." window, on the calling thread; the
// entries' records and disk names are filled in as it goes.
void Recorrer(std::vector<ArchivoMantenido>& archivos, Accion accion);
}  // namespace detalle

}  // namespace merix::shell
