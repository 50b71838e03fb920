// Several processes on one data folder: a killed holder's hold is taken over after the recovery
// time, a process killed in the middle of a transaction changes nothing (nor one whose
// transaction would span the data and the work database), and processes updating the same
// records through holds and watches lose no update (on the server as two workstations, each with
// a data folder of its own naming the same server).
//
// The other processes are this test program started again with MERIX_DATA_CHILD naming their
// part (ChildProcess.Run below), on the parent's data folder (or a station's own) and database
// server.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "runtime/core/locale.h"
#include "runtime/data/file.h"
#include "runtime/data/process.h"
#include "runtime/data/transaction.h"
#include "tests/runtime/data/fixture.h"
#include "tests/support/child_process.h"

namespace merix::rt::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kCustomers = 20;  // customers touched by each transaction of the writer
constexpr int kShared = 3;      // records the workers fight over
constexpr int kRounds = 60;     // updates per worker thread

using merix::testing::Touch;
using merix::testing::WaitForFile;

// A child process on `data_folder` (the parent's, or a station's own) and the parent's server.
pid_t Spawn(const std::string& part, const DataFolder& folder, const std::string& data_folder) {
  return merix::testing::SpawnTestProcess("ChildProcess.Run",
                                          {{"MERIX_DATA_CHILD", part},
                                           {"MERIX_DATA_DIR", data_folder},
                                           {"MERIX_DATA_SERVER", folder.server()}});
}
pid_t Spawn(const std::string& part, const DataFolder& folder) {
  return Spawn(part, folder, folder.path());
}

bool GetCodigo(File<Cliente>& f, std::uint32_t codigo) {
  f.Clear();
  f.rec.Codigo = codigo;
  return f.Get(0);
}

// ---- the parts the child processes play --------------------------------------------------------

// Tells the parent, in "retenido", when the hold was stamped: between two readings of the clock
// holds are stamped with.
void HoldAndWait(const std::string& folder) {
  File<Cliente> f(ClientesDecl());
  if (!f.Open()) return;
  f.Hold();
  const std::int64_t before = NowMillis();
  if (!GetCodigo(f, 1)) return;
  const std::int64_t after = NowMillis();
  std::ofstream(folder + "/retenido") << before << " " << after << "\n";
  Touch(folder + "/listo");
  merix::testing::WaitToBeKilled();
}

// Each transaction adds one note and one to the balance of every customer, so a consistent file
// always has every balance equal to the number of notes. The parent hears of the first commit.
void WriteForever(const std::string& folder) {
  File<Cliente> cli(ClientesDecl());
  File<Nota> notas(NotasDecl());
  if (!cli.Open() || !notas.Open()) return;
  bool told = false;
  for (;;) {
    if (!Logout(5, {&cli, &notas})) continue;
    std::int64_t n = notas.Records();
    notas.rec.Codigo = static_cast<std::uint32_t>(n + 1);
    notas.rec.Texto = "nota " + std::to_string(n + 1);
    bool ok = notas.Add();
    for (std::uint32_t c = 1; ok && c <= kCustomers; ++c) {
      ok = GetCodigo(cli, c);
      cli.rec.Saldo += 1;
      ok = ok && cli.Put();
    }
    if (!ok || !Commit()) {
      if (InTransaction() && !Rollback()) return;
      continue;
    }
    if (!told) {
      Touch(folder + "/listo");
      told = true;
    }
  }
}

// A work file of details (in the per-user work database) and its headers in the notes file.
struct Detalle {
  std::uint32_t Codigo = 0;
  std::uint32_t Nota = 0;
};
const FileDecl& DetallesDecl() {
  static const FileDecl d = RecordDecl<Detalle>("Detalles", "DET", "C:\\Detalles.dat")
                                .Field("DET:Codigo", &Detalle::Codigo)
                                .Field("DET:Nota", &Detalle::Nota)
                                .Key("DET:DET01", "Codigo", {"DET:Codigo"}, kPrimary)
                                .Build();
  return d;
}
constexpr int kDetailsPerHeader = 3;

