// Moving a data set between storages: every data file of one storage (the embedded database of a
// data folder, or a database server) copied into another that holds none of them yet, records
// at their positions, each file's settings with it (a sealed file's salt and check), all in one
// transaction of the target under exclusive opens of both sides, then each file checked against
// its source: record count and a digest of every record in position order.
//
//   auto o = rt::CopyDataSet(from, to, tables, [](const std::string& line) { std::cout << line; });
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/outcome.h"
#include "runtime/data/storage.h"

namespace merix::rt {

// A table's records as the copy compares them: how many, and the SHA-256 (hex) of every record's
// position and columns in position order.
struct TableDigest {
  std::int64_t records = 0;
  std::string sha256;
  bool operator==(const TableDigest&) const = default;
};
std::optional<TableDigest> DigestTable(Connection& c, const TableSpec& spec, Status& status);

// Opens a connection of the calling thread to the storage `config` names, outside the thread's
// own (ThreadConnection).
std::unique_ptr<Connection> OpenStorage(const StorageConfig& config, Status& status);

// How the source stands still while it is copied and checked: under opens that deny writes to
// every other program (a data set being moved), or read at one instant while the others go on
// writing (a copy taken of a data set in use; Connection::BeginReadSnapshot, which the embedded
// database refuses).
enum class SourceHold { kDenyWrites, kSnapshot };

// Copies the tables of `tables` that exist in `from` into `to` and checks each copy; a progress
// line per file ("Clientes: 1234 registros copiados y comprobados"). Refused, leaving the target
// as it was, when a table of the target already holds records, when another program has a file
// open on the target or (kDenyWrites) on the source, or when anything fails; the Spanish reason
// then says which file. A source with nothing to copy (a data folder whose database is missing or
// empty, or a storage without any of the files) is refused before anything is opened on the
// target, and a data folder without its database is not opened at all, so that neither side is
// written.
core::Outcome CopyDataSet(const StorageConfig& from, const StorageConfig& to,
                          const std::vector<TableSpec>& tables,
                          const std::function<void(const std::string&)>& progress,
                          SourceHold hold = SourceHold::kDenyWrites);

// --- Details: the copy's writes ---

// Rows written at their positions many per statement, where the target gains by it (a database
// server, pg_copy.cpp), laid out as TableStore::InsertAt writes them. Add may write a full batch;
// Flush writes what is left.
class RowBatch {
 public:
  virtual ~RowBatch() = default;
  virtual bool Add(std::int64_t position, const RowSource& row, Status& status) = 0;
  virtual bool Flush(Status& status) = 0;
};
// The batch for `spec` on `target`; nullptr when the target takes rows one by one
// (TableStore::InsertAt).
std::unique_ptr<RowBatch> ServerRowBatch(Connection& target, const TableSpec& spec);

}  // namespace merix::rt
