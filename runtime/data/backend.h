// The storage backend behind the record files: one Connection per procedure thread, a TableStore
// per open table, and a Cursor per ordered read. The record-file driver (file.h) speaks only to
// these interfaces; the SQLite backend (sqlite_backend.cpp) is the one implementation today, and
// nothing of SQLite shows through them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/data/declaration.h"
#include "runtime/data/errors.h"

namespace merix::rt {

enum class ColumnKind { kInteger, kReal, kText, kBlob };
enum class Collation { kNone, kCaseFree, kExact };

struct ColumnSpec {
  std::string name;
  ColumnKind kind = ColumnKind::kInteger;
  // A text column compares by this collation unless a key says otherwise; keys over the column
  // in its own collation can then seek straight through their index.
  Collation collation = Collation::kNone;
};
struct KeyPartSpec {
  int column = 0;
  bool descending = false;
  Collation collation = Collation::kNone;
};
struct KeySpec {
  std::string name;
  bool unique = false;
  std::vector<KeyPartSpec> parts;
};
// A table as storage sees it: which database ("main" for the data folder, "trabajo" for the
// per-user work files), its name, columns and indexes.
struct TableSpec {
  std::string schema = "main";
  std::string name;
  std::vector<ColumnSpec> columns;
  std::vector<KeySpec> keys;
};
// The table of a declared file (sealed files have their own, see sealed.h).
TableSpec TableSpecOf(const FileDecl& decl);

// A row read from storage, with its record position and change counter.
class StoredRow : public RowIn {
 public:
  virtual std::int64_t Position() const = 0;
  virtual std::int64_t Version() const = 0;
  // A row of a joined scan (TableStore::ScanJoined) carries the record each join found: how many
  // joins it carries (0 for any other row), and the record of join `join`, nullptr when that
  // join found none.
  virtual int JoinsCarried() const { return 0; }
  virtual const StoredRow* Joined(int join) const {
    (void)join;
    return nullptr;
  }
};

// A table joined to an ordered read: for each row, the first record of `table` in the order of
// its key `key` whose components equal, one by one, the columns `links` name (every component
// named). A link is (source, column): source 0 the scanned table, n the n-th join before this
// one; the column is of that source's table and stores its values as the component does.
struct JoinSpec {
  TableSpec table;
  int key = 0;
  std::vector<std::pair<int, int>> links;
};

// Whether two lists of joins are the same joins (the same tables, keys and links).
bool SameJoins(const std::vector<JoinSpec>& a, const std::vector<JoinSpec>& b);
// Whether every join names a key of its table, each of its components and columns that exist.
bool JoinsValid(const TableSpec& scanned, const std::vector<JoinSpec>& joins);

// The refusal of a transaction that changed records of both the data files and the work files,
// which are kept apart and would be saved one after the other.
extern const char kMixedTransaction[];

// Writes one record's columns.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual void Write(RowOut& out) const = 0;
};

// Where an ordered read starts: from the first (or last) row, at key values (rows whose key is
// at or past them), or just past a row (its key values and position).
struct Bound {
  enum Kind { kEdge, kAtValues, kAfterRow } kind = kEdge;
  std::vector<Value> values;
  std::int64_t position = 0;
};

class Cursor {
 public:
  virtual ~Cursor() = default;
  // The next row, or nullptr at the end (status set on failure). The row stays valid until the
  // next call or until the cursor is parked.
  virtual const StoredRow* Step(Status& status) = 0;
  // False once the connection parked the cursor (before a write, a transaction or a wait); the
  // reader then starts a new cursor from its last row.
  virtual bool Live() const = 0;
};

// Who holds a record or has a file open: a process (its identity survives pid reuse) and a
// thread number within it.
struct Owner {
  std::string process;
  int thread = 0;
};

// Who holds a record, as one thread asks: nobody, the asking thread itself, another thread or
// process that runs, or a process that has ended without releasing it.
enum class HolderState { kNone, kAsker, kLive, kDead };

// A hold that another thread or process has on a row, as Connection::HeldRows reports it.
struct RowHold {
  std::int64_t position = 0;
  // kLive or kDead, told apart at once as WhoHolds does.
  HolderState holder = HolderState::kLive;
  // What HeldByOther answers for the row: false only for a holder that has ended and whose
  // recovery time is over (a Hold then takes it over).
  bool refuses = true;
};

using RowVisitor = std::function<void(const StoredRow&)>;

