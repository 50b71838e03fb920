// Which records of a file others hold, asked for a range of positions at once (HeldRecords): the
// records another thread or process holds, each told live or ended and whether HELD still answers
// for it under the file's recovery time; never the asking thread's own holds, nor records outside
// the range. A process that holds a record and is killed stays on the embedded database as an
// ended holder (its hold refused until the recovery time is over); on the server its connection
// ends with it, and so does its hold.
//
// The holding process is this test program started again as the child of process_test.cpp
// (ChildProcess.Run, part "hold": it holds customer 1 and waits).
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "runtime/data/file.h"
#include "tests/runtime/data/fixture.h"
#include "tests/support/child_process.h"

namespace merix::rt::testing {
namespace {

using namespace std::chrono_literals;

class HeldRecordsTest : public BackendTest {};
MERIX_ON_BOTH_BACKENDS(HeldRecordsTest);

// A record as the look-up reports it, by customer number.
struct Seen {
  std::uint32_t codigo;
  HolderState holder;
  bool refuses;
  bool operator==(const Seen&) const = default;
};
void PrintTo(const Seen& s, std::ostream* out) {
  *out << "{" << s.codigo << ", " << static_cast<int>(s.holder) << ", " << s.refuses << "}";
}

bool GetCodigo(File<Cliente>& f, std::uint32_t codigo) {
  f.Clear();
  f.rec.Codigo = codigo;
  return f.Get(0);
}

TEST_P(HeldRecordsTest, TellsWhichRecordsOthersHoldInTheRangeAsked) {
  DataFolder folder{GetParam()};
  const bool server = !folder.server().empty();
  File<Cliente> cli(ClientesDecl());
  ASSERT_TRUE(cli.Open());
  std::map<std::uint32_t, std::int64_t> posicion;  // customer -> record position
  std::map<std::int64_t, std::uint32_t> codigo;
  for (std::uint32_t c = 1; c <= 5; ++c) {
    ASSERT_EQ(AddCliente(cli, c, "Cliente " + std::to_string(c)), 0);
    ASSERT_TRUE(GetCodigo(cli, c));
    posicion[c] = cli.Position().position;
    codigo[posicion[c]] = c;
  }
  auto held = [&](std::uint32_t from, std::uint32_t to) {
    std::vector<RowHold> rows;
    EXPECT_TRUE(cli.HeldRecords(rows, posicion[from], posicion[to])) << FileErrorText();
    std::vector<Seen> seen;
    for (const RowHold& r : rows) seen.push_back({codigo[r.position], r.holder, r.refuses});
    return seen;
  };
  std::vector<RowHold> all;
  ASSERT_TRUE(cli.HeldRecords(all));
  EXPECT_TRUE(all.empty()) << "none held";

  // Customer 1: another process (killed below); 2: another thread of this one; 3: this thread.
  pid_t child = merix::testing::SpawnTestProcess("ChildProcess.Run",
                                                 {{"MERIX_DATA_CHILD", "hold"},
                                                  {"MERIX_DATA_DIR", folder.path()},
                                                  {"MERIX_DATA_SERVER", folder.server()}});
  ASSERT_GT(child, 0);
  ASSERT_TRUE(merix::testing::WaitForFile(folder.path() + "/listo", 30s));
  std::promise<void> held_2, done;
  std::thread other([&, until = done.get_future()] {
    File<Cliente> f(ClientesDecl());
    ASSERT_TRUE(f.Open());
    f.Hold();
    EXPECT_TRUE(GetCodigo(f, 2));
    held_2.set_value();
    until.wait();
  });
  held_2.get_future().wait();
  cli.Hold();
  ASSERT_TRUE(GetCodigo(cli, 3));

  const Seen live_1{1, HolderState::kLive, true}, live_2{2, HolderState::kLive, true};
  struct Case {
    const char* what;
    std::uint32_t from, to;  // customers whose positions bound the range
    std::vector<Seen> seen;
  };
  const Case live[] = {
      {"the whole file, without this thread's own hold", 1, 5, {live_1, live_2}},
      {"a range of the other process's record alone", 1, 1, {live_1}},
      {"a range that starts past it", 2, 5, {live_2}},
      {"a range of records nobody else holds", 3, 5, {}},
  };
  for (const Case& k : live) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(held(k.from, k.to), k.seen);
  }

  ASSERT_TRUE(merix::testing::KillAndReap(child));
  if (server) {
    // The server ends the killed process's connection, and its locks with it, within moments.
    std::vector<Seen> seen;
    for (auto end = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < end && (seen = held(1, 5)) != std::vector{live_2};)
      std::this_thread::sleep_for(20ms);
    EXPECT_EQ(seen, std::vector{live_2}) << "a closed connection frees its holds at once";
  } else {
    const struct {
      const char* what;
      const char* recover;
      bool refuses;
    } ended[] = {
        {"an ended holder before the recovery time", "Recover=10", true},
        {"an ended holder after the recovery time", "Recover=0", false},
    };
    for (const auto& k : ended) {
      SCOPED_TRACE(k.what);
      cli.Send(k.recover);
      EXPECT_EQ(held(1, 5), (std::vector<Seen>{{1, HolderState::kDead, k.refuses}, live_2}));
    }
  }
  done.set_value();
  other.join();
}

}  // namespace
}  // namespace merix::rt::testing
