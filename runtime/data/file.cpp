// Opening, closing, creating and rebuilding a record file; driver commands; record counts;
// holds and watches.
#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>

#include "runtime/core/locale.h"
#include "runtime/data/file.h"
#include "runtime/data/sealed.h"
#include "runtime/data/storage.h"

namespace merix::rt {
namespace {

// Handles are unique within the process and start at 1. The counter is atomic because each thread
// makes its own DataFile objects.
std::atomic<std::int64_t> g_next_handle{1};

}  // namespace

DataFile::DataFile(const FileDecl& decl, void* record)
    : decl_(decl), record_(record), handle_(g_next_handle.fetch_add(1)) {}

DataFile::~DataFile() {
  // Close comes first because it needs the connection to release the hold and unregister the open.
  // RemoveUser then keeps the connection from calling back into a destroyed object.
  Close();
  if (conn_) conn_->RemoveUser(this);
}

bool DataFile::Fail(const Status& status) {
  SetErrorStatus(status);
  return false;
}

const TableSpec& DataFile::Spec() {
  // Built on first use and kept for the object's life, so later changes to the declaration would
  // not be seen.
  if (!spec_) spec_ = std::make_unique<TableSpec>(StoreSpecOf(decl_));
  return *spec_;
}

bool DataFile::WithConnection(Status& status) {
  Connection* c = ThreadConnection(status);
  if (!c) return false;
  // Binds the object to the calling thread's connection. When that differs from the last one, the
  // registration moves with it, so that only the connection in use reports its closing and
  // rollbacks here.
  if (c != conn_) {
    if (conn_) conn_->RemoveUser(this);
    conn_ = c;
    conn_->AddUser(this);
  }
  return true;
}

void DataFile::RolledBack() {
  // Takes the hold again after a rollback. If that fails, held_ goes to 0, so that Held() does not
  // claim a record storage no longer holds for this thread.
  if (!held_) return;
  Status st;
  if (!conn_->Hold(Spec(), held_, conn_->owner(), recovery_seconds_, st)) held_ = 0;
}

void DataFile::ConnectionClosing() {
  // The cursor goes before the store, as in Close, and both before the connection is forgotten.
  // Nothing is released or unregistered through the closing connection; the file simply counts as
  // closed afterwards.
  cursor_.reset();
  store_.reset();
  held_ = 0;
  conn_ = nullptr;
}

bool DataFile::Ready(bool writing) {
  ClearErrorStatus();
  if (!store_) return Fail(Status::Error(kFileNotOpen));
  // The low four bits are the access part of the mode: 0x42 gives 2, read and write, and passes.
  if (writing && (mode_ & 0x0F) == kReadOnly) return Fail(Status::Error(kAccessDenied));
  return true;
}

bool DataFile::Open(int mode) {
  return OpenChecked(mode, false);
}

bool DataFile::OpenToRebuild(int mode) {
  return OpenChecked(mode, true);
}

bool DataFile::OpenChecked(int mode, bool stale_keys) {
  ClearErrorStatus();
  // store_ is set only near the end, so a failure at any step before leaves the object closed.
  if (store_) return Fail(Status::Error(kFileAlreadyOpen));
  if (decl_.driver != DriverKind::kIndexed) return Fail(Status::Error(kUnsupported));
  Status st;
  if (!WithConnection(st)) return Fail(st);
  const TableSpec& spec = Spec();
  bool exists = conn_->TableExists(spec, st);
  if (!st.ok()) return Fail(st);
  // Data that may only be read cannot gain a file: the open reports it missing, and a CREATE
  // then says why it cannot be made.
  if (!exists && conn_->ReadOnlyData() && !decl_.IsWorkFile())
    return Fail(Status::Error(kFileNotFound, 0,
                              "El archivo " + decl_.label +
                                  " no existe y no se puede crear: los datos sólo se pueden leer"));
  if (!exists && !conn_->CreateTable(spec, false, InitialSettings(decl_, spec), st))
    return Fail(st);
  // `stale_keys` forgives only kRebuildKeys; any other finding still refuses the open. The status
  // is then reset, so that the forgiven code does not linger.
  if (!conn_->CheckTable(spec, st) && !(stale_keys && st.code == kRebuildKeys)) return Fail(st);
  st = Status();
  // From here on the open is registered, so a later failure must unregister it, as the branch
  // after OpenStore does.
  if (!conn_->RegisterOpen(spec, conn_->owner(), handle_, mode, st)) return Fail(st);
  if ((mode & 0x0F) != kReadOnly) {
    Status sweep;  // a sweep that cannot run now runs at a later open
    // Counts as one change however many records were removed.
    if (conn_->RemoveDeadPrimed(spec, sweep) > 0) ++changes_;
  }
  store_ = OpenStore(*conn_, decl_, spec, st);
  if (!store_) {
    conn_->UnregisterOpen(spec, conn_->owner(), handle_);
    return Fail(st);
  }
  mode_ = mode;
  // The new open starts with no key order, no current record and nothing armed: a Hold or Watch
  // called before Open is lost. The recovery time is kept.
  seq_key_ = -2;
  pending_ = Pending::kNone;
  current_ = Current{};
  read_valid_ = false;
  hold_seconds_ = -1;
  watch_armed_ = false;
  return true;
}

void DataFile::Close() {
  if (!store_) return;
  // The hold is dropped while the connection and the current owner are still known. A closed file
  // returns above, so calling Close twice does no harm.
  DropHold();
  cursor_.reset();
  store_.reset();
  if (conn_) conn_->UnregisterOpen(Spec(), conn_->owner(), handle_);
  current_ = Current{};
}

bool DataFile::Create() {
  ClearErrorStatus();
  if (decl_.driver != DriverKind::kIndexed) return Fail(Status::Error(kUnsupported));
  Status st;
  if (!WithConnection(st)) return Fail(st);
  const TableSpec& spec = Spec();
  // Replacing the table needs it to be free: register an exclusive open for the moment.
  bool was_open = store_ != nullptr;
  // This object's own open would stand in the way of the exclusive one. If a later step fails, the
  // object stays closed.
  if (was_open) Close();
  if (!conn_->RegisterOpen(spec, conn_->owner(), handle_, kExclusive, st)) return Fail(st);
  bool ok = conn_->CreateTable(spec, true, InitialSettings(decl_, spec), st);
  conn_->UnregisterOpen(spec, conn_->owner(), handle_);
  if (!ok) return Fail(st);
  ++changes_;
  // Close leaves mode_ alone, so the file reopens in its former mode, but key order and position
  // start afresh.
  if (was_open && !Open(mode_)) return false;
  return true;
}

bool DataFile::Build() {
  ClearErrorStatus();
  Status st;
  if (!WithConnection(st)) return Fail(st);
  // An open cursor is dropped before the keys are rebuilt; BuildKey and Pack do the same before
  // their work.
  cursor_.reset();
  if (!conn_->RebuildKeys(Spec(), st)) return Fail(st);
  return true;
}

bool DataFile::BuildKey(int key, bool last) {
  ClearErrorStatus();
  Status st;
  if (!WithConnection(st)) return Fail(st);
  cursor_.reset();
  if (!conn_->RebuildKey(Spec(), key, last, st)) return Fail(st);
  return true;
}

bool DataFile::Pack() {
  ClearErrorStatus();
  Status st;
  if (!WithConnection(st)) return Fail(st);
  cursor_.reset();
  if (!conn_->Compact(Spec(), st)) return Fail(st);
  return true;
}

bool DataFile::CheckIntegrity(std::vector<std::string>& problems) {
  ClearErrorStatus();
  Status st;
  if (!WithConnection(st)) return Fail(st);
  if (!conn_->CheckIntegrity(Spec(), problems, st)) return Fail(st);
  return true;
}

std::string DataFile::Send(std::string_view command) {
  ClearErrorStatus();
  std::string text = core::Upper(command);
  auto eq = text.find('=');
  // "Recover = 30" gives the name "RECOVER" once trailing blanks are cut. Without an equals sign,
  // the whole command is the name.
  std::string name = text.substr(0, eq);
  std::string value = eq == std::string::npos ? std::string() : text.substr(eq + 1);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name == "RECOVER") {
    // The answer is the setting before the change, so "RECOVER" alone just asks for it. A negative
    // number becomes 0; a value stoi cannot read sets kUnsupported and keeps the old time.
    std::string old = std::to_string(recovery_seconds_);
    if (!value.empty()) {
      try {
        recovery_seconds_ = std::max(0, std::stoi(value));
      } catch (...) {
        Fail(Status::Error(kUnsupported));
      }
    }
    return old;
  }
  if (name == "HELD") {
    if (!store_ || !current_.valid || current_.deleted || !conn_) return "OFF";
    Status st;
    return conn_->HeldByOther(Spec(), current_.position, conn_->owner(), recovery_seconds_, st)
               ? "ON"
               : "OFF";
  }
  // Hints and switches that have no meaning for this storage.
  return {};
}

