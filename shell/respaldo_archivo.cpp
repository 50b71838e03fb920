// The backup itself, in its order: the destination checked, the set to archive gathered in a
// private folder (the data folder's INI files and a copy of the database taken at one instant;
// for a data set on a server, the server's files at one instant, copied into a database of the
// program's own as moving a data set into a folder copies them),
// "7zz a" into a private folder inside the destination, "7zz t" on what it wrote, the archive
// made owner-only and flushed, moved over its final name, and the destination flushed. Every
// program is run from an argument vector, so blanks in folder names are never a problem.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "dictionary/archivos.h"
#include "dictionary/debug_tracer.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/core/locale.h"
#include "runtime/core/text.h"
#include "runtime/data/copy_data.h"
#include "runtime/data/storage.h"
#include "runtime/settings/identity.h"
#include "runtime/settings/leftovers.h"
#include "runtime/settings/paths.h"
#include "runtime/settings/program_run.h"
#include "shell/respaldo.h"

namespace merix::shell {
namespace {

namespace fs = std::filesystem;

std::mutex archivador_mutex;
std::string& Archivador() {
  static std::string programa = "7zz";
  return programa;
}

std::string ElArchivador() {
  std::lock_guard lock(archivador_mutex);
  return Archivador();
}

// ".MERIX-respaldo-<mark>": the private folders of a backup at work.
constexpr rt::LeftoverKind kCarpetaRespaldo{".MERIX-respaldo", "-", true};

// A folder of our own, removed with all it holds when the backup ends. Those that killed backups
// left in the same place go first.
class CarpetaPrivada {
 public:
  explicit CarpetaPrivada(const fs::path& dentro_de) {
    rt::SweepLeftovers(dentro_de, kCarpetaRespaldo);
    path_ = rt::MakeTemporaryFolder(dentro_de, kCarpetaRespaldo);
    if (path_.empty()) error_ = std::strerror(errno);
  }
  ~CarpetaPrivada() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  fs::path path_;
  std::string error_;
};

core::Outcome Falla(std::string texto) {
  return core::Outcome::Fail("No se pudo hacer el respaldo.|" + std::move(texto));
}

// "MERIX-20260305-0907.7z": the date and the clock's hour and minute, always two digits each.
std::string NombreArchivo(const core::DateTime& ahora) {
  const core::CivilDate d = core::ToCivil(ahora.date);
  const core::TimeOfDay t = core::ToTimeOfDay(ahora.time);
  char nombre[64];
  std::snprintf(nombre, sizeof nombre, "MERIX-%04d%02d%02d-%02d%02d.7z", d.year, d.month, d.day,
                t.hours, t.minutes);
  return nombre;
}

core::Outcome DestinoUtilizable(const std::string& destino, fs::path& carpeta) {
  if (destino.empty()) return Falla("Indique la carpeta donde se hará el respaldo.");
  rt::ResolvedPath r = rt::ResolvePath(destino);
  if (!r) return Falla("La carpeta \"" + destino + "\" no sirve para el respaldo: " + r.error);
  struct stat info {};
  if (::stat(r.path.c_str(), &info) != 0)
    return Falla("La carpeta \"" + destino +
                 "\" no existe.|Conecte el dispositivo del respaldo o elija otra carpeta.");
  if (!S_ISDIR(info.st_mode)) return Falla("\"" + destino + "\" no es una carpeta.");
  carpeta = r.path;
  return core::Outcome::Ok();
}

bool EsIni(const fs::path& p) {
  return core::Upper(p.extension().string()) == ".INI";
}

// The data set of a server as a database file `copia`: every file read at one instant of the
// server, while the other stations go on working, copied and checked into a database of our own
// in a private folder, which is then made one file as a local data set's copy is. The data
// folder's own database, which the server's data set left behind, is never read.
core::Outcome CopiaDelServidor(const rt::StorageConfig& servidor, const fs::path& copia) {
  if (!servidor.server_error.empty()) return Falla(servidor.server_error);
  CarpetaPrivada carpeta(rt::UserTempFolder());
  if (carpeta.path().empty())
    return Falla("No se pudo crear una carpeta temporal: " + carpeta.error());
  rt::StorageConfig local;
  local.data_folder = local.work_folder = carpeta.path().string();
  local.busy_timeout_ms = servidor.busy_timeout_ms;
  core::Outcome o = rt::CopyDataSet(servidor, local, dictionary::TablasDelConjunto(), nullptr,
                                    rt::SourceHold::kSnapshot);
  if (!o) return Falla("No se pudieron copiar los datos del servidor.|" + o.error);
  o = rt::SnapshotDatabase(local, copia.string());
  if (!o) return Falla(o.error);
  return core::Outcome::Ok();
}

// The INI files of the data folder (any case of ".ini") and the database copy, side by side.
core::Outcome ReunirArchivos(const fs::path& conjunto) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(rt::DataFolder(), ec)) {
    if (!e.is_regular_file(ec) || !EsIni(e.path())) continue;
    if (!fs::copy_file(e.path(), conjunto / e.path().filename(), ec))
      return Falla("No se pudo copiar \"" + e.path().filename().string() + "\": " + ec.message());
  }
  if (ec) return Falla("No se pudo leer la carpeta de datos: " + ec.message());
  const rt::StorageConfig config = rt::CurrentStorageConfig();
  const fs::path copia = conjunto / rt::Identity().database;
  if (!config.server.empty() || !config.server_error.empty())
    return CopiaDelServidor(config, copia);
  core::Outcome o = rt::SnapshotDatabase(config, copia.string());
  if (!o) return Falla(o.error);
  return core::Outcome::Ok();
}

