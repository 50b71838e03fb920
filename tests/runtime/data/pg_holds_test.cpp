// Holds, opens and primed records on the server between stations: a hold is the session's until
// it lets go once; another session is refused and told who holds; a killed process or a closed
// connection frees its holds at once; a session the server still thinks alive but which names a
// process of this host that has ended keeps its hold for the recovery time and is then ended;
// opens conflict by their sharing across connections and a dead session's open goes; a killed
// process's primed record is removed.
//
// The "other stations" are second connections of this test, raw sessions that name an owner of
// their own (FakeStation), and this test program started again as a child (PgHoldsChild.Run).
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "runtime/data/pg_internal.h"
#include "runtime/data/process.h"
#include "tests/support/child_process.h"
#include "tests/support/pg_server.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt {
namespace {

using namespace std::chrono_literals;
using merix::testing::NewPgDatabase;
using merix::testing::PgServer;
using merix::testing::TemporaryFolders;

constexpr int kRecovery = 1;              // seconds
const char kDeadHere[] = "2147483646:1";  // no process has this identity

TableSpec Spec(const std::string& name = "Clientes") {
  TableSpec s;
  s.name = name;
  return s;
}

std::unique_ptr<pg::PgConnection> Connect(const std::string& server, int busy_ms = 5000) {
  Status status;
  auto c = OpenPgConnection({"/nonexistent", "/nonexistent", busy_ms, server}, status);
  EXPECT_TRUE(status.ok()) << status.file_text;
  return std::unique_ptr<pg::PgConnection>(static_cast<pg::PgConnection*>(c.release()));
}

// A session of its own that calls itself `name`, as another station's would.
struct FakeStation {
  FakeStation(const std::string& server, const std::string& name) {
    const char* keys[] = {"dbname", "application_name", nullptr};
    const char* values[] = {server.c_str(), name.c_str(), nullptr};
    conn = PQconnectdbParams(keys, values, 1);
  }
  ~FakeStation() { PQfinish(conn); }
  bool Run(const std::string& sql) {
    pg::Result r(PQexec(conn, sql.c_str()));
    const auto s = PQresultStatus(r.get());
    return s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK;
  }
  bool Alive() { return Run("SELECT 1"); }
  int Pid() const { return PQbackendPID(conn); }
  PGconn* conn;
};

std::string NameOf(const std::string& process, const std::string& host = pg::ThisHost()) {
  return "merix|1|" + process + "|" + host;
}

class PgHoldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (PgServer().empty()) GTEST_SKIP() << merix::testing::kNoPgServer;
    server_ = NewPgDatabase();
    a_ = Connect(server_);
    b_ = Connect(server_);
    ASSERT_TRUE(a_ && b_);
  }
  std::int32_t Id(const TableSpec& spec) {
    Status status;
    std::int32_t id = a_->TableId(spec, status);
    EXPECT_NE(id, 0) << status.file_text;
    return id;
  }
  bool Hold(pg::PgConnection& c, std::int64_t position, Status& status, int recovery = kRecovery,
            const TableSpec& spec = Spec()) {
    status = Status();
    return c.Hold(spec, position, c.owner(), recovery, status);
  }
  HolderState Who(pg::PgConnection& c, std::int64_t position, const TableSpec& spec = Spec()) {
    Status status;
    HolderState s = c.WhoHolds(spec, position, c.owner(), status);
    EXPECT_TRUE(status.ok()) << status.file_text;
    return s;
  }
  // A session that was closed or killed leaves within moments: its locks first, then its place
  // among the server's sessions (`which`, a condition on pg_stat_activity with $1).
  bool GoneSoon(const std::string& which, const pg::Params& params) {
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(20ms)) {
      Status status;
      pg::Result r =
          b_->Query("SELECT count(*) FROM pg_stat_activity WHERE " + which, params, status);
      if (r && r.Int(0, 0) == 0) return true;
    }
    return false;
  }
  bool GoneSoon(int pid) { return GoneSoon("pid = $1", pg::Params().Int4(pid)); }
  std::string server_;
  std::unique_ptr<pg::PgConnection> a_, b_;
};

