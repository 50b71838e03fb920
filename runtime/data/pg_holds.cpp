// Opens, record holds and primed records on the server, as every workstation sees them.
//
// A hold is a session advisory lock keyed (table id, position): the server ends it with the
// session, so a station that is killed or closes its connection frees its holds at once. Each
// session names its owner (host, process, thread) in application_name; a station that finds a
// record held reads the holder from pg_locks and pg_stat_activity. A holder whose session the
// server still thinks alive, but which names a process of this host that no longer runs, keeps
// the hold for the recovery time (measured on the server's clock since the session went idle);
// after it, its session is ended, which frees the lock. A holder on another host cannot be told
// dead from here: its holds end when that station lets them go or its connection ends (TCP
// keepalives bound how long a station that lost its network keeps them).
//
// Opens and primed marks are rows naming the session (pid and start) that made them: a row whose
// session is gone, or names a process of this host that no longer runs, is dead.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "runtime/data/pg_internal.h"
#include "runtime/data/process.h"

namespace merix::rt::pg {
namespace {

constexpr std::size_t kNameLimit = 63;  // the server keeps no more of application_name
// The most records one session holds at once: each hold takes a slot of the server's lock
// table, which all stations share and which holds some thousands.
constexpr std::size_t kMaxHolds = 2000;
constexpr std::int64_t kLastHoldable = 2147483647;  // a lock key half is a 32-bit integer
constexpr int kTakeOverWaitMs = 2000;

std::string Marks() {
  return Quote(kSchema) + ".merix_primados";
}
std::string Opens() {
  return Quote(kSchema) + ".merix_aperturas";
}

// The session's pid and start, for the rows that name it.
const char kThisSession[] =
    "pg_backend_pid(), (SELECT backend_start FROM pg_stat_activity WHERE pid = pg_backend_pid())";
// Joins a row's session (columns sesion, inicio of `row`) to its activity, when it runs. A
// session of another role may show no start to us: its pid alone then says it runs.
std::string SessionOf(const std::string& row) {
  return " LEFT JOIN pg_stat_activity a ON a.pid = " + row + ".sesion AND (a.backend_start IS " +
         "NULL OR a.backend_start = " + row + ".inicio)";
}

bool PlainHostChar(char c) {
  return c > ' ' && c < 0x7F && c != '|';
}

std::uint32_t Digest(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

std::string HostField(const std::string& host, std::size_t room) {
  bool plain = !host.empty();
  for (char c : host) plain = plain && PlainHostChar(c);
  if (plain && host.size() <= room) return host;
  char digest[16];
  std::snprintf(digest, sizeof digest, "~%08x", Digest(host));
  std::string cut;
  for (char c : host) {
    if (cut.size() + 9 >= room) break;
    cut += PlainHostChar(c) ? c : '_';
  }
  return cut + digest;
}

// The process named by a session of this host has ended.
bool DeadHere(const SessionOwner& o) {
  return o.host == ThisHost() && o.process != ProcessIdentity() && !ProcessAlive(o.process);
}

bool Flag(const Result& r, int row, int column) {
  return !r.Null(row, column) && PQgetvalue(r.get(), row, column)[0] != 0;
}

// A row (open or primed mark) whose session is gone, or names a process here that has ended.
bool DeadRow(const Result& r, int row, int alive_column, int name_column) {
  if (!Flag(r, row, alive_column)) return true;
  auto o = ParseSessionName(r.Text(row, name_column));
  return o && DeadHere(*o);
}

Status HeldElsewhere(const SessionOwner* o) {
  std::string where = o ? " (" + o->host + ")" : "";
  return Status::Error(kRecordHeld, 0,
                       "Lo retiene otra estación" + where +
                           ". Las retenciones de otra estación terminan sólo cuando esa "
                           "estación las suelta o cuando se corta su conexión con el servidor.");
}

}  // namespace

const std::string& ThisHost() {
  static const std::string host = [] {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
    // Room for "merix|", a thread number, a process identity and the separators.
    return HostField(name, 24);
  }();
  return host;
}

std::string SessionName(const Owner& owner) {
  std::string name =
      "merix|" + std::to_string(owner.thread) + "|" + owner.process + "|" + ThisHost();
  return name.size() <= kNameLimit ? name : name.substr(0, kNameLimit);
}

std::optional<SessionOwner> ParseSessionName(std::string_view name) {
  if (name.substr(0, 6) != "merix|") return std::nullopt;
  name.remove_prefix(6);
  auto bar = name.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  SessionOwner o;
  try {
    o.thread = std::stoi(std::string(name.substr(0, bar)));
  } catch (...) {
    return std::nullopt;
  }
  name.remove_prefix(bar + 1);
  bar = name.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  o.process = std::string(name.substr(0, bar));
  o.host = std::string(name.substr(bar + 1));
  return o;
}

// ---- holds --------------------------------------------------------------------------------------

struct PgConnection::Holder {
  std::int32_t pid = 0;
  std::optional<SessionOwner> owner;  // none: a session that is not ours, or not visible to us
  bool idle = false;
  double idle_seconds = 0;
};

bool PgConnection::KeyOf(const TableSpec& spec, std::int64_t position, HoldKey& key,
                         Status& status) {
  if (position < 1 || position > kLastHoldable) {
    status = Status::Error(kDriverError, 0,
                           "El registro " + std::to_string(position) + " de " + spec.name +
                               " no se puede retener en el servidor de datos: sólo se retienen "
                               "registros hasta el " +
                               std::to_string(kLastHoldable) + ".");
    return false;
  }
  std::int32_t id = TableId(spec, status);
  if (id == 0) return false;
  key = {id, static_cast<std::int32_t>(position)};
  return true;
}

// Inside a transaction the server answers from a copy of the sessions' activity taken at its
// first look; the copy is dropped so that a session that ended meanwhile shows as gone.
bool PgConnection::FreshActivity(Status& status) {
  return PQtransactionStatus(conn_) != PQTRANS_INTRANS ||
         static_cast<bool>(Query("SELECT pg_stat_clear_snapshot()", status));
}

std::optional<PgConnection::Holder> PgConnection::HolderOf(const HoldKey& key, Status& status) {
  if (!FreshActivity(status)) return std::nullopt;
  Result r = Query(
      "SELECT l.pid, a.application_name, a.state LIKE 'idle%', "
      "EXTRACT(EPOCH FROM clock_timestamp() - a.state_change)::float8 FROM pg_locks l "
      "LEFT JOIN pg_stat_activity a ON a.pid = l.pid WHERE l.locktype = 'advisory' AND "
      "l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) AND "
      "l.classid = $1::oid AND l.objid = $2::oid AND l.objsubid = 2 AND l.granted",
      Params().Int4(key.first).Int4(key.second), status);
  if (!r || r.Rows() == 0) return std::nullopt;
  Holder h;
  h.pid = static_cast<std::int32_t>(r.Int(0, 0));
  if (!r.Null(0, 1)) h.owner = ParseSessionName(r.Text(0, 1));
  h.idle = Flag(r, 0, 2);
  h.idle_seconds = r.Null(0, 3) ? 0 : r.Real(0, 3);
  return h;
}

// A holder whose process here has ended, idle on the server for the recovery time.
bool PgConnection::Stale(const Holder& holder, int recovery_seconds) const {
  return holder.pid != PQbackendPID(conn_) && holder.owner && DeadHere(*holder.owner) &&
         holder.idle && holder.idle_seconds >= recovery_seconds;
}

// Ends the holder's session, which frees its locks, and waits until it has gone.
bool PgConnection::TakeOver(const Holder& holder, Status& status) {
  Status refused;
  if (!Query("SELECT pg_terminate_backend($1, $2)", Params().Int4(holder.pid).Int(kTakeOverWaitMs),
             refused)) {
    if (refused.code == kDriverError && PQstatus(conn_) == CONNECTION_BAD) {
      status = refused;
      return false;
    }
    status = Status::Error(
        kRecordHeld, 0,
        "El registro lo retiene un proceso que terminó, pero no se pudo cortar su conexión con "
        "el servidor: " +
            refused.file_text);
    return false;
  }
  return true;
}

// Lets go of the locks kept through a rollback that no file took again.
void PgConnection::SettleHolds() {
  for (const auto& key : kept_) {
    Status ignored;
    Query("SELECT pg_advisory_unlock($1, $2)", Params().Int4(key.first).Int4(key.second), ignored);
  }
  kept_.clear();
}

bool PgConnection::Hold(const TableSpec& spec, std::int64_t position, const Owner& owner,
                        int recovery_seconds, Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w && w->Hold(spec, position, owner, recovery_seconds, status);
  }
  HoldKey key;
  if (!KeyOf(spec, position, key, status)) return false;
  if (holds_.count(key)) return true;
  if (kept_.erase(key)) {
    holds_.insert(key);
    return true;
  }
  if (holds_.size() >= kMaxHolds) {
    status = Status::Error(kDriverError, 0,
                           "Esta estación ya retiene " + std::to_string(kMaxHolds) +
                               " registros, los más que el servidor de datos admite a la vez: "
                               "hay que soltar alguno antes de retener otro.");
    return false;
  }
  const std::string lock = "SELECT pg_try_advisory_lock($1, $2)";
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kTakeOverWaitMs);
  bool took_over = false;
  for (int attempt = 1;; ++attempt) {
    Result r = Query(lock, Params().Int4(key.first).Int4(key.second), status);
    if (!r) return false;
    if (Flag(r, 0, 0)) {
      holds_.insert(key);
      return true;
    }
    if (took_over) {
      // The ended session lets go of its locks as it leaves.
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    auto holder = HolderOf(key, status);
    if (!status.ok()) return false;
    if (!holder) {  // let go in between, and maybe taken again: tried once more
      if (attempt < 2) continue;
      break;
    }
    if (!Stale(*holder, recovery_seconds)) {
      status = holder->owner && holder->owner->host == ThisHost()
                   ? Status::Error(kRecordHeld)
                   : HeldElsewhere(holder->owner ? &*holder->owner : nullptr);
      return false;
    }
    if (!TakeOver(*holder, status)) return false;
    took_over = true;
  }
  status = Status::Error(kRecordHeld);
  return false;
}

void PgConnection::Release(const TableSpec& spec, std::int64_t position, const Owner& owner) {
  Status status;
  if (IsWork(spec)) {
    if (Connection* w = Work(status)) w->Release(spec, position, owner);
    return;
  }
  HoldKey key;
  if (!KeyOf(spec, position, key, status)) return;
  if (!holds_.erase(key) && !kept_.erase(key)) return;
  Query("SELECT pg_advisory_unlock($1, $2)", Params().Int4(key.first).Int4(key.second), status);
}

bool PgConnection::ClearStaleHold(const TableSpec& spec, std::int64_t position, const Owner& owner,
                                  int recovery_seconds, Status& status) {
  (void)owner;
  SettleHolds();
  if (position > kLastHoldable) return true;  // never held
  HoldKey key;
  if (!KeyOf(spec, position, key, status)) return false;
  if (holds_.count(key) || kept_.count(key)) return true;
  auto holder = HolderOf(key, status);
  if (!status.ok()) return false;
  if (!holder || holder->pid == PQbackendPID(conn_)) return true;
  if (!Stale(*holder, recovery_seconds)) {
    status = holder->owner && holder->owner->host == ThisHost()
                 ? Status::Error(kRecordHeld)
                 : HeldElsewhere(holder->owner ? &*holder->owner : nullptr);
    return false;
  }
  return TakeOver(*holder, status);
}

bool PgConnection::HeldByOther(const TableSpec& spec, std::int64_t position, const Owner& owner,
                               int recovery_seconds, Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w && w->HeldByOther(spec, position, owner, recovery_seconds, status);
  }
  SettleHolds();
  HoldKey key;
  if (position > kLastHoldable || !KeyOf(spec, position, key, status)) return false;
  if (holds_.count(key)) return false;
  auto holder = HolderOf(key, status);
  return holder && holder->pid != PQbackendPID(conn_) && !Stale(*holder, recovery_seconds);
}

