// A fresh folder for one test's files, made the data folder while the object lives (so that
// ".\name" names a file in it) and removed with everything in it at the end.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/settings/paths.h"

namespace merix::strings::testing {

class ScratchFolder {
 public:
  ScratchFolder() {
    char name[] = "/tmp/merix-strings-XXXXXX";
    root_ = ::mkdtemp(name);
    before_ = rt::DataFolder();
    rt::SetDataFolder(root_);
  }
  ~ScratchFolder() {
    rt::SetDataFolder(before_);
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path operator/(const std::string& name) const { return root_ / name; }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const { return ReadPath(root_ / name); }
  static std::string ReadPath(const std::filesystem::path& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
      char chunk[65536];
      for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.append(chunk, n);
      std::fclose(file);
    }
    return bytes;
  }
  // The names in the folder, to show that no temporary file was left behind.
  int Entries() const {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(root_)) ++n;
    return n;
  }

 private:
  std::filesystem::path root_;
  std::filesystem::path before_;
};

}  // namespace merix::strings::testing
