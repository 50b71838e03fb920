// Temporary folders (temporary_folders.h) for a whole test program whose windows keep their
// places in the program INI, so that no run of it writes into a real folder. Any number of the
// program's files may include this; the folders are made once.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/temporary_folders.h"

namespace merix::testing {

class ProgramFolders : public ::testing::Environment {
 public:
  void SetUp() override { folders_ = std::make_unique<TemporaryFolders>(); }
  void TearDown() override { folders_.reset(); }

 private:
  std::unique_ptr<TemporaryFolders> folders_;
};

[[maybe_unused]] inline ::testing::Environment* const kProgramFolders =
    ::testing::AddGlobalTestEnvironment(new ProgramFolders);

}  // namespace merix::testing