// ---- who a session is ---------------------------------------------------------------------------

TEST_F(PgHoldsTest, EachSessionNamesItsOwnerInAWayOtherStationsReadBack) {
  Status status;
  pg::Result r = a_->Query("SELECT current_setting('application_name')", status);
  ASSERT_TRUE(r) << status.file_text;
  auto me = pg::ParseSessionName(r.Text(0, 0));
  ASSERT_TRUE(me) << r.Text(0, 0);
  EXPECT_EQ(me->host, pg::ThisHost());
  EXPECT_EQ(me->process, ProcessIdentity());
  EXPECT_EQ(me->thread, a_->owner().thread);

  struct Case {
    std::string name;
    bool ours;
  };
  const Case cases[] = {
      {pg::SessionName({"123:456", 7}), true},
      {"merix|7|123:456|otra-estacion", true},
      {"psql", false},
      {"merix|siete|123:456|h", false},
      {"merix|7|123:456", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_LE(k.name.size(), 63u);
    auto o = pg::ParseSessionName(k.name);
    ASSERT_EQ(o.has_value(), k.ours);
    if (o) {
      EXPECT_EQ(o->process, "123:456");
      EXPECT_EQ(o->thread, 7);
    }
  }
}

// ---- holds between two connections -------------------------------------------------------------

TEST_F(PgHoldsTest, AHoldIsTheSessionsUntilItLetsGoOnce) {
  enum Act { kHold, kRelease, kAsk, kBegin, kRollback, kReleaseAll };
  struct Step {
    const char* what;
    char who;  // 'a' or 'b'
    Act act;
    std::int64_t position;
    bool ok;           // for kHold
    HolderState seen;  // WhoHolds(position) asked by the other connection afterwards
  };
  const Step steps[] = {
      {"a holds 1", 'a', kHold, 1, true, HolderState::kLive},
      {"a holds 1 again: still one lock", 'a', kHold, 1, true, HolderState::kLive},
      {"b is refused", 'b', kHold, 1, false, HolderState::kAsker},
      {"one release frees it", 'a', kRelease, 1, true, HolderState::kNone},
      {"b holds it now", 'b', kHold, 1, true, HolderState::kLive},
      {"a is refused", 'a', kHold, 1, false, HolderState::kAsker},
      {"b lets go", 'b', kRelease, 1, true, HolderState::kNone},
      // A hold inside a transaction outlives its rollback; the file takes it again.
      {"a begins", 'a', kBegin, 0, true, HolderState::kNone},
      {"a holds 2 in the transaction", 'a', kHold, 2, true, HolderState::kLive},
      {"a rolls back and its files hold again", 'a', kRollback, 2, true, HolderState::kLive},
      {"b still refused", 'b', kHold, 2, false, HolderState::kAsker},
      // A hold no file takes again after the rollback goes at the next call.
      {"a holds 3", 'a', kHold, 3, true, HolderState::kLive},
      {"a begins again", 'a', kBegin, 0, true, HolderState::kNone},
      {"a rolls back, its files holding 2 only", 'a', kRollback, 2, true, HolderState::kLive},
      {"a's next call lets go of 3", 'a', kAsk, 3, true, HolderState::kNone},
      {"b takes 3", 'b', kHold, 3, true, HolderState::kLive},
      {"a ends: every hold goes", 'a', kReleaseAll, 2, true, HolderState::kNone},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    pg::PgConnection& me = s.who == 'a' ? *a_ : *b_;
    pg::PgConnection& other = s.who == 'a' ? *b_ : *a_;
    Status status;
    switch (s.act) {
      case kHold:
        EXPECT_EQ(Hold(me, s.position, status), s.ok) << status.file_text;
        if (!s.ok) {
          EXPECT_EQ(status.code, kRecordHeld);
        }
        break;
      case kRelease:
        me.Release(Spec(), s.position, me.owner());
        break;
      case kAsk:
        Who(me, s.position);
        break;
      case kBegin:
        ASSERT_TRUE(me.Begin(1000, status)) << status.file_text;
        break;
      case kRollback:  // as EndTransaction does it: every hold dropped, the files' taken again
        ASSERT_TRUE(me.Rollback(status)) << status.file_text;
        me.ReleaseThread(me.owner(), true);
        EXPECT_TRUE(Hold(me, s.position, status)) << status.file_text;
        break;
      case kReleaseAll:
        me.ReleaseThread(me.owner(), false);
        break;
    }
    if (s.position) {
      EXPECT_EQ(Who(other, s.position), s.seen);
    }
  }
  Status status;
  EXPECT_TRUE(Hold(*b_, 3, status)) << "b's own hold";
  EXPECT_TRUE(a_->HeldByOther(Spec(), 3, a_->owner(), kRecovery, status));
  EXPECT_FALSE(b_->HeldByOther(Spec(), 3, b_->owner(), kRecovery, status));
}

TEST_F(PgHoldsTest, HoldsThatTheServerCannotKeepAreRefusedInSpanish) {
  Status status;
  EXPECT_FALSE(Hold(*a_, 2147483648LL, status));
  EXPECT_EQ(status.code, kDriverError);
  EXPECT_NE(status.file_text.find("no se puede retener"), std::string::npos) << status.file_text;
  EXPECT_EQ(Who(*a_, 2147483648LL), HolderState::kNone);
  EXPECT_TRUE(Hold(*a_, 2147483647LL, status)) << status.file_text;
  a_->ReleaseThread(a_->owner(), false);

  std::int64_t held = 0;
  while (Hold(*a_, held + 1, status)) ++held;
  EXPECT_EQ(held, 2000);
  EXPECT_EQ(status.code, kDriverError);
  EXPECT_NE(status.file_text.find("2000"), std::string::npos) << status.file_text;
  a_->Release(Spec(), 1, a_->owner());
  EXPECT_TRUE(Hold(*a_, held + 1, status)) << status.file_text;
}

// ---- holders that the server thinks alive -----------------------------------------------------

// A dead holder keeps its hold for the recovery time while the server thinks its connection
// alive: only a session that names a process of this host that has ended is taken over, and only
// after it has been idle for the recovery time.
TEST_F(PgHoldsTest, ADeadHolderWhoseConnectionLivesKeepsItsHoldForTheRecoveryTime) {
  struct Case {
    const char* what;
    std::string name;      // the holder session's application_name
    bool by_write;         // taken over by a write's ClearStaleHold instead of a hold
    HolderState who;       // as this station sees it
    bool taken;            // after the recovery time
    bool names_elsewhere;  // the refusal says another station holds it
  };
  const Case cases[] = {
      {"a process of this host that ended", NameOf(kDeadHere), false, HolderState::kDead, true,
       false},
      {"the same, met by a write", NameOf(kDeadHere), true, HolderState::kDead, true, false},
      {"a process of this host that runs", NameOf(ProcessIdentity()), false, HolderState::kLive,
       false, false},
      {"a process of another host", NameOf(kDeadHere, "otra-estacion"), false, HolderState::kLive,
       false, true},
      {"a session of some other program", "psql", false, HolderState::kLive, false, true},
  };
  const std::int32_t id = Id(Spec());
  std::vector<std::unique_ptr<FakeStation>> holders;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& k = cases[i];
    SCOPED_TRACE(k.what);
    holders.push_back(std::make_unique<FakeStation>(server_, k.name));
    ASSERT_TRUE(holders.back()->Run("SELECT pg_advisory_lock(" + std::to_string(id) + ", " +
                                    std::to_string(i + 1) + ")"));
  }
  // The same answers for all of them at once, as the maintenance walk asks.
  auto all_at_once = [&](bool recovered) {
    Status status;
    const auto rows = a_->HeldRows(Spec(), 1, std::size(cases), a_->owner(), kRecovery, status);
    EXPECT_TRUE(status.ok()) << status.file_text;
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].what);
      EXPECT_EQ(rows[i].position, static_cast<std::int64_t>(i + 1));
      EXPECT_EQ(rows[i].holder, cases[i].who);
      EXPECT_EQ(rows[i].refuses, !(recovered && cases[i].taken));
    }
  };
  all_at_once(false);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& k = cases[i];
    SCOPED_TRACE(k.what);
    Status status;
    EXPECT_FALSE(k.by_write ? a_->ClearStaleHold(Spec(), i + 1, a_->owner(), kRecovery, status)
                            : Hold(*a_, i + 1, status))
        << "before the recovery time";
    EXPECT_EQ(status.code, kRecordHeld);
    EXPECT_EQ(Who(*a_, i + 1), k.who);
    EXPECT_TRUE(a_->HeldByOther(Spec(), i + 1, a_->owner(), kRecovery, status));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(kRecovery * 1000 + 200));
  all_at_once(true);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& k = cases[i];
    SCOPED_TRACE(k.what);
    Status status;
    EXPECT_EQ(a_->HeldByOther(Spec(), i + 1, a_->owner(), kRecovery, status), !k.taken);
    bool done = k.by_write ? a_->ClearStaleHold(Spec(), i + 1, a_->owner(), kRecovery, status)
                           : Hold(*a_, i + 1, status);
    EXPECT_EQ(done, k.taken) << status.file_text;
    EXPECT_EQ(holders[i]->Alive(), !k.taken);
    if (k.taken) {
      EXPECT_EQ(Who(*b_, i + 1), k.by_write ? HolderState::kNone : HolderState::kLive);
    }
    if (!k.taken) {
      EXPECT_EQ(status.code, kRecordHeld);
      EXPECT_EQ(status.file_text.find("otra estación") != std::string::npos, k.names_elsewhere)
          << status.file_text;
    }
  }
}