// One condition of a count by statement: an integer column compared with a whole number (the
// value as the column stores it: a day number, a decimal's units).
struct CountCondition {
  enum class Op { kEqual, kNotEqual, kLess, kLessEqual, kGreater, kGreaterEqual };
  int column = 0;
  Op op = Op::kEqual;
  std::int64_t value = 0;
};

// "c1 = <p1> AND c2 >= <p2>": the conditions joined by AND, each condition's column spelled by
// `column` (its quoted name), its value by `parameter` (the n-th parameter, from 1); "" for none.
std::string ConditionsText(std::span<const CountCondition> conditions,
                           const std::function<std::string(int column)>& column,
                           const std::function<std::string(int n)>& parameter);
// "SELECT count(*) FROM <table> WHERE c1 = <p1> AND ...", spelled as ConditionsText spells them.
std::string CountWhereStatement(const std::string& table,
                                std::span<const CountCondition> conditions,
                                const std::function<std::string(int column)>& column,
                                const std::function<std::string(int n)>& parameter);

class TableStore {
 public:
  virtual ~TableStore() = default;
  // An ordered read by key (key -1: record order), forwards or backwards from `start`.
  virtual std::unique_ptr<Cursor> Scan(int key, bool backward, const Bound& start,
                                       Status& status) = 0;
  // The same read where only the columns marked in `wanted` (one flag per column of the table)
  // need their values: the others may read as empty or zero. A view that loads a few fields of
  // a wide record reads them alone. By default every column is read.
  virtual std::unique_ptr<Cursor> ScanColumns(int key, bool backward, const Bound& start,
                                              const std::vector<char>& wanted, Status& status) {
    (void)wanted;
    return Scan(key, backward, start, status);
  }
  // The same read where each row also carries the records that `joins` find for it, read by the
  // same statement. A store that cannot join hands rows that carry none (StoredRow::JoinsCarried
  // is 0), and the reader then looks each joined record up itself.
  virtual std::unique_ptr<Cursor> ScanJoined(int key, bool backward, const Bound& start,
                                             const std::vector<char>& wanted,
                                             const std::vector<JoinSpec>& joins, Status& status) {
    (void)joins;
    return ScanColumns(key, backward, start, wanted, status);
  }
  // Conditions that the reader of this store's scans tests on every row it is handed (a view's
  // filter, where it comes to conditions as CountWhere takes them): a store that can test them
  // while it reads hands the later scans only the rows that meet them, so that the reader is not
  // handed the rows its filter would refuse. The reader still tests every row. None: every row.
  // By default they are not used.
  virtual void ScanWhere(std::vector<CountCondition> conditions) { (void)conditions; }
  // Visits the first row in key order whose key equals `values`; false when there is none.
  virtual bool GetEqual(int key, std::span<const Value> values, const RowVisitor& visit,
                        Status& status) = 0;
  virtual bool GetPosition(std::int64_t position, const RowVisitor& visit, Status& status) = 0;
  // GetEqual for many look-ups at once: for each entry of `lookups` (the values of one look-up,
  // one per key component) the first row in key order whose key equals them, visited with the
  // entry's index; an entry that finds none is not visited. Entries may repeat. A store that
  // reads by round trip reads them all in one; by default each entry is one GetEqual.
  using IndexedRowVisitor = std::function<void(std::size_t, const StoredRow&)>;
  virtual bool GetEqualMany(int key, std::span<const std::vector<Value>> lookups,
                            const IndexedRowVisitor& visit, Status& status) {
    for (std::size_t i = 0; i < lookups.size(); ++i) {
      GetEqual(
          key, lookups[i], [&](const StoredRow& r) { visit(i, r); }, status);
      if (!status.ok()) return false;
    }
    return true;
  }
  // True when every read is a round trip to a server, so that reading in batches pays: a view
  // then reads a page's joined records with one GetEqualMany per join, not with every row
  // scanned. False for a store in the program's own process.
  virtual bool ReadsByRoundTrip() const { return false; }
  // Inserts a row; returns its position (0 on failure).
  virtual std::int64_t Insert(const RowSource& row, Status& status) = 0;
  // Inserts a row at a given position (a copy of a data set keeps its records' positions); later
  // inserts take positions past every one there. False (kDuplicateKey) when the position is taken.
  virtual bool InsertAt(std::int64_t position, const RowSource& row, Status& status) {
    (void)position;
    (void)row;
    status = Status::Error(kUnsupported);
    return false;
  }
  // Replaces a row; with `expect_version`, only while the row is still at that version
  // (otherwise kChangedByOther). A row that another live owner holds is refused (kRecordHeld);
  // a dead owner's hold older than `recovery_seconds` is dropped. Returns the new version, 0 on
  // failure.
  virtual std::int64_t Update(std::int64_t position, std::optional<std::int64_t> expect_version,
                              const RowSource& row, const Owner& writer, int recovery_seconds,
                              Status& status) = 0;
  virtual bool Delete(std::int64_t position, std::optional<std::int64_t> expect_version,
                      const Owner& writer, int recovery_seconds, Status& status) = 0;
  virtual std::int64_t Count(Status& status) = 0;
  // The rows that meet every condition, counted by one statement with the values bound as its
  // parameters (sqlite_count.cpp, pg_count.cpp); nullopt when the store cannot count so (a
  // sealed file, whose columns only the program reads), and the caller counts row by row.
  virtual std::optional<std::int64_t> CountWhere(std::span<const CountCondition> conditions,
                                                 Status& status) {
    (void)conditions;
    (void)status;
    return std::nullopt;
  }
};

