// The data-file tests' fixture: the test's own temporary folders (tests/support) with storage in
// them, path_ naming the data folder. At the end the thread's context is closed and the error
// service's hooks are put back. Tests of the program's start use CarpetaTemporal instead.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dictionary/error_reporter.h"
#include "runtime/threads/context.h"
#include "tests/support/temporary_folders.h"

namespace merix::testing {

class CarpetaDatos : public ::testing::Test {
 protected:
  void SetUp() override {
    carpetas_.emplace(TemporaryFolders::Options{200});
    path_ = carpetas_->DataText();
  }
  void TearDown() override {
    // A fresh context (and so fresh file objects) for the next test on this thread.
    rt::EndThreadContext();
    dictionary::ErroresGlobales().SetMessageHook(nullptr);
    dictionary::ErroresGlobales().SetFatalHandler(nullptr);
    carpetas_.reset();
  }

  std::string path_;

 private:
  std::optional<TemporaryFolders> carpetas_;
};

}  // namespace merix::testing
