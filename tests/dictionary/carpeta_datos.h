// The data-file tests' fixture: the test's own temporary folders (tests/support) with storage in
// them, path_ naming the data folder. At the end the thread's context is closed and the error
// service's hooks are put back. Tests of the program's start use CarpetaTemporal instead.
// CarpetaDatosEnMotor is the same on each storage backend (tests/support/backend.h).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dictionary/error_reporter.h"
#include "runtime/threads/context.h"
#include "tests/support/backend.h"
#include "tests/support/temporary_folders.h"

namespace merix::testing {

class CarpetaDatos : public ::testing::Test {
 protected:
  void SetUp() override { Prepara(TemporaryFolders::Options{200}); }
  void TearDown() override {
    // A fresh context (and so fresh file objects) for the next test on this thread.
    rt::EndThreadContext();
    dictionary::ErroresGlobales().SetMessageHook(nullptr);
    dictionary::ErroresGlobales().SetFatalHandler(nullptr);
    carpetas_.reset();
  }

  void Prepara(const TemporaryFolders::Options& opciones) {
    carpetas_.emplace(opciones);
    path_ = carpetas_->DataText();
  }

  std::string path_;

 private:
  std::optional<TemporaryFolders> carpetas_;
};

// The data folder with its data files on the backend of the parameter; the PostgreSQL half skips
// without a test cluster. Instantiated with MERIX_ON_BOTH_BACKENDS; a derived SetUp returns when
// IsSkipped().
class CarpetaDatosEnMotor : public CarpetaDatos, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    if (!BackendAvailable(GetParam())) GTEST_SKIP() << kNoPgServer;
    Prepara(BackendOptions(GetParam(), 200));
  }
};

}  // namespace merix::testing