// A station whose role may not end the dead holder's session (another role's, a superuser's) keeps
// away from the record and says why.
TEST_F(PgHoldsTest, ADeadHolderThatMayNotBeEndedKeepsItsHoldAndTheRefusalSaysWhy) {
  Status status;
  pg::Result db = a_->Query("SELECT current_database()", status);
  ASSERT_TRUE(db) << status.file_text;
  const std::string role = std::string(db.Text(0, 0)) + "_sin_senal";
  ASSERT_TRUE(a_->Exec("CREATE ROLE " + role +
                           " LOGIN IN ROLE pg_read_all_stats; GRANT ALL ON "
                           "DATABASE " +
                           std::string(db.Text(0, 0)) + " TO " + role +
                           "; GRANT ALL ON SCHEMA merix TO " + role +
                           "; GRANT ALL ON ALL TABLES IN SCHEMA merix TO " + role +
                           "; GRANT ALL ON ALL SEQUENCES IN SCHEMA merix TO " + role,
                       status))
      << status.file_text;
  FakeStation holder(server_, NameOf(kDeadHere));
  ASSERT_TRUE(holder.Run("SELECT pg_advisory_lock(" + std::to_string(Id(Spec())) + ", 1)"));
  auto weak = Connect(server_ + " user=" + role);
  ASSERT_TRUE(weak);
  std::this_thread::sleep_for(std::chrono::milliseconds(kRecovery * 1000 + 200));
  EXPECT_EQ(Who(*weak, 1), HolderState::kDead);
  EXPECT_FALSE(Hold(*weak, 1, status));
  EXPECT_EQ(status.code, kRecordHeld);
  EXPECT_NE(status.file_text.find("no se pudo cortar su conexión"), std::string::npos)
      << status.file_text;
  EXPECT_TRUE(holder.Alive());
}

