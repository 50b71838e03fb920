// Transactions of a thread: the Transaction object and the LOGOUT, COMMIT and ROLLBACK
// statements, both over the thread's connection.
#include "runtime/data/transaction.h"

#include <utility>
#include <vector>

#include "runtime/data/file.h"
#include "runtime/data/storage.h"

namespace merix::rt {
namespace {

// What waits for the end of the thread's transaction, bound to the connection that runs it: a
// connection that closes inside its transaction (its thread ends) drops what waited on it.
class AfterEnd final : public ConnectionUser {
 public:
  ~AfterEnd() {
    if (connection_) connection_->RemoveUser(this);
  }
  void Add(Connection* c, std::function<void()> action) {
    if (c != connection_) {
      if (connection_) connection_->RemoveUser(this);
      actions_.clear();
      connection_ = c;
      c->AddUser(this);
    }
    actions_.push_back(std::move(action));
  }
  void Run() {
    while (!actions_.empty()) {
      auto actions = std::move(actions_);
      actions_.clear();
      for (auto& action : actions) action();
    }
  }
  void ConnectionClosing() override {
    actions_.clear();
    connection_ = nullptr;
  }

 private:
  Connection* connection_ = nullptr;
  std::vector<std::function<void()>> actions_;
};
thread_local AfterEnd t_after;

void RunAfterTransaction() {
  t_after.Run();
}

// Ends the thread's transaction. After a rollback (asked for, or made by the storage instead of
// a commit it refused) the holds taken or released inside it went back with it, so the files
// take again the holds they know of.
bool EndTransaction(Connection* c, bool commit) {
  Status st;
  const bool was_open = c && c->InTransaction();
  const bool ok = c && (commit ? c->Commit(st) : c->Rollback(st));
  if (!ok) {
    if (st.ok()) st = Status::Error(commit ? kTransactionNotSaved : kRollbackFailed);
    SetErrorStatus(st);
  }
  if (was_open && !c->InTransaction() && (!commit || !ok)) {
    c->ReleaseThread(c->owner(), true);
    c->NotifyRolledBack();
  }
  if (!(c && c->InTransaction())) {
    // The actions may show messages or read files: the ending's status is kept for the caller.
    const Status kept{ErrorCode(), FileErrorCode(), FileErrorText()};
    RunAfterTransaction();
    SetErrorStatus(kept);
  }
  return ok;
}

Connection* CurrentConnection() {
  Status st;
  return ThreadConnection(st);
}

}  // namespace

Transaction::Transaction() {
  ClearErrorStatus();
  Status st;
  Connection* c = ThreadConnection(st);
  if (!c) {
    SetErrorStatus(st);
    return;
  }
  if (c->InTransaction()) {
    started_ = true;
    return;
  }
  if (!c->Begin(c->BusyTimeoutMs(), st)) {
    SetErrorStatus(st);
    return;
  }
  started_ = own_ = true;
}

Transaction::~Transaction() {
  Rollback();
}

bool Transaction::Commit() {
  if (!started_) {
    SetErrorStatus(Status::Error(kTransactionNotSaved, 0, "La transacción no había comenzado"));
    return false;
  }
  if (!own_) return true;
  own_ = false;
  started_ = false;
  ClearErrorStatus();
  Connection* c = CurrentConnection();
  if (EndTransaction(c, true)) return true;
  const Status failure{ErrorCode(), FileErrorCode(), FileErrorText()};
  if (c && c->InTransaction()) EndTransaction(c, false);
  SetErrorStatus(failure);
  return false;
}

void Transaction::Rollback() {
  if (!own_) return;
  own_ = false;
  started_ = false;
  Connection* c = CurrentConnection();
  // A COMMIT or ROLLBACK statement inside may have ended it already.
  if (c && c->InTransaction()) {
    const Status kept{ErrorCode(), FileErrorCode(), FileErrorText()};
    EndTransaction(c, false);
    SetErrorStatus(kept);
  }
}

// A thread without a connection runs no transaction: asking opens none (a message box asks
// on threads that may never touch a file).
bool InTransaction() {
  Connection* c = OpenThreadConnection();
  return c && c->InTransaction();
}

void AfterTransaction(std::function<void()> action) {
  Connection* c = OpenThreadConnection();
  if (!c || !c->InTransaction()) {
    action();
    return;
  }
  t_after.Add(c, std::move(action));
}

bool Logout(int timeout_seconds, std::initializer_list<DataFile*> files) {
  ClearErrorStatus();
  Status st;
  Connection* c = ThreadConnection(st);
  if (!c) {
    SetErrorStatus(st);
    return false;
  }
  for (auto* f : files)
    if (!f->IsOpen() || f->connection() != c) {
      SetErrorStatus(Status::Error(kFileNotOpen));
      return false;
    }
  if (!c->Begin(timeout_seconds * 1000, st)) {
    SetErrorStatus(st);
    return false;
  }
  return true;
}

bool Commit() {
  ClearErrorStatus();
  return EndTransaction(CurrentConnection(), true);
}

bool Rollback() {
  ClearErrorStatus();
  return EndTransaction(CurrentConnection(), false);
}

}  // namespace merix::rt