// Loops "three details in the work file, their header in the notes file, commit", telling the
// parent when the first round is over.
void WriteHeadersAndDetails(const std::string& folder) {
  File<Nota> notas(NotasDecl());
  File<Detalle> detalles(DetallesDecl());
  if (!notas.Open() || !detalles.Open()) return;
  for (std::uint32_t round = 1;; ++round) {
    {
      Transaction t;
      bool ok = t.Started();
      for (int d = 0; ok && d < kDetailsPerHeader; ++d) {
        detalles.rec.Codigo = round * kDetailsPerHeader + static_cast<std::uint32_t>(d);
        detalles.rec.Nota = round;
        ok = detalles.Add();
      }
      notas.rec.Codigo = round;
      notas.rec.Texto = "cabecera " + std::to_string(round);
      // Refused: the transaction would be committed one database at a time. Going on regardless
      // must not keep half of it either.
      static_cast<void>(notas.Add());
      static_cast<void>(t.Commit());
    }
    if (round == 1) Touch(folder + "/listo");
  }
}

// Four threads add one to the shared records, half of the rounds under a hold and half under a
// watch; a watched write refused with 89 must find the record really changed, and is tried
// again. A hold is first asked without waiting: refused (43, with its message) it is asked again
// with a wait. The hold is kept a moment, so that the others meet it.
void Work(const std::string& folder) {
  std::atomic<int> increments{0}, conflicts{0}, wrong{0}, failures{0}, refused{0};
  const std::string held_text(core::FileErrorText(kRecordHeld));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      File<Cliente> f(ClientesDecl());
      if (!f.Open()) {
        ++failures;
        return;
      }
      for (int i = 0; i < kRounds; ++i) {
        auto codigo = static_cast<std::uint32_t>((i + t) % kShared + 1);
        if ((i + t) % 2 == 0) {
          f.Hold();
          if (!GetCodigo(f, codigo)) {
            if (ErrorCode() != kRecordHeld || held_text.empty() || Error() != held_text) {
              ++failures;
              continue;
            }
            ++refused;
            f.Hold(10);
            if (!GetCodigo(f, codigo)) {
              ++failures;
              continue;
            }
          }
          std::this_thread::sleep_for(2ms);
          f.rec.Saldo += 1;
          if (f.Put()) {
            ++increments;
          } else {
            ++failures;
          }
          f.Release();
          continue;
        }
        for (;;) {
          f.Watch();
          if (!GetCodigo(f, codigo)) {
            ++failures;
            break;
          }
          std::int64_t seen = f.rec.Saldo;
          f.rec.Saldo = seen + 1;
          std::this_thread::sleep_for(2ms);  // room for the others to change it
          if (f.Put()) {
            ++increments;
            break;
          }
          if (ErrorCode() == kChangedByOther) {
            ++conflicts;
            if (!GetCodigo(f, codigo) || f.rec.Saldo == seen) ++wrong;
          } else if (ErrorCode() == kRecordHeld && Error() == held_text) {
            ++refused;
          } else {
            ++failures;
            break;
          }
          std::this_thread::sleep_for(1ms);
        }
      }
    });
  for (auto& th : threads) th.join();
  std::ofstream(folder + "/resultado-" + std::to_string(getpid()))
      << increments << " " << conflicts << " " << wrong << " " << failures << " " << refused
      << "\n";
}

