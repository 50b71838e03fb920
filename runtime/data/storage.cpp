/*
 * Keeps the process's storage configuration and gives each thread its own connection to it. The
 * configuration sits behind a mutex beside a generation number, and a thread keeps its connection
 * in a context slot with the number it was opened under. Setting storage up again raises the
 * number; a thread notices the difference at its next request, closes the old connection and opens
 * another. Disk names of plain files are resolved against the same data folder.
 */
#include "runtime/data/storage.h"

#include <sys/vfs.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

#include "runtime/data/pg_settings.h"
#include "runtime/data/process.h"
#include "runtime/settings/identity.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/context.h"

namespace merix::rt {
namespace {

struct Shared {
  std::mutex mutex;
  StorageConfig config;
  bool configured = false;
  std::atomic<int> generation = 0;  // changed under the mutex; read without it by every read
};
Shared& shared() {
  static Shared s;
  return s;
}

// The calling thread's connection and the files bound to it.
struct ThreadStorage {
  std::unique_ptr<Connection> connection;
  // Below any real generation: the shared count starts at 0 and rises with each successful setup.
  int generation = -1;

  // The users of the connection hear of the closing first, while it still exists. An open
  // transaction is rolled back before the thread's holds are released, and a failed rollback is
  // ignored because the connection goes away regardless. A second call finds no connection and
  // returns at once, so the thread-end hook and the destructor can both run it.
  void Close() {
    if (!connection) return;
    connection->NotifyClosing();
    Status ignored;
    if (connection->InTransaction()) connection->Rollback(ignored);
    connection->ParkReads();
    connection->ReleaseThread(connection->owner());
    connection.reset();
  }
  ~ThreadStorage() { Close(); }
};

ThreadStorage& Mine() {
  return CurrentThread().Slot<ThreadStorage>();
}

}  // namespace

bool IsNetworkFileSystem(long magic) {
  // Where the system's type field is a signed 32-bit number, 0xFF534D42 arrives as a negative long
  // with its upper half filled with ones. Keeping the low 32 bits makes it equal the constant
  // again.
  switch (static_cast<unsigned long>(magic) & 0xFFFFFFFFUL) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x01021997UL:  // 9P
    case 0x5346414FUL:  // AFS
    case 0x00C36400UL:  // Ceph
    case 0x0BD00BD0UL:  // Lustre
    case 0x01161970UL:  // GFS2
    case 0x47504653UL:  // GPFS
    case 0x564CUL:      // NCP
      return true;
    default:
      return false;
  }
}

std::string NetworkFolderRefusal(const std::string& folder) {
  struct statfs info {};
  // A folder that is missing or cannot be reached is refused here too, so an empty result also
  // means that the folder exists.
  if (statfs(folder.c_str(), &info) != 0)
    return "No se puede acceder a la carpeta de datos \"" + folder + "\".";
  if (IsNetworkFileSystem(static_cast<long>(info.f_type)))
    return "La carpeta de datos \"" + folder + "\" está en una unidad de red. " + Identity().name +
           " guarda sus datos en una base que sólo puede "
           "compartirse entre programas del mismo equipo; copie los datos a un disco local.";
  return {};
}

std::string ConfigureStorage(const StorageConfig& given) {
  // All checks work on this copy. The shared configuration changes only after the last one passes,
  // so a refusal leaves the earlier setup and its connections in force.
  StorageConfig config = given;
  if (!config.server_error.empty()) return config.server_error;
  if (!config.server.empty()) {
    CheckedServer server = CheckServerSetting(config.server);
    if (!server) return server.error;
    config.server = server.conninfo;
  }
  for (const auto* folder : {&config.data_folder, &config.work_folder}) {
    if (folder->empty()) continue;
    auto refusal = NetworkFolderRefusal(*folder);
    // With a server the data folder holds no database: on a network drive it only has to be there.
    std::error_code ec;
    // With an error code, is_directory answers false instead of throwing; a missing folder then
    // falls through to the refusal already obtained.
    if (!FolderMustBeLocal(config, *folder) && std::filesystem::is_directory(*folder, ec)) continue;
    if (!refusal.empty()) return refusal;
  }
  if (config.data_folder.empty()) return "No se indicó la carpeta de datos.";
  static std::once_flag hook_once;
  // Storage may be set up many times, but the hooks must be registered once.
  std::call_once(hook_once, [] {
    AddThreadEndHook([](ThreadContext& context) { context.Slot<ThreadStorage>().Close(); });
    SetBeforeWaitHook(&ParkReads);  // no read snapshot outlives an ACCEPT wait
  });
  // Configuration, flag and number change under one lock, so a reader that takes the lock never
  // pairs a new configuration with an old number.
  std::lock_guard lock(shared().mutex);
  shared().config = config;
  if (shared().config.work_folder.empty()) shared().config.work_folder = config.data_folder;
  shared().configured = true;
  ++shared().generation;
  return {};
}

