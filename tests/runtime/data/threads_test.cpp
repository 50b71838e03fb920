// What threads of one process see of each other's files: sharing modes, holds, watches,
// transactions and a busy database.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "runtime/data/file.h"
#include "runtime/data/transaction.h"
#include "tests/runtime/data/fixture.h"

namespace merix::rt::testing {
namespace {

// Runs `body` with the customer file opened on a thread of its own (its own connection and
// files) and waits for it.
void OnOtherThread(const std::function<void(File<Cliente>&)>& body) {
  std::thread([&] {
    File<Cliente> f(ClientesDecl());
    ASSERT_TRUE(f.Open());
    body(f);
  }).join();
}

// A thread that keeps a file open (or a record held) until told to let go.
class Keeper {
 public:
  explicit Keeper(std::function<void(File<Cliente>&)> setup) {
    thread_ = std::thread([this, setup] {
      File<Cliente> f(ClientesDecl());
      setup(f);
      {
        std::unique_lock lock(mutex_);
        ready_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return done_; });
      }
    });
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return ready_; });
  }
  ~Keeper() { Finish(); }
  void Finish() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
      cv_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool ready_ = false, done_ = false;
};

class ThreadsTest : public BackendTest {
 protected:
  DataFolder folder{GetParam(), 1000};
  File<Cliente> cli{ClientesDecl()};
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(cli.Open());
    for (std::uint32_t i = 1; i <= 3; ++i)
      ASSERT_EQ(AddCliente(cli, i, "c" + std::to_string(i), 100), 0);
  }
  bool GetCodigo(File<Cliente>& f, std::uint32_t codigo) {
    f.Clear();
    f.rec.Codigo = codigo;
    return f.Get(0);
  }
};
MERIX_ON_BOTH_BACKENDS(ThreadsTest);

TEST_P(ThreadsTest, ExclusiveOpenIsRefusedWhileAnotherThreadHasTheFileOpenAndTheReverse) {
  struct Case {
    int theirs, mine;
    bool refused;
  } cases[] = {{kSharedReadWrite, kExclusive, true},
               {kExclusive, kSharedReadWrite, true},
               {kExclusive, kReadOnly | kDenyNone, true},
               {kReadOnly | kDenyWrite, kSharedReadWrite, true},
               {kReadOnly | kDenyWrite, kReadOnly | kDenyNone, false},
               {kSharedReadWrite, kSharedReadWrite, false}};
  cli.Close();
  for (const auto& c : cases) {
    Keeper keeper([&](File<Cliente>& f) { ASSERT_TRUE(f.Open(c.theirs)); });
    File<Cliente> mine(ClientesDecl());
    EXPECT_EQ(mine.Open(c.mine), !c.refused) << std::hex << c.theirs << " " << c.mine;
    if (c.refused) {
      EXPECT_EQ(ErrorCode(), kAccessDenied);
    }
    mine.Close();
    keeper.Finish();
    // Once the other thread has ended, its open no longer counts.
    EXPECT_TRUE(mine.Open(c.mine));
    mine.Close();
  }
}

TEST_P(ThreadsTest, HoldIsSeenByOtherThreadsUntilReleased) {
  ASSERT_TRUE(GetCodigo(cli, 2));
  cli.Hold();
  ASSERT_TRUE(GetCodigo(cli, 2));
  EXPECT_TRUE(cli.Held());
  OnOtherThread([&](File<Cliente>& f) {
    f.Hold();
    EXPECT_FALSE(GetCodigo(f, 2));
    EXPECT_EQ(ErrorCode(), kRecordHeld);
    EXPECT_EQ(Error(), "El registro aún esta retenido");
    ASSERT_TRUE(GetCodigo(f, 2));  // reading without a hold is allowed
    EXPECT_EQ(f.Send("HELD"), "ON");
    f.rec.Saldo = 1;
    EXPECT_FALSE(f.Put());  // but not writing over another's hold
    EXPECT_EQ(ErrorCode(), kRecordHeld);
    EXPECT_FALSE(f.Delete());
    EXPECT_EQ(ErrorCode(), kRecordHeld);
    f.Hold(1);  // waits up to a second, still refused
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(GetCodigo(f, 2));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  });
  cli.rec.Saldo = 555;
  ASSERT_TRUE(cli.Put());  // the holder writes
  cli.Release();
  OnOtherThread([&](File<Cliente>& f) {
    f.Hold();
    ASSERT_TRUE(GetCodigo(f, 2));
    EXPECT_EQ(f.rec.Saldo, 555);
  });
}

