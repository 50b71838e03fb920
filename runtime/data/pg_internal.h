// Internals shared by the database server backend's files: the connection of one thread to the
// server, its statements and results, and how the data set is laid out there. Only pg_*.cpp
// include this header.
//
// Layout, in the schema "merix" of the server's database:
//   - one table per data file, named byte for byte as the file's table (TableSpec::name), with
//     "_pos" (the record position, an identity column and the primary key), "_ver" (the change
//     counter) and the declared columns; a text column that a key compares under a collation has
//     a sort-key column beside it (pg_tables.cpp), computed by the program, never by the server;
//   - merix_tablas (tabla, id, colacion): each data file's number (the first half of its records'
//     hold keys) and the collation version its sort keys were built under;
//   - merix_ajustes (tabla, nombre, valor): per-file settings (the sealed files' salt and check);
//   - merix_aperturas and merix_primados: opens with their sharing modes, and primed records,
//     each naming the server session that made it (its pid and start, "sesion" and "inicio", so
//     that a reused pid is not taken for a live session), so that a dead session's are dropped.
// Record holds are session advisory locks keyed (table id, position) (pg_holds.cpp). Every
// session names its owner in application_name (SessionName), which is how a station reads who
// holds a record.
//
// Writers: every write runs inside a transaction that first takes the data set's writer lock (a
// transaction advisory lock) within the wait Begin allows, so that writers follow one another as
// they do on the embedded database. Inside a transaction each statement runs behind a savepoint,
// sent in the same round trip, so that a refused statement leaves the transaction usable; the
// reads and writes of records need none once prepared, as a read reports a missing record by
// giving no row and the writes report a duplicate key without an error (an insert ON CONFLICT DO
// NOTHING, a change that looks for the duplicate first), and each savepoint costs the server a
// subtransaction, two more statements and, once it writes, a transaction number.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/data/backend.h"
#include "runtime/data/pg_layout.h"
#include "runtime/data/storage.h"

namespace merix::rt::pg {

inline constexpr char kSchema[] = "merix";

std::string Quote(const std::string& name);    // "name", inner quotes doubled
std::string Qualified(const TableSpec& spec);  // "merix"."name"

// Types of parameters and their arrays.
inline constexpr Oid kInt8Oid = 20, kFloat8Oid = 701, kTextOid = 25, kByteaOid = 17;

// A statement's parameters, all sent in binary form.
class Params {
 public:
  Params& Int(std::int64_t v);
  Params& Int4(std::int32_t v);
  Params& Real(double v);
  Params& Text(std::string_view v);  // must contain no NUL (the server refuses it)
  Params& Bytes(std::string_view v);
  Params& Null();
  // The values of `elements`, each of the type `element` or NULL, as one array of that type
  // (pg_arrays.cpp; the element types above).
  Params& Array(Oid element, const Params& elements);
  int size() const { return static_cast<int>(lengths_.size()); }
  void Clear();

  // For libpq.
  std::vector<const char*> Values() const;
  const int* Lengths() const { return lengths_.data(); }
  const int* Formats() const { return formats_.data(); }
  const Oid* Types() const { return types_.data(); }

 private:
  void Add(Oid type, const char* data, std::size_t n);
  std::string data_;  // every value, one after the other
  std::vector<std::size_t> offsets_;
  std::vector<int> lengths_;  // -1: NULL
  std::vector<int> formats_;
  std::vector<Oid> types_;
};

// A record's columns as the parameters of a write, in the table's column order, then the sort key
// of each text in `keys` (pg_table.cpp). False, with the refusal in `status`, for a text the
// server cannot store.
bool RowParams(const TableSpec& spec, const std::vector<SortKeyColumn>& keys, const RowSource& row,
               Params& params, Status& status);

// A statement's result, in binary form: integers (int2/int4/int8), reals (float8), texts and byte
// strings read by type.
class Result {
 public:
  Result() = default;
  explicit Result(PGresult* r) : r_(r) {}
  Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  Result& operator=(Result&& o) noexcept;
  ~Result() { PQclear(r_); }
  explicit operator bool() const { return r_ != nullptr; }
  PGresult* get() const { return r_; }
  int Rows() const { return r_ ? PQntuples(r_) : 0; }
  int Columns() const { return r_ ? PQnfields(r_) : 0; }
  bool Null(int row, int column) const { return PQgetisnull(r_, row, column) != 0; }
  std::int64_t Int(int row, int column) const;
  double Real(int row, int column) const;
  std::string_view Bytes(int row, int column) const {
    return {PQgetvalue(r_, row, column), static_cast<std::size_t>(PQgetlength(r_, row, column))};
  }
  std::string_view Text(int row, int column) const { return Bytes(row, column); }
  // Rows changed by an INSERT, UPDATE or DELETE.
  std::int64_t Changed() const;

