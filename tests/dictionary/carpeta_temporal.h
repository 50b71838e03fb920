// The fixture of tests of the program's start: the test's own temporary folders (tests/support),
// the storage as the program configures it (work files in the per-user data folder), and the
// globals as at process start. Everything is put back and removed at the end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "dictionary/globales.h"
#include "runtime/data/storage.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/procedures.h"
#include "tests/support/temporary_folders.h"

namespace merix::testing {

class CarpetaTemporal : public ::testing::Test {
 protected:
  void SetUp() override {
    carpetas_.emplace();
    ASSERT_EQ(rt::ConfigureStorage(rt::DefaultStorageConfig()), "");
    dictionary::ReiniciaVariablesGlobales();
    rt::ResetProgramEnd();
  }

  void TearDown() override {
    rt::ResetProgramEnd();
    dictionary::ReiniciaVariablesGlobales();
    carpetas_.reset();
  }

  std::filesystem::path Datos() const { return carpetas_->Data(); }
  std::filesystem::path Carpeta() const { return carpetas_->Root(); }
  static std::string Lee(const std::filesystem::path& archivo) { return ReadFile(archivo); }

 private:
  std::optional<TemporaryFolders> carpetas_;
};

}  // namespace merix::testing
