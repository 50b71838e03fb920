// The temporary folders of the tests: made with mkdtemp, so that tests running at the same time
// never share one.
#include "tests/support/temporary_folders.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "runtime/data/storage.h"
#include "runtime/settings/paths.h"

namespace merix::testing {

rt::ProgramIdentity TestIdentity() {
  return {"Prueba", "prueba", ".\\PRUEBA.INI", "prueba.db", "prueba-trabajo.db", "Prueba.ico"};
}

TemporaryFolders::TemporaryFolders() : TemporaryFolders(Options{}) {}

TemporaryFolders::TemporaryFolders(const Options& options)
    : identity_before_(rt::Identity()), data_folder_before_(rt::DataFolder()) {
  const std::filesystem::path parent = options.parent.empty()
                                           ? std::filesystem::temp_directory_path()
                                           : std::filesystem::path(options.parent);
  std::string pattern = (parent / "prueba-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp: " + pattern);
  root_ = pattern;
  std::filesystem::create_directories(Work());
  SetVariable("HOME", (root_ / "home").string());
  SetVariable("XDG_CONFIG_HOME", (root_ / "config").string());
  SetVariable("XDG_DATA_HOME", (root_ / "share").string());
  rt::SetProgramIdentity(TestIdentity());
  rt::SetDataFolder(Data());
  std::string refusal =
      rt::ConfigureStorage({DataText(), Work().string(), options.busy_timeout_ms, options.server});
  if (!refusal.empty()) throw std::runtime_error(refusal);
}

TemporaryFolders::~TemporaryFolders() {
  rt::CloseThreadConnection();
  for (const auto& [name, value] : saved_) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  rt::SetProgramIdentity(identity_before_);
  // A data folder left pointing at the removed folder would refuse the next test's storage.
  rt::SetDataFolder(data_folder_before_);
  // So would storage left on the removed database: it goes back to the data folder's, or the
  // next test's first file does not open.
  (void)rt::ConfigureStorage(rt::DefaultStorageConfig());
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TemporaryFolders::DatabasePath() const {
  return (Data() / rt::Identity().database).string();
}

void TemporaryFolders::SetVariable(const std::string& name, std::optional<std::string> value) {
  if (!saved_.count(name)) {
    const char* old = std::getenv(name.c_str());
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace merix::testing
