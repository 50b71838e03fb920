// A fixture that points the data folder, the home folder and the XDG folders at a fresh
// temporary folder, so that no test reads or writes the user's real files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "runtime/settings/paths.h"

namespace merix::rt {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "merix-settings-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    data_ = root_ / "datos";
    std::filesystem::create_directories(data_);
    SetVariable("HOME", PathText(root_ / "home"));
    SetVariable("XDG_CONFIG_HOME", PathText(root_ / "config"));
    SetVariable("XDG_DATA_HOME", PathText(root_ / "share"));
    SetDataFolder(data_);
  }

  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::filesystem::remove_all(root_);
  }

  // Sets (or, with nullopt, removes) an environment variable until the test ends.
  void SetVariable(const std::string& name, std::optional<std::string> value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }

  static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  std::filesystem::path root_;
  std::filesystem::path data_;

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace merix::rt