// A closed connection frees its holds at once: the server ends the session's locks with it, and
// the connection that lost its session says so and is opened anew.
TEST_F(PgHoldsTest, AClosedConnectionFreesItsHoldsAtOnce) {
  Status status;
  ASSERT_TRUE(Hold(*a_, 1, status)) << status.file_text;
  ASSERT_FALSE(Hold(*b_, 1, status, 3600));
  const int pid = PQbackendPID(a_->conn());
  a_.reset();
  ASSERT_TRUE(GoneSoon(pid));
  EXPECT_TRUE(Hold(*b_, 1, status, 3600)) << status.file_text;

  auto c = Connect(server_);
  ASSERT_TRUE(Hold(*c, 2, status)) << status.file_text;
  EXPECT_FALSE(c->Outdated());
  ASSERT_TRUE(b_->Query("SELECT pg_terminate_backend($1, 2000)",
                        pg::Params().Int4(PQbackendPID(c->conn())), status));
  EXPECT_TRUE(Hold(*b_, 2, status, 3600)) << status.file_text;
  Status lost;
  EXPECT_FALSE(Hold(*c, 3, lost));
  EXPECT_TRUE(c->Outdated());
  EXPECT_NE(lost.file_text.find("retenciones de registros"), std::string::npos) << lost.file_text;
}

