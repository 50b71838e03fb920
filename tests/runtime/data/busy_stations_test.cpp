// Stations that are only saving never make another station's open or close of a file fail, nor
// one another's saves ask to be tried again: four processes save as fast as they can while
// other processes open and close a file one after another (stations starting and ending), and
// every open, close and save waits for the writer lock for as long as the savers keep finishing
// their writes. On the embedded database the stations share the data folder (one computer); on
// the server each has a data folder of its own naming it (several computers).
//
// The storage's busy limit is one second here, so that a wait which counted the time spent behind
// the others' saves would run out within a short run; and the data folder is in memory where the
// system has a memory file system (/dev/shm), since a disk's flush that stalls for a second on a
// loaded machine keeps the lock with nothing to show for it, which is what the limit is for.
// The counts are small enough for every run of the tests. A larger run is asked for by hand, with
// MERIX_APERTURAS (openers one after another), MERIX_GUARDADOS (saves of each of the four
// stations), MERIX_ESPERA_MS (the busy limit; the program's is 5000) and MERIX_CARPETA (where the
// data folder is made: /tmp puts it on disk); each test prints what it saw: stations ended, rows
// left behind, retry questions and the longest waits.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "runtime/data/file.h"
#include "runtime/data/transaction.h"
#include "tests/runtime/data/fixture.h"
#include "tests/support/child_process.h"

namespace merix::rt::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using merix::testing::TemporaryFolders;
using merix::testing::Touch;
using merix::testing::WaitForFile;

constexpr int kSavers = 4;
// A child that gives no sign for this long has hung; the bound only ends such a wait.
constexpr auto kSilence = 120s;

int Setting(const char* name, int otherwise) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : otherwise;
}

int BusyLimit() {
  return Setting("MERIX_ESPERA_MS", 1000);
}

TemporaryFolders::Options FolderOptions(Backend backend) {
  auto options = merix::testing::BackendOptions(backend, BusyLimit());
  const char* parent = std::getenv("MERIX_CARPETA");
  if (parent && *parent)
    options.parent = parent;
  else if (std::filesystem::is_directory("/dev/shm"))
    options.parent = "/dev/shm";
  return options;
}

long MillisSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Writes a signal file whole: read whole or not at all.
void WriteSignal(const std::string& path, const std::string& text) {
  std::ofstream(path + ".part") << text;
  std::filesystem::rename(path + ".part", path);
}

// ---- the parts the child processes play --------------------------------------------------------

// Saves customers until the file "alto" appears (or `count` of them), each a write of its own or
// a transaction of its own by turns, as a form's OK does; tells how many were saved, how many were
// refused as busy (each a question to try again), how many failed otherwise, and the longest.
void Save(const std::string& signals, int station, int count) {
  long saved = 0, busy = 0, other = 0, longest = 0;
  File<Cliente> cli(ClientesDecl());
  const bool opened = cli.Open();
  Touch(signals + "/listo-" + std::to_string(station));
  if (opened && WaitForFile(signals + "/empieza", kSilence)) {
    const pid_t parent = getppid();
    for (int i = 0; count > 0 ? i < count : !std::filesystem::exists(signals + "/alto"); ++i) {
      if (getppid() != parent) break;  // the test has ended without stopping us
      const auto start = Clock::now();
      cli.Clear();
      cli.rec.Codigo = static_cast<std::uint32_t>(station * 1000000 + i + 1);
      cli.rec.Nombre = "estacion " + std::to_string(station) + " " + std::to_string(i);
      bool ok;
      if (i % 2 == 0) {
        ok = cli.Add();
      } else {
        Transaction t;
        ok = t.Started() && cli.Add() && t.Commit();
      }
      longest = std::max(longest, MillisSince(start));
      if (ok) {
        ++saved;
      } else if (ErrorCode() == kFileLocked) {
        ++busy;
      } else {
        ++other;
      }
    }
  } else {
    other = 1;
  }
  WriteSignal(signals + "/guardado-" + std::to_string(station),
              std::to_string(saved) + " " + std::to_string(busy) + " " + std::to_string(other) +
                  " " + std::to_string(longest) + "\n");
}

