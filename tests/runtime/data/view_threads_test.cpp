// Views while other threads write: a page read leaves no read open behind it, and a saved
// position finds its row again after other threads added records around it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <thread>
#include <vector>

#include "runtime/data/view.h"
#include "tests/runtime/data/fixture.h"

namespace merix::rt::testing {
namespace {

class ViewThreadsTest : public BackendTest {
 protected:
  DataFolder folder{GetParam()};
  File<Cliente> cli{ClientesDecl()};

  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(cli.Open());
    for (int i = 0; i < 40; ++i)
      ASSERT_EQ(AddCliente(cli, static_cast<std::uint32_t>(i + 1), Name(i * 10)), 0);
  }

  static std::string Name(int n) {
    std::string digits = std::to_string(n);
    return "Cliente " + std::string(4 - digits.size(), '0') + digits;
  }

  // Adds customers with these name numbers on a thread of its own.
  static void AddOnOtherThread(const std::vector<int>& numbers) {
    std::thread([&] {
      File<Cliente> other(ClientesDecl());
      ASSERT_TRUE(other.Open());
      for (int n : numbers)
        ASSERT_EQ(AddCliente(other, static_cast<std::uint32_t>(10000 + n), Name(n)), 0);
    }).join();
  }

  // Whether a checkpoint of the whole log can finish, which it cannot while a read is open.
  bool CheckpointCompletes() {
    sqlite3* db = nullptr;
    sqlite3_open(folder.DatabasePath().c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &s, nullptr);
    bool done = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == 0;
    sqlite3_finalize(s);
    sqlite3_close(db);
    return done;
  }
};
MERIX_ON_BOTH_BACKENDS(ViewThreadsTest);

// Reads seen from SQLite's write-ahead log.
class SqliteViewThreadsTest : public ViewThreadsTest {};
MERIX_ON_SQLITE_ONLY(SqliteViewThreadsTest);

TEST_P(ViewThreadsTest, ASavedPositionRepositionsAfterOtherThreadsInsert) {
  View v(cli);
  ASSERT_TRUE(v.SetOrder(1));  // by name
  v.Restart();
  std::vector<std::string> page;
  std::string last;
  v.ReadPage(10, false, [&] {
    page.push_back(cli.rec.Nombre.Text());
    last = v.Position();
  });
  ASSERT_EQ(page.back(), Name(90));
  // Before, between and after the rows of the next page, and before the saved row.
  AddOnOtherThread({5, 85, 95, 101, 115, 1000});
  ASSERT_TRUE(v.Reset(last));
  std::vector<std::string> next;
  v.ReadPage(6, false, [&] { next.push_back(cli.rec.Nombre.Text()); });
  EXPECT_EQ(next, (std::vector<std::string>{Name(90), Name(95), Name(100), Name(101), Name(110),
                                            Name(115)}));
  // Going on without a reset continues after the last row read.
  next.clear();
  v.ReadPage(2, false, [&] { next.push_back(cli.rec.Nombre.Text()); });
  EXPECT_EQ(next, (std::vector<std::string>{Name(120), Name(130)}));
  // And back from there over the rows the other thread added.
  next.clear();
  ASSERT_TRUE(v.Reset(last));
  v.ReadPage(3, true, [&] { next.push_back(cli.rec.Nombre.Text()); });
  EXPECT_EQ(next, (std::vector<std::string>{Name(90), Name(85), Name(80)}));
}

TEST_P(SqliteViewThreadsTest, NoReadStaysOpenBetweenPages) {
  View v(cli);
  ASSERT_TRUE(v.SetOrder(1));
  v.Restart();
  AddOnOtherThread({1});  // something in the log to checkpoint
  ASSERT_TRUE(v.Next());  // a reading in progress holds its snapshot
  EXPECT_FALSE(CheckpointCompletes());
  v.Park();
  EXPECT_TRUE(CheckpointCompletes());

  AddOnOtherThread({2});
  EXPECT_EQ(v.ReadPage(5, false, nullptr), 5);
  EXPECT_TRUE(CheckpointCompletes());
  EXPECT_EQ(v.ReadPage(5, true, nullptr), 5);
  EXPECT_TRUE(CheckpointCompletes());
  // A count over the filtered view leaves nothing open either, and sees the other thread's rows.
  v.SetFilter("Filtro_1",
              "MATCH(CLI:Nombre,'*00?"
              "?',17)");
  ASSERT_TRUE(v.ApplyFilter());
  AddOnOtherThread({3});
  EXPECT_EQ(v.Count(), 13);  // 0000 to 0090 and 0001, 0002, 0003
  EXPECT_TRUE(CheckpointCompletes());
}

}  // namespace
}  // namespace merix::rt::testing
