// The connection of one thread to the database server that several workstations share: its
// statements (prepared once, run with binary parameters and results, behind a savepoint inside a
// transaction), the mapping of the server's errors, transactions under the data set's writer
// lock, and the local connection that keeps the work files.
#include <arpa/inet.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "runtime/data/pg_internal.h"

namespace merix::rt {
namespace pg {
namespace {

// Type numbers of the server's built-in types.
constexpr Oid kInt2 = 21, kInt4 = 23, kInt8 = 20, kFloat8 = 701, kTextType = 25, kBytea = 17;

// The first key of the data set's writer lock (a transaction advisory lock): no data file's
// number, which all start at 1, takes it with a second key of -1.
constexpr std::int32_t kWriterLock = 0;

std::uint64_t BigEndian64(const char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

void PutBigEndian(std::string& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string Quote(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string Qualified(const TableSpec& spec) {
  return Quote(kSchema) + "." + Quote(spec.name);
}

// --- Params ---

void Params::Add(Oid type, const char* data, std::size_t n) {
  offsets_.push_back(data_.size());
  data_.append(data, n);
  lengths_.push_back(static_cast<int>(n));
  formats_.push_back(1);
  types_.push_back(type);
}

Params& Params::Int(std::int64_t v) {
  std::string b;
  PutBigEndian(b, static_cast<std::uint64_t>(v), 8);
  Add(kInt8, b.data(), 8);
  return *this;
}

Params& Params::Int4(std::int32_t v) {
  std::string b;
  PutBigEndian(b, static_cast<std::uint32_t>(v), 4);
  Add(kInt4, b.data(), 4);
  return *this;
}

Params& Params::Real(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, 8);
  std::string b;
  PutBigEndian(b, bits, 8);
  Add(kFloat8, b.data(), 8);
  return *this;
}

Params& Params::Text(std::string_view v) {
  Add(kTextType, v.data(), v.size());
  return *this;
}

Params& Params::Bytes(std::string_view v) {
  Add(kBytea, v.data(), v.size());
  return *this;
}

Params& Params::Null() {
  offsets_.push_back(data_.size());
  lengths_.push_back(-1);
  formats_.push_back(1);
  types_.push_back(0);
  return *this;
}

void Params::Clear() {
  data_.clear();
  offsets_.clear();
  lengths_.clear();
  formats_.clear();
  types_.clear();
}

std::vector<const char*> Params::Values() const {
  std::vector<const char*> values(offsets_.size());
  for (std::size_t i = 0; i < offsets_.size(); ++i)
    values[i] = lengths_[i] < 0 ? nullptr : data_.data() + offsets_[i];
  return values;
}

// --- Result ---

Result& Result::operator=(Result&& o) noexcept {
  if (this != &o) {
    PQclear(r_);
    r_ = o.r_;
    o.r_ = nullptr;
  }
  return *this;
}

std::int64_t Result::Int(int row, int column) const {
  if (Null(row, column)) return 0;
  const char* p = PQgetvalue(r_, row, column);
  switch (PQftype(r_, column)) {
    case kInt2: {
      std::uint16_t v = static_cast<std::uint16_t>((static_cast<unsigned char>(p[0]) << 8) |
                                                   static_cast<unsigned char>(p[1]));
      return static_cast<std::int16_t>(v);
    }
    case kInt4: {
      std::uint32_t v = 0;
      std::memcpy(&v, p, 4);
      return static_cast<std::int32_t>(ntohl(v));
    }
    case kInt8:
      return static_cast<std::int64_t>(BigEndian64(p));
    case kFloat8:
      return static_cast<std::int64_t>(Real(row, column));
    default:
      return 0;
  }
}

double Result::Real(int row, int column) const {
  if (Null(row, column)) return 0;
  if (PQftype(r_, column) != kFloat8) return static_cast<double>(Int(row, column));
  std::uint64_t bits = BigEndian64(PQgetvalue(r_, row, column));
  double v = 0;
  std::memcpy(&v, &bits, 8);
  return v;
}

std::int64_t Result::Changed() const {
  const char* n = r_ ? PQcmdTuples(r_) : "";
  return *n ? std::atoll(n) : 0;
}

// --- PgConnection ---

PgConnection::PgConnection(PGconn* conn, const StorageConfig& config)
    : conn_(conn), config_(config) {}

PgConnection::~PgConnection() {
  ParkReads();
  work_.reset();
  PQfinish(conn_);
}

void PgConnection::RemoveReader(Reader* r) {
  readers_.erase(std::remove(readers_.begin(), readers_.end(), r), readers_.end());
}

void PgConnection::ParkReads() {
  auto readers = readers_;
  for (auto* r : readers) r->DropReadAhead();
  if (work_) work_->ParkReads();
}

Status PgConnection::ConnectionLost() const {
  return Status::Error(
      kDriverError, 0,
      "Se perdió la conexión con el servidor de datos: " + std::string(PQerrorMessage(conn_)) +
          " Lo que se estaba grabando no quedó grabado, y las retenciones de registros de esta "
          "estación se perdieron: otras estaciones ya pueden cambiar esos registros.");
}

Status PgConnection::CommitUnknown() const {
  return Status::Error(
      kDriverError, 0,
      "Se perdió la conexión con el servidor de datos mientras confirmaba lo grabado: no se sabe "
      "si los cambios quedaron grabados. Abra el registro de nuevo para ver si están antes de "
      "volver a cargarlos. Las retenciones de registros de esta estación se perdieron: otras "
      "estaciones ya pueden cambiar esos registros.");
}

// Reads what the server sent while the connection stood idle, without waiting: a session the
// server ended has left its last words and the end of the stream there.
bool PgConnection::StillConnected() {
  for (int round = 0; round < 16 && PQstatus(conn_) == CONNECTION_OK; ++round) {
    pollfd p{PQsocket(conn_), POLLIN, 0};
    if (p.fd < 0 || ::poll(&p, 1, 0) <= 0) break;
    if (!PQconsumeInput(conn_)) break;
  }
  return PQstatus(conn_) == CONNECTION_OK;
}

Status PgConnection::ErrorFrom(const PGresult* r) const {
  if (PQstatus(conn_) == CONNECTION_BAD) return ConnectionLost();
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  std::string text = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const std::string code = state ? state : "";
  if (code == "23505") return Status::Error(kDuplicateKey, 0, text);
  // Lock not available, deadlock, serialization failure, statement timeout: another station.
  if (code == "55P03" || code == "40P01" || code == "40001" || code == "57014")
    return Status::Error(kFileLocked, 0, "La base de datos está ocupada por otro proceso");
  if (code == "42501") return Status::Error(kAccessDenied, 0, text);
  if (code == "42P01") return Status::Error(kFileNotFound, 0, text);
  if (code == "25P02")
    return Status::Error(kDriverError, 0,
                         "La transacción quedó anulada por un error anterior: nada de lo que "
                         "grabó se guardará.");
  if (code.rfind("08", 0) == 0 || code == "57P01" || code == "57P02" || code == "57P03")
    return ConnectionLost();
  return Status::Error(kDriverError, 0, text);
}

const std::string& PgConnection::Prepared(const std::string& sql, const Params& params,
                                          Status& status) {
  static const std::string kNone;
  auto it = prepared_.find(sql);
  if (it != prepared_.end()) return it->second;
  std::string name = "s" + std::to_string(prepared_.size() + 1);
  Result r(PQprepare(conn_, name.c_str(), sql.c_str(), params.size(), params.Types()));
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
    status = ErrorFrom(r.get());
    return kNone;
  }
  return prepared_.emplace(sql, std::move(name)).first->second;
}

Result PgConnection::Run(const std::string& sql, const Params& params, Status& status) {
  const std::string& name = Prepared(sql, params, status);
  if (name.empty()) return Result();
  auto values = params.Values();
  Result r(PQexecPrepared(conn_, name.c_str(), params.size(), values.data(), params.Lengths(),
                          params.Formats(), 1));
  const auto s = PQresultStatus(r.get());
  if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
    status = ErrorFrom(r.get());
    return Result();
  }
  return r;
}

// The statement behind a savepoint, in one round trip: SAVEPOINT, the statement's preparation
// the first time, the statement, RELEASE, then a sync. When the preparation or the statement
// fails, the server skips the rest up to the sync, and ROLLBACK TO SAVEPOINT puts the transaction
// back as it was before the statement.
Result PgConnection::RunGuarded(const std::string& sql, const Params& params, Status& status) {
  auto known = prepared_.find(sql);
  const bool prepare = known == prepared_.end();
  const std::string name = prepare ? "s" + std::to_string(prepared_.size() + 1) : known->second;
  if (PQenterPipelineMode(conn_) != 1) {
    status = ConnectionLost();
    return Result();
  }
  auto values = params.Values();
  bool sent = PQsendQueryPrepared(conn_, "merix_savepoint", 0, nullptr, nullptr, nullptr, 1) &&
              (!prepare ||
               PQsendPrepare(conn_, name.c_str(), sql.c_str(), params.size(), params.Types())) &&
              PQsendQueryPrepared(conn_, name.c_str(), params.size(), values.data(),
                                  params.Lengths(), params.Formats(), 1) &&
              PQsendQueryPrepared(conn_, "merix_release", 0, nullptr, nullptr, nullptr, 1) &&
              PQpipelineSync(conn_);
  const int statement_at = prepare ? 2 : 1;
  Result statement;
  Status failed;
  bool aborted = false, prepared = false, synced = false;
  // Results: one or more per query, each query's followed by a null, then the sync's.
  for (int query = 0; sent && !synced && PQstatus(conn_) != CONNECTION_BAD; ++query) {
    while (PGresult* r = PQgetResult(conn_)) {
      Result held(r);
      const auto s = PQresultStatus(r);
      if (s == PGRES_PIPELINE_SYNC) {
        synced = true;
        break;
      }
      if (s == PGRES_FATAL_ERROR && failed.ok()) failed = ErrorFrom(r);
      if (s == PGRES_PIPELINE_ABORTED) aborted = true;
      if (prepare && query == 1 && s == PGRES_COMMAND_OK) prepared = true;
      if (query == statement_at && (s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK))
        statement = std::move(held);
    }
  }
  PQexitPipelineMode(conn_);
  if (prepared) prepared_.emplace(sql, name);
  if (!sent || PQstatus(conn_) == CONNECTION_BAD) {
    status = ConnectionLost();
    return Result();
  }
  if (!failed.ok() || aborted) {
    status = failed.ok() ? Status::Error(kDriverError, 0, "La sentencia no se ejecutó") : failed;
    Status ignored;
    Exec("ROLLBACK TO SAVEPOINT merix_paso; RELEASE SAVEPOINT merix_paso", ignored);
    return Result();
  }
  return statement;
}

Result PgConnection::Query(const std::string& sql, const Params& params, Status& status) {
  if (PQstatus(conn_) == CONNECTION_BAD) {
    status = ConnectionLost();
    return Result();
  }
  return PQtransactionStatus(conn_) == PQTRANS_INTRANS ? RunGuarded(sql, params, status)
                                                       : Run(sql, params, status);
}

// Without the savepoint: a statement that reports its refusal in its result costs the server no
// subtransaction. Its first run on the connection still goes behind one, so that a statement the
// server cannot prepare (a file that is not there) leaves the transaction usable.
Result PgConnection::QueryUnguarded(const std::string& sql, const Params& params, Status& status) {
  if (PQstatus(conn_) == CONNECTION_BAD || PQtransactionStatus(conn_) != PQTRANS_INTRANS ||
      !prepared_.contains(sql))
    return Query(sql, params, status);
  return Run(sql, params, status);
}

bool PgConnection::Exec(const std::string& sql, Status& status) {
  Result r(PQexec(conn_, sql.c_str()));
  const auto s = PQresultStatus(r.get());
  if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
    status = ErrorFrom(r.get());
    return false;
  }
  return true;
}

// The savepoint around each statement of a transaction, parsed once per connection.
bool PgConnection::PrepareGuards(Status& status) {
  for (const auto& [name, sql] : {std::pair{"merix_savepoint", "SAVEPOINT merix_paso"},
                                  std::pair{"merix_release", "RELEASE SAVEPOINT merix_paso"}}) {
    Result r(PQprepare(conn_, name, sql, 0, nullptr));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
      status = ErrorFrom(r.get());
      return false;
    }
  }
  return true;
}

bool PgConnection::PrepareSchema(Status& status) {
  const std::string s = Quote(kSchema) + ".";
  // Several stations may set up a new database at once: one does it, under a lock.
  return Exec("BEGIN; SELECT pg_advisory_xact_lock(0, -2); CREATE SCHEMA IF NOT EXISTS " +
                  Quote(kSchema) + "; CREATE TABLE IF NOT EXISTS " + s +
                  "merix_tablas(tabla text PRIMARY KEY, id integer GENERATED ALWAYS AS IDENTITY "
                  "UNIQUE, colacion text NOT NULL DEFAULT ''); CREATE TABLE IF NOT EXISTS " +
                  s +
                  "merix_ajustes(tabla text, nombre text, valor text, PRIMARY KEY(tabla, "
                  "nombre)); CREATE TABLE IF NOT EXISTS " +
                  s +
                  "merix_aperturas(tabla text, proceso text, hilo integer, manejador bigint, "
                  "modo integer, sesion integer, inicio timestamptz); CREATE TABLE IF NOT "
                  "EXISTS " +
                  s +
                  "merix_primados(tabla text, fila bigint, proceso text, hilo integer, sesion "
                  "integer, inicio timestamptz, PRIMARY KEY(tabla, fila)); COMMIT",
              status) ||
         (Exec("ROLLBACK", status), false);
}

std::int32_t PgConnection::TableId(const TableSpec& spec, Status& status) {
  auto it = table_ids_.find(spec.name);
  if (it != table_ids_.end()) return it->second;
  const std::string t = Quote(kSchema) + ".merix_tablas";
  Result r = Query("SELECT id FROM " + t + " WHERE tabla=$1", Params().Text(spec.name), status);
  if (!r) return 0;
  if (r.Rows() == 0) {
    r = Query("INSERT INTO " + t + "(tabla) VALUES($1) ON CONFLICT (tabla) DO UPDATE SET " +
                  "tabla=EXCLUDED.tabla RETURNING id",
              Params().Text(spec.name), status);
    if (!r || r.Rows() == 0) return 0;
  }
  const auto id = static_cast<std::int32_t>(r.Int(0, 0));
  table_ids_.emplace(spec.name, id);
  return id;
}

Connection* PgConnection::Work(Status& status) {
  if (!work_) {
    work_ = OpenSqliteWorkConnection(config_, status);
    if (!work_) return nullptr;
    work_->SetOwner(owner());
    if (in_transaction_ && !work_->Begin(config_.busy_timeout_ms, status)) {
      work_.reset();
      return nullptr;
    }
  }
  return work_.get();
}

bool PgConnection::NoteWrite(const TableSpec& spec, Status& status) {
  if (!in_transaction_) return true;
  (IsWork(spec) ? wrote_work_ : wrote_data_) = true;
  if (wrote_work_ && wrote_data_) mixed_ = true;
  if (!mixed_) return true;
  status = Status::Error(kTransactionNotSaved, 0, kMixedTransaction);
  return false;
}

// BEGIN, the wait allowed for the writer lock, the lock, and the statements' own wait for a row
// another transaction is changing (the storage's busy wait), in one round trip. The server hands
// the lock to its waiters in turn; a wait that runs out while the lock changed hands (writers
// coming and going ahead of this one) is made again, so that only a writer that keeps the lock
// for the whole wait makes it fail.
bool PgConnection::StartWriting(int wait_ms, Status& status) {
  const std::string sql =
      "BEGIN; SET LOCAL lock_timeout = " + std::to_string(std::max(1, wait_ms)) +
      "; SELECT pg_advisory_xact_lock(" + std::to_string(kWriterLock) +
      ", -1); SET LOCAL lock_timeout = " + std::to_string(std::max(1, config_.busy_timeout_ms));
  for (;;) {
    const auto asked = std::chrono::steady_clock::now();
    Status attempt;
    if (Exec(sql, attempt)) return true;
    Status ignored;
    Exec("ROLLBACK", ignored);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - asked);
    if (attempt.code != kFileLocked || wait_ms <= 0 || !WriterLockMoved(waited.count())) {
      status = attempt;
      return false;
    }
  }
}

