// Where the record files live and how each thread reaches them: the program's database in the
// data folder, its work database (the work files declared under "C:\") in the per-user data
// folder (names in runtime/settings/identity.h), one connection per procedure thread, opened on
// first use and closed when the thread ends.
//
// Storage is refused on a network file system: the databases run in WAL mode, whose shared
// memory works only among processes of one host. When a server holds the data files (the data
// folder's server setting, pg_settings.h), only the work folder must be local.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "runtime/core/outcome.h"
#include "runtime/data/backend.h"

namespace merix::rt {

struct StorageConfig {
  std::string data_folder;  // holds the program's database
  std::string work_folder;  // holds its work database; empty: the data folder
  // The longest wait for the writer lock while nobody else's write ends: a wait behind writers
  // that come and go lasts as long as they do; one behind a writer that keeps the lock ends in
  // an error after this long.
  int busy_timeout_ms = 5000;
  // A database server's connection string: when set, the data files live on that server and only
  // the work files stay in the work folder.
  std::string server;
  // Why the data folder's server setting could not be read (DefaultStorageConfig); storage is
  // then refused with it rather than falling back to a database of its own in the data folder.
  std::string server_error;
};

// The program's folders: the data folder and the per-user data folder of the settings.
StorageConfig DefaultStorageConfig();

// Sets up storage for every thread; returns "" or the Spanish reason for refusing the folders
// or the server setting (CheckServerSetting; the checked string is the one kept).
// Threads that already have a connection open a new one on their next operation. Storage that
// is used before it is set up takes DefaultStorageConfig().
std::string ConfigureStorage(const StorageConfig& config);
StorageConfig CurrentStorageConfig();
// The configuration storage was last set up with, and the number of that setting up, which every
// ConfigureStorage renews: a connection opened under an older number is no longer the thread's.
// nullopt before storage is set up.
struct ConfiguredStorage {
  StorageConfig config;
  int generation = 0;
};
std::optional<ConfiguredStorage> CurrentStorage();

// The Spanish refusal for a folder on a network file system, "" for a local one.
std::string NetworkFolderRefusal(const std::string& folder);
bool IsNetworkFileSystem(long filesystem_magic);

// The path of a plain file's disk name: backslashes become slashes and a name without a folder
// (or ".\name") lies in the storage's data folder; the process's current folder is never used.
// A name that has no place on this system ("\name", "C:\x") gives "" and `error` says why.
std::string ResolveDiskPath(const std::string& disk_name, std::string* error = nullptr);

// The calling thread's connection, opened on first use; nullptr (status set) when the folders
// are refused or the database cannot be opened.
Connection* ThreadConnection(Status& status);
// The calling thread's connection when it has one open now, else nullptr; never opens one.
Connection* OpenThreadConnection();
// The owner that the calling thread registers its opens and holds under.
Owner ThreadOwner();
// Ends the calling thread's open reads. The ACCEPT loop calls it before it waits for events, so
// that no read snapshot outlives the work at hand; reads go on afterwards where they were.
void ParkReads();
// Closes the calling thread's connection now: rolls back an open transaction, frees its holds
// and open registrations, and tells the files that used it.
void CloseThreadConnection();

// A consistent copy of the program's database as it stands at one instant, written to `target`
// (a path of this system, which must not exist) while other threads and processes go on writing;
// the copy is one self-contained file without a write-ahead log. Refused, with the Spanish reason,
// when the database is missing or cannot be read, or the target cannot be written.
core::Outcome SnapshotDatabase(const StorageConfig& config, const std::string& target);

// A connection to the storage `config` names, of the backend `config.server` chooses, whose owner
// is `owner`. Opening it asks nothing of the calling thread, which may be one without a context
// (a count taken ahead on a thread of its own, view.h).
std::unique_ptr<Connection> OpenConnection(const StorageConfig& config, const Owner& owner,
                                           Status& status);

// The backends' connection factories: the embedded database (sqlite_open.cpp) and the database
// server that several workstations share (pg_connection.cpp), chosen by `config.server`. The
// server's connection names its owner to the server: the calling thread's, or `owner`.
std::unique_ptr<Connection> OpenSqliteConnection(const StorageConfig& config, Status& status);
std::unique_ptr<Connection> OpenPgConnection(const StorageConfig& config, Status& status);
std::unique_ptr<Connection> OpenPgConnection(const StorageConfig& config, const Owner& owner,
                                             Status& status);
// The embedded database's connection to the work files alone, beside a server's.
std::unique_ptr<Connection> OpenSqliteWorkConnection(const StorageConfig& config, Status& status);

}  // namespace merix::rt