// Open modes: access in the low nibble (0 read, 1 write, 2 read and write), sharing in the high
// one (0x10 deny all, 0x20 deny write, 0x30 deny read, 0x40 deny none; 0x00 as deny all).
bool SharingConflicts(int mode_a, int mode_b);

// Something bound to a connection that must let go of it when the connection closes.
class ConnectionUser {
 public:
  virtual void ConnectionClosing() = 0;
  virtual void RolledBack() {}

 protected:
  ~ConnectionUser() = default;
};

class Connection {
 public:
  virtual ~Connection() = default;

  // The thread the connection belongs to, under which it registers opens and holds.
  const Owner& owner() const { return owner_; }
  void SetOwner(Owner owner) { owner_ = std::move(owner); }

  void AddUser(ConnectionUser* user);
  void RemoveUser(ConnectionUser* user);
  // Tells every user that the connection is closing (before it is destroyed).
  void NotifyClosing();
  // Tells every user that a transaction was rolled back, so that they take their holds again.
  void NotifyRolledBack();

  virtual bool TableExists(const TableSpec& spec, Status& status) = 0;
  // Creates the table with its indexes and its first settings, all at once; with `replace`, an
  // existing table is dropped first, otherwise one that exists by now is left as it is.
  using Settings = std::vector<std::pair<std::string, std::string>>;
  virtual bool CreateTable(const TableSpec& spec, bool replace, const Settings& settings,
                           Status& status) = 0;
  // Checks a table against its declaration: kRecordMismatch when the columns differ,
  // kRebuildKeys when an index is missing or was built under another collation version.
  virtual bool CheckTable(const TableSpec& spec, Status& status) = 0;
  // The names of the columns the table has in storage, in their order; empty when it is missing.
  virtual std::vector<std::string> StoredColumns(const TableSpec& spec, Status& status) = 0;
  // Drops and builds every index of the table under the current collation.
  virtual bool RebuildKeys(const TableSpec& spec, Status& status) = 0;
  // Drops and builds one index (`key`, its place in the table's keys) in one write of its own,
  // so that the table never stands without it; with `last`, the table is then recorded as built
  // under the current collation.
  virtual bool RebuildKey(const TableSpec& table, int key, bool last, Status& status) = 0;
  // Gives the space of deleted rows back to the disk, for the whole storage that holds the table
  // (outside any transaction). Fails, with the reason, when the storage is busy or the disk full.
  virtual bool Compact(const TableSpec& spec, Status& status) = 0;
  // The engine's check of the table's rows and indexes: its findings, none when sound.
  virtual bool CheckIntegrity(const TableSpec& spec, std::vector<std::string>& problems,
                              Status& status) = 0;
  virtual std::unique_ptr<TableStore> OpenTable(const TableSpec& spec) = 0;

  // Per-table settings kept with the data (the sealed files' salt and check value): one, and all
  // of a table in name order.
  virtual std::optional<std::string> TableSetting(const TableSpec& spec, const std::string& name,
                                                  Status& status) = 0;
  virtual Settings TableSettings(const TableSpec& spec, Status& status) = 0;

