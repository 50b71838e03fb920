// One transaction over the calling thread's data files. Program code that changes several records
// or files as one makes a Transaction: it begins a transaction of its own unless the thread runs
// one already (the caller's Transaction or LOGOUT), in which case it joins that one and leaves
// the end to its owner; an own transaction not committed is rolled back when the object goes.
//
//   rt::Transaction t;               // waits for other writers up to the storage's busy timeout
//   if (!t.Started()) ...            // 32 (ErrorCode()) when another writer kept the files
//   ... writes ...
//   if (!t.Commit()) ...             // 48: nothing was written, the transaction rolled back
//
// LOGOUT, COMMIT and ROLLBACK (file.h) are the same transaction for code that names its files.
#pragma once

#include <functional>

namespace merix::rt {

class Transaction {
 public:
  Transaction();
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // False when no transaction could be begun; the error status says why.
  [[nodiscard]] bool Started() const { return started_; }
  // True when this object began the transaction (rather than joining the caller's).
  bool Own() const { return own_; }
  // Commits an own transaction; a joined one reports true and is committed by its owner. False,
  // with the error status set, when the commit failed: the transaction is rolled back then.
  [[nodiscard]] bool Commit();
  // Rolls back an own transaction now; a joined one is the owner's to end.
  void Rollback();

 private:
  bool started_ = false;
  bool own_ = false;
};

// Whether the calling thread runs a transaction now.
bool InTransaction();

// Runs `action` on the calling thread once its transaction has ended, committed or rolled back
// (at once when none runs). What waits on the user (a message box) is held this way, so that no
// other station waits on the files while one user reads a message. Actions run in the order
// they were given; those of a connection that closes inside its transaction (the thread ends)
// are dropped with it.
void AfterTransaction(std::function<void()> action);

}  // namespace merix::rt