StorageConfig CurrentStorageConfig() {
  std::lock_guard lock(shared().mutex);
  return shared().config;
}

std::optional<ConfiguredStorage> CurrentStorage() {
  std::lock_guard lock(shared().mutex);
  if (!shared().configured) return std::nullopt;
  return ConfiguredStorage{shared().config, shared().generation};
}

std::unique_ptr<Connection> OpenConnection(const StorageConfig& config, const Owner& owner,
                                           Status& status) {
  std::unique_ptr<Connection> c = config.server.empty() ? OpenSqliteConnection(config, status)
                                                        : OpenPgConnection(config, owner, status);
  if (c) c->SetOwner(owner);
  return c;
}

Connection* ThreadConnection(Status& status) {
  // Every read asks: the connection opened under the present configuration is at hand.
  ThreadStorage& mine = Mine();
  // A connection whose database changed under its promise of no writers is opened anew.
  if (mine.connection && mine.connection->Outdated()) mine.Close();
  // The usual path, without the mutex. A thread that opened under generation 1 finds 2 after
  // another setup, fails this test and goes on to replace its connection below.
  if (mine.connection && mine.generation == shared().generation) return mine.connection.get();
  bool configured = false;
  {
    std::lock_guard lock(shared().mutex);
    configured = shared().configured;
  }
  // The lock is already released here because ConfigureStorage takes the same mutex, which is not
  // recursive.
  if (!configured) {
    auto refusal = ConfigureStorage(DefaultStorageConfig());
    if (!refusal.empty()) {
      status = Status::Error(kAccessDenied, 0, refusal);
      return nullptr;
    }
  }
  // The pair is copied under the lock and the connection opened outside it, so a slow open does
  // not hold up other threads. If storage is set up again meanwhile, the number stored with the
  // connection is the older one and the next call replaces it.
  StorageConfig config;
  int generation = 0;
  {
    std::lock_guard lock(shared().mutex);
    config = shared().config;
    generation = shared().generation;
  }
  if (mine.connection && mine.generation == generation) return mine.connection.get();
  mine.Close();
  mine.connection = OpenConnection(config, ThreadOwner(), status);
  // Stored even when opening failed: the null connection fails the tests above, so the next call
  // tries again.
  mine.generation = generation;
  return mine.connection.get();
}

Connection* OpenThreadConnection() {
  return Mine().connection.get();
}

std::string ResolveDiskPath(const std::string& disk_name, std::string* error) {
  std::string name = disk_name;
  for (auto& c : name)
    if (c == '\\') c = '/';
  while (name.rfind("./", 0) == 0) name.erase(0, 2);
  // ".\log.txt" has become "log.txt" by now and is joined to the data folder. A name with a
  // leading slash or a colon, such as "C:\x", goes to ResolvePath in its original spelling.
  bool relative = !name.empty() && name[0] != '/' && name.find(':') == std::string::npos;
  ResolvedPath p =
      relative ? JoinPath(CurrentStorageConfig().data_folder, name) : ResolvePath(disk_name);
  if (!p) {
    if (error) *error = p.error;
    return {};
  }
  return PathText(p.path);
}

StorageConfig DefaultStorageConfig() {
  StorageConfig config{DataFolderText(), PathText(UserDataFolder()), 5000, {}, {}};
  // Without a setting the server stays empty, which selects the embedded database. A reason left
  // in server_error makes ConfigureStorage refuse before it looks at any folder.
  config.server = ServerSetting(config.data_folder, &config.server_error).value_or("");
  return config;
}

Owner ThreadOwner() {
  return Owner{ProcessIdentity(), ThreadNumber()};
}

void ParkReads() {
  // Looks only at the connection already there, so a thread that never used storage does not open
  // one just by waiting.
  auto& mine = Mine();
  if (mine.connection) mine.connection->ParkReads();
}

void CloseThreadConnection() {
  Mine().Close();
}

}  // namespace merix::rt