TEST(ChildProcess, Run) {
  const char* part = std::getenv("MERIX_DATA_CHILD");
  const char* folder = std::getenv("MERIX_DATA_DIR");
  const char* server = std::getenv("MERIX_DATA_SERVER");
  if (!part || !folder) GTEST_SKIP() << "runs only as another process of the tests below";
  SetProgramIdentity(merix::testing::TestIdentity());  // the databases the parent opened
  ASSERT_EQ(
      ConfigureStorage({folder, std::string(folder) + "/trabajo", 5000, server ? server : ""}), "");
  std::string p = part;
  if (p == "hold") HoldAndWait(folder);
  if (p == "writer") WriteForever(folder);
  if (p == "headers") WriteHeadersAndDetails(folder);
  if (p == "worker") Work(folder);
}

// ---- the tests
// -----------------------------------------------------------------------------------

class Processes : public BackendTest {};
MERIX_ON_BOTH_BACKENDS(Processes);

// How long the hold of a process that died outlives it: the recovery time of the data folder's
// own database, where nothing else tells a dead holder from a live one.
class SqliteProcesses : public Processes {};
MERIX_ON_SQLITE_ONLY(SqliteProcesses);

TEST_P(SqliteProcesses, HoldOfAKilledProcessIsTakenOverAfterTheRecoveryTime) {
  DataFolder folder{GetParam()};
  File<Cliente> cli(ClientesDecl());
  ASSERT_TRUE(cli.Open());
  ASSERT_EQ(AddCliente(cli, 1, "Uno"), 0);
  pid_t child = Spawn("hold", folder);
  ASSERT_GT(child, 0);
  ASSERT_TRUE(WaitForFile(folder.path() + "/listo", 10s));
  std::int64_t stamped_from = 0, stamped_by = 0;
  std::ifstream(folder.path() + "/retenido") >> stamped_from >> stamped_by;
  ASSERT_GT(stamped_from, 0);
  cli.Send("Recover=0");
  cli.Hold();
  EXPECT_FALSE(GetCodigo(cli, 1));  // a live holder keeps its hold whatever the recovery time
  EXPECT_EQ(ErrorCode(), kRecordHeld);
  cli.Close();
  File<Cliente> exclusive(ClientesDecl());
  EXPECT_FALSE(exclusive.Open(kExclusive));  // the other process has it open
  EXPECT_EQ(ErrorCode(), kAccessDenied);

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(exclusive.Open(kExclusive));  // a dead process's open no longer counts
  exclusive.Close();
  ASSERT_TRUE(cli.Open());
  // The recovery time runs from the hold's stamp: four seconds more than have passed since, so
  // that the first tries come before it however long the steps above took, and a stall of a
  // second or two on a loaded machine still leaves a try before it.
  const int recovery = static_cast<int>((NowMillis() - stamped_from) / 1000) + 4;
  const std::int64_t limit = std::int64_t{recovery} * 1000;
  cli.Send("Recover=" + std::to_string(recovery));
  // Each try is judged by the clock the hold was stamped with: one that ended before the recovery
  // time passed is refused, one that began after it takes the hold. A loaded machine only spaces
  // the tries; the minute on the wall clock is against a hang.
  bool refused = false;
  bool taken = false;
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (!taken && std::chrono::steady_clock::now() < give_up) {
    const std::int64_t began = NowMillis();
    cli.Hold();
    taken = GetCodigo(cli, 1);
    const std::int64_t ended = NowMillis();
    if (ended - stamped_from < limit) {
      EXPECT_FALSE(taken) << "taken " << ended - stamped_from
                          << " ms after the hold, before the recovery time of " << limit << " ms";
    }
    if (began - stamped_by >= limit) {
      ASSERT_TRUE(taken) << "still refused " << began - stamped_by
                         << " ms after the hold, past the recovery time of " << limit << " ms";
    }
    if (!taken) {
      EXPECT_EQ(ErrorCode(), kRecordHeld);
      refused = true;
      std::this_thread::sleep_for(100ms);
    }
  }
  EXPECT_TRUE(refused);  // dead, but not for long enough
  ASSERT_TRUE(taken) << "not taken within a minute";
  EXPECT_TRUE(cli.Held());
  cli.rec.Saldo = 10;
  EXPECT_TRUE(cli.Put());
}