 private:
  PGresult* r_ = nullptr;
};

// The owner a session names in its application_name: "merix|<thread>|<pid:start>|<host>",
// at most 63 bytes (a host name that does not fit, or is not plain ASCII, is cut and marked with
// a digest of the whole, ThisHost()).
std::string SessionName(const Owner& owner);
struct SessionOwner {
  std::string host;
  std::string process;
  int thread = 0;
};
// The owner that a session's application_name names, nullopt for a session that is not ours.
std::optional<SessionOwner> ParseSessionName(std::string_view name);
// This computer as SessionName writes it.
const std::string& ThisHost();

class PgConnection final : public Connection {
 public:
  PgConnection(PGconn* conn, const StorageConfig& config);
  ~PgConnection() override;

  PGconn* conn() const { return conn_; }
  const StorageConfig& config() const { return config_; }

  // Runs one statement with parameters (prepared once per connection and text), in binary form.
  // Inside a transaction the statement runs behind a savepoint sent in the same round trip: when
  // the server refuses it, the transaction goes on as it was before the statement. Returns an
  // empty Result with `status` set on failure.
  Result Query(const std::string& sql, const Params& params, Status& status);
  Result Query(const std::string& sql, Status& status) { return Query(sql, Params(), status); }
  // Runs a statement that cannot be refused for the caller to go on (an INSERT ... ON CONFLICT DO
  // NOTHING reports a duplicate by giving no row back, a read a missing record by no row) without
  // the savepoint: each savepoint costs the server a subtransaction and two more statements, and
  // past 64 that write in one transaction every session's snapshots slow down. A failure it still
  // meets (a lost connection, a lock wait run out) aborts the transaction, whose COMMIT is then
  // refused.
  Result QueryUnguarded(const std::string& sql, const Params& params, Status& status);
  // Runs statements without parameters and without results (text protocol).
  bool Exec(const std::string& sql, Status& status);
  // The program's status for a failed result: the server's SQLSTATE mapped to the runtime's codes
  // (unique violation: duplicate key; lock timeout and deadlock: file locked; lost connection:
  // the Spanish text that says the write may not have been done).
  Status ErrorFrom(const PGresult* r) const;
  Status ConnectionLost() const;
  // The connection lost after a COMMIT went out, before its answer came: the changes may or may
  // not be saved, and the user is told to look.
  Status CommitUnknown() const;
  // The refusal of a write while the connection reads a snapshot.
  static Status ReadingSnapshot();

  // The data file's number, the first half of its record holds' keys; assigned on first use.
  // 0 (status set) on failure.
  std::int32_t TableId(const TableSpec& spec, Status& status);

  // The local connection that keeps the work files (TableSpec::schema other than "main");
  // nullptr (status set) when it cannot be opened.
  Connection* Work(Status& status);
  static bool IsWork(const TableSpec& spec) { return spec.schema != "main"; }

  // Runs `body` in a write transaction of its own (with the writer lock) unless one is open.
  bool Writing(Status& status, const std::function<bool()>& body);
  // Notes a write to the data set (false, status set, in a transaction that also wrote work files).
  bool NoteWrite(const TableSpec& spec, Status& status);
  // Open reads of this connection, whose read-ahead rows are dropped at every write.
  class Reader {
   public:
    virtual void DropReadAhead() = 0;

   protected:
    ~Reader() = default;
  };
  void AddReader(Reader* r) { readers_.push_back(r); }
  void RemoveReader(Reader* r);