TEST_P(ThreadsTest, HoldEndsWithTheHoldingThread) {
  OnOtherThread([&](File<Cliente>& f) {
    f.Hold();
    ASSERT_TRUE(GetCodigo(f, 1));
  });
  cli.Hold();
  EXPECT_TRUE(GetCodigo(cli, 1));
}

TEST_P(ThreadsTest, HeldReadInALoopStopsAtTheHeldRecordAndFindsItAgain) {
  Keeper keeper([&](File<Cliente>& f) {
    ASSERT_TRUE(f.Open());
    f.Hold();
    ASSERT_TRUE(GetCodigo(f, 2));
  });
  cli.Set(0);
  cli.Hold();
  ASSERT_TRUE(cli.Next());
  EXPECT_EQ(cli.rec.Codigo, 1u);
  cli.Hold();
  EXPECT_FALSE(cli.Next());
  EXPECT_EQ(ErrorCode(), kRecordHeld);
  EXPECT_EQ(cli.rec.Codigo, 1u);  // the buffer keeps the last record read
  keeper.Finish();
  cli.Hold();
  ASSERT_TRUE(cli.Next());
  EXPECT_EQ(cli.rec.Codigo, 2u);
}

TEST_P(ThreadsTest, WatchedRecordChangedByAnotherThreadIsNotOverwritten) {
  cli.Watch();
  ASSERT_TRUE(GetCodigo(cli, 3));
  OnOtherThread([&](File<Cliente>& f) {
    ASSERT_TRUE(GetCodigo(f, 3));
    f.rec.Saldo = 700;
    ASSERT_TRUE(f.Put());
  });
  cli.rec.Saldo = 900;
  EXPECT_FALSE(cli.Put());
  EXPECT_EQ(ErrorCode(), kChangedByOther);
  EXPECT_EQ(Error(), "El registro fue cambiado por otra estación");
  cli.Watch();
  ASSERT_TRUE(GetCodigo(cli, 3));
  EXPECT_EQ(cli.rec.Saldo, 700);
  cli.rec.Saldo = 900;
  EXPECT_TRUE(cli.Put());
  EXPECT_TRUE(cli.Put());  // a second write of one's own change is no conflict
  // Without a watch the last writer wins, as the runtime does.
  ASSERT_TRUE(GetCodigo(cli, 3));
  OnOtherThread([&](File<Cliente>& f) {
    ASSERT_TRUE(GetCodigo(f, 3));
    f.rec.Saldo = 1;
    ASSERT_TRUE(f.Put());
  });
  cli.rec.Saldo = 2;
  EXPECT_TRUE(cli.Put());
  // A watched record deleted by another thread is a change too.
  cli.Watch();
  ASSERT_TRUE(GetCodigo(cli, 3));
  OnOtherThread([&](File<Cliente>& f) {
    ASSERT_TRUE(GetCodigo(f, 3));
    ASSERT_TRUE(f.Delete());
  });
  EXPECT_FALSE(cli.Put());
  EXPECT_EQ(ErrorCode(), kChangedByOther);
}

