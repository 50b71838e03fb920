// The backup window `Respaldo` ("Respaldo de los datos del Sistema") and the backup it runs: the
// data folder's INI files and a consistent copy of the database, archived by "7zz" into
// "<destino>/MERIX-YYYYMMDD-HHMM.7z", and the day and time of the last backup kept in
// "respaldo.ini" of the data folder, section [Respaldo], keys "Destino", "Dia" and "Hora" (the
// frame reads "Dia" to remind the user of an overdue backup).
//
//   ResultadoRespaldo r = HacerRespaldo("/media/ana/PENDRIVE");
//   if (!r.hecho) Mensaje(r.hecho.error);   // nothing recorded, an earlier archive untouched
#pragma once

#include <string>

#include "runtime/core/outcome.h"

namespace merix::shell {

// Runs the window on the calling thread; its response goes to the thread's RespuestaGlobal.
void Respaldo();

struct ResultadoRespaldo {
  core::Outcome hecho;  // the Spanish reason when the backup was not made
  std::string archivo;  // the archive's path, when made
  long dia = 0;         // the day and time the archiver ended, when made
  long hora = 0;
};

// Makes the backup into the folder `destino` (blanks around it ignored): the archive is built
// and tested under a private name beside the final one, made owner-only, then put in its place
// and flushed to the disk. On failure nothing is left in the destination and an archive made
// earlier under the same name is as it was.
ResultadoRespaldo HacerRespaldo(const std::string& destino);

// The archiver's file name: "7zz", looked up in PATH, unless a test gives a stand-in's path.
// Returns the one it replaces. Thread-safe.
std::string CambiarArchivador(std::string programa);

inline constexpr const char* kTituloRespaldo = "Respaldo de los datos del Sistema";
inline constexpr const char* kTituloRespaldoFallido = "Respaldo no realizado";
inline constexpr const char* kTituloCaminoRespaldo = "Camino para el Respaldo";

}  // namespace merix::shell
