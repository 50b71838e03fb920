// The marks of primed records in the SQLite backend: table "merix_primados" of each database holds
// one row per record that a form added to keep its number and has not yet written over or
// deleted, with the process and thread that primed it. Opening a file for writing deletes the
// records whose process has ended (killed, or the power went) with their marks; a record that a
// running process is filling is never touched. The table is made with the first mark, so that a
// database nobody primed in is not written to.
#include <string>
#include <vector>

#include "runtime/data/process.h"
#include "runtime/data/sqlite_internal.h"

namespace merix::rt::sqlite {
namespace {

std::string MarksOf(const TableSpec& spec) {
  return Quote(spec.schema) + ".merix_primados";
}

bool HasMarks(SqliteConnection& c, const TableSpec& spec, Status& status) {
  Lease q = c.Acquire("SELECT 1 FROM " + Quote(spec.schema) +
                          ".sqlite_master WHERE type='table' AND name='merix_primados'",
                      status);
  return q && sqlite3_step(q.get()) == SQLITE_ROW;
}

bool Step(SqliteConnection& c, Lease& q, Status& status) {
  int rc = sqlite3_step(q.get());
  if (rc != SQLITE_DONE) status = c.ErrorFrom(rc);
  return rc == SQLITE_DONE;
}

// The rows of the table's marks whose process has ended.
std::vector<std::int64_t> DeadMarks(SqliteConnection& c, const TableSpec& spec, Status& status) {
  std::vector<std::int64_t> rows;
  Lease q = c.Acquire("SELECT fila, proceso FROM " + MarksOf(spec) + " WHERE tabla=?1", status);
  if (!q) return rows;
  sqlite3_bind_text(q.get(), 1, spec.name.data(), static_cast<int>(spec.name.size()),
                    SQLITE_TRANSIENT);
  while (sqlite3_step(q.get()) == SQLITE_ROW) {
    const auto* p = sqlite3_column_text(q.get(), 1);
    std::string process = p ? reinterpret_cast<const char*>(p) : "";
    if (process != ProcessIdentity() && !ProcessAlive(process))
      rows.push_back(sqlite3_column_int64(q.get(), 0));
  }
  return rows;
}

}  // namespace

bool SqliteConnection::MarkPrimed(const TableSpec& spec, std::int64_t position, const Owner& owner,
                                  Status& status) {
  return WriteAtomically(status, [&] {
    if (!Exec("CREATE TABLE IF NOT EXISTS " + MarksOf(spec) +
                  "(tabla TEXT COLLATE NOCASE, fila INTEGER, proceso TEXT, hilo INTEGER, "
                  "PRIMARY KEY(tabla, fila))",
              status))
      return false;
    Lease q =
        Acquire("INSERT OR REPLACE INTO " + MarksOf(spec) + " VALUES(?1, ?2, ?3, ?4)", status);
    if (!q) return false;
    sqlite3_bind_text(q.get(), 1, spec.name.data(), static_cast<int>(spec.name.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int64(q.get(), 2, position);
    sqlite3_bind_text(q.get(), 3, owner.process.data(), static_cast<int>(owner.process.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int(q.get(), 4, owner.thread);
    return Step(*this, q, status);
  });
}

bool SqliteConnection::EndPriming(const TableSpec& spec, std::int64_t position, Status& status) {
  if (!HasMarks(*this, spec, status)) return status.ok();
  Lease q = Acquire("DELETE FROM " + MarksOf(spec) + " WHERE tabla=?1 AND fila=?2", status);
  if (!q) return false;
  sqlite3_bind_text(q.get(), 1, spec.name.data(), static_cast<int>(spec.name.size()),
                    SQLITE_TRANSIENT);
  sqlite3_bind_int64(q.get(), 2, position);
  return Step(*this, q, status);
}

bool SqliteConnection::IsPrimed(const TableSpec& spec, std::int64_t position, Status& status) {
  if (!HasMarks(*this, spec, status)) return false;
  Lease q = Acquire("SELECT 1 FROM " + MarksOf(spec) + " WHERE tabla=?1 AND fila=?2", status);
  if (!q) return false;
  sqlite3_bind_text(q.get(), 1, spec.name.data(), static_cast<int>(spec.name.size()),
                    SQLITE_TRANSIENT);
  sqlite3_bind_int64(q.get(), 2, position);
  return sqlite3_step(q.get()) == SQLITE_ROW;
}

bool SqliteConnection::DropPrimedMarks(const TableSpec& spec, Status& status) {
  return !HasMarks(*this, spec, status) ||
         Exec("DELETE FROM " + MarksOf(spec) + " WHERE tabla=" + Literal(spec.name), status);
}

std::int64_t SqliteConnection::RemoveDeadPrimed(const TableSpec& spec, Status& status) {
  // A first look without the write lock: most opens find nothing to do.
  if (!HasMarks(*this, spec, status) || DeadMarks(*this, spec, status).empty()) return 0;
  std::int64_t removed = 0;
  WriteAtomically(status, [&] {
    // Looked at again under the lock: another station may have cleared them meanwhile.
    for (std::int64_t row : DeadMarks(*this, spec, status)) {
      if (!NoteWrite(spec.schema, status)) return false;
      Lease d = Acquire("DELETE FROM " + Qualified(spec) + " WHERE rowid=?1", status);
      if (!d) return false;
      sqlite3_bind_int64(d.get(), 1, row);
      if (!Step(*this, d, status)) return false;
      removed += sqlite3_changes(db());
      if (!EndPriming(spec, row, status)) return false;
    }
    return true;
  });
  return status.ok() ? removed : 0;
}

}  // namespace merix::rt::sqlite