// After a wait of `waited_ms` for the writer lock ran out: true when nobody has the lock now or
// the transaction that has it began after the wait did (so it took the lock meanwhile). A
// transaction that began earlier may have had the lock all along, and the wait then ends.
bool PgConnection::WriterLockMoved(std::int64_t waited_ms) {
  Status status;
  Result r = Query(
      "SELECT count(*)::int4 FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE "
      "l.locktype = 'advisory' AND l.granted AND l.database = (SELECT oid FROM pg_database WHERE "
      "datname = current_database()) AND l.classid = " +
          std::to_string(kWriterLock) +
          " AND l.objid = 4294967295 AND l.objsubid = 2 AND a.xact_start <= clock_timestamp() - "
          "make_interval(secs => $1::float8 / 1000)",
      Params().Int(waited_ms), status);
  return r && r.Rows() == 1 && r.Int(0, 0) == 0;
}

// A read-only transaction whose one snapshot every later statement reads, until it is rolled
// back: it takes no lock that a writer waits for.
bool PgConnection::BeginReadSnapshot(Status& status) {
  if (in_transaction_ || snapshot_) {
    status = Status::Error(kTransactionActive);
    return false;
  }
  ParkReads();
  if (!Exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", status)) return false;
  snapshot_ = true;
  return true;
}

void PgConnection::EndReadSnapshot() {
  if (!snapshot_) return;
  ParkReads();
  snapshot_ = false;
  Status ignored;
  Exec("ROLLBACK", ignored);
}

Status PgConnection::ReadingSnapshot() {
  return Status::Error(kAccessDenied, 0,
                       "La conexión está leyendo un instante de los datos: no puede grabar.");
}

bool PgConnection::Begin(int timeout_ms, Status& status) {
  if (in_transaction_) {
    status = Status::Error(kTransactionActive);
    return false;
  }
  if (snapshot_) {
    status = ReadingSnapshot();
    return false;
  }
  ParkReads();
  if (!StartWriting(timeout_ms, status)) return false;
  if (work_ && !work_->Begin(timeout_ms, status)) {
    Status ignored;
    Exec("ROLLBACK", ignored);
    return false;
  }
  in_transaction_ = true;
  wrote_data_ = wrote_work_ = mixed_ = false;
  return true;
}

bool PgConnection::EndTransaction(const char* sql, Status& status) {
  const bool commit = std::strcmp(sql, "COMMIT") == 0;
  // A session the server ended before the COMMIT went out saved nothing; one lost after it went
  // out may have saved everything: only its answer would have told.
  const bool sent = commit && StillConnected();
  Result r(PQexec(conn_, sql));
  const bool ok = PQresultStatus(r.get()) == PGRES_COMMAND_OK;
  if (sent && !ok && PQstatus(conn_) == CONNECTION_BAD) {
    table_ids_.clear();
    status = CommitUnknown();
    return false;
  }
  // The server answers the COMMIT of a transaction that an error aborted with a ROLLBACK.
  const bool rolled_back = ok && commit && std::strcmp(PQcmdStatus(r.get()), "COMMIT") != 0;
  // A file's number registered by a transaction that did not last is not the server's.
  if (!ok || !commit || rolled_back) table_ids_.clear();
  if (ok && !rolled_back) return true;
  status = rolled_back ? Status::Error(kTransactionNotSaved, 0,
                                       "La transacción no se grabó: un error anterior la anuló en "
                                       "el servidor.")
                       : ErrorFrom(r.get());
  return false;
}

bool PgConnection::Commit(Status& status) {
  if (!in_transaction_) {
    status = Status::Error(kTransactionNotSaved, 0, "No hay una transacción en curso");
    return false;
  }
  ParkReads();
  in_transaction_ = false;
  Status ignored;
  if (mixed_) {
    EndTransaction("ROLLBACK", ignored);
    if (work_) work_->Rollback(ignored);
    status = Status::Error(kTransactionNotSaved, 0, kMixedTransaction);
    return false;
  }
  // At most one side has changes: the data set's are committed first, so that a refusal there
  // leaves the work files unchanged too.
  if (!EndTransaction("COMMIT", status)) {
    if (status.code != kDriverError || PQstatus(conn_) != CONNECTION_BAD)
      status.code = kTransactionNotSaved;
    if (work_) work_->Rollback(ignored);
    return false;
  }
  if (work_ && work_->InTransaction() && !work_->Commit(status)) return false;
  return true;
}

bool PgConnection::Rollback(Status& status) {
  if (!in_transaction_) {
    status = Status::Error(kRollbackFailed, 0, "No hay una transacción en curso");
    return false;
  }
  ParkReads();
  in_transaction_ = false;
  Status work_status;
  if (work_ && work_->InTransaction()) work_->Rollback(work_status);
  if (!EndTransaction("ROLLBACK", status)) {
    status.code = kRollbackFailed;
    return false;
  }
  return true;
}

bool PgConnection::Writing(Status& status, const std::function<bool()>& body) {
  if (snapshot_) {
    status = ReadingSnapshot();
    return false;
  }
  if (in_transaction_ || own_transaction_) return body();
  ParkReads();
  if (!StartWriting(config_.busy_timeout_ms, status)) return false;
  own_transaction_ = true;
  bool ok = body();
  own_transaction_ = false;
  ParkReads();
  Status ignored;
  if (ok) {
    ok = EndTransaction("COMMIT", status);
  } else {
    EndTransaction("ROLLBACK", ignored);
  }
  return ok;
}

bool PgConnection::WriteAtomically(Status& status, const std::function<bool()>& body) {
  return Writing(status, body);
}

bool PgConnection::WriteAtomicallyOn(const TableSpec& spec, Status& status,
                                     const std::function<bool()>& body) {
  if (!IsWork(spec)) return Writing(status, body);
  Connection* w = Work(status);
  return w && w->WriteAtomically(status, body);
}

std::optional<std::string> PgConnection::TableSetting(const TableSpec& spec,
                                                      const std::string& name, Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w ? w->TableSetting(spec, name, status) : std::nullopt;
  }
  Result r =
      Query("SELECT valor FROM " + Quote(kSchema) + ".merix_ajustes WHERE tabla=$1 AND nombre=$2",
            Params().Text(spec.name).Text(name), status);
  if (!r || r.Rows() == 0) return std::nullopt;
  return std::string(r.Text(0, 0));
}