// Who holds a record is known at once, also for a holder that has just been killed, while HELD
// (and the hold itself) still waits out the recovery time.
TEST_P(SqliteProcesses, TheHolderOfARecordIsToldLiveOrDeadAtOnce) {
  DataFolder folder{GetParam()};
  File<Cliente> cli(ClientesDecl());
  ASSERT_TRUE(cli.Open());
  ASSERT_EQ(AddCliente(cli, 1, "Uno"), 0);
  ASSERT_EQ(AddCliente(cli, 2, "Dos"), 0);
  ASSERT_TRUE(GetCodigo(cli, 2));
  EXPECT_EQ(cli.Holder(), HolderState::kNone);
  cli.Hold();
  ASSERT_TRUE(GetCodigo(cli, 2));
  EXPECT_EQ(cli.Holder(), HolderState::kAsker);
  std::thread([] {
    File<Cliente> other(ClientesDecl());
    ASSERT_TRUE(other.Open());
    ASSERT_TRUE(GetCodigo(other, 2));
    EXPECT_EQ(other.Holder(), HolderState::kLive);  // another thread of a running process
  }).join();
  cli.Release();

  pid_t child = Spawn("hold", folder);
  ASSERT_GT(child, 0);
  ASSERT_TRUE(WaitForFile(folder.path() + "/listo", 10s));
  ASSERT_TRUE(GetCodigo(cli, 1));
  EXPECT_EQ(cli.Holder(), HolderState::kLive);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(cli.Holder(), HolderState::kDead);
  EXPECT_EQ(cli.Send("HELD"), "ON");  // the recovery time (10 s) has not passed
}

// Starts a child playing `part`, waits until it says its work is under way ("listo"), lets it go
// on for 5 to 45 ms and kills it. False when it never said so or did not die by the kill.
bool RunAndKill(const std::string& part, const DataFolder& folder, std::mt19937& random) {
  std::filesystem::remove(folder.path() + "/listo");
  pid_t child = Spawn(part, folder);
  if (child <= 0) return false;
  const bool told = WaitForFile(folder.path() + "/listo", 60s);
  if (told) std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 40));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return told && WIFSIGNALED(status);
}

// Kills the writer `rounds` times at a random moment after its first commit, and checks after
// each kill that every customer's balance equals the number of notes. `busy` counts the rounds in
// which the writer had committed more than once.
void KillTheWriter(DataFolder& folder, int rounds, int& busy) {
  busy = 0;
  {
    File<Cliente> cli(ClientesDecl());
    File<Nota> notas(NotasDecl());
    ASSERT_TRUE(cli.Open());
    ASSERT_TRUE(notas.Open());
    for (std::uint32_t c = 1; c <= kCustomers; ++c)
      ASSERT_EQ(AddCliente(cli, c, "c" + std::to_string(c)), 0);
  }
  std::mt19937 random(12345);
  std::int64_t last = 0;
  for (int round = 0; round < rounds; ++round) {
    ASSERT_TRUE(RunAndKill("writer", folder, random)) << "round " << round;

    File<Cliente> cli(ClientesDecl());
    File<Nota> notas(NotasDecl());
    ASSERT_TRUE(cli.Open()) << round << " " << ErrorCode();
    ASSERT_TRUE(notas.Open()) << round;
    std::int64_t n = notas.Records();
    ASSERT_GT(n, last) << "round " << round << ": the commit the writer told of is gone";
    if (n > last + 1) ++busy;
    last = n;
    cli.Set(0);
    int customers = 0;
    while (cli.Next()) {
      ++customers;
      ASSERT_EQ(cli.rec.Saldo, n) << "round " << round << ", customer " << cli.rec.Codigo;
    }
    ASSERT_EQ(customers, kCustomers);
  }
}