HolderState PgConnection::WhoHolds(const TableSpec& spec, std::int64_t position,
                                   const Owner& asking, Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w ? w->WhoHolds(spec, position, asking, status) : HolderState::kLive;
  }
  SettleHolds();
  if (position > kLastHoldable) return HolderState::kNone;
  HoldKey key;
  if (!KeyOf(spec, position, key, status)) return HolderState::kLive;
  auto holder = HolderOf(key, status);
  if (!status.ok()) return HolderState::kLive;  // unknown: taken as held, so nothing is taken over
  if (!holder) return HolderState::kNone;
  if (holder->pid == PQbackendPID(conn_)) return HolderState::kAsker;
  return holder->owner && DeadHere(*holder->owner) ? HolderState::kDead : HolderState::kLive;
}

// One look at the server's lock table for the file's locks in the range, with their sessions.
std::vector<RowHold> PgConnection::HeldRows(const TableSpec& spec, std::int64_t first,
                                            std::int64_t last, const Owner& asking,
                                            int recovery_seconds, Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w ? w->HeldRows(spec, first, last, asking, recovery_seconds, status)
             : std::vector<RowHold>();
  }
  SettleHolds();
  std::vector<RowHold> held;
  first = std::max<std::int64_t>(first, 1);
  last = std::min(last, kLastHoldable);
  if (first > last) return held;
  const std::int32_t id = TableId(spec, status);
  if (id == 0 || !FreshActivity(status)) return held;
  Result r = Query(
      "SELECT l.objid::int8, l.pid, a.application_name, a.state LIKE 'idle%', "
      "EXTRACT(EPOCH FROM clock_timestamp() - a.state_change)::float8 FROM pg_locks l "
      "LEFT JOIN pg_stat_activity a ON a.pid = l.pid WHERE l.locktype = 'advisory' AND "
      "l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) AND "
      "l.classid = $1::oid AND l.objid BETWEEN $2::oid AND $3::oid AND l.objsubid = 2 AND "
      "l.granted AND l.pid <> pg_backend_pid() ORDER BY l.objid",
      Params()
          .Int4(id)
          .Int4(static_cast<std::int32_t>(first))
          .Int4(static_cast<std::int32_t>(last)),
      status);
  if (!r) return held;
  held.reserve(r.Rows());
  for (int i = 0; i < r.Rows(); ++i) {
    Holder h;
    h.pid = static_cast<std::int32_t>(r.Int(i, 1));
    if (!r.Null(i, 2)) h.owner = ParseSessionName(r.Text(i, 2));
    h.idle = Flag(r, i, 3);
    h.idle_seconds = r.Null(i, 4) ? 0 : r.Real(i, 4);
    RowHold row;
    row.position = r.Int(i, 0);
    row.holder = h.owner && DeadHere(*h.owner) ? HolderState::kDead : HolderState::kLive;
    row.refuses = !Stale(h, recovery_seconds);
    held.push_back(row);
  }
  return held;
}