std::int64_t DataFile::Records() {
  if (!Ready(false)) return 0;
  Status st;
  auto n = store_->Count(st);
  // A count of 0 may also mean failure; the error status tells the two apart.
  if (!st.ok()) Fail(st);
  return n;
}

void DataFile::Clear() {
  decl_.clear(record_);
}

void DataFile::Hold(int seconds) {
  // Only arms the hold. 0 means a single try, which differs from -1, no hold armed, so negative
  // input is raised to 0.
  hold_seconds_ = std::max(0, seconds);
}

void DataFile::Watch() {
  watch_armed_ = true;
}

void DataFile::WatchCurrent() {
  if (current_.valid && !current_.deleted) current_.watched = true;
}

HolderState DataFile::Holder() {
  if (!store_ || !current_.valid || current_.deleted || !conn_) return HolderState::kNone;
  Status st;
  return conn_->WhoHolds(Spec(), current_.position, conn_->owner(), st);
}

bool DataFile::HeldRecords(std::vector<RowHold>& held, std::int64_t first, std::int64_t last) {
  // Emptied before the first check, so that every failure returns an empty list; rows gathered
  // before an error are cleared again below.
  held.clear();
  if (!Ready(false)) return false;
  Status st;
  if (!conn_) return Fail(Status::Error(kFileNotOpen));
  held = conn_->HeldRows(Spec(), first, last, conn_->owner(), recovery_seconds_, st);
  if (st.ok()) return true;
  held.clear();
  return Fail(st);
}

