// Internals shared by the SQLite backend's files: the connection with its statement cache and the
// list of open reads it parks, and the helpers that quote names and translate SQLite's errors.
// Only sqlite_*.cpp include this header.
#pragma once

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/data/backend.h"
#include "runtime/data/storage.h"

namespace merix::rt::sqlite {

std::string Quote(const std::string& name);    // "name", inner quotes doubled
std::string Literal(const std::string& text);  // 'text', inner quotes doubled
std::string Qualified(const TableSpec& spec);  // "schema"."name"
const char* CollationName(Collation c);
// Registers the text collations ("MERIX_ES", "MERIX_ES_EXACTO") on a database handle.
void RegisterCollations(sqlite3* db);
// The URI that opens the database at `path` without writing: read-only, and with `immutable` on
// the promise that nobody changes it (no locks, no files made beside it).
std::string ReadOnlyUri(const std::string& path, bool immutable);

class SqliteConnection;

// A statement ready to run, returned to the cache when done.
class Lease {
 public:
  Lease() = default;
  Lease(SqliteConnection* c, const std::string* sql, sqlite3_stmt* s) : c_(c), sql_(sql), s_(s) {}
  Lease(Lease&& o) noexcept { *this = std::move(o); }
  Lease& operator=(Lease&& o) noexcept;
  ~Lease() { Return(); }
  sqlite3_stmt* get() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }
  void Return();

 private:
  SqliteConnection* c_ = nullptr;
  const std::string* sql_ = nullptr;
  sqlite3_stmt* s_ = nullptr;
};

class SqliteCursor;

class SqliteConnection final : public Connection {
 public:
  SqliteConnection(sqlite3* db, const StorageConfig& config);
  ~SqliteConnection() override;

  sqlite3* db() const { return db_; }
  // A prepared statement for `sql`; the text must outlive the lease (stores keep theirs).
  Lease Acquire(const std::string& sql, Status& status);
  void Return(const std::string& sql, sqlite3_stmt* s);
  Status ErrorFrom(int rc) const;
  bool Exec(const std::string& sql, Status& status);
  void AddLive(SqliteCursor* c) { live_.push_back(c); }
  void RemoveLive(SqliteCursor* c);

  bool TableExists(const TableSpec& spec, Status& status) override;
  bool CreateTable(const TableSpec& spec, bool replace, const Settings& settings,
                   Status& status) override;
  bool CheckTable(const TableSpec& spec, Status& status) override;
  std::vector<std::string> StoredColumns(const TableSpec& spec, Status& status) override;
  bool RebuildKeys(const TableSpec& spec, Status& status) override;
  bool RebuildKey(const TableSpec& spec, int key, bool last, Status& status) override;
  bool Compact(const TableSpec& spec, Status& status) override;
  bool CheckIntegrity(const TableSpec& spec, std::vector<std::string>& problems,
                      Status& status) override;
  std::unique_ptr<TableStore> OpenTable(const TableSpec& spec) override;
  std::optional<std::string> TableSetting(const TableSpec& spec, const std::string& name,
                                          Status& status) override;
  Settings TableSettings(const TableSpec& spec, Status& status) override;
  bool Begin(int timeout_ms, Status& status) override;
  int BusyTimeoutMs() const override { return config_.busy_timeout_ms; }
  bool Commit(Status& status) override;
  bool Rollback(Status& status) override;
  bool InTransaction() const override { return in_transaction_; }
  bool WriteAtomically(Status& status, const std::function<bool()>& body) override;
  void ParkReads() override;
  bool RegisterOpen(const TableSpec& spec, const Owner& owner, std::int64_t handle, int mode,
                    Status& status) override;
  void UnregisterOpen(const TableSpec& spec, const Owner& owner, std::int64_t handle) override;
  bool Hold(const TableSpec& spec, std::int64_t position, const Owner& owner, int recovery_seconds,
            Status& status) override;
  void Release(const TableSpec& spec, std::int64_t position, const Owner& owner) override;
  bool HeldByOther(const TableSpec& spec, std::int64_t position, const Owner& owner,
                   int recovery_seconds, Status& status) override;
  void ReleaseThread(const Owner& owner, bool holds_only) override;
  HolderState WhoHolds(const TableSpec& spec, std::int64_t position, const Owner& asking,
                       Status& status) override;
  std::vector<RowHold> HeldRows(const TableSpec& spec, std::int64_t first, std::int64_t last,
                                const Owner& asking, int recovery_seconds, Status& status) override;
  bool MarkPrimed(const TableSpec& spec, std::int64_t position, const Owner& owner,
                  Status& status) override;
  bool EndPriming(const TableSpec& spec, std::int64_t position, Status& status) override;
  std::int64_t RemoveDeadPrimed(const TableSpec& spec, Status& status) override;

  // Sets up both databases: WAL, and the tables of settings, opens and holds. A read-only
  // program database is left as it is.
  bool PrepareSchemas(Status& status);