void PgConnection::ReleaseThread(const Owner& owner, bool holds_only) {
  if (work_) work_->ReleaseThread(owner, holds_only);
  if (holds_only) {
    // Called after a rollback, which the session's locks outlive: the files take again the holds
    // they know of, so the locks stay for them instead of being let go and taken again (another
    // station could take the record in between). What no file takes goes at the next call.
    kept_.insert(holds_.begin(), holds_.end());
    holds_.clear();
    return;
  }
  Status status;
  holds_.clear();
  kept_.clear();
  if (PQstatus(conn_) == CONNECTION_BAD) return;
  Query("SELECT pg_advisory_unlock_all()", status);
  Query(
      "DELETE FROM " + Opens() + " WHERE sesion = pg_backend_pid() AND proceso = $1 AND hilo = $2",
      Params().Text(owner.process).Int4(owner.thread), status);
}

// ---- opens --------------------------------------------------------------------------------------

bool PgConnection::RegisterOpen(const TableSpec& spec, const Owner& owner, std::int64_t handle,
                                int mode, Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w && w->RegisterOpen(spec, owner, handle, mode, status);
  }
  SettleHolds();
  return Writing(status, [&] {
    if (!FreshActivity(status)) return false;
    Result r = Query(
        "SELECT o.proceso, o.hilo, o.manejador, o.modo, o.sesion, a.pid IS NOT NULL, "
        "a.application_name FROM " +
            Opens() + " o" + SessionOf("o") + " WHERE o.tabla = $1",
        Params().Text(spec.name), status);
    if (!r) return false;
    bool dead = false;
    for (int i = 0; i < r.Rows(); ++i) {
      if (DeadRow(r, i, 5, 6)) {
        dead = true;
        continue;
      }
      if (r.Text(i, 0) == owner.process && r.Int(i, 1) == owner.thread && r.Int(i, 2) == handle)
        continue;
      if (SharingConflicts(mode, static_cast<int>(r.Int(i, 3)))) {
        status =
            Status::Error(kAccessDenied, 0, "Otro usuario tiene abierta la tabla " + spec.name);
        return false;
      }
    }
    // The dead rows of every file go, those of sessions gone and those of processes here that
    // ended (by the session that names them).
    if (dead) {
      for (int i = 0; i < r.Rows(); ++i) {
        if (!Flag(r, i, 5) || !DeadRow(r, i, 5, 6)) continue;
        if (!Query("DELETE FROM " + Opens() + " WHERE sesion = $1",
                   Params().Int4(static_cast<std::int32_t>(r.Int(i, 4))), status))
          return false;
      }
      if (!Query("DELETE FROM " + Opens() +
                     " o WHERE NOT EXISTS (SELECT 1 FROM pg_stat_activity "
                     "a WHERE a.pid = o.sesion AND (a.backend_start IS NULL OR a.backend_start = "
                     "o.inicio))",
                 status))
        return false;
    }
    return static_cast<bool>(Query(
        "INSERT INTO " + Opens() +
            "(tabla, proceso, hilo, manejador, modo, sesion, inicio) VALUES($1, $2, $3, $4, "
            "$5, " +
            kThisSession + ")",
        Params().Text(spec.name).Text(owner.process).Int4(owner.thread).Int(handle).Int4(mode),
        status));
  });
}

