// The settings tests' fixture: each test in its own temporary folders (tests/support), with
// root_ and data_ naming them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "runtime/settings/paths.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt {

using merix::testing::ReadFile;
using merix::testing::WriteFile;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folders_.emplace();
    root_ = folders_->Root();
    data_ = folders_->Data();
  }
  void TearDown() override { folders_.reset(); }

  // Sets (or, with nullopt, removes) an environment variable until the test ends.
  void SetVariable(const std::string& name, std::optional<std::string> value) {
    folders_->SetVariable(name, std::move(value));
  }

  std::filesystem::path root_;
  std::filesystem::path data_;

 private:
  std::optional<merix::testing::TemporaryFolders> folders_;
};

}  // namespace merix::rt
