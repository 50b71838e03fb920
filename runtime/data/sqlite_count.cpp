// Counting the rows of a table that meet a view's simple conditions by one statement, the values
// bound as parameters: "SELECT count(*) FROM t WHERE Inactivo = ?1".
#include "runtime/data/sqlite_internal.h"

namespace merix::rt::sqlite {

std::optional<std::int64_t> SqliteCountWhere(SqliteConnection& c, const TableSpec& spec,
                                             std::span<const CountCondition> conditions,
                                             Status& status) {
  const std::string sql = CountWhereStatement(
      Qualified(spec), conditions,
      [&](int column) { return Quote(spec.columns[static_cast<std::size_t>(column)].name); },
      [](int n) { return "?" + std::to_string(n); });
  Lease q = c.Acquire(sql, status);
  if (!q) return 0;
  int n = 0;
  for (const CountCondition& k : conditions) sqlite3_bind_int64(q.get(), ++n, k.value);
  int rc = sqlite3_step(q.get());
  if (rc != SQLITE_ROW) {
    status = c.ErrorFrom(rc);
    return 0;
  }
  return sqlite3_column_int64(q.get(), 0);
}

}  // namespace merix::rt::sqlite