Connection::Settings PgConnection::TableSettings(const TableSpec& spec, Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w ? w->TableSettings(spec, status) : Settings();
  }
  Settings settings;
  Result r = Query("SELECT nombre, valor FROM " + Quote(kSchema) +
                       ".merix_ajustes WHERE tabla=$1 ORDER BY nombre",
                   Params().Text(spec.name), status);
  for (int i = 0; i < r.Rows(); ++i)
    settings.emplace_back(std::string(r.Text(i, 0)), std::string(r.Text(i, 1)));
  return settings;
}

}  // namespace pg

std::unique_ptr<Connection> OpenPgConnection(const StorageConfig& config, Status& status) {
  return OpenPgConnection(config, ThreadOwner(), status);
}

std::unique_ptr<Connection> OpenPgConnection(const StorageConfig& config, const Owner& owner,
                                             Status& status) {
  // Keepalives, so that a station that loses its network is noticed (and its holds end) within
  // minutes rather than hours; the connection string may set its own. The session names its
  // owner last, so that nothing overrides it (pg_holds.cpp reads it back).
  const std::string name = pg::SessionName(owner);
  const char* keys[] = {"keepalives",
                        "keepalives_idle",
                        "keepalives_interval",
                        "keepalives_count",
                        "dbname",
                        "application_name",
                        nullptr};
  const char* values[] = {"1", "60", "10", "6", config.server.c_str(), name.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, 1);
  if (PQstatus(conn) != CONNECTION_OK) {
    std::string reason = conn ? PQerrorMessage(conn) : "sin memoria";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    PQfinish(conn);
    status =
        Status::Error(kAccessDenied, 0, "No se pudo conectar con el servidor de datos: " + reason);
    return nullptr;
  }
  // The server's notices ("already exists, skipping") are not for the user.
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  auto connection = std::make_unique<pg::PgConnection>(conn, config);
  connection->SetOwner(owner);
  // Our sessions never end for being idle, but the server probes a silent station's connection
  // and ends it when the station is gone; texts travel as UTF-8.
  if (!connection->Exec("SET idle_session_timeout = 0; SET idle_in_transaction_session_timeout = "
                        "0; SET tcp_keepalives_idle = 60; SET tcp_keepalives_interval = 10; SET "
                        "tcp_keepalives_count = 6; SET client_encoding = 'UTF8'; SET "
                        "lock_timeout = " +
                            std::to_string(std::max(1, config.busy_timeout_ms)),
                        status) ||
      !connection->PrepareGuards(status) || !connection->PrepareSchema(status))
    return nullptr;
  return connection;
}

}  // namespace merix::rt
