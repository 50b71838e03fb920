// A fresh data folder with its work folder and storage configured, for tests of the data files.
// At the end the thread's context and connection are closed, the error service's hooks are put
// back and the folder is removed. Tests of the program's start use CarpetaTemporal instead.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "dictionary/error_reporter.h"
#include "runtime/data/storage.h"
#include "runtime/threads/context.h"

namespace merix::testing {

class CarpetaDatos : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "merix-datos-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
    std::filesystem::create_directories(path_ + "/trabajo");
    ASSERT_EQ(rt::ConfigureStorage({path_, path_ + "/trabajo", 200}), "");
  }
  void TearDown() override {
    // A fresh context (and so fresh file objects) for the next test on this thread.
    rt::EndThreadContext();
    rt::CloseThreadConnection();
    dictionary::ErroresGlobales().SetMessageHook(nullptr);
    dictionary::ErroresGlobales().SetFatalHandler(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  std::string path_;
};

}  // namespace merix::testing
