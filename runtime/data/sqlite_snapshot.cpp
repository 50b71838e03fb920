// SnapshotDatabase: the engine's online backup, in one step, so that the whole copy is read within
// one read transaction (one instant of the database); in WAL mode writers are not held up by it.
// The copy is then switched to a rollback journal so that it is one file.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "runtime/data/storage.h"
#include "runtime/settings/identity.h"

namespace merix::rt {
namespace {

struct Db {
  sqlite3* db = nullptr;
  ~Db() { sqlite3_close_v2(db); }
  std::string Error() const { return db ? sqlite3_errmsg(db) : "sin memoria"; }
};

core::Outcome Failed(const std::string& what, const std::string& why) {
  return core::Outcome::Fail(what + ": " + why);
}

}  // namespace

core::Outcome SnapshotDatabase(const StorageConfig& config, const std::string& target) {
  const std::string source_path = config.data_folder + "/" + Identity().database;
  struct stat info {};
  if (::stat(source_path.c_str(), &info) != 0)
    return Failed("No se puede leer la base de datos \"" + source_path + "\"",
                  std::strerror(errno));
  if (::stat(target.c_str(), &info) == 0)
    return core::Outcome::Fail("La copia \"" + target + "\" ya existe.");
  Db source, copy;
  if (sqlite3_open_v2(source_path.c_str(), &source.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK)
    return Failed("No se puede abrir la base de datos \"" + source_path + "\"", source.Error());
  sqlite3_busy_timeout(source.db, config.busy_timeout_ms);
  if (sqlite3_open_v2(target.c_str(), &copy.db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK)
    return Failed("No se puede crear la copia \"" + target + "\"", copy.Error());
  sqlite3_backup* backup = sqlite3_backup_init(copy.db, "main", source.db, "main");
  if (!backup) return Failed("No se puede copiar la base de datos", copy.Error());
  int rc = SQLITE_OK;
  // A writer that is checkpointing may hold the database for a moment: wait, as the busy timeout
  // would, and then give up.
  for (int tries = 0; tries < 100; ++tries) {
    rc = sqlite3_backup_step(backup, -1);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
    sqlite3_sleep(50);
  }
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) return Failed("No se pudo copiar la base de datos", sqlite3_errstr(rc));
  char* error = nullptr;
  if (sqlite3_exec(copy.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &error) != SQLITE_OK) {
    std::string why = error ? error : copy.Error();
    sqlite3_free(error);
    return Failed("No se pudo cerrar la copia de la base de datos", why);
  }
  if (sqlite3_close_v2(copy.db) != SQLITE_OK)
    return Failed("No se pudo cerrar la copia de la base de datos", copy.Error());
  copy.db = nullptr;
  return core::Outcome::Ok();
}

}  // namespace merix::rt