std::string Razon(const rt::ProgramResult& r) {
  if (!r.started) return "El compresor no se pudo ejecutar: " + r.error + ".";
  std::string texto =
      r.signal ? "El compresor terminó por la señal " + std::to_string(r.signal)
      : r.exit_code == 1
          ? "El compresor dejó archivos fuera del respaldo (código 1)"
          : "El compresor informó un error (código " + std::to_string(r.exit_code) + ")";
  texto += r.output_tail.empty() ? "." : ":|" + r.output_tail;
  return texto;
}

void Traza(const std::string& programa, const std::vector<std::string>& argumentos) {
  std::string linea = "LineaComando -> " + programa;
  for (const std::string& a : argumentos) linea += " " + a;
  dictionary::DepuradorGlobal().TraceLines(linea, "", 0);
}

core::Outcome Sincronizar(const fs::path& p, int modo) {
  const int fd = ::open(p.c_str(), modo | O_CLOEXEC);
  if (fd < 0) return Falla("No se pudo asegurar \"" + p.string() + "\": " + std::strerror(errno));
  const int r = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (r != 0) return Falla("No se pudo grabar \"" + p.string() + "\": " + std::strerror(error));
  return core::Outcome::Ok();
}

}  // namespace

std::string CambiarArchivador(std::string programa) {
  std::lock_guard lock(archivador_mutex);
  std::swap(Archivador(), programa);
  return programa;
}

namespace {

core::Outcome Respaldar(const std::string& destino, ResultadoRespaldo& resultado) {
  fs::path carpeta;
  if (core::Outcome o = DestinoUtilizable(destino, carpeta); !o) return o;
  const std::string nombre = NombreArchivo(core::LocalNow());
  const fs::path final_ = carpeta / nombre;

  CarpetaPrivada conjunto(rt::UserTempFolder());
  if (conjunto.path().empty())
    return Falla("No se pudo crear una carpeta temporal: " + conjunto.error());
  if (core::Outcome o = ReunirArchivos(conjunto.path()); !o) return o;
  // The archive is written in a folder of ours inside the destination: nobody else can read it
  // before it is owner-only, and it reaches its final name by a rename on the same disk.
  CarpetaPrivada obra(carpeta);
  if (obra.path().empty())
    return Falla("No se puede escribir en \"" + destino + "\": " + obra.error());
  const fs::path parcial = obra.path() / nombre;

  const std::string programa = ElArchivador();
  const std::vector<std::string> agregar = {
      "a",     "-t7z", "-ssw", "-mx=9",          "-myx=9",
      "-mmt1", "-y",   "--",   parcial.string(), (conjunto.path() / ".").string()};
  Traza(programa, agregar);
  rt::ProgramResult r = rt::RunProgram({programa, agregar});
  if (!r.ok()) return Falla(Razon(r));
  r = rt::RunProgram({programa, {"t", "--", parcial.string()}});
  if (!r.ok())
    return Falla("El respaldo creado no pasó la verificación del compresor.|" + Razon(r));
  const core::DateTime fin = core::LocalNow();
  if (::chmod(parcial.c_str(), 0600) != 0)
    return Falla("No se pudo proteger el respaldo: " + std::string(std::strerror(errno)));
  if (core::Outcome o = Sincronizar(parcial, O_RDONLY); !o) return o;
  std::error_code ec;
  fs::rename(parcial, final_, ec);
  if (ec) return Falla("No se pudo guardar \"" + final_.string() + "\": " + ec.message());
  if (core::Outcome o = Sincronizar(carpeta, O_RDONLY | O_DIRECTORY); !o) return o;
  resultado.archivo = final_.string();
  resultado.dia = fin.date;
  resultado.hora = fin.time;
  return core::Outcome::Ok();
}

}  // namespace

ResultadoRespaldo HacerRespaldo(const std::string& destino) {
  ResultadoRespaldo resultado;
  resultado.hecho = Respaldar(std::string(core::TrimBlanks(destino)), resultado);
  return resultado;
}

}  // namespace merix::shell
