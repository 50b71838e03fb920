#include "runtime/data/verify.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>

#include "tests/runtime/data/fixture.h"

namespace merix::rt::testing {
namespace {

// Names sorted backwards: an index built under it is out of order for the program's collation.
int Backwards(void*, int n1, const void* s1, int n2, const void* s2) {
  int c = std::memcmp(s2, s1, static_cast<std::size_t>(std::min(n1, n2)));
  return c != 0 ? c : n2 - n1;
}

TEST(VerifyDatabases, ChecksTheTextKeysInTheProgramsOrder) {
  DataFolder folder;
  {
    File<Cliente> cli{ClientesDecl()};
    ASSERT_TRUE(cli.Open());
    std::uint32_t codigo = 0;
    for (const char* nombre : {"Ñandú", "árbol", "Beto", "carla", "Zoe"})
      ASSERT_EQ(AddCliente(cli, ++codigo, nombre), 0);
    cli.Close();
  }
  StorageConfig config = CurrentStorageConfig();
  std::filesystem::remove(config.work_folder + "/MERIX-trabajo.db");
  VerifyResult sana = VerifyDatabases(config);
  ASSERT_EQ(sana.lines.size(), 2u);
  EXPECT_EQ(sana.lines[0], folder.DatabasePath() + ": correcto");
  EXPECT_NE(sana.lines[1].find("no existe"), std::string::npos);
  EXPECT_FALSE(sana.damaged);

  // Another program that gives the collation's name another order adds a row: the key on the
  // names is no longer in the program's order, and only a check that knows the order sees it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(folder.DatabasePath().c_str(), &db), SQLITE_OK);
  sqlite3_create_collation_v2(db, "MERIX_ES", SQLITE_UTF8, nullptr, Backwards, nullptr);
  ASSERT_EQ(sqlite3_exec(db, "REINDEX MERIX_ES", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  VerifyResult danada = VerifyDatabases(config);
  ASSERT_FALSE(danada.lines.empty());
  EXPECT_EQ(danada.lines[0].rfind(folder.DatabasePath() + ": dañado: ", 0), 0u) << danada.lines[0];
  EXPECT_TRUE(danada.damaged);
}

}  // namespace
}  // namespace merix::rt::testing
