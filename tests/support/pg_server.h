// The test cluster of PostgreSQL (scripts/pg-cluster, started by CTest before the test programs
// that ask for it): its connection string, and a new empty database of the cluster for each test
// that keeps its data set on the server.
//
//   std::string server = PgServer();
//   if (server.empty()) GTEST_SKIP() << kNoPgServer;
//   std::string base = NewPgDatabase();   // "host=... user=... dbname=merix_..."
#pragma once

#include <string>

namespace merix::testing {

// The line a test skips with when there is no test cluster.
inline constexpr const char* kNoPgServer =
    "sin servidor PostgreSQL de prueba (se arranca con ctest; scripts/pg-cluster): se omite la "
    "mitad PostgreSQL";

// The cluster's base connection string ("host=<socket folder> user=postgres"), "" without one.
std::string PgServer();
// The password of the cluster's role "merix_scram", which logs in by scram; "" without a cluster.
std::string PgScramPassword();
// Creates a new empty database on the cluster and returns the connection string that names it;
// "" without a cluster. The database stays until the cluster is removed at the end of the run.
std::string NewPgDatabase();

}  // namespace merix::testing
