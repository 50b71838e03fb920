// Opening the program's databases: how this user may open the data folder's database (for
// writing, read-only through a writer's log, or read-only on the promise that nobody writes it),
// the connection's watch over that promise, and the work database beside it, each new file with
// the mode its folder allows.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "runtime/core/locale.h"
#include "runtime/data/sqlite_internal.h"
#include "runtime/settings/file_replace.h"
#include "runtime/settings/identity.h"

namespace merix::rt {
namespace sqlite {

std::string ReadOnlyUri(const std::string& path, bool immutable) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : std::filesystem::absolute(path).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri + (immutable ? "?mode=ro&immutable=1" : "?mode=ro");
}

namespace {

std::array<std::int64_t, 6> FileState(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {-1, -1, -1, -1, -1, -1};
  return {static_cast<std::int64_t>(info.st_ino),         static_cast<std::int64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec,
          static_cast<std::int64_t>(info.st_ctim.tv_sec), info.st_ctim.tv_nsec};
}

}  // namespace

void SqliteConnection::SetReadOnly(const std::string& path, bool immutable) {
  read_only_ = true;
  immutable_ = immutable;
  path_ = path;
  if (immutable) seen_ = FileState(path);
}

bool SqliteConnection::Outdated() const {
  if (!immutable_ || outdated_) return outdated_;
  // A writer keeps its log beside the database while it works, and changes the file when done.
  struct stat info {};
  outdated_ = ::stat((path_ + "-wal").c_str(), &info) == 0 || FileState(path_) != seen_;
  return outdated_;
}

bool SqliteConnection::RefusedAsOutdated(Status& status) const {
  if (!immutable_ || !Outdated()) return false;
  status = Status::Error(kFileNotOpen, 0,
                         "Otro programa cambió \"" + path_ +
                             "\" mientras se leía sin escribir en él: vuelva a abrir el archivo");
  return true;
}

}  // namespace sqlite

namespace {

// How the program's database can be opened by this user.
struct OpenWay {
  enum Kind { kReadWrite, kReadOnly, kImmutable, kRefused } kind = kReadWrite;
  Status refusal;
};

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool Writable(const std::string& path) {
  return ::access(path.c_str(), W_OK) == 0;
}

Status Denied(const std::string& what) {
  return Status::Error(kAccessDenied, 0,
                       std::string(core::FileErrorText(kAccessDenied)) + ": " + what);
}

Status LinkRefused(const std::string& path) {
  return Status::Error(kInvalidDataFile, ELOOP,
                       "\"" + path +
                           "\" es un enlace a un archivo que no existe: no se crean datos a "
                           "través de él");
}

// A symbolic link that points at nothing: opening it to create the file would make the file
// wherever the link points, outside the folder and its permissions.
bool DanglingLink(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
  return ::stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

Status CreateFailed(const std::string& path, int error) {
  if (error == ELOOP) return LinkRefused(path);
  if (error == EACCES || error == EPERM || error == EROFS)
    return Denied("no se puede crear \"" + path + "\"");
  return Status::Error(kFileNotFound, error, "\"" + path + "\": " + std::strerror(error));
}

// Reading needs the database; writing needs it writable and its folder too (WAL keeps two files
// beside it), or those two files already there and writable. A reader that cannot make them reads
// through the ones a writer left, or, where there is no log at all, on the promise that the file
// does not change (checked at every statement, see SqliteConnection::Outdated).
OpenWay ChooseOpen(const std::string& folder, const std::string& path) {
  // The engine makes its log and its journal beside the database when it needs them.
  for (const std::string& made : {path, path + "-wal", path + "-shm", path + "-journal"})
    if (DanglingLink(made)) return {OpenWay::kRefused, LinkRefused(made)};
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return {OpenWay::kRefused, Denied("\"" + path + "\"")};
    int error = 0;
    if (CreateWithFolderMode(path, &error)) return {};
    return {OpenWay::kRefused, CreateFailed(path, error)};
  }
  if (!S_ISREG(info.st_mode))
    return {OpenWay::kRefused,
            Status::Error(kInvalidDataFile, 0, "\"" + path + "\" no es un archivo de datos")};
  if (::access(path.c_str(), R_OK) != 0) return {OpenWay::kRefused, Denied("\"" + path + "\"")};
  const std::string wal = path + "-wal", shm = path + "-shm";
  const bool folder_writable = Writable(folder);
  const bool logs_there = Exists(wal) && Exists(shm);
  if (Writable(path) && (folder_writable || (logs_there && Writable(wal) && Writable(shm))))
    return {};
  if (folder_writable || logs_there) return {OpenWay::kReadOnly, {}};
  if (!Exists(wal)) return {OpenWay::kImmutable, {}};
  return {OpenWay::kRefused,
          Denied("no se puede leer \"" + path + "\" sin escribir en su carpeta")};
}

}  // namespace

namespace {

// Opens the program's database at `path` (":memory:" for none) and attaches the work database.
std::unique_ptr<Connection> OpenDatabases(const StorageConfig& config, const std::string& path,
                                          Status& status) {
  const std::string work_path =
      (config.work_folder.empty() ? config.data_folder : config.work_folder) + "/" +
      Identity().work_database;
  for (const std::string& made :
       {work_path, work_path + "-wal", work_path + "-shm", work_path + "-journal"})
    if (DanglingLink(made)) {
      status = LinkRefused(made);
      return nullptr;
    }
  sqlite3* db = nullptr;
  const bool in_memory = path == ":memory:";
  const OpenWay way = in_memory ? OpenWay{} : ChooseOpen(config.data_folder, path);
  if (way.kind == OpenWay::kRefused) {
    status = way.refusal;
    return nullptr;
  }
  // The work database is always opened for writing, so the connection is; a data folder the user
  // may not write has its database opened read-only by the name's parameters.
  const std::string name = way.kind == OpenWay::kReadWrite
                               ? path
                               : sqlite::ReadOnlyUri(path, way.kind == OpenWay::kImmutable);
  int rc = sqlite3_open_v2(
      name.c_str(), &db,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
  if (rc != SQLITE_OK) {
    const int primary = rc & 0xFF;
    const int code = primary == SQLITE_PERM || primary == SQLITE_READONLY ? kAccessDenied
                     : primary == SQLITE_NOTADB                           ? kInvalidDataFile
                                                                          : kFileNotFound;
    status = Status::Error(code, rc,
                           "\"" + path + "\": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  // A double-quoted name that is no column must be an error, not read back as a text.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  sqlite3_busy_timeout(db, config.busy_timeout_ms);
  sqlite::RegisterCollations(db);
  auto connection = std::make_unique<sqlite::SqliteConnection>(db, config);
  if (way.kind != OpenWay::kReadWrite)
    connection->SetReadOnly(path, way.kind == OpenWay::kImmutable);
  int error = 0;
  if (!CreateWithFolderMode(work_path, &error)) {
    status = CreateFailed(work_path, error);
    return nullptr;
  }
  if (!connection->Exec("ATTACH DATABASE " + sqlite::Literal(work_path) + " AS trabajo", status))
    return nullptr;
  if (!connection->PrepareSchemas(status)) return nullptr;
  return connection;
}

}  // namespace

std::unique_ptr<Connection> OpenSqliteConnection(const StorageConfig& config, Status& status) {
  return OpenDatabases(config, config.data_folder + "/" + Identity().database, status);
}

std::unique_ptr<Connection> OpenSqliteWorkConnection(const StorageConfig& config, Status& status) {
  return OpenDatabases(config, ":memory:", status);
}

}  // namespace merix::rt
