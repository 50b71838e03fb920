// Counting the rows of a table that meet a view's simple conditions by one statement on the
// server, the values bound as parameters: "SELECT count(*) FROM t WHERE "Inactivo" = $1".
#include "runtime/data/pg_internal.h"

namespace merix::rt::pg {

std::optional<std::int64_t> PgCountWhere(PgConnection& c, const TableSpec& spec,
                                         std::span<const CountCondition> conditions,
                                         Status& status) {
  const std::string sql = CountWhereStatement(
      Qualified(spec), conditions,
      [&](int column) { return Quote(spec.columns[static_cast<std::size_t>(column)].name); },
      [](int n) { return "$" + std::to_string(n); });
  Params params;
  for (const CountCondition& k : conditions) params.Int(k.value);
  Result r = c.Query(sql, params, status);
  return r && r.Rows() == 1 ? r.Int(0, 0) : 0;
}

}  // namespace merix::rt::pg
