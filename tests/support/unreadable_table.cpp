// Turning a table into a view whose rows fail: the view's condition overflows on every row.
#include "tests/support/unreadable_table.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace merix::testing {

void MakeTableUnreadable(const std::filesystem::path& database, const std::string& table) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database.string().c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  // The keys' collations, as plain bytes: enough to rename the table.
  for (const char* nombre : {"MERIX_ES", "MERIX_ES_EXACTO"})
    sqlite3_create_collation(
        db, nombre, SQLITE_UTF8, nullptr, [](void*, int na, const void* a, int nb, const void* b) {
          int c = std::memcmp(a, b, static_cast<std::size_t>(std::min(na, nb)));
          return c != 0 ? c : na - nb;
        });
  const std::string kept = table + "Guardados";
  const std::string sql = "ALTER TABLE \"" + table + "\" RENAME TO \"" + kept +
                          "\"; CREATE VIEW \"" + table + "\" AS SELECT * FROM \"" + kept +
                          "\" WHERE abs(-9223372036854775807 - 1) > 0;";
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

}  // namespace merix::testing
