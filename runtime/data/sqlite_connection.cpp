// The SQLite connection of one thread: its statements, the Spanish collations, creating and
// checking tables, transactions, and the registrations of opens and holds that other threads and
// processes read. How the databases are opened is in sqlite_open.cpp.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "runtime/core/locale.h"
#include "runtime/core/text.h"
#include "runtime/data/process.h"
#include "runtime/data/sqlite_internal.h"

namespace merix::rt {
namespace sqlite {

using core::CollationVersion;

namespace {

using Clock = std::chrono::steady_clock;

// The collations: the user data says whether letter case is ignored.
bool kCaseFree = true, kExactCase = false;
// SQLite passes byte lengths instead of zero-terminated strings, so both views are built from
// pointer and length. The user data is read as a bool and must outlive the connection.
int Compare(void* case_free, int n1, const void* s1, int n2, const void* s2) {
  return core::CompareText(
      std::string_view(static_cast<const char*>(s1), static_cast<std::size_t>(n1)),
      std::string_view(static_cast<const char*>(s2), static_cast<std::size_t>(n2)),
      *static_cast<bool*>(case_free));
}

// The type text goes into CREATE TABLE and is compared again by CheckTable, so changing one makes
// existing tables fail with kRecordMismatch. Each non-empty default starts with a space because it
// is appended straight after the type. A blob has no NOT NULL and may therefore be null.
struct KindSql {
  const char* type;
  const char* default_value;
};
// By ColumnKind: integer, real, text, blob.
constexpr KindSql kKinds[] = {{"INTEGER", " NOT NULL DEFAULT 0"},
                              {"REAL", " NOT NULL DEFAULT 0.0"},
                              {"TEXT", " NOT NULL DEFAULT ''"},
                              {"BLOB", ""}};
// The enum value is the index, so kKinds must keep the order of ColumnKind.
const char* TypeName(ColumnKind k) {
  return kKinds[static_cast<int>(k)].type;
}
const char* DefaultOf(ColumnKind k) {
  return kKinds[static_cast<int>(k)].default_value;
}

// Index names share one namespace within a database, so the table name goes in front: key "nombre"
// of table "clientes" gives "clientes_nombre", and another table can have a "nombre" key too.
std::string IndexName(const TableSpec& spec, const KeySpec& key) {
  return spec.name + "_" + key.name;
}

// CheckTable compares this text character by character with the one SQLite stored when the index
// was created. Any change here, even in spacing or quoting, makes existing tables ask for a
// rebuild of their keys.
std::string IndexSql(const TableSpec& spec, const KeySpec& key) {
  std::string sql = key.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
  // The schema goes on the index name. SQLite takes no schema on the table after ON and looks for
  // it in the index's own database.
  sql += Quote(spec.schema) + "." + Quote(IndexName(spec, key)) + " ON " + Quote(spec.name) + "(";
  for (std::size_t i = 0; i < key.parts.size(); ++i) {
    const auto& p = key.parts[i];
    if (i) sql += ", ";
    sql += Quote(spec.columns[static_cast<std::size_t>(p.column)].name);
    // The test has to come first, since CollationName would answer MERIX_ES for kNone as well.
    // Without a COLLATE clause the index takes the collation of the column.
    if (p.collation != Collation::kNone)
      sql += std::string(" COLLATE ") + CollationName(p.collation);
    if (p.descending) sql += " DESC";
  }
  return sql + ")";
}

// A null column reads as an empty string. The byte count is asked for after the text, so that it
// is the length of the UTF-8 form, and zeros inside the text are kept.
std::string Text(sqlite3_stmt* s, int c) {
  const auto* p = sqlite3_column_text(s, c);
  return p ? std::string(reinterpret_cast<const char*>(p),
                         static_cast<std::size_t>(sqlite3_column_bytes(s, c)))
           : std::string();
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the string may be a temporary
// that is gone before the statement is stepped.
void Bind(sqlite3_stmt* s, int i, const std::string& text) {
  sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

// Makes an SQL identifier of any name by doubling the quotes inside it: a"b becomes "a""b".
std::string Quote(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Makes an SQL string by doubling single quotes: d'Or becomes 'd''Or'. It serves the statements
// that go through Exec, which binds no parameters.
std::string Literal(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string Qualified(const TableSpec& spec) {
  return Quote(spec.schema) + "." + Quote(spec.name);
}

// Anything but kExact gives MERIX_ES, kNone included, so callers test for kNone before they ask.
const char* CollationName(Collation c) {
  return c == Collation::kExact ? "MERIX_ES_EXACTO" : "MERIX_ES";
}

// Table and index definitions store these names, and SQLite cannot use such a table on a
// connection where they are not registered. They must stay equal to those of CollationName. No
// destructor is passed because the two flags are static.
void RegisterCollations(sqlite3* db) {
  sqlite3_create_collation_v2(db, "MERIX_ES", SQLITE_UTF8, &kCaseFree, Compare, nullptr);
  sqlite3_create_collation_v2(db, "MERIX_ES_EXACTO", SQLITE_UTF8, &kExactCase, Compare, nullptr);
}

// Gives back its own statement before taking the other's, and empties the source so that one
// statement is not returned twice. Without the self test, assigning a lease to itself would lose
// its statement.
Lease& Lease::operator=(Lease&& o) noexcept {
  if (this != &o) {
    Return();
    c_ = o.c_;
    sql_ = o.sql_;
    s_ = o.s_;
    o.s_ = nullptr;
  }
  return *this;
}

// A null s_ marks an empty lease, so a second call does nothing. sql_ points at the key of the
// connection's free list, which is how the statement finds its way back.
void Lease::Return() {
  if (s_) c_->Return(*sql_, s_);
  s_ = nullptr;
}

// The busy handler receives this object's address, so the connection must not move while the
// database is open. A negative limit counts as 0, with which KeepWaiting gives up on its first
// call.
SqliteConnection::SqliteConnection(sqlite3* db, const StorageConfig& config)
    : db_(db), config_(config) {
  wait_ms_ = std::max(0, config.busy_timeout_ms);
  sqlite3_busy_handler(db_, &SqliteConnection::KeepWaiting, this);
}

// Only idle statements are finalized here. A lease still in use would later call Return on a
// destroyed connection, so leases have to end first.
SqliteConnection::~SqliteConnection() {
  ParkReads();
  for (auto& [sql, list] : free_)
    for (auto* s : list) sqlite3_finalize(s);
  sqlite3_close_v2(db_);
}

// Hands out a prepared statement for this exact SQL text, an idle one if there is one. Two leases
// of the same text at once get separate statements, so a nested use does not disturb the outer
// one. On failure the lease is empty and `status` is set, hence the test that callers make before
// binding.
Lease SqliteConnection::Acquire(const std::string& sql, Status& status) {
  if (RefusedAsOutdated(status)) return Lease();
  auto it = free_.find(sql);
  // The entry is made before preparing because the lease keeps a pointer to its key. If preparing
  // fails, an empty list stays behind and the next call uses it.
  if (it == free_.end()) it = free_.emplace(sql, std::vector<sqlite3_stmt*>{}).first;
  if (!it->second.empty()) {
    auto* s = it->second.back();
    it->second.pop_back();
    return Lease(this, &it->first, s);
  }
  sqlite3_stmt* s = nullptr;
  // The persistent flag tells SQLite that the statement will be kept for a long time, as the free
  // lists do.
  int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &s, nullptr);
  if (rc != SQLITE_OK) {
    status = ErrorFrom(rc);
    return Lease();
  }
  return Lease(this, &it->first, s);
}

// The reset ends the statement's read or write and so lets go of what it kept locked. It does not
// clear bound values: whoever leases the statement next must bind every parameter again.
void SqliteConnection::Return(const std::string& sql, sqlite3_stmt* s) {
  sqlite3_reset(s);
  free_[sql].push_back(s);
}

// Turns an SQLite code into a runtime status. The low byte is the primary code:
// SQLITE_CONSTRAINT_UNIQUE, 2067, gives 19, SQLITE_CONSTRAINT. Duplicates are told by the full
// code, so other broken constraints end as kDriverError. The text is that of the connection's
// latest error, so call this before using the connection again.
Status SqliteConnection::ErrorFrom(int rc) const {
  int primary = rc & 0xFF;
  std::string text = sqlite3_errmsg(db_);
  if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
    return Status::Error(kDuplicateKey, rc, text);
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
    return Status::Error(kFileLocked, rc, "La base de datos está ocupada por otro proceso");
  if (primary == SQLITE_READONLY || primary == SQLITE_PERM)
    return Status::Error(kAccessDenied, rc, text);
  if (primary == SQLITE_CANTOPEN) {
    // A file that is there but may not be opened is denied access, not missing.
    const int error = sqlite3_system_errno(db_);
    const bool denied = error == EACCES || error == EPERM || error == EROFS;
    return Status::Error(denied ? kAccessDenied : kFileNotFound, rc, text);
  }
  if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
    return Status::Error(kInvalidDataFile, rc, text);
  return Status::Error(kDriverError, rc, text);
}

// For SQL without parameters or wanted rows. The message is freed unread because ErrorFrom takes
// the text from the connection.
bool SqliteConnection::Exec(const std::string& sql, Status& status) {
  if (RefusedAsOutdated(status)) return false;
  char* message = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  sqlite3_free(message);
  if (rc != SQLITE_OK) {
    status = ErrorFrom(rc);
    return false;
  }
  return true;
}

// SQLite calls this while another connection keeps a lock this one needs (`count` is 0 at the
// start of each wait). Every commit writes to a database's write-ahead log, so a log that
// changes says other writers are getting on: the wait goes on, and ends in the busy error only
// once neither log has changed for the whole limit. The lock is asked for again every
// millisecond: a waiter that asked only now and then would seldom find it free between two other
// writers' writes.
int SqliteConnection::KeepWaiting(void* connection, int count) {
  auto* c = static_cast<SqliteConnection*>(connection);
  const auto now = Clock::now();
  // The log names are looked up once per wait. A database without a file has an empty name and is
  // left out of the comparison.
  if (count == 0)
    for (std::size_t i = 0; i < c->logs_.size(); ++i) {
      const char* name = sqlite3_db_filename(c->db_, i == 0 ? "main" : "trabajo");
      c->logs_[i] = name && *name ? std::string(name) + "-wal" : std::string();
    }
  // Three numbers for each log: inode, size and modification time in nanoseconds. The first log
  // fills 0 to 2 and the second 3 to 5, and a missing log leaves zeros. The time matters because a
  // log that is written again from its start can change without growing.
  std::array<std::int64_t, 6> stamps{};
  for (std::size_t i = 0; i < c->logs_.size(); ++i) {
    struct stat st {};
    if (c->logs_[i].empty() || ::stat(c->logs_[i].c_str(), &st) != 0) continue;
    stamps[3 * i] = static_cast<std::int64_t>(st.st_ino);
    stamps[3 * i + 1] = static_cast<std::int64_t>(st.st_size);
    stamps[3 * i + 2] =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  // The limit runs from the last change and not from the start of the wait. With 5000 ms and a log
  // that last changed after 4900 ms, the wait ends at about 9900 ms.
  if (count == 0 || stamps != c->log_stamps_) {
    c->log_stamps_ = stamps;
    c->last_progress_ = now;
  }
  // Returning 0 makes SQLite fail the call with SQLITE_BUSY; any other value makes it try the lock
  // again.
  if (now - c->last_progress_ >= std::chrono::milliseconds(c->wait_ms_)) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

// IMMEDIATE takes the writer lock at the start, so the wait for other writers happens here and not
// halfway through the body. The given limit holds for this wait alone; the configured one is put
// back whether or not it succeeded.
bool SqliteConnection::BeginImmediate(int wait_ms, Status& status) {
  wait_ms_ = std::max(0, wait_ms);
  const bool ok = Exec("BEGIN IMMEDIATE", status);
  wait_ms_ = config_.busy_timeout_ms;
  return ok;
}

// Runs `body` in a transaction of its own, or inside the one already open. In the second case
// nothing is committed or rolled back here: when `body` fails, what it had written stays in the
// caller's transaction, and the caller decides.
template <class F>
bool SqliteConnection::Writing(Status& status, F&& body) {
  // SQLite is in autocommit mode exactly when no transaction is open, so this also sees
  // transactions that were not started by Begin.
  bool own = sqlite3_get_autocommit(db_) != 0;
  if (own) {
    ParkReads();
    if (!BeginImmediate(config_.busy_timeout_ms, status)) return false;
    StartTracking();
  }
  bool ok = body();
  if (own) {
    Status ignored;
    // A body can report success although NoteWrite refused one of its writes. The mark is
    // therefore tested again before the commit.
    if (ok && mixed_) {
      status = Status::Error(kTransactionNotSaved, 0, kMixedTransaction);
      ok = false;
    }
    if (ok) {
      // A failed COMMIT can leave the transaction open, so it is rolled back. The rollback reports
      // into `ignored`, which keeps the commit's error in `status`.
      ok = Exec("COMMIT", status);
      if (!ok) Exec("ROLLBACK", ignored);
    } else {
      Exec("ROLLBACK", ignored);
    }
    StartTracking();
  }
  return ok;
}

// Like Writing, but its own commit does not wait for the disk: in WAL mode, NORMAL leaves out the
// sync at each commit. A power failure may lose the latest commits without damaging the database.
template <class F>
bool SqliteConnection::WritingUnsynced(Status& status, F&& body) {
  // SQLite does not change the synchronous setting inside a transaction, so the level is set
  // before Writing begins one and a call within a transaction leaves it alone.
  if (sqlite3_get_autocommit(db_) == 0) return body();  // part of the caller's transaction
  // Where a setting cannot be made, the commit waits for the disk as any other.
  auto sync = [this](const char* level) {
    for (const char* schema : {"main", "trabajo"}) {
      Status ignored;
      Exec("PRAGMA " + Quote(schema) + ".synchronous=" + level, ignored);
    }
  };
  sync("NORMAL");
  const bool ok = Writing(status, std::forward<F>(body));
  // FULL is the level PrepareSchema sets. It is put back after a failure too, or the later commits
  // of this connection would go without their sync.
  sync("FULL");
  return ok;
}

// Lets one transaction write to one database only. The first write fixes which: after "main", a
// write to "trabajo" is refused and sets mixed_. From then on writes to "main" are refused too,
// and Commit and Writing roll back instead of committing.
bool SqliteConnection::NoteWrite(const std::string& schema, Status& status) {
  if (sqlite3_get_autocommit(db_) != 0) return true;  // a statement of its own: one database
  if (written_schema_.empty()) written_schema_ = schema;
  if (written_schema_ == schema && !mixed_) return true;
  mixed_ = true;
  status = Status::Error(kTransactionNotSaved, 0, kMixedTransaction);
  return false;
}

// The rules of Writing apply: when `body` returns false, its changes are undone only if the
// transaction was opened here.
bool SqliteConnection::WriteAtomically(Status& status, const std::function<bool()>& body) {
  return Writing(status, body);
}

// A read-only main database is passed over, because setting its journal mode and creating tables
// would need to write. The work database is prepared in both cases.
bool SqliteConnection::PrepareSchemas(Status& status) {
  return (read_only_ || PrepareSchema("main", status)) && PrepareSchema("trabajo", status);
}

// Can be run on each open, since what exists is left as it is. It must run outside a transaction,
// where SQLite allows the journal mode to change. KeepWaiting relies on the WAL mode set here. The
// key of merix_retenciones allows one hold per record, and NOCASE makes table names match without
// regard to ASCII case.
bool SqliteConnection::PrepareSchema(const std::string& schema, Status& status) {
  std::string s = Quote(schema) + ".";
  return Exec("PRAGMA " + s + "journal_mode=WAL", status) &&
         Exec("PRAGMA " + s + "synchronous=FULL", status) &&
         Exec("CREATE TABLE IF NOT EXISTS " + s +
                  "merix_tablas(tabla TEXT PRIMARY KEY COLLATE NOCASE, colacion TEXT NOT NULL)",
              status) &&
         Exec("CREATE TABLE IF NOT EXISTS " + s +
                  "merix_ajustes(tabla TEXT COLLATE NOCASE, nombre TEXT, valor TEXT, "
                  "PRIMARY KEY(tabla, nombre))",
              status) &&
         Exec("CREATE TABLE IF NOT EXISTS " + s +
                  "merix_aperturas(tabla TEXT COLLATE NOCASE, proceso TEXT, hilo INTEGER, "
                  "manejador INTEGER, modo INTEGER)",
              status) &&
         Exec("CREATE TABLE IF NOT EXISTS " + s +
                  "merix_retenciones(tabla TEXT COLLATE NOCASE, fila INTEGER, proceso TEXT, "
                  "hilo INTEGER, momento INTEGER, PRIMARY KEY(tabla, fila))",
              status);
}

// False means either that the table is not there or that the query failed; only the second sets
// `status`.
bool SqliteConnection::TableExists(const TableSpec& spec, Status& status) {
  Lease q = Acquire("SELECT 1 FROM " + Quote(spec.schema) +
                        ".sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE",
                    status);
  if (!q) return false;
  Bind(q.get(), 1, spec.name);
  int rc = sqlite3_step(q.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) status = ErrorFrom(rc);
  return rc == SQLITE_ROW;
}

// Expects that no index of these names exists, and runs inside the transaction of its callers. The
// collation version is recorded after the indexes are built, for CheckTable to compare later.
bool SqliteConnection::CreateIndexes(const TableSpec& spec, Status& status) {
  for (const auto& key : spec.keys)
    if (!Exec(IndexSql(spec, key), status)) return false;
  return Exec("INSERT OR REPLACE INTO " + Quote(spec.schema) + ".merix_tablas VALUES(" +
                  Literal(spec.name) + ", " + Literal(CollationVersion()) + ")",
              status);
}

// Creates the table with its indexes and settings as one unit. Without `replace`, a table that
// already exists is a success and is left untouched, and `settings` are then not applied.
bool SqliteConnection::CreateTable(const TableSpec& spec, bool replace, const Settings& settings,
                                   Status& status) {
  return Writing(status, [&] {
    // Another thread or process may have created it since the caller looked.
    if (!replace && TableExists(spec, status)) return true;
    // Dropping counts as a write, so it is refused in a transaction that has already written to
    // the other database. The table's indexes go with it, which frees their names for
    // CreateIndexes.
    if (replace && !(NoteWrite(spec.schema, status) &&
                     Exec("DROP TABLE IF EXISTS " + Qualified(spec), status)))
      return false;
    // "_ver" has to be the first column and starts at 1 in each new record. CheckTable looks for
    // it in that place.
    std::string sql = "CREATE TABLE " + Qualified(spec) + "(\"_ver\" INTEGER NOT NULL DEFAULT 1";
    for (const auto& c : spec.columns) {
      sql += ", " + Quote(c.name) + " " + TypeName(c.kind) + DefaultOf(c.kind);
      if (c.collation != Collation::kNone)
        sql += std::string(" COLLATE ") + CollationName(c.collation);
    }
    sql += ")";
    std::string t = Literal(spec.name);
    std::string s = Quote(spec.schema) + ".";
    // Settings and holds are kept by table name, so rows left by an earlier table of the same name
    // would otherwise apply to the new one.
    if (!(Exec(sql, status) && CreateIndexes(spec, status) &&
          Exec("DELETE FROM " + s + "merix_ajustes WHERE tabla=" + t, status) &&
          Exec("DELETE FROM " + s + "merix_retenciones WHERE tabla=" + t, status) &&
          DropPrimedMarks(spec, status)))
      return false;
    for (const auto& [name, value] : settings)
      if (!Exec("INSERT INTO " + s + "merix_ajustes VALUES(" + t + ", " + Literal(name) + ", " +
                    Literal(value) + ")",
                status))
        return false;
    return true;
  });
}

std::vector<std::pair<std::string, std::string>> SqliteConnection::TableInfo(const TableSpec& spec,
                                                                             Status& status) {
  std::vector<std::pair<std::string, std::string>> have;
  sqlite3_stmt* s = nullptr;
  std::string sql = "PRAGMA " + Quote(spec.schema) + ".table_info(" + Quote(spec.name) + ")";
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    status = ErrorFrom(sqlite3_errcode(db_));
    return have;
  }
  while (sqlite3_step(s) == SQLITE_ROW) have.emplace_back(Text(s, 1), Text(s, 2));
  sqlite3_finalize(s);
  return have;
}

// The declared columns in stored order, without the "_ver" that CreateTable adds.
std::vector<std::string> SqliteConnection::StoredColumns(const TableSpec& spec, Status& status) {
  std::vector<std::string> names;
  for (auto& [name, type] : TableInfo(spec, status))
    if (name != "_ver") names.push_back(std::move(name));
  return names;
}

// Checks the columns, then the indexes, then the collation version, and the first difference
// decides the code. kRecordMismatch concerns the records themselves, while kRebuildKeys can be
// settled by building the indexes again. `status` must be ok on entry, since it is tested after
// TableInfo, which does not reset it.
bool SqliteConnection::CheckTable(const TableSpec& spec, Status& status) {
  // Columns: "_ver" and then the declared ones, by name and type.
  const auto have = TableInfo(spec, status);
  if (!status.ok()) return false;
  auto same = [](std::string_view a, std::string_view b) { return core::SameCaseFree(a, b); };
  // One more than declared, for "_ver": three declared columns need four stored ones. The size is
  // compared first, so have[0] is not read when the table is missing and the list is empty.
  bool columns_match = have.size() == spec.columns.size() + 1 && same(have[0].first, "_ver");
  for (std::size_t i = 0; columns_match && i < spec.columns.size(); ++i) {
    const auto& c = spec.columns[i];
    columns_match = same(have[i + 1].first, c.name) && same(have[i + 1].second, TypeName(c.kind));
    const char* collation = nullptr;
    if (columns_match && sqlite3_table_column_metadata(db_, spec.schema.c_str(), spec.name.c_str(),
                                                       c.name.c_str(), nullptr, &collation, nullptr,
                                                       nullptr, nullptr) == SQLITE_OK) {
      // SQLite reports BINARY for a column created without a COLLATE clause.
      std::string want = c.collation == Collation::kNone ? "BINARY" : CollationName(c.collation);
      columns_match = collation && same(collation, want);
    }
  }
  if (!columns_match) {
    status =
        Status::Error(kRecordMismatch, 0,
                      "Las columnas de la tabla " + spec.name + " no coinciden con su declaración");
    return false;
  }
  // Indexes: exactly the declared keys, each with its definition. An index left from a key that
  // is no longer declared could refuse records that the declaration allows.
  std::vector<std::string> want;
  for (const auto& key : spec.keys) {
    // With schema "main" the text starts as CREATE INDEX "main"."t_k". The 6 characters of the
    // quoted schema and the dot are cut out, which leaves CREATE INDEX "t_k".
    want.push_back(IndexSql(spec, key));
    // The stored text has no schema prefix.
    want.back().erase(want.back().find(Quote(spec.schema) + "."), Quote(spec.schema).size() + 1);
  }
  std::vector<std::string> have_indexes;
  {
    // Indexes that SQLite makes by itself have a null sql and are left out, as no declared key
    // stands for them.
    Lease q = Acquire("SELECT sql FROM " + Quote(spec.schema) +
                          ".sqlite_master WHERE type='index' AND tbl_name=?1 COLLATE NOCASE AND "
                          "sql IS NOT NULL",
                      status);
    if (!q) return false;
    Bind(q.get(), 1, spec.name);
    while (sqlite3_step(q.get()) == SQLITE_ROW) have_indexes.push_back(Text(q.get(), 0));
  }
  // Both lists are sorted because the order in which indexes were created does not matter.
  // Comparing whole lists also finds indexes that are missing or too many.
  std::sort(want.begin(), want.end());
  std::sort(have_indexes.begin(), have_indexes.end());
  if (want != have_indexes) {
    status =
        Status::Error(kRebuildKeys, 0, "Los índices de " + spec.name + " no son los declarados");
    return false;
  }
  Lease v = Acquire("SELECT colacion FROM " + Quote(spec.schema) + ".merix_tablas WHERE tabla=?1",
                    status);
  if (!v) return false;
  Bind(v.get(), 1, spec.name);
  // A table without a recorded version reads as an empty one.
  std::string version = sqlite3_step(v.get()) == SQLITE_ROW ? Text(v.get(), 0) : std::string();
  // Only keys with a text collation depend on the collation version. A table whose keys are all
  // numeric stays valid when the version changes.
  bool has_text_key = false;
  for (const auto& key : spec.keys)
    for (const auto& p : key.parts) has_text_key |= p.collation != Collation::kNone;
  if (has_text_key && version != CollationVersion()) {
    status = Status::Error(kRebuildKeys, 0, "Los índices se construyeron con otro orden de textos");
    return false;
  }
  return true;
}

// Drops all explicitly created indexes of the table, including those of keys no longer declared,
// and builds the declared ones. If a unique key meets duplicates the build fails, and the rollback
// of a transaction opened here brings the old indexes back.
bool SqliteConnection::RebuildKeys(const TableSpec& spec, Status& status) {
  return Writing(status, [&] {
    // The names are read to the end and the lease given back before the first DROP INDEX, which
    // SQLite refuses while a query is still reading on the same connection.
    std::vector<std::string> names;
    {
      Lease q = Acquire("SELECT name FROM " + Quote(spec.schema) +
                            ".sqlite_master WHERE type='index' AND tbl_name=?1 COLLATE NOCASE AND "
                            "sql IS NOT NULL",
                        status);
      if (!q) return false;
      Bind(q.get(), 1, spec.name);
      while (sqlite3_step(q.get()) == SQLITE_ROW) names.push_back(Text(q.get(), 0));
    }
    for (const auto& n : names)
      if (!Exec("DROP INDEX " + Quote(spec.schema) + "." + Quote(n), status)) return false;
    return CreateIndexes(spec, status);
  });
}

// Rebuilds one key, counted from 0, so a table with three keys takes 0 to 2. Unlike RebuildKeys,
// it leaves indexes of undeclared keys in place.
bool SqliteConnection::RebuildKey(const TableSpec& spec, int key, bool last, Status& status) {
  if (key < 0 || static_cast<std::size_t>(key) >= spec.keys.size()) {
    status = Status::Error(kUnsupported);
    return false;
  }
  const KeySpec& k = spec.keys[static_cast<std::size_t>(key)];
  return Writing(status, [&] {
    if (!(Exec("DROP INDEX IF EXISTS " + Quote(spec.schema) + "." + Quote(IndexName(spec, k)),
               status) &&
          Exec(IndexSql(spec, k), status)))
      return false;
    // The version is recorded only with the last key. Recorded earlier, it would say that the
    // indexes still to be rebuilt already follow the current text order. If the work stops
    // halfway, the old version stays and CheckTable goes on asking for the rebuild.
    return !last || Exec("INSERT OR REPLACE INTO " + Quote(spec.schema) + ".merix_tablas VALUES(" +
                             Literal(spec.name) + ", " + Literal(CollationVersion()) + ")",
                         status);
  });
}

// VACUUM cannot run inside a transaction, so an open one is refused before trying. It rewrites the
// whole database that holds the table, not just this table.
bool SqliteConnection::Compact(const TableSpec& spec, Status& status) {
  if (in_transaction_ || sqlite3_get_autocommit(db_) == 0) {
    status = Status::Error(kTransactionActive);
    return false;
  }
  // VACUUM also fails while another statement of the same connection is still active.
  ParkReads();
  return Exec("VACUUM " + Quote(spec.schema), status);
}

// True means that the check ran to its end, not that the table is sound: the faults it found are
// added to `problems`, which is not emptied first.
bool SqliteConnection::CheckIntegrity(const TableSpec& spec, std::vector<std::string>& problems,
                                      Status& status) {
  Lease q = Acquire("PRAGMA " + Quote(spec.schema) + ".integrity_check(" + Quote(spec.name) + ")",
                    status);
  if (!q) return false;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
    std::string line = Text(q.get(), 0);
    // SQLite answers with the single row "ok" when it finds nothing wrong.
    if (line != "ok") problems.push_back(std::move(line));
  }
  if (rc != SQLITE_DONE) {
    status = ErrorFrom(rc);
    return false;
  }
  return true;
}

// Gives nothing both when the setting does not exist and when the query could not be prepared; in
// the second case `status` is set.
std::optional<std::string> SqliteConnection::TableSetting(const TableSpec& spec,
                                                          const std::string& name, Status& status) {
  Lease q = Acquire(
      "SELECT valor FROM " + Quote(spec.schema) + ".merix_ajustes WHERE tabla=?1 AND nombre=?2",
      status);
  if (!q) return std::nullopt;
  Bind(q.get(), 1, spec.name);
  Bind(q.get(), 2, name);
  if (sqlite3_step(q.get()) != SQLITE_ROW) return std::nullopt;
  return Text(q.get(), 0);
}

// After an error the list may hold only part of the settings, so `status` has to be looked at
// before the list is used.
Connection::Settings SqliteConnection::TableSettings(const TableSpec& spec, Status& status) {
  Settings settings;
  Lease q = Acquire("SELECT nombre, valor FROM " + Quote(spec.schema) +
                        ".merix_ajustes WHERE tabla=?1 ORDER BY nombre",
                    status);
  if (!q) return settings;
  Bind(q.get(), 1, spec.name);
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
    settings.emplace_back(Text(q.get(), 0), Text(q.get(), 1));
  if (rc != SQLITE_DONE) status = ErrorFrom(rc);
  return settings;
}

// Opens the transaction that lasts until Commit or Rollback; meanwhile Writing joins it instead of
// opening its own. `timeout_ms` limits only the wait for the writer lock here.
bool SqliteConnection::Begin(int timeout_ms, Status& status) {
  if (in_transaction_) {
    status = Status::Error(kTransactionActive);
    return false;
  }
  ParkReads();
  const bool ok = BeginImmediate(timeout_ms, status);
  in_transaction_ = ok;
  StartTracking();
  return ok;
}

// Ends the transaction of Begin. A mixed one is undone and closed, while one whose COMMIT fails
// stays open.
bool SqliteConnection::Commit(Status& status) {
  if (!in_transaction_) {
    status = Status::Error(kTransactionNotSaved, 0, "No hay una transacción en curso");
    return false;
  }
  ParkReads();
  if (mixed_) {
    // Committing would keep the changes of one database without those of the other.
    Status ignored;
    Exec("ROLLBACK", ignored);
    in_transaction_ = false;
    StartTracking();
    status = Status::Error(kTransactionNotSaved, 0, kMixedTransaction);
    return false;
  }
  // in_transaction_ stays true here, so the caller can try the commit again or roll back. Only the
  // code is replaced; the rest of `status` still tells what SQLite reported.
  if (!Exec("COMMIT", status)) {
    status.code = kTransactionNotSaved;
    return false;
  }
  in_transaction_ = false;
  StartTracking();
  return true;
}

bool SqliteConnection::Rollback(Status& status) {
  if (!in_transaction_) {
    status = Status::Error(kRollbackFailed, 0, "No hay una transacción en curso");
    return false;
  }
  ParkReads();
  // Cleared before the statement runs, so the connection counts as out of the transaction even if
  // ROLLBACK fails. SQLite may have rolled back by itself after a serious error, and ROLLBACK then
  // finds nothing to undo.
  in_transaction_ = false;
  StartTracking();
  if (!Exec("ROLLBACK", status)) {
    status.code = kRollbackFailed;
    return false;
  }
  return true;
}

// Only takes the cursor off the list and does not destroy it. A cursor that is not listed changes
// nothing.
void SqliteConnection::RemoveLive(SqliteCursor* c) {
  live_.erase(std::remove(live_.begin(), live_.end(), c), live_.end());
}

// Looks for a conflicting open and adds its own row in one write transaction, so two processes
// cannot both find the table free and register modes that exclude each other.
bool SqliteConnection::RegisterOpen(const TableSpec& spec, const Owner& owner, std::int64_t handle,
                                    int mode, Status& status) {
  if (read_only_ && spec.schema == "main") {
    // Nothing can be registered in a database that may not be written: an open for reading goes
    // ahead unregistered, one for writing is refused.
    if ((mode & 0x0F) == 0) return true;
    status = Status::Error(kAccessDenied, 0, "Sólo se puede leer \"" + path_ + "\"");
    return false;
  }
  const bool ok = WritingUnsynced(status, [&] {
    // Rows of handles this thread has already closed go first, since they would otherwise count as
    // open and could refuse this one.
    if (!DropClosedOpens(status)) return false;
    std::string s = Quote(spec.schema) + ".";
    std::vector<std::string> dead;
    {
      Lease q = Acquire(
          "SELECT proceso, hilo, manejador, modo FROM " + s + "merix_aperturas WHERE tabla=?1",
          status);
      if (!q) return false;
      Bind(q.get(), 1, spec.name);
      while (sqlite3_step(q.get()) == SQLITE_ROW) {
        std::string process = Text(q.get(), 0);
        int thread = sqlite3_column_int(q.get(), 1);
        std::int64_t their_handle = sqlite3_column_int64(q.get(), 2);
        int their_mode = sqlite3_column_int(q.get(), 3);
        // A process that has ended cannot remove its rows, so they do not count. They are only
        // noted here and deleted once the query is finished. That delete goes by process alone and
        // clears its opens of the other tables in this database too.
        if (process != owner.process && !ProcessAlive(process)) {
          dead.push_back(process);
          continue;
        }
        // The row of this same handle does not conflict with itself. Another handle of the same
        // thread does count and has to be compatible.
        if (process == owner.process && thread == owner.thread && their_handle == handle) continue;
        if (SharingConflicts(mode, their_mode)) {
          status =
              Status::Error(kAccessDenied, 0, "Otro usuario tiene abierta la tabla " + spec.name);
          return false;
        }
      }
    }
    for (const auto& p : dead)
      if (!Exec("DELETE FROM " + s + "merix_aperturas WHERE proceso=" + Literal(p), status))
        return false;
    Lease ins = Acquire("INSERT INTO " + s + "merix_aperturas VALUES(?1, ?2, ?3, ?4, ?5)", status);
    if (!ins) return false;
    Bind(ins.get(), 1, spec.name);
    Bind(ins.get(), 2, owner.process);
    sqlite3_bind_int(ins.get(), 3, owner.thread);
    sqlite3_bind_int64(ins.get(), 4, handle);
    sqlite3_bind_int(ins.get(), 5, mode);
    int rc = sqlite3_step(ins.get());
    if (rc != SQLITE_DONE) status = ErrorFrom(rc);
    return rc == SQLITE_DONE;
  });
  // Emptied only on success: after a refusal the rollback brings the deleted rows back, and they
  // must stay listed to be removed later.
  if (ok) closed_opens_.clear();
  return ok;
}

// A close whose row cannot be removed now (the writer lock stayed taken without progress) keeps
// it listed: the thread's next write of opens removes it, and so does the end of the thread.
void SqliteConnection::UnregisterOpen(const TableSpec& spec, const Owner& owner,
                                      std::int64_t handle) {
  // Listed before the attempt, so that one pass removes this row along with any left from earlier
  // closes. The error stays in a local status and the caller does not hear of it.
  closed_opens_.push_back({spec.schema, spec.name, owner.process, owner.thread, handle});
  Status status;
  if (WritingUnsynced(status, [&] { return DropClosedOpens(status); })) closed_opens_.clear();
}

// Leaves the list as it is; callers empty it once the write has succeeded. Deleting a row that is
// already gone is no error, so the list can be gone through again.
bool SqliteConnection::DropClosedOpens(Status& status) {
  for (const auto& c : closed_opens_) {
    Lease q =
        Acquire("DELETE FROM " + Quote(c.schema) +
                    ".merix_aperturas WHERE tabla=?1 AND proceso=?2 AND hilo=?3 AND manejador=?4",
                status);
    if (!q) return false;
    Bind(q.get(), 1, c.table);
    Bind(q.get(), 2, c.process);
    sqlite3_bind_int(q.get(), 3, c.thread);
    sqlite3_bind_int64(q.get(), 4, c.handle);
    const int rc = sqlite3_step(q.get());
    if (rc != SQLITE_DONE) {
      status = ErrorFrom(rc);
      return false;
    }
  }
  return true;
}

// Tells who holds a record as seen by `owner`. A hold by another thread of the same process does
// not become stale. One of an ended process does after the recovery time: with 30 seconds, it is
// kOther at 29,999 ms and kStale at 30,000 ms. If the query cannot be prepared the answer is
// kOther, so the record counts as held.
SqliteConnection::HoldState SqliteConnection::HolderOf(const TableSpec& spec, std::int64_t position,
                                                       const Owner& owner, int recovery_seconds,
                                                       Status& status) {
  Lease q = Acquire("SELECT proceso, hilo, momento FROM " + Quote(spec.schema) +
                        ".merix_retenciones WHERE tabla=?1 AND fila=?2",
                    status);
  if (!q) return HoldState::kOther;
  Bind(q.get(), 1, spec.name);
  sqlite3_bind_int64(q.get(), 2, position);
  if (sqlite3_step(q.get()) != SQLITE_ROW) return HoldState::kFree;
  std::string process = Text(q.get(), 0);
  int thread = sqlite3_column_int(q.get(), 1);
  std::int64_t since = sqlite3_column_int64(q.get(), 2);
  if (process == owner.process && thread == owner.thread) return HoldState::kMine;
  bool stale = process != owner.process && !ProcessAlive(process) &&
               NowMillis() - since >= std::int64_t{recovery_seconds} * 1000;
  return stale ? HoldState::kStale : HoldState::kOther;
}

// True means that `owner` may take the record: it was free, already its own, or held by a dead
// process whose hold has now been deleted.
bool SqliteConnection::ClearStaleHold(const TableSpec& spec, std::int64_t position,
                                      const Owner& owner, int recovery_seconds, Status& status) {
  switch (HolderOf(spec, position, owner, recovery_seconds, status)) {
    case HoldState::kFree:
    case HoldState::kMine:
      return true;
    case HoldState::kOther:
      // HolderOf also answers kOther when its query failed, and that first error must not be
      // replaced by kRecordHeld.
      if (status.ok()) status = Status::Error(kRecordHeld);
      return false;
    case HoldState::kStale:
      break;
  }
  // Deletes by table and record without naming the holder, so the check above and this delete
  // belong in one write transaction, as in Hold.
  Lease d =
      Acquire("DELETE FROM " + Quote(spec.schema) + ".merix_retenciones WHERE tabla=?1 AND fila=?2",
              status);
  if (!d) return false;
  Bind(d.get(), 1, spec.name);
  sqlite3_bind_int64(d.get(), 2, position);
  int rc = sqlite3_step(d.get());
  if (rc != SQLITE_DONE) status = ErrorFrom(rc);
  return rc == SQLITE_DONE;
}

// The check and the insert share one write transaction, so two threads cannot both find the record
// free and take it.
bool SqliteConnection::Hold(const TableSpec& spec, std::int64_t position, const Owner& owner,
                            int recovery_seconds, Status& status) {
  return Writing(status, [&] {
    if (!ClearStaleHold(spec, position, owner, recovery_seconds, status)) return false;
    // Replacing matters when the caller already holds the record: the row with the same key is
    // written again with a new time instead of failing as a duplicate.
    Lease q = Acquire("INSERT OR REPLACE INTO " + Quote(spec.schema) +
                          ".merix_retenciones VALUES(?1, ?2, ?3, ?4, ?5)",
                      status);
    if (!q) return false;
    Bind(q.get(), 1, spec.name);
    sqlite3_bind_int64(q.get(), 2, position);
    Bind(q.get(), 3, owner.process);
    sqlite3_bind_int(q.get(), 4, owner.thread);
    sqlite3_bind_int64(q.get(), 5, NowMillis());
    int rc = sqlite3_step(q.get());
    if (rc != SQLITE_DONE) status = ErrorFrom(rc);
    return rc == SQLITE_DONE;
  });
}

// Matches process and thread as well, so it cannot remove a hold that has passed to someone else.
// Releasing what is not held does nothing, and an error is not reported to the caller.
void SqliteConnection::Release(const TableSpec& spec, std::int64_t position, const Owner& owner) {
  Status status;
  Writing(status, [&] {
    Lease q =
        Acquire("DELETE FROM " + Quote(spec.schema) +
                    ".merix_retenciones WHERE tabla=?1 AND fila=?2 AND proceso=?3 AND hilo=?4",
                status);
    if (!q) return false;
    Bind(q.get(), 1, spec.name);
    sqlite3_bind_int64(q.get(), 2, position);
    Bind(q.get(), 3, owner.process);
    sqlite3_bind_int(q.get(), 4, owner.thread);
    return sqlite3_step(q.get()) == SQLITE_DONE;
  });
}

// A stale hold counts as not held, though its row stays until Hold or a release removes it. If the
// query cannot be prepared the answer is true, with `status` set.
bool SqliteConnection::HeldByOther(const TableSpec& spec, std::int64_t position, const Owner& owner,
                                   int recovery_seconds, Status& status) {
  return HolderOf(spec, position, owner, recovery_seconds, status) == HoldState::kOther;
}

// Unlike HolderOf, it knows no recovery time: the hold of an ended process is kDead at once,
// however recent it is.
HolderState SqliteConnection::WhoHolds(const TableSpec& spec, std::int64_t position,
                                       const Owner& asking, Status& status) {
  Lease q = Acquire("SELECT proceso, hilo FROM " + Quote(spec.schema) +
                        ".merix_retenciones WHERE tabla=?1 AND fila=?2",
                    status);
  if (!q) return HolderState::kLive;  // unknown: taken as held, so nothing is taken over
  Bind(q.get(), 1, spec.name);
  sqlite3_bind_int64(q.get(), 2, position);
  int rc = sqlite3_step(q.get());
  if (rc == SQLITE_DONE) return HolderState::kNone;
  if (rc != SQLITE_ROW) {
    status = ErrorFrom(rc);
    return HolderState::kLive;
  }
  std::string process = Text(q.get(), 0);
  int thread = sqlite3_column_int(q.get(), 1);
  if (process == asking.process)
    return thread == asking.thread ? HolderState::kAsker : HolderState::kLive;
  return ProcessAlive(process) ? HolderState::kLive : HolderState::kDead;
}

// Gives the holds of others on records `first` to `last`, both included, in record order. The
// asking thread's own holds are left out.
std::vector<RowHold> SqliteConnection::HeldRows(const TableSpec& spec, std::int64_t first,
                                                std::int64_t last, const Owner& asking,
                                                int recovery_seconds, Status& status) {
  std::vector<RowHold> held;
  Lease q =
      Acquire("SELECT fila, proceso, hilo, momento FROM " + Quote(spec.schema) +
                  ".merix_retenciones WHERE tabla=?1 AND fila BETWEEN ?2 AND ?3 ORDER BY fila",
              status);
  if (!q) return held;
  Bind(q.get(), 1, spec.name);
  sqlite3_bind_int64(q.get(), 2, first);
  sqlite3_bind_int64(q.get(), 3, last);
  // Most holds of a file belong to few processes: each is asked after once.
  std::unordered_map<std::string, bool> alive;
  // One time for the whole range, so that all its holds are judged at the same moment.
  const std::int64_t now = NowMillis();
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
    std::string process = Text(q.get(), 1);
    const int thread = sqlite3_column_int(q.get(), 2);
    if (process == asking.process && thread == asking.thread) continue;
    // The row keeps the initial values of RowHold unless its holder turns out to be an ended
    // process.
    RowHold row;
    row.position = sqlite3_column_int64(q.get(), 0);
    if (process != asking.process) {
      auto known = alive.find(process);
      if (known == alive.end()) known = alive.emplace(process, ProcessAlive(process)).first;
      if (!known->second) {
        // A dead holder still refuses until the recovery time has run out, with the same limit as
        // in HolderOf: with 30 seconds it refuses at 29,999 ms and no longer at 30,000 ms.
        row.holder = HolderState::kDead;
        row.refuses =
            now - sqlite3_column_int64(q.get(), 3) < std::int64_t{recovery_seconds} * 1000;
      }
    }
    held.push_back(row);
  }
  // A partial list would make the records not yet read look free, so on an error nothing is
  // returned and `status` tells why.
  if (rc != SQLITE_DONE) {
    status = ErrorFrom(rc);
    held.clear();
  }
  return held;
}

// Removes the thread's holds and, unless `holds_only`, its opens. Each database gets its own call
// of Writing, and a failure in the first does not keep the second from being cleaned.
void SqliteConnection::ReleaseThread(const Owner& owner, bool holds_only) {
  // The work database is always attached (see OpenSqliteConnection).
  bool all_gone = !holds_only;
  for (const char* schema : {"main", "trabajo"}) {
    Status status;
    all_gone &= Writing(status, [&] {
      std::string s = Quote(schema) + ".";
      std::string who =
          " WHERE proceso=" + Literal(owner.process) + " AND hilo=" + std::to_string(owner.thread);
      return Exec("DELETE FROM " + s + "merix_retenciones" + who, status) &&
             (holds_only || Exec("DELETE FROM " + s + "merix_aperturas" + who, status));
    });
  }
  // The list is emptied only if the opens were deleted in both databases. With `holds_only`,
  // all_gone starts false, so closes still waiting for their row to go stay listed.
  if (all_gone)
    std::erase_if(closed_opens_, [&](const ClosedOpen& c) {
      return c.process == owner.process && c.thread == owner.thread;
    });
}

}  // namespace sqlite

}  // namespace merix::rt