  // The program's database at `path` was opened without writing; `immutable`: on the promise
  // that nobody changes it, which every statement then checks (Outdated).
  void SetReadOnly(const std::string& path, bool immutable);
  bool ReadOnlyData() const override { return read_only_; }
  // True once a log beside the database appeared or the file changed since it was opened
  // immutable: what was read before may no longer be what the file holds.
  bool Outdated() const override;

  // Notes a change of records in `schema` within the transaction running now, if any. The two
  // databases commit one after the other, so a transaction that changed records of both would
  // not be all-or-nothing: the first change in the other database is refused, and the
  // transaction can only be rolled back from then on.
  bool NoteWrite(const std::string& schema, Status& status);

  // Whether the row carries a primed record's mark; and every mark of the table dropped (the
  // table is made anew).
  bool IsPrimed(const TableSpec& spec, std::int64_t position, Status& status);
  bool DropPrimedMarks(const TableSpec& spec, Status& status);

  // Drops a hold of a dead process whose recovery time has passed; true when the row is then
  // free of other owners' holds.
  bool ClearStaleHold(const TableSpec& spec, std::int64_t position, const Owner& owner,
                      int recovery_seconds, Status& status);

 private:
  enum class HoldState { kFree, kMine, kOther, kStale };
  // Who holds a row, as `owner` sees it: a dead process's hold past the recovery time is stale.
  HoldState HolderOf(const TableSpec& spec, std::int64_t position, const Owner& owner,
                     int recovery_seconds, Status& status);
  bool PrepareSchema(const std::string& schema, Status& status);
  // Name and declared type of every stored column, the row version first.
  std::vector<std::pair<std::string, std::string>> TableInfo(const TableSpec& spec, Status& status);
  bool CreateIndexes(const TableSpec& spec, Status& status);
  // Runs `body` in a write transaction of its own unless one is open.
  template <class F>
  bool Writing(Status& status, F&& body);
  // The same for the list of open files, which lasts no longer than the processes that write
  // it: a transaction of its own commits without waiting for the disk (an open of a file then
  // waits for none). A crash of the machine takes those processes with it, and the next open
  // clears what they left as dead processes' rows; every other commit still reaches the disk
  // before it returns, and with it all that was written before.
  template <class F>
  bool WritingUnsynced(Status& status, F&& body);

  // Refuses every statement of a connection whose immutable database changed.
  bool RefusedAsOutdated(Status& status) const;

  // BEGIN IMMEDIATE, waiting for the writer lock (KeepWaiting) with `wait_ms` as the limit.
  bool BeginImmediate(int wait_ms, Status& status);
  // The connection's busy handler: waits while other connections keep writing.
  static int KeepWaiting(void* connection, int count);
  // Takes the rows of closes that could not be written out of the list of opens (in the
  // running write transaction); false when that failed again.
  bool DropClosedOpens(Status& status);

  // A close whose registration could not be removed: it is removed by the next write of opens.
  struct ClosedOpen {
    std::string schema, table, process;
    int thread = 0;
    std::int64_t handle = 0;
  };
  std::vector<ClosedOpen> closed_opens_;

  // The wait for a lock (KeepWaiting): its limit without progress, the write-ahead logs of the
  // two databases, how they looked when last seen, and when one was last seen to change.
  int wait_ms_ = 0;
  std::array<std::string, 2> logs_;
  std::array<std::int64_t, 6> log_stamps_{};
  std::chrono::steady_clock::time_point last_progress_;

  sqlite3* db_;
  StorageConfig config_;
  bool read_only_ = false;
  bool immutable_ = false;
  std::string path_;                  // of the program's database
  std::array<std::int64_t, 6> seen_;  // its identity, size and times when opened immutable
  mutable bool outdated_ = false;
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> free_;
  std::vector<SqliteCursor*> live_;
  bool in_transaction_ = false;
  // The database whose records the running transaction changed, and whether it was refused a
  // change in the other one.
  std::string written_schema_;
  bool mixed_ = false;
  void StartTracking() {
    written_schema_.clear();
    mixed_ = false;
  }
};

// While it lives, the cache of `spec`'s database on `c` holds a few pages, for a statement that
// reads a whole table once (sqlite_count.cpp); the cache is left as it is inside a transaction.
class SmallCountCache {
 public:
  SmallCountCache(SqliteConnection& c, const TableSpec& spec);
  ~SmallCountCache();
  SmallCountCache(const SmallCountCache&) = delete;
  SmallCountCache& operator=(const SmallCountCache&) = delete;

 private:
  SqliteConnection& c_;
  std::string pragma_;
  int saved_ = 0;
};

// TableStore::CountWhere of a table of `c` (sqlite_count.cpp).
std::optional<std::int64_t> SqliteCountWhere(SqliteConnection& c, const TableSpec& spec,
                                             std::span<const CountCondition> conditions,
                                             Status& status);

}  // namespace merix::rt::sqlite
