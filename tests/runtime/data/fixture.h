// A temporary data folder with the storage pointed at it, and a sample customer file, for the
// record-file tests.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/data/file.h"
#include "runtime/data/storage.h"
#include "tests/support/backend.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt::testing {

struct Cliente {
  std::uint32_t Codigo = 0;
  core::FixedString<30> Nombre;
  core::FixedString<2> Letra;
  std::int64_t Saldo = 0;  // DECIMAL(7,2) in hundredths
  std::int32_t Fecha = 0;
  double Cuit = 0;
  std::string Notas;
};

struct Nota {
  std::uint32_t Codigo = 0;
  core::FixedString<40> Texto;
};

// A work file (declared under "C:\"): it lives in the per-user work database.
struct Temporal {
  std::uint32_t Codigo = 0;
};

// Keys: 0 Codigo (primary), 1 Nombre (unique, case-free), 2 -Saldo (descending, duplicates),
// 3 Letra + Fecha (duplicates).
const FileDecl& ClientesDecl();
// Notes: key 0 Codigo (primary).
const FileDecl& NotasDecl();
// The work file "Temporal": key 0 Codigo (primary).
const FileDecl& TemporalDecl();
// The same file declared with an owner password.
const FileDecl& SealedClientesDecl(const std::string& owner);

using merix::testing::Backend;
using merix::testing::BackendTest;
using merix::testing::BackendTestWith;

// The test's own temporary folders (tests/support) with storage in them, the data files on the
// given backend; path() is the data folder.
class DataFolder : public merix::testing::TemporaryFolders {
 public:
  explicit DataFolder(int busy_timeout_ms = 5000) : TemporaryFolders(Options{busy_timeout_ms}) {}
  explicit DataFolder(Backend backend, int busy_timeout_ms = 5000)
      : DataFolder(merix::testing::BackendOptions(backend, busy_timeout_ms)) {}
  explicit DataFolder(const Options& options)
      : TemporaryFolders(options), server_(options.server) {}
  std::string path() const { return DataText(); }
  // The database server that holds the data files, "" for the data folder's own database.
  const std::string& server() const { return server_; }

 private:
  std::string server_;
};

// The data folder of another workstation: with the data set on a server, a folder of its own
// that names the same server (two computers); on the embedded database, the parent's folder
// (one computer).
std::string StationFolder(const DataFolder& folder, const std::string& name);

// Adds a customer with these values; returns the ERRORCODE.
int AddCliente(File<Cliente>& f, std::uint32_t codigo, const std::string& nombre,
               std::int64_t saldo = 0, const std::string& letra = "A", std::int32_t fecha = 0);

// Runs SQL straight on the data database (to stage damage or a busy writer).
void RawSql(const std::string& db, const std::string& sql);

}  // namespace merix::rt::testing
