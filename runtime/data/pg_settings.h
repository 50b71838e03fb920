// The data folder's database server setting and its checks: the program INI of a data folder may
// name a server (section "Datos", key "Servidor", a libpq connection string); before storage uses
// it, the string is checked and completed here.
//
//   CheckServerSetting("host=/run/postgresql dbname=libros").conninfo
//   // "dbname='libros' host='/run/postgresql' connect_timeout='10' keepalives='1' ..."
//   CheckServerSetting("host=db.oficina dbname=libros").error
//   // refused: a server reached over the network must be verified (sslmode=verify-full)
//
// Not here: the connection itself (pg_connection.cpp) and the choice of backend (storage.cpp).
#pragma once

#include <optional>
#include <string>

#include "runtime/data/storage.h"

namespace merix::rt {

// The server setting of the program INI in `data_folder` (".\MERIX.INI" for the program, as
// Identity().ini names it); nullopt when the file, the key or its value is missing or blank, and
// also when the file cannot be read: then `error` says why in Spanish.
std::optional<std::string> ServerSetting(const std::string& data_folder, std::string* error);

// A server setting checked: the connection string to use, or the Spanish reason it is refused.
struct CheckedServer {
  std::string conninfo;  // empty when refused
  std::string error;     // empty when accepted
  explicit operator bool() const { return error.empty(); }
};

// Checks a server setting and completes it:
//   - it must parse as a libpq connection string (key=value pairs or a postgresql:// URI);
//   - it must carry no password (the password goes in ~/.pgpass, where libpq finds it);
//   - a host reached over TCP (a "host" that is not an absolute folder, any "hostaddr") must be
//     verified: sslmode=verify-full and an sslrootcert file that exists;
//   - TCP keepalives and a connect timeout are added unless given, so that the session of an
//     unplugged workstation, and its holds, end within about a minute.
// The result is built from the parsed options, every value quoted.
CheckedServer CheckServerSetting(const std::string& conninfo);

// Whether `folder` of `config` must be on a local disk: the work folder always (the data folder
// when no work folder is named), since the work files stay in an embedded database; the data
// folder only when no server holds the data files.
bool FolderMustBeLocal(const StorageConfig& config, const std::string& folder);

}  // namespace merix::rt
