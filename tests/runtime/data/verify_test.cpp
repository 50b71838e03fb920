// The storage check of a data folder: sound databases pass table by table, a key index that is
// not in the collation's order is named under its table, and a missing or damaged database is
// reported instead of checked.
#include "runtime/data/verify.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/data/file.h"
#include "tests/runtime/data/fixture.h"

namespace merix::rt::testing {
namespace {

const StorageCheck* Find(const std::vector<StorageCheck>& checks, const std::string& database,
                         const std::string& table) {
  auto it = std::find_if(checks.begin(), checks.end(), [&](const StorageCheck& c) {
    return c.database == database && c.table == table;
  });
  return it == checks.end() ? nullptr : &*it;
}

// An order that is not the program's: the reverse of plain byte order.
int Reversed(void*, int n1, const void* s1, int n2, const void* s2) {
  return std::string_view(static_cast<const char*>(s2), static_cast<std::size_t>(n2))
      .compare(std::string_view(static_cast<const char*>(s1), static_cast<std::size_t>(n1)));
}

class VerifyTest : public ::testing::Test {
 protected:
  DataFolder folder;
  void SetUp() override {
    File<Cliente> cli(ClientesDecl());
    ASSERT_TRUE(cli.Open());
    for (std::uint32_t i = 1; i <= 30; ++i)
      ASSERT_EQ(AddCliente(cli, i, "Cliente " + std::to_string(i * 7919 % 101)), 0);
    File<Temporal> tmp(TemporalDecl());
    ASSERT_TRUE(tmp.Open());
    tmp.rec.Codigo = 1;
    ASSERT_TRUE(tmp.Add());
    CloseThreadConnection();
  }
};

TEST_F(VerifyTest, SoundDatabasesPassTableByTable) {
  const auto checks = VerifyStorage(CurrentStorageConfig());
  for (const auto& c : checks) {
    EXPECT_TRUE(c.exists) << c.database;
    EXPECT_TRUE(c.ok()) << c.database << " " << c.table << ": " << c.problems.front();
  }
  EXPECT_TRUE(Find(checks, "prueba.db", "Clientes"));
  EXPECT_TRUE(Find(checks, "prueba.db", ""));
  EXPECT_TRUE(Find(checks, "prueba-trabajo.db", "Temporal"));
  EXPECT_TRUE(Find(checks, "prueba-trabajo.db", ""));
}

TEST_F(VerifyTest, AKeyIndexOutOfTheCollationsOrderIsNamedUnderItsTable) {
  // Another program rebuilt the names' index under an order of its own.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(folder.DatabasePath().c_str(), &db), SQLITE_OK);
  sqlite3_create_collation(db, "MERIX_ES", SQLITE_UTF8, nullptr, Reversed);
  EXPECT_EQ(sqlite3_exec(db, "REINDEX \"Clientes_CLI02\"", nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);

  const auto checks = VerifyStorage(CurrentStorageConfig());
  const StorageCheck* clientes = Find(checks, "prueba.db", "Clientes");
  ASSERT_TRUE(clientes);
  ASSERT_FALSE(clientes->ok());
  EXPECT_NE(clientes->problems.front().find("Clientes_CLI02"), std::string::npos)
      << clientes->problems.front();
  // Named once, under the table, not again for the database.
  EXPECT_TRUE(Find(checks, "prueba.db", "")->ok());
  EXPECT_TRUE(Find(checks, "prueba-trabajo.db", "Temporal")->ok());
}

TEST_F(VerifyTest, AMissingOrDamagedDatabaseIsReportedNotChecked) {
  const std::string other = folder.path() + "/otra";
  std::filesystem::create_directories(other);
  std::ofstream(other + "/prueba.db") << std::string(8192, 'x');
  StorageConfig config{other, other + "/vacia", 1000};
  const auto checks = VerifyStorage(config);
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0].database, "prueba.db");
  EXPECT_TRUE(checks[0].exists);
  EXPECT_FALSE(checks[0].ok());
  EXPECT_EQ(checks[1].database, "prueba-trabajo.db");
  EXPECT_FALSE(checks[1].exists);
  EXPECT_TRUE(checks[1].ok());
}

}  // namespace
}  // namespace merix::rt::testing