TEST_P(Processes, ProcessKilledInTheMiddleOfAMultiFileChangeLeavesEveryFileAsItWas) {
  DataFolder folder{GetParam()};
  int busy = 0;
  KillTheWriter(folder, 50, busy);
}

// Whether the kills above land in the middle of work: a machine too slow for the writer to commit
// more than once in 5 to 45 ms fails here (this test carries the CTest label "progress").
TEST_P(Processes, WriterCommitsAgainBetweenItsFirstCommitAndTheKill) {
  DataFolder folder{GetParam()};
  int busy = 0;
  KillTheWriter(folder, 20, busy);
  EXPECT_GT(busy, 5);
}

// One transaction over details in a work file and their header in a data file is refused whole,
// so a process killed at any moment leaves neither a header without its details nor details
// without their header.
TEST_P(Processes, ProcessKilledWritingHeadersAndDetailsInTwoDatabasesLeavesNoHalf) {
  DataFolder folder{GetParam()};
  std::mt19937 random(54321);
  for (int round = 0; round < 100; ++round) {
    ASSERT_TRUE(RunAndKill("headers", folder, random)) << "round " << round;

    File<Nota> notas(NotasDecl());
    File<Detalle> detalles(DetallesDecl());
    ASSERT_TRUE(notas.Open());
    ASSERT_TRUE(detalles.Open());
    std::map<std::uint32_t, int> details_of;
    detalles.Set(0);
    while (detalles.Next()) ++details_of[detalles.rec.Nota];
    std::set<std::uint32_t> headers;
    notas.Set(0);
    while (notas.Next()) headers.insert(notas.rec.Codigo);
    for (std::uint32_t h : headers)
      ASSERT_EQ(details_of[h], kDetailsPerHeader) << "round " << round << ", header " << h;
    for (const auto& [h, n] : details_of)
      ASSERT_TRUE(headers.count(h)) << "round " << round << ": details of missing header " << h;
  }
}

// Two workstations: on the server each process has a data folder of its own naming it.
TEST_P(Processes, TwoProcessesOfFourThreadsLoseNoUpdateThroughHoldsAndWatches) {
  DataFolder folder{GetParam()};
  {
    File<Cliente> cli(ClientesDecl());
    ASSERT_TRUE(cli.Open());
    for (std::uint32_t c = 1; c <= kShared; ++c)
      ASSERT_EQ(AddCliente(cli, c, "c" + std::to_string(c)), 0);
  }
  const std::string stations[2] = {StationFolder(folder, "a"), StationFolder(folder, "b")};
  const pid_t workers[2] = {Spawn("worker", folder, stations[0]),
                            Spawn("worker", folder, stations[1])};
  ASSERT_GT(workers[0], 0);
  ASSERT_GT(workers[1], 0);
  for (pid_t p : workers) {
    int status = 0;
    waitpid(p, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  long increments = 0, conflicts = 0, refusals = 0;
  for (int s = 0; s < 2; ++s) {
    std::ifstream in(stations[s] + "/resultado-" + std::to_string(workers[s]));
    long inc = -1, conf = -1, wrong = -1, failures = -1, refused = -1;
    in >> inc >> conf >> wrong >> failures >> refused;
    EXPECT_EQ(wrong, 0) << "an 89 for a record that had not changed";
    EXPECT_EQ(failures, 0) << "a failure other than 89, or 43 without its message";
    EXPECT_EQ(inc, 4 * kRounds);
    increments += inc;
    conflicts += conf;
    refusals += refused;
  }
  File<Cliente> cli(ClientesDecl());
  ASSERT_TRUE(cli.Open());
  std::int64_t total = 0;
  cli.Set(0);
  while (cli.Next()) total += cli.rec.Saldo;
  EXPECT_EQ(total, increments);  // every update counted is in the file
  EXPECT_GT(conflicts, 0);       // the watches did meet changes
  EXPECT_GT(refusals, 0);        // and the holds were refused to the others
}

}  // namespace
}  // namespace merix::rt::testing