// Opens and closes the notes file once, as a station does that starts and ends, tells what came of
// it, and waits to be let go (so that the parent finds it alive while it looks for its row).
void OpenAndClose(const std::string& signals, int opener) {
  File<Nota> notas(NotasDecl());
  auto start = Clock::now();
  const bool opened = notas.Open();
  const int code = opened ? 0 : ErrorCode();
  const long open_ms = MillisSince(start);
  start = Clock::now();
  if (opened) notas.Close();
  const long close_ms = MillisSince(start);
  const std::string n = std::to_string(opener);
  WriteSignal(signals + "/abierto-" + n, std::to_string(code) + " " + std::to_string(open_ms) +
                                             " " + std::to_string(close_ms) + "\n");
  WaitForFile(signals + "/sigue-" + n, kSilence);
}

TEST(BusyStationChild, Run) {
  const char* part = std::getenv("MERIX_ESTACION");
  const char* folder = std::getenv("MERIX_DATA_DIR");
  const char* signals = std::getenv("MERIX_SENALES");
  if (!part || !folder || !signals) GTEST_SKIP() << "runs only as another process of the tests";
  const char* server = std::getenv("MERIX_DATA_SERVER");
  SetProgramIdentity(merix::testing::TestIdentity());  // the databases the parent opened
  ASSERT_EQ(ConfigureStorage(
                {folder, std::string(folder) + "/trabajo", BusyLimit(), server ? server : ""}),
            "");
  const int number = Setting("MERIX_NUMERO", 0);
  if (std::string(part) == "guarda") Save(signals, number, Setting("MERIX_CUANTOS", 0));
  if (std::string(part) == "abre") OpenAndClose(signals, number);
}

// ---- the tests ---------------------------------------------------------------------------------

// The children of a test; those still running when it ends (a failed assertion) are killed.
class Children {
 public:
  ~Children() {
    for (pid_t p : running_) merix::testing::KillAndReap(p);
  }
  pid_t Start(const std::string& part, const DataFolder& folder, const std::string& station,
              int number, int count = 0) {
    const pid_t p = merix::testing::SpawnTestProcess(
        "BusyStationChild.Run", {{"MERIX_ESTACION", part},
                                 {"MERIX_DATA_DIR", StationFolder(folder, station)},
                                 {"MERIX_DATA_SERVER", folder.server()},
                                 {"MERIX_SENALES", folder.path()},
                                 {"MERIX_NUMERO", std::to_string(number)},
                                 {"MERIX_CUANTOS", std::to_string(count)},
                                 {"MERIX_ESPERA_MS", std::to_string(BusyLimit())}});
    if (p > 0) running_.push_back(p);
    return p;
  }
  // Waits for the child's end; true when it ended of itself with status 0.
  bool Reap(pid_t p) {
    int status = 0;
    waitpid(p, &status, 0);
    std::erase(running_, p);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  std::vector<pid_t> running_;
};

struct Saves {
  long saved = 0, busy = 0, other = 0, longest = 0;
};

class BusyStations : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped()) return;
    // The files exist before the stations start, as in a data set in use.
    File<Cliente> cli(ClientesDecl());
    File<Nota> notas(NotasDecl());
    ASSERT_TRUE(cli.Open());
    ASSERT_TRUE(notas.Open());
  }

  // Starts the four saving stations and lets them go once all have the file open.
  void StartSavers(int count) {
    for (int s = 1; s <= kSavers; ++s) {
      savers_[s - 1] = children_.Start("guarda", folder_, "guarda-" + std::to_string(s), s, count);
      ASSERT_GT(savers_[s - 1], 0);
    }
    for (int s = 1; s <= kSavers; ++s)
      ASSERT_TRUE(WaitForFile(folder_.path() + "/listo-" + std::to_string(s), kSilence))
          << "saving station " << s << " did not start";
    Touch(folder_.path() + "/empieza");
  }

  // Waits for the saving stations' ends and adds up what they tell.
  Saves EndSavers() {
    Saves all;
    for (int s = 1; s <= kSavers; ++s) {
      EXPECT_TRUE(children_.Reap(savers_[s - 1])) << "saving station " << s;
      std::ifstream in(folder_.path() + "/guardado-" + std::to_string(s));
      Saves one{-1, -1, -1, -1};
      in >> one.saved >> one.busy >> one.other >> one.longest;
      EXPECT_GE(one.saved, 0) << "saving station " << s << " told nothing";
      all.saved += one.saved;
      all.busy += one.busy;
      all.other += one.other;
      all.longest = std::max(all.longest, one.longest);
    }
    return all;
  }

  DataFolder folder_{FolderOptions(GetParam())};
  Children children_;
  pid_t savers_[kSavers] = {};
};
MERIX_ON_BOTH_BACKENDS(BusyStations);

