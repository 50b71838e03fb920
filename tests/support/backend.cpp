// The backends of the record-file suites: their names in the test names, and the storage options
// that put a test's data files on each.
#include "tests/support/backend.h"

namespace merix::testing {

std::string BackendName(Backend backend) {
  return backend == Backend::kSqlite ? "SQLite" : "PostgreSQL";
}

bool BackendAvailable(Backend backend) {
  return backend == Backend::kSqlite || !PgServer().empty();
}

TemporaryFolders::Options BackendOptions(Backend backend, int busy_timeout_ms) {
  TemporaryFolders::Options options;
  options.busy_timeout_ms = busy_timeout_ms;
  if (backend == Backend::kPostgres && BackendAvailable(backend)) options.server = NewPgDatabase();
  return options;
}

}  // namespace merix::testing