TEST_P(ThreadsTest, TransactionSpansFilesAndRollsBackAsAWhole) {
  File<Nota> notas(NotasDecl());
  ASSERT_TRUE(notas.Open());
  ASSERT_TRUE(Logout(2, {&cli, &notas}));
  EXPECT_FALSE(Logout(2, {&cli}));
  EXPECT_EQ(ErrorCode(), kTransactionActive);
  ASSERT_EQ(AddCliente(cli, 10, "diez"), 0);
  notas.rec.Codigo = 1;
  ASSERT_TRUE(notas.Add());
  ASSERT_TRUE(GetCodigo(cli, 1));
  ASSERT_TRUE(cli.Delete());
  ASSERT_TRUE(Rollback());
  EXPECT_EQ(cli.Records(), 3);
  EXPECT_EQ(notas.Records(), 0);
  EXPECT_TRUE(GetCodigo(cli, 1));

  ASSERT_TRUE(Logout(2, {&cli, &notas}));
  ASSERT_EQ(AddCliente(cli, 10, "diez"), 0);
  ASSERT_TRUE(notas.Add());
  ASSERT_TRUE(Commit());
  OnOtherThread([&](File<Cliente>& f) { EXPECT_EQ(f.Records(), 4); });
  EXPECT_FALSE(Commit());
  EXPECT_EQ(ErrorCode(), kTransactionNotSaved);
  EXPECT_FALSE(Rollback());
  EXPECT_EQ(ErrorCode(), kRollbackFailed);
  File<Nota> closed(NotasDecl());
  EXPECT_FALSE(Logout(2, {&closed}));
  EXPECT_EQ(ErrorCode(), kFileNotOpen);
}

TEST_P(ThreadsTest, TransactionObjectJoinsTheRunningOneAndRollsBackUnlessCommitted) {
  {
    Transaction outer;
    ASSERT_TRUE(outer.Started());
    EXPECT_TRUE(outer.Own());
    ASSERT_EQ(AddCliente(cli, 10, "diez"), 0);
    {
      Transaction inner;
      ASSERT_TRUE(inner.Started());
      EXPECT_FALSE(inner.Own());
      ASSERT_EQ(AddCliente(cli, 11, "once"), 0);
      EXPECT_TRUE(inner.Commit());  // the outer one decides
    }
    EXPECT_TRUE(InTransaction());
  }
  EXPECT_FALSE(InTransaction());
  EXPECT_EQ(cli.Records(), 3);

  {
    Transaction t;
    ASSERT_TRUE(t.Started());
    ASSERT_EQ(AddCliente(cli, 10, "diez"), 0);
    ASSERT_TRUE(t.Commit());
    EXPECT_FALSE(t.Commit());
    EXPECT_EQ(ErrorCode(), kTransactionNotSaved);
  }
  EXPECT_EQ(cli.Records(), 4);

  // Inside LOGOUT's transaction the object joins it; ROLLBACK ends both.
  ASSERT_TRUE(Logout(1, {&cli}));
  {
    Transaction t;
    EXPECT_FALSE(t.Own());
    ASSERT_EQ(AddCliente(cli, 12, "doce"), 0);
    EXPECT_TRUE(t.Commit());
  }
  ASSERT_TRUE(Rollback());
  EXPECT_EQ(cli.Records(), 4);
}

TEST_P(ThreadsTest, WorkFilesLiveInTheWorkDatabase) {
  File<Temporal> tmp(TemporalDecl());
  ASSERT_TRUE(tmp.Open());
  tmp.rec.Codigo = 5;
  ASSERT_TRUE(tmp.Add());
  EXPECT_TRUE(std::filesystem::exists(folder.path() + "/trabajo/prueba-trabajo.db"));
  ASSERT_TRUE(Logout(1, {&tmp, &cli}));
  tmp.rec.Codigo = 6;
  ASSERT_TRUE(tmp.Add());
  ASSERT_TRUE(Rollback());
  EXPECT_EQ(tmp.Records(), 1);
}