void DataFile::DropHold() {
  if (held_ && conn_) conn_->Release(Spec(), held_, conn_->owner());
  held_ = 0;
}

void DataFile::Release() {
  ClearErrorStatus();
  DropHold();
}

// Holds `position` for this thread, trying for the armed number of seconds.
bool DataFile::ReadHeld(std::int64_t position) {
  // The steady clock keeps the wait right when the system time is changed. The deadline is checked
  // after a try, so even 0 seconds gives one; 2 seconds give about 40, one every 50 ms. Only
  // kRecordHeld is worth retrying; other errors return at once.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(hold_seconds_);
  Status st;
  for (;;) {
    st = Status();
    if (conn_->Hold(Spec(), position, conn_->owner(), recovery_seconds_, st)) break;
    if (st.code != kRecordHeld || std::chrono::steady_clock::now() >= deadline) return Fail(st);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The old hold is let go only after the new one is won, so a failed attempt keeps it. Holding
  // the same position again must not release it.
  if (held_ && held_ != position) DropHold();
  held_ = position;
  return true;
}

bool FileExists(const FileDecl& decl) {
  Status st;
  Connection* c = ThreadConnection(st);
  // No connection or a failed lookup both end in an answer without an error status set here.
  return c && c->TableExists(StoreSpecOf(decl), st);
}

}  // namespace merix::rt