void PgConnection::UnregisterOpen(const TableSpec& spec, const Owner& owner, std::int64_t handle) {
  Status status;
  if (IsWork(spec)) {
    if (Connection* w = Work(status)) w->UnregisterOpen(spec, owner, handle);
    return;
  }
  Query("DELETE FROM " + Opens() +
            " WHERE tabla = $1 AND proceso = $2 AND hilo = $3 AND manejador = $4 AND sesion = "
            "pg_backend_pid()",
        Params().Text(spec.name).Text(owner.process).Int4(owner.thread).Int(handle), status);
}

// ---- primed records -----------------------------------------------------------------------------

bool PgConnection::MarkPrimed(const TableSpec& spec, std::int64_t position, const Owner& owner,
                              Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w && w->MarkPrimed(spec, position, owner, status);
  }
  return WriteAtomically(status, [&] {
    return static_cast<bool>(Query(
        "INSERT INTO " + Marks() +
            "(tabla, fila, proceso, hilo, sesion, inicio) VALUES($1, $2, "
            "$3, $4, " +
            kThisSession +
            ") ON CONFLICT (tabla, fila) DO UPDATE SET proceso = EXCLUDED.proceso, hilo = "
            "EXCLUDED.hilo, sesion = EXCLUDED.sesion, inicio = EXCLUDED.inicio",
        Params().Text(spec.name).Int(position).Text(owner.process).Int4(owner.thread), status));
  });
}