TEST_P(BusyStations, OpensAndClosesWaitWhileOtherStationsSave) {
  const int openers = Setting("MERIX_APERTURAS", 12);
  StartSavers(0);
  int ended = 0, left_behind = 0, refused = 0;
  long longest_open = 0, longest_close = 0;
  for (int i = 1; i <= openers; ++i) {
    const std::string n = std::to_string(i);
    const pid_t opener = children_.Start("abre", folder_, "abre-" + n, i);
    ASSERT_GT(opener, 0);
    ASSERT_TRUE(WaitForFile(folder_.path() + "/abierto-" + n, kSilence))
        << "opener " << i << " told nothing";
    std::ifstream in(folder_.path() + "/abierto-" + n);
    int code = -1;
    long open_ms = -1, close_ms = -1;
    in >> code >> open_ms >> close_ms;
    // A failed open ends the station (message 29); an open refused as shared elsewhere would
    // be message 2.
    if (code == kAccessDenied) ++refused;
    if (code != 0) ++ended;
    longest_open = std::max(longest_open, open_ms);
    longest_close = std::max(longest_close, close_ms);
    // While the opener still lives, an open that needs the file to itself finds no row of it
    // left: its close was written.
    File<Nota> alone(NotasDecl());
    const auto start = Clock::now();
    if (alone.Open(kExclusive)) {
      alone.Close();
    } else if (ErrorCode() == kAccessDenied) {
      ++left_behind;
    } else {
      ++ended;
    }
    longest_open = std::max(longest_open, MillisSince(start));
    Touch(folder_.path() + "/sigue-" + n);
    EXPECT_TRUE(children_.Reap(opener)) << "opener " << i;
  }
  Touch(folder_.path() + "/alto");
  const Saves saves = EndSavers();
  std::cout << "four saving stations, " << openers << " openers one after another: " << ended
            << " stations ended, " << left_behind << " rows left behind, " << saves.busy
            << " retry questions in " << saves.saved << " saves; longest open " << longest_open
            << " ms, close " << longest_close << " ms, save " << saves.longest << " ms\n";
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(left_behind, 0);
  EXPECT_EQ(saves.busy, 0);
  EXPECT_EQ(saves.other, 0);
  EXPECT_GT(saves.saved, 0);
}

TEST_P(BusyStations, SavesWaitBehindOtherStationsSaves) {
  const int each = Setting("MERIX_GUARDADOS", 300);
  StartSavers(each);
  const Saves saves = EndSavers();
  std::cout << "four stations saving " << each << " each: " << saves.busy << " retry questions, "
            << saves.other << " other failures in " << saves.saved << " saves; longest save "
            << saves.longest << " ms\n";
  EXPECT_EQ(saves.busy, 0);
  EXPECT_EQ(saves.other, 0);
  EXPECT_EQ(saves.saved, kSavers * each);
}

}  // namespace
}  // namespace merix::rt::testing