  // --- Connection (pg_connection.cpp) ---
  std::optional<std::string> TableSetting(const TableSpec& spec, const std::string& name,
                                          Status& status) override;
  Settings TableSettings(const TableSpec& spec, Status& status) override;
  bool Begin(int timeout_ms, Status& status) override;
  int BusyTimeoutMs() const override { return config_.busy_timeout_ms; }
  bool Commit(Status& status) override;
  bool Rollback(Status& status) override;
  bool InTransaction() const override { return in_transaction_; }
  bool HoldsEndWithConnection() const override { return true; }
  bool WriteAtomically(Status& status, const std::function<bool()>& body) override;
  bool WriteAtomicallyOn(const TableSpec& spec, Status& status,
                         const std::function<bool()>& body) override;
  void ParkReads() override;
  bool BeginReadSnapshot(Status& status) override;
  void EndReadSnapshot() override;
  // A connection the server dropped (or that lost its network) is opened anew on the next use;
  // every hold of the old session is gone by then.
  bool Outdated() const override { return PQstatus(conn_) == CONNECTION_BAD; }

  // --- Tables (pg_tables.cpp, pg_table.cpp) ---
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

  // --- Opens, holds and primed records (pg_holds.cpp) ---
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
  // Whether the row is primed (a deleted record's mark goes with it, in the delete's own
  // statement). Used by the table store's writes: every mark of a table that is made anew
  // dropped; a hold that another live owner has on the row refuses the write (kRecordHeld), one
  // of a dead owner past the recovery time is taken over.
  bool IsPrimed(const TableSpec& spec, std::int64_t position, Status& status);
  bool DropPrimedMarks(const TableSpec& spec, Status& status);
  bool ClearStaleHold(const TableSpec& spec, std::int64_t position, const Owner& owner,
                      int recovery_seconds, Status& status);

  // Sets up the schema and the tables of the layout above (once per database).
  bool PrepareSchema(Status& status);
  // Prepares the statements that open and close each statement's savepoint.
  bool PrepareGuards(Status& status);

 private:
  Result Run(const std::string& sql, const Params& params, Status& status);
  Result RunGuarded(const std::string& sql, const Params& params, Status& status);
  const std::string& Prepared(const std::string& sql, const Params& params, Status& status);
  // Opens a transaction under the data set's writer lock, waiting for it while it changes hands;
  // fails once one transaction has kept it for `wait_ms`.
  bool StartWriting(int wait_ms, Status& status);
  bool WriterLockMoved(std::int64_t waited_ms);
  bool EndTransaction(const char* sql, Status& status);
  // False once the server has ended the session, as far as what it sent so far tells.
  bool StillConnected();
  // Holds (pg_holds.cpp).
  struct Holder;
  using HoldKey = std::pair<std::int32_t, std::int32_t>;  // (table id, position)
  bool KeyOf(const TableSpec& spec, std::int64_t position, HoldKey& key, Status& status);
  std::optional<Holder> HolderOf(const HoldKey& key, Status& status);
  bool Stale(const Holder& holder, int recovery_seconds) const;
  bool TakeOver(const Holder& holder, Status& status);
  void SettleHolds();
  bool FreshActivity(Status& status);

  PGconn* conn_;
  StorageConfig config_;
  std::unordered_map<std::string, std::string> prepared_;  // text -> statement name
  std::unordered_map<std::string, std::int32_t> table_ids_;
  std::unique_ptr<Connection> work_;
  std::vector<Reader*> readers_;
  bool in_transaction_ = false;   // Begin'd by the program
  bool own_transaction_ = false;  // opened by Writing for one operation
  bool snapshot_ = false;         // reading one instant (BeginReadSnapshot)
  bool wrote_data_ = false, wrote_work_ = false, mixed_ = false;
  std::set<HoldKey> holds_;  // this session's advisory locks, each taken once
  // Locks kept through a rollback for the files to take again (ReleaseThread with holds_only);
  // those no file takes again are let go at the next call on holds.
  std::set<HoldKey> kept_;
};

// TableStore::CountWhere of a table of `c` on the server (pg_count.cpp).
std::optional<std::int64_t> PgCountWhere(PgConnection& c, const TableSpec& spec,
                                         std::span<const CountCondition> conditions,
                                         Status& status);

}  // namespace merix::rt::pg