  // One transaction over every table of the connection. Begin waits for the writer lock as long
  // as other writers keep finishing their writes, and fails (kFileLocked) once one writer has
  // kept it for `timeout_ms` (no other write ended in that time).
  virtual bool Begin(int timeout_ms, Status& status) = 0;
  // How long an operation waits for a writer that keeps the lock before it fails (the storage's
  // setting); the waits behind writers that come and go do not count.
  virtual int BusyTimeoutMs() const = 0;
  virtual bool Commit(Status& status) = 0;
  virtual bool Rollback(Status& status) = 0;
  virtual bool InTransaction() const = 0;
  // Runs `body` under the write lock: in a write transaction of its own, committed when `body`
  // returns true and rolled back otherwise, or inside the transaction already open. A check and
  // the write it allows then see no other writer in between.
  virtual bool WriteAtomically(Status& status, const std::function<bool()>& body) = 0;
  // WriteAtomically for the writes of one table: under the write lock of the storage that keeps
  // it (a server's data set keeps the work files apart, in a local database).
  virtual bool WriteAtomicallyOn(const TableSpec& spec, Status& status,
                                 const std::function<bool()>& body) {
    (void)spec;
    return WriteAtomically(status, body);
  }
  // Ends every open read so that no snapshot outlives the current operation.
  virtual void ParkReads() = 0;
  // From here until EndReadSnapshot every read of the connection sees the data as it stood at
  // one instant, while other connections go on writing; the connection writes nothing meanwhile.
  // Refused (status set) inside a transaction, and by a backend that keeps no such snapshot.
  virtual bool BeginReadSnapshot(Status& status);
  virtual void EndReadSnapshot() {}

  // True when the program's data could only be opened for reading (the database or its folder
  // may not be written): opens for writing are then refused with kAccessDenied.
  virtual bool ReadOnlyData() const { return false; }
  // True when the data was opened on the promise that nobody writes it and somebody did: every
  // statement is refused from then on, and the storage opens a new connection on the next use.
  virtual bool Outdated() const { return false; }
  // True when every hold ends with the connection that took it (a server's session locks), so a
  // holder that has ended leaves no hold behind; false where a dead holder's hold stays (kDead).
  virtual bool HoldsEndWithConnection() const { return false; }

  // Opens registered with their sharing; refuses (kAccessDenied) a mode that conflicts with an
  // open by another thread or process. Registrations of dead processes are dropped.
  virtual bool RegisterOpen(const TableSpec& spec, const Owner& owner, std::int64_t handle,
                            int mode, Status& status) = 0;
  virtual void UnregisterOpen(const TableSpec& spec, const Owner& owner, std::int64_t handle) = 0;

  // Record holds. Hold succeeds when the row is free, already the owner's, or held by a dead
  // process for at least `recovery_seconds`; otherwise kRecordHeld.
  virtual bool Hold(const TableSpec& spec, std::int64_t position, const Owner& owner,
                    int recovery_seconds, Status& status) = 0;
  virtual void Release(const TableSpec& spec, std::int64_t position, const Owner& owner) = 0;
  // True when another live owner holds the row (a write to it is then refused).
  virtual bool HeldByOther(const TableSpec& spec, std::int64_t position, const Owner& owner,
                           int recovery_seconds, Status& status) = 0;
  // Frees every hold (and unless `holds_only`, every open registration) of the owner's thread.
  virtual void ReleaseThread(const Owner& owner, bool holds_only = false) = 0;
  // Who holds the row, looked up now: unlike Hold and HeldByOther, a process that has ended is
  // told apart at once, without waiting for the recovery time.
  virtual HolderState WhoHolds(const TableSpec& spec, std::int64_t position, const Owner& asking,
                               Status& status) = 0;
  // The rows from `first` to `last` (positions) that another owner than `asking` holds, in
  // position order, looked up at once for all of them (one request to the storage, however many
  // rows the range covers): each row as WhoHolds and HeldByOther, with `recovery_seconds`, would
  // tell it. The asker's own holds are not among them.
  virtual std::vector<RowHold> HeldRows(const TableSpec& spec, std::int64_t first,
                                        std::int64_t last, const Owner& asking,
                                        int recovery_seconds, Status& status) = 0;

  // Primed records: a record added at once to keep the number a form gave it, until the form
  // writes over it or deletes it, carries a mark naming its owner. The mark goes in the same
  // transaction as the record (AddPrimed) and leaves in the same one as the write that ends the
  // priming (EndPriming inside the caller's WriteAtomically).
  virtual bool MarkPrimed(const TableSpec& spec, std::int64_t position, const Owner& owner,
                          Status& status) = 0;
  virtual bool EndPriming(const TableSpec& spec, std::int64_t position, Status& status) = 0;
  // Deletes the primed records whose owner's process has ended, with their marks (never one of a
  // process that runs); returns how many went.
  virtual std::int64_t RemoveDeadPrimed(const TableSpec& spec, Status& status) = 0;

 private:
  Owner owner_;
  std::vector<ConnectionUser*> users_;
};

}  // namespace merix::rt
