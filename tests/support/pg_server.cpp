/*
 * Reads the test cluster's connection data from files in the state folder and makes databases
 * there through a short-lived connection to "postgres". An empty server line ends NewPgDatabase
 * early with an empty string, while a cluster that is named but refuses the work raises an
 * exception.
 */
#include "tests/support/pg_server.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>

namespace merix::testing {
namespace {

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

std::string PgServer() {
  return FirstLine(std::string(MERIX_PG_STATE) + "/servidor");
}

std::string PgScramPassword() {
  return FirstLine(std::string(MERIX_PG_STATE) + "/scram");
}

std::string NewPgDatabase() {
  const std::string server = PgServer();
  if (server.empty()) return {};
  static std::atomic<int> counter = 0;
  // The process id keeps programs running together apart, the counter the calls within one: the
  // second call in process 4321 names merix_4321_2.
  const std::string name = "merix_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  PGconn* admin = PQconnectdb((server + " dbname=postgres").c_str());
  if (PQstatus(admin) != CONNECTION_OK) {
    // Copied before PQfinish, which frees the connection's message.
    std::string error = PQerrorMessage(admin);
    PQfinish(admin);
    throw std::runtime_error("no se pudo conectar con el servidor de prueba: " + error);
  }
  PQsetNoticeProcessor(
      admin, [](void*, const char*) {}, nullptr);  // "does not exist, skipping"
  // One statement per call: several in one call run as one transaction, where neither DROP
  // DATABASE nor CREATE DATABASE may run.
  std::string error;
  // The DROP clears a leftover under a reused process id; template0 accepts an encoding and locale
  // other than the cluster's own.
  for (const std::string& sql :
       {"DROP DATABASE IF EXISTS " + name,
        "CREATE DATABASE " + name +
            " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'"}) {
    PGresult* r = PQexec(admin, sql.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK) error = PQerrorMessage(admin);
    PQclear(r);
    if (!error.empty()) break;
  }
  PQfinish(admin);
  if (!error.empty())
    throw std::runtime_error("no se pudo crear la base de prueba " + name + ": " + error);
  return server + " dbname=" + name;
}

}  // namespace merix::testing
