// The audit log.
#include "dictionary/agrega_log.h"

#include "dictionary/archivos_sistema.h"
#include "dictionary/debug_tracer.h"
#include "dictionary/globales.h"
#include "dictionary/traced_lock.h"
#include "runtime/core/clock.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/data/errors.h"
#include "runtime/data/storage.h"
#include "runtime/data/text_file.h"

namespace merix::dictionary {

namespace {

constexpr std::size_t kLargoLinea = 1024;

// Builds the stamp shared by normal lines and error lines: date, one blank, time, as in
// "29/09/2025 14:05:09", 19 characters.
std::string Sello(long fecha, long hora) {
  return core::FormatPicture(fecha, "@d6") + " " + core::FormatPicture(hora, "@T4");
}

void AvisaFalla(const std::string& archivo, const std::string& motivo) {
  DepuradorGlobal().TraceLines(
      "AgregaLog -> no se pudo escribir el registro de auditoría \"" + archivo + "\": " + motivo,
      "", 0);
}

// Reads the error status left by the last file operation, so it must be called before another one
// replaces it. The file error is appended only when its code is not zero.
std::string MotivoActual() {
  std::string motivo = rt::Error() + " (" + std::to_string(rt::ErrorCode()) + ")";
  if (rt::FileErrorCode() != 0)
    motivo += " - " + rt::FileErrorText() + " (" + std::to_string(rt::FileErrorCode()) + ")";
  return motivo;
}

}  // namespace

std::string LineaLog(long fecha, long hora, std::string_view texto) {
  // Blanks at both ends of the text are dropped before the stamp goes in front. The limit covers
  // the whole line: 19 characters of stamp and 3 of " - " leave 1002 for the text.
  std::string linea = Sello(fecha, hora) + " - " + core::Clip(core::Left(texto));
  return core::FitText(linea, kLargoLinea);
}

void AgregaLog(std::string_view texto) {
  ProcedureScope scope("AgregaLog");
  const std::string nombre = NombreArchivoLog.Get();
  std::string error;
  const std::string ruta = rt::ResolveDiskPath(nombre, &error);
  if (ruta.empty()) {
    AvisaFalla(nombre, error.empty() ? "el nombre del archivo está vacío" : error);
    return;
  }
  // The path is set on a local copy, so the shared declaration keeps its own disk name. The copy
  // is declared before the file object and so outlives it.
  rt::FileDecl decl = LogFileKVDecl();
  decl.disk_name = ruta;
  rt::Text<LogFileKVRecord> log(decl);
  if (!log.Open()) {
    AvisaFalla(ruta, MotivoActual());
    return;
  }
  // The clock is read once, so a line that fails and the error lines after it carry the same
  // stamp.
  const core::DateTime ahora = core::LocalNow();
  log.rec.Linea = LineaLog(ahora.date, ahora.time, texto);
  if (!log.Add()) {
    // Both errors are copied first, because the later Add calls can replace the status they come
    // from.
    const int codigo = rt::ErrorCode();
    const std::string texto_error = rt::Error();
    const int codigo_archivo = rt::FileErrorCode();
    const std::string texto_archivo = rt::FileErrorText();
    AvisaFalla(ruta, MotivoActual());
    const std::string sello = Sello(ahora.date, ahora.time);
    log.rec.Linea = sello + " - Error -> " + std::to_string(codigo) + " - " + texto_error;
    // The result is ignored: the tracer already has the reason, and a second failure must not
    // start another round.
    log.Add();
    if (codigo_archivo != 0) {
      log.rec.Linea =
          sello + " - FileError -> " + std::to_string(codigo_archivo) + " - " + texto_archivo;
      log.Add();
    }
  }
  log.Close();
}

}  // namespace merix::dictionary