bool PgConnection::EndPriming(const TableSpec& spec, std::int64_t position, Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w && w->EndPriming(spec, position, status);
  }
  return static_cast<bool>(Query("DELETE FROM " + Marks() + " WHERE tabla = $1 AND fila = $2",
                                 Params().Text(spec.name).Int(position), status));
}

bool PgConnection::IsPrimed(const TableSpec& spec, std::int64_t position, Status& status) {
  Result r = Query("SELECT 1 FROM " + Marks() + " WHERE tabla = $1 AND fila = $2",
                   Params().Text(spec.name).Int(position), status);
  return r && r.Rows() > 0;
}

bool PgConnection::DropPrimedMarks(const TableSpec& spec, Status& status) {
  return static_cast<bool>(
      Query("DELETE FROM " + Marks() + " WHERE tabla = $1", Params().Text(spec.name), status));
}

std::int64_t PgConnection::RemoveDeadPrimed(const TableSpec& spec, Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w ? w->RemoveDeadPrimed(spec, status) : 0;
  }
  auto dead_marks = [&] {
    std::vector<std::int64_t> rows;
    if (!FreshActivity(status)) return rows;
    Result r = Query("SELECT p.fila, a.pid IS NOT NULL, a.application_name FROM " + Marks() + " p" +
                         SessionOf("p") + " WHERE p.tabla = $1",
                     Params().Text(spec.name), status);
    for (int i = 0; i < r.Rows(); ++i)
      if (DeadRow(r, i, 1, 2)) rows.push_back(r.Int(i, 0));
    return rows;
  };
  // A first look without the writer lock: most opens find nothing to do.
  if (dead_marks().empty()) return 0;
  std::int64_t removed = 0;
  WriteAtomically(status, [&] {
    // A file that is no longer there has no record to delete, only marks (asked first: a
    // statement on a missing table would end the transaction).
    Result exists =
        Query("SELECT to_regclass($1) IS NOT NULL", Params().Text(Qualified(spec)), status);
    if (!exists) return false;
    const bool table = Flag(exists, 0, 0);
    // Looked at again under the lock: another station may have cleared them meanwhile.
    for (std::int64_t row : dead_marks()) {
      if (table) {
        if (!NoteWrite(spec, status)) return false;
        Result d = Query("DELETE FROM " + Qualified(spec) + " WHERE \"_pos\" = $1",
                         Params().Int(row), status);
        if (!d) return false;
        removed += d.Changed();
      }
      if (!EndPriming(spec, row, status)) return false;
    }
    return status.ok();
  });
  return status.ok() ? removed : 0;
}

}  // namespace merix::rt::pg
