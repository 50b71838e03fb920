// The database copy taken while another thread writes: one instant of the database, whole, in one
// file; refusals for a missing database and a target that exists.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "runtime/data/file.h"
#include "runtime/data/storage.h"
#include "runtime/data/transaction.h"
#include "runtime/data/verify.h"
#include "runtime/settings/identity.h"
#include "tests/runtime/data/fixture.h"

namespace merix::rt::testing {
namespace {

// A table name cannot be bound as a parameter, so it is joined into the SQL. If the table is
// missing, the prepare expectation fails and stepping the null statement gives no row, so the
// result is -1, which no real count can be.
long long Count(sqlite3* db, const char* table) {
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, (std::string("SELECT COUNT(*) FROM ") + table).c_str(), -1, &s,
                               nullptr),
            SQLITE_OK);
  long long n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  return n;
}

TEST(SnapshotTest, ACopyTakenWhileAnotherThreadWritesHoldsOneInstant) {
  DataFolder folder;
  {
    File<Cliente> cli(ClientesDecl());
    File<Nota> notas(NotasDecl());
    ASSERT_TRUE(cli.Open());
    ASSERT_TRUE(notas.Open());
  }
  std::atomic<bool> stop = false;
  std::atomic<int> written = 0;
  // Every transaction adds one customer and its note: a copy of one instant has as many of each.
  std::thread writer([&] {
    File<Cliente> cli(ClientesDecl());
    File<Nota> notas(NotasDecl());
    ASSERT_TRUE(cli.Open());
    ASSERT_TRUE(notas.Open());
    // A few more after the copy, so that it is seen to leave them out.
    int after = 0;
    // The counter moves only once `stop` is seen, because `||` skips its right side until then. It
    // then passes for 0 to 4, so five more transactions follow: if 40 were committed by then, the
    // writer ends at 45.
    for (std::uint32_t i = 1; !stop || after++ < 5; ++i) {
      Transaction t;
      ASSERT_TRUE(t.Started());
      ASSERT_EQ(AddCliente(cli, i, "Cliente " + std::to_string(i)), 0);
      notas.rec.Codigo = i;
      notas.rec.Texto = "nota";
      ASSERT_TRUE(notas.Add());
      ASSERT_TRUE(t.Commit());
      // Counted after the commit, so when the main thread reads 10, ten pairs are already in the
      // database.
      ++written;
    }
  });
  while (written < 10) std::this_thread::yield();
  // The copy keeps the database's own file name in a folder of its own, so that VerifyStorage can
  // find it there later.
  const std::filesystem::path copies = std::filesystem::path(folder.path()) / "copias";
  std::filesystem::create_directory(copies);
  const std::string target = (copies / Identity().database).string();
  core::Outcome taken = SnapshotDatabase(CurrentStorageConfig(), target);
  stop = true;
  // Joined before the outcome is asserted: a failed ASSERT returns from the test, and destroying a
  // thread that is still joinable ends the process.
  writer.join();
  ASSERT_TRUE(taken) << taken.error;

  EXPECT_FALSE(std::filesystem::exists(target + "-wal"));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  const long long clientes = Count(db, "Clientes");
  EXPECT_GE(clientes, 10);
  // The writer's last five transactions began after the copy was finished, so the copy must hold
  // fewer than the final count.
  EXPECT_LT(clientes, written.load());
  EXPECT_EQ(Count(db, "Notas"), clientes);
  sqlite3_close(db);
  StorageConfig copia{copies.string(), copies.string()};
  for (const StorageCheck& c : VerifyStorage(copia))
    if (c.database == Identity().database) {
      EXPECT_TRUE(c.ok()) << c.table;
    }
}

TEST(SnapshotTest, RefusesAMissingDatabaseAndAnExistingTarget) {
  DataFolder folder;
  const std::string target = folder.path() + "/copia.db";
  // No file has been opened in this folder yet, so there is no database to copy.
  core::Outcome none = SnapshotDatabase(CurrentStorageConfig(), target);
  EXPECT_FALSE(none);
  EXPECT_NE(none.error.find("No se puede leer la base de datos"), std::string::npos) << none.error;
  EXPECT_FALSE(std::filesystem::exists(target));

  // Opening the file gives the folder its database, which leaves the existing target as the only
  // reason for the second refusal.
  File<Cliente> cli(ClientesDecl());
  ASSERT_TRUE(cli.Open());
  std::ofstream(target) << "previo";
  core::Outcome exists = SnapshotDatabase(CurrentStorageConfig(), target);
  EXPECT_FALSE(exists);
  std::ifstream in(target);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "previo");
}

}  // namespace
}  // namespace merix::rt::testing