// ---- opens -------------------------------------------------------------------------------------

TEST_F(PgHoldsTest, OpensConflictByTheirSharingAcrossConnections) {
  struct Case {
    const char* what;
    int first, second;
    bool allowed;
  };
  const Case cases[] = {
      {"both read and write, deny none", 0x42, 0x42, true},
      {"deny write against a writer", 0x20, 0x42, false},
      {"deny write against a reader", 0x20, 0x40, true},
      {"exclusive against a reader", 0x12, 0x40, false},
      {"a reader against exclusive", 0x40, 0x12, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const TableSpec spec = Spec(std::string("T") + k.what);
    Status status;
    ASSERT_TRUE(a_->RegisterOpen(spec, a_->owner(), 1, k.first, status)) << status.file_text;
    Status second;
    EXPECT_EQ(b_->RegisterOpen(spec, b_->owner(), 2, k.second, second), k.allowed);
    if (!k.allowed) {
      EXPECT_EQ(second.code, kAccessDenied);
    }
    b_->UnregisterOpen(spec, b_->owner(), 2);
    a_->UnregisterOpen(spec, a_->owner(), 1);
    EXPECT_TRUE(b_->RegisterOpen(spec, b_->owner(), 2, k.second, status)) << status.file_text;
  }
}

TEST_F(PgHoldsTest, TheOpenOfADeadSessionOrProcessIsDropped) {
  struct Case {
    const char* what;
    std::string name;
    bool closed;  // the session ends before the other station opens
    bool counts;
  };
  const Case cases[] = {
      {"a closed session", NameOf(ProcessIdentity()), true, false},
      {"a live session of a process of this host that ended", NameOf(kDeadHere), false, false},
      {"a live session of a running process", NameOf(ProcessIdentity()), false, true},
      {"a live session of another host", NameOf(kDeadHere, "otra-estacion"), false, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const TableSpec spec = Spec(std::string("T") + k.what);
    auto other = std::make_unique<FakeStation>(server_, k.name);
    ASSERT_TRUE(other->Run(
        "INSERT INTO merix.merix_aperturas VALUES('" + spec.name +
        "', '1:1', 1, 1, 18, pg_backend_pid(), (SELECT backend_start FROM pg_stat_activity WHERE "
        "pid = pg_backend_pid()))"));
    if (k.closed) {
      const int pid = other->Pid();
      other.reset();
      ASSERT_TRUE(GoneSoon(pid));
    }
    Status status;
    EXPECT_EQ(a_->RegisterOpen(spec, a_->owner(), 1, 0x42, status), !k.counts) << status.file_text;
  }
}

// ---- primed records ----------------------------------------------------------------------------

TEST_F(PgHoldsTest, OnlyTheMarksOfEndedOwnersAreRemoved) {
  Status status;
  ASSERT_TRUE(
      a_->Exec("CREATE TABLE merix.\"Clientes\"(\"_pos\" bigint GENERATED ALWAYS AS "
               "IDENTITY PRIMARY KEY, n int); INSERT INTO merix.\"Clientes\"(n) "
               "VALUES (1), (2)",
               status))
      << status.file_text;
  ASSERT_TRUE(a_->MarkPrimed(Spec(), 1, a_->owner(), status)) << status.file_text;
  int pid = 0;
  {
    FakeStation gone(server_, NameOf(ProcessIdentity()));
    pid = gone.Pid();
    ASSERT_TRUE(
        gone.Run("INSERT INTO merix.merix_primados VALUES ('Clientes', 2, '1:1', 1, "
                 "pg_backend_pid(), now()), ('Ausente', 7, '1:1', 1, pg_backend_pid(), "
                 "now())"));
  }
  ASSERT_TRUE(GoneSoon(pid));
  EXPECT_EQ(b_->RemoveDeadPrimed(Spec(), status), 1);
  EXPECT_TRUE(status.ok()) << status.file_text;
  EXPECT_TRUE(b_->IsPrimed(Spec(), 1, status)) << "its owner runs";
  EXPECT_FALSE(b_->IsPrimed(Spec(), 2, status));
  pg::Result r = b_->Query("SELECT n FROM merix.\"Clientes\"", status);
  ASSERT_TRUE(r);
  EXPECT_EQ(r.Rows(), 1);
  EXPECT_EQ(b_->RemoveDeadPrimed(Spec("Ausente"), status), 0) << "a file that is not there";
  EXPECT_TRUE(status.ok()) << status.file_text;
  EXPECT_FALSE(b_->IsPrimed(Spec("Ausente"), 7, status));
  ASSERT_TRUE(a_->EndPriming(Spec(), 1, status));
  EXPECT_FALSE(b_->IsPrimed(Spec(), 1, status));
}

// ---- a killed station ---------------------------------------------------------------------------

// The child's part: opens the file, holds record 1 and primes record 2, then waits to be killed.
TEST(PgHoldsChild, Run) {
  const char* server = std::getenv("MERIX_PG_HOLDS_SERVER");
  const char* folder = std::getenv("MERIX_PG_HOLDS_DIR");
  if (!server || !folder) GTEST_SKIP() << "runs only as another process of the tests above";
  auto c = Connect(server);
  ASSERT_TRUE(c);
  Status status;
  ASSERT_TRUE(c->RegisterOpen(Spec(), c->owner(), 1, 0x42, status));
  ASSERT_TRUE(c->Hold(Spec(), 1, c->owner(), 10, status));
  ASSERT_TRUE(c->MarkPrimed(Spec(), 2, c->owner(), status));
  merix::testing::Touch(std::string(folder) + "/listo");
  merix::testing::WaitToBeKilled();
}

TEST_F(PgHoldsTest, AKilledStationsHoldsOpensAndPrimedRecordsGoAtOnce) {
  TemporaryFolders folders;
  Status status;
  ASSERT_TRUE(
      a_->Exec("CREATE TABLE merix.\"Clientes\"(\"_pos\" bigint GENERATED ALWAYS AS "
               "IDENTITY PRIMARY KEY, n int); INSERT INTO merix.\"Clientes\"(n) "
               "VALUES (1), (2)",
               status));
  pid_t child = merix::testing::SpawnTestProcess(
      "PgHoldsChild.Run",
      {{"MERIX_PG_HOLDS_SERVER", server_}, {"MERIX_PG_HOLDS_DIR", folders.DataText()}});
  ASSERT_GT(child, 0);
  ASSERT_TRUE(merix::testing::WaitForFile(folders.DataText() + "/listo", 20s));
  const int kLongRecovery = 3600;
  EXPECT_FALSE(Hold(*a_, 1, status, kLongRecovery));
  EXPECT_EQ(Who(*a_, 1), HolderState::kLive);
  EXPECT_FALSE(a_->RegisterOpen(Spec(), a_->owner(), 1, 0x12, status));
  EXPECT_EQ(a_->RemoveDeadPrimed(Spec(), status), 0);

  ASSERT_TRUE(merix::testing::KillAndReap(child));
  ASSERT_TRUE(GoneSoon("application_name LIKE $1",
                       pg::Params().Text("merix|%|" + std::to_string(child) + ":%")));
  EXPECT_TRUE(Hold(*a_, 1, status, kLongRecovery)) << status.file_text;
  EXPECT_TRUE(a_->RegisterOpen(Spec(), a_->owner(), 1, 0x12, status)) << status.file_text;
  EXPECT_EQ(a_->RemoveDeadPrimed(Spec(), status), 1) << status.file_text;
  EXPECT_FALSE(a_->IsPrimed(Spec(), 2, status));
}

}  // namespace
}  // namespace merix::rt
