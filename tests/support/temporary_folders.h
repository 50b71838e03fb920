// One test's own folders, so that no test reads or writes the user's files or another test's: a
// fresh folder under the system's temporary folder holding the data folder ("datos", with the
// work files' folder "datos/trabajo") and the per-user folders ("home", "config", "share").
// While the object lives, the data folder, $HOME, $XDG_CONFIG_HOME, $XDG_DATA_HOME and the record
// storage point there, and the program's identity is a test identity of its own ("prueba":
// PRUEBA.INI, prueba.db). At the end the thread's connection is closed, the variables, the
// identity and the data folder are put back and the folder is removed with everything in it.
//
//   TemporaryFolders folders;                    // in a test, or as a fixture's member
//   WriteFile(folders.Data() / "PRUEBA.INI", "[Datos]\n");
//
// ProgramFolders (program_folders.h) does the same once for a whole test program.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "runtime/settings/identity.h"

namespace merix::testing {

class TemporaryFolders {
 public:
  struct Options {
    int busy_timeout_ms = 5000;  // of the record storage's connections
    std::string server;          // a database server for the data files (pg_server.h); "": none
    std::string parent;          // where the test's folder is made; "": the temporary folder
  };
  TemporaryFolders();
  explicit TemporaryFolders(const Options& options);
  ~TemporaryFolders();
  TemporaryFolders(const TemporaryFolders&) = delete;
  TemporaryFolders& operator=(const TemporaryFolders&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Data() const { return root_ / "datos"; }
  std::filesystem::path Work() const { return Data() / "trabajo"; }
  // The data folder as text, and the path of the program's database in it.
  std::string DataText() const { return Data().string(); }
  std::string DatabasePath() const;

  // Sets (or, with nullopt, removes) an environment variable until the object ends.
  void SetVariable(const std::string& name, std::optional<std::string> value);

 private:
  std::filesystem::path root_;
  std::map<std::string, std::optional<std::string>> saved_;
  rt::ProgramIdentity identity_before_;
  std::filesystem::path data_folder_before_;
};

// The identity the folders set: "Prueba", folder "prueba", ".\PRUEBA.INI", "prueba.db",
// "prueba-trabajo.db", icon "Prueba.ico".
rt::ProgramIdentity TestIdentity();

// Whole files, as bytes.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace merix::testing
