// The two storage backends a record-file suite runs on: the embedded SQLite database in the data
// folder and the PostgreSQL test cluster (pg_server.h). A suite names its fixture on a backend
// and is instantiated once for both; the PostgreSQL half skips with kNoPgServer when no cluster
// runs (the test program started by hand rather than by ctest).
//
//   class FileTest : public BackendTest { ... TemporaryFolders folders{BackendOptions(GetParam())};
//   TEST_P(FileTest, ...) { ... }
//   MERIX_ON_BOTH_BACKENDS(FileTest);   // FileTest.Name/SQLite, FileTest.Name/PostgreSQL
//
// Cases about SQLite itself (the database file, its log, damage staged in it with SQL) go into a
// suite of their own on the same fixture, instantiated with MERIX_ON_SQLITE_ONLY.
//
// A fixture that overrides SetUp calls BackendTest::SetUp() first and returns when IsSkipped().
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "tests/support/pg_server.h"
#include "tests/support/temporary_folders.h"

namespace merix::testing {

enum class Backend { kSqlite, kPostgres };

// "SQLite", "PostgreSQL": the suffix of the test names.
std::string BackendName(Backend backend);
inline void PrintTo(Backend backend, std::ostream* out) {
  *out << BackendName(backend);
}
struct BackendParamName {
  std::string operator()(const ::testing::TestParamInfo<Backend>& info) const {
    return BackendName(info.param);
  }
};

// True when the backend can run here: SQLite always, PostgreSQL when the test cluster runs.
bool BackendAvailable(Backend backend);

// The storage options of a test's folders on the backend: on PostgreSQL the data files go to a
// new empty database of the test cluster (none without a cluster: the test is skipped anyway).
TemporaryFolders::Options BackendOptions(Backend backend, int busy_timeout_ms = 5000);

// A fixture run on each backend; its SetUp skips the PostgreSQL half without a test cluster.
class BackendTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (!BackendAvailable(GetParam())) GTEST_SKIP() << kNoPgServer;
  }
};

// A fixture run on each backend with a parameter of its own (plain or sealed file, say):
// instantiated with MERIX_ON_BOTH_BACKENDS_WITH(suite, values...); the names end in
// "/SQLite_<value>", "/PostgreSQL_<value>".
template <class T>
class BackendTestWith : public ::testing::TestWithParam<std::tuple<Backend, T>> {
 protected:
  Backend backend() const { return std::get<0>(this->GetParam()); }
  const T& param() const { return std::get<1>(this->GetParam()); }
  void SetUp() override {
    if (!BackendAvailable(backend())) GTEST_SKIP() << kNoPgServer;
  }
};
struct BackendWithParamName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<std::tuple<Backend, T>>& info) const {
    return BackendName(std::get<0>(info.param)) + "_" +
           ::testing::PrintToString(std::get<1>(info.param));
  }
};

}  // namespace merix::testing

// Instantiates a suite whose fixture takes a Backend once per backend.
#define MERIX_ON_BOTH_BACKENDS(suite)                                                              \
  INSTANTIATE_TEST_SUITE_P(                                                                        \
      , suite,                                                                                     \
      ::testing::Values(::merix::testing::Backend::kSqlite, ::merix::testing::Backend::kPostgres), \
      ::merix::testing::BackendParamName())

// Instantiates a suite on the embedded database only: its cases are about SQLite's own files.
#define MERIX_ON_SQLITE_ONLY(suite)                                                        \
  INSTANTIATE_TEST_SUITE_P(, suite, ::testing::Values(::merix::testing::Backend::kSqlite), \
                           ::merix::testing::BackendParamName())

// Instantiates a BackendTestWith suite once per backend and value.
#define MERIX_ON_BOTH_BACKENDS_WITH(suite, ...)                                   \
  INSTANTIATE_TEST_SUITE_P(                                                       \
      , suite,                                                                    \
      ::testing::Combine(::testing::Values(::merix::testing::Backend::kSqlite,    \
                                           ::merix::testing::Backend::kPostgres), \
                         __VA_ARGS__),                                            \
      ::merix::testing::BackendWithParamName())