// The data files and the work files live in two databases that commit one after the other, so
// one transaction may change records of only one of them.
TEST_P(ThreadsTest, ATransactionOverADataFileAndAWorkFileIsRefusedWhole) {
  File<Temporal> tmp(TemporalDecl());
  ASSERT_TRUE(tmp.Open());
  struct Case {
    const char* what;
    bool work_first;
    bool statement;  // LOGOUT and COMMIT rather than the transaction object
  };
  const Case cases[] = {{"work file first", true, false},
                        {"data file first", false, false},
                        {"LOGOUT, work file first", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<Transaction> t;
    if (c.statement) {
      ASSERT_TRUE(Logout(1, {&tmp, &cli}));
    } else {
      ASSERT_TRUE(t.emplace().Started());
    }
    auto add_work = [&] {
      tmp.rec.Codigo = 7;
      return tmp.Add() ? 0 : ErrorCode();
    };
    auto add_data = [&] { return AddCliente(cli, 20, "veinte"); };
    ASSERT_EQ(c.work_first ? add_work() : add_data(), 0);
    EXPECT_EQ(c.work_first ? add_data() : add_work(), kTransactionNotSaved);
    EXPECT_NE(FileErrorText().find("archivos de trabajo"), std::string::npos) << FileErrorText();
    // A caller that goes on regardless cannot keep half of it.
    EXPECT_FALSE(c.statement ? Commit() : t->Commit());
    EXPECT_EQ(ErrorCode(), kTransactionNotSaved);
    EXPECT_FALSE(InTransaction());
    EXPECT_EQ(tmp.Records(), 0);
    EXPECT_EQ(cli.Records(), 3);
  }
  // Either database alone commits as before.
  for (bool work : {true, false}) {
    Transaction t;
    ASSERT_TRUE(t.Started());
    tmp.rec.Codigo = 8;
    ASSERT_TRUE(work ? tmp.Add() : AddCliente(cli, 21, "veintiuno") == 0);
    ASSERT_TRUE(t.Commit());
  }
  EXPECT_EQ(tmp.Records(), 1);
  EXPECT_EQ(cli.Records(), 4);
}

TEST_P(ThreadsTest, ThreadEndingInsideATransactionRollsItBack) {
  OnOtherThread([&](File<Cliente>& f) {
    ASSERT_TRUE(Logout(1, {&f}));
    ASSERT_EQ(AddCliente(f, 50, "cincuenta"), 0);
  });
  EXPECT_EQ(cli.Records(), 3);
}

TEST_P(ThreadsTest, BusyDatabaseGivesItsErrorAfterTheBoundedWait) {
  // Another thread's transaction keeps the database's write lock.
  Keeper writer([&](File<Cliente>& f) {
    ASSERT_TRUE(f.Open());
    ASSERT_TRUE(Logout(1, {&f}));
    ASSERT_EQ(AddCliente(f, 60, "sesenta"), 0);
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_NE(AddCliente(cli, 61, "sesenta y uno"), 0);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(ErrorCode(), kFileLocked);
  EXPECT_NE(FileErrorText(), "");
  EXPECT_GE(waited, std::chrono::milliseconds(900));  // the storage's wait of one second
  EXPECT_LT(waited, std::chrono::seconds(5));
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Logout(2, {&cli}));
  EXPECT_EQ(ErrorCode(), kFileLocked);
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(1900));  // LOGOUT's own
  start = std::chrono::steady_clock::now();
  {
    Transaction t;
    EXPECT_FALSE(t.Started());
    EXPECT_EQ(ErrorCode(), kFileLocked);
  }
  waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(900));  // the storage's wait
  EXPECT_LT(waited, std::chrono::seconds(5));
  writer.Finish();
  EXPECT_EQ(AddCliente(cli, 61, "sesenta y uno"), 0);
  EXPECT_EQ(cli.Records(), 4);  // the writer's transaction was rolled back at its end
}

TEST_P(ThreadsTest, RollbackLeavesTheHoldsTheFilesKnowOf) {
  File<Cliente> other(ClientesDecl());
  ASSERT_TRUE(other.Open());
  cli.Hold();
  ASSERT_TRUE(GetCodigo(cli, 1));
  ASSERT_TRUE(Logout(1, {&cli, &other}));
  cli.Release();  // released inside the transaction
  other.Hold();
  ASSERT_TRUE(GetCodigo(other, 2));  // held inside the transaction
  ASSERT_TRUE(Rollback());
  EXPECT_FALSE(cli.Held());
  EXPECT_TRUE(other.Held());
  OnOtherThread([&](File<Cliente>& f) {
    f.Hold();
    EXPECT_TRUE(GetCodigo(f, 1));  // not left held by the rollback
    f.Hold();
    EXPECT_FALSE(GetCodigo(f, 2));  // still held by `other`
    EXPECT_EQ(ErrorCode(), kRecordHeld);
  });
}

}  // namespace
}  // namespace merix::rt::testing
