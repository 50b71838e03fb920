// The maintenance operations on one file: keys rebuilt one at a time (a stop between keys leaves
// every key in place), the storage compacted, and the engine's check of one table.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "runtime/data/file.h"
#include "runtime/data/transaction.h"
#include "tests/runtime/data/fixture.h"

namespace merix::rt::testing {
namespace {

std::string Database(const DataFolder& folder) {
  return folder.DatabasePath();
}

TEST(Maintenance, KeysRebuiltOneAtATimeRestoreADroppedIndex) {
  DataFolder folder;
  {
    File<Cliente> cli(ClientesDecl());
    ASSERT_TRUE(cli.Open());
    for (std::uint32_t i = 1; i <= 20; ++i)
      ASSERT_EQ(AddCliente(cli, i, "C" + std::to_string(i)), 0);
  }
  CloseThreadConnection();
  RawSql(Database(folder), "DROP INDEX Clientes_CLI02");
  File<Cliente> cli(ClientesDecl());
  EXPECT_FALSE(cli.Open());
  EXPECT_EQ(ErrorCode(), kRebuildKeys);
  // Stopped after the first key: the file still reports its keys to rebuild, nothing is lost.
  ASSERT_TRUE(cli.BuildKey(0, false));
  EXPECT_FALSE(cli.Open());
  EXPECT_EQ(ErrorCode(), kRebuildKeys);
  const int keys = static_cast<int>(ClientesDecl().keys.size());
  for (int k = 0; k < keys; ++k) ASSERT_TRUE(cli.BuildKey(k, k == keys - 1)) << k;
  ASSERT_TRUE(cli.Open());
  cli.Clear();
  cli.rec.Nombre = "C7";
  ASSERT_TRUE(cli.Get(1));
  EXPECT_EQ(cli.rec.Codigo, 7u);
  std::vector<std::string> problems;
  ASSERT_TRUE(cli.CheckIntegrity(problems));
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_FALSE(cli.BuildKey(keys, true));  // no such key
}

TEST(Maintenance, PackGivesBackTheSpaceOfDeletedRecordsAndIsRefusedInATransaction) {
  DataFolder folder;
  File<Cliente> cli(ClientesDecl());
  ASSERT_TRUE(cli.Open());
  {
    Transaction t;
    ASSERT_TRUE(t.Started());
    for (std::uint32_t i = 1; i <= 2000; ++i) {
      ASSERT_EQ(AddCliente(cli, i, "Cliente " + std::to_string(i)), 0);
      cli.rec.Notas = std::string(400, 'x');
      ASSERT_TRUE(cli.Put());
    }
    ASSERT_TRUE(t.Commit());
  }
  {
    Transaction t;
    ASSERT_TRUE(t.Started());
    cli.Set(0);
    while (cli.Next()) ASSERT_TRUE(cli.Delete());
    EXPECT_FALSE(cli.Pack());
    EXPECT_EQ(ErrorCode(), kTransactionActive);
    ASSERT_TRUE(t.Commit());
  }
  cli.Close();
  struct stat before {};
  RawSql(Database(folder), "PRAGMA wal_checkpoint(TRUNCATE)");
  ASSERT_EQ(::stat(Database(folder).c_str(), &before), 0);
  ASSERT_TRUE(cli.Pack()) << ErrorCode();
  RawSql(Database(folder), "PRAGMA wal_checkpoint(TRUNCATE)");
  struct stat after {};
  ASSERT_EQ(::stat(Database(folder).c_str(), &after), 0);
  EXPECT_LT(after.st_size, before.st_size / 4);
  ASSERT_TRUE(cli.Open());
  EXPECT_EQ(cli.Records(), 0);
}

}  // namespace
}  // namespace merix::rt::testing
