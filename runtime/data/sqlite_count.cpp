// Counting the rows of a table: all of them, or those that meet a view's simple conditions by one
// statement, the values bound as parameters: "SELECT count(*) FROM t WHERE Inactivo = ?1".
//
// A count reads each page of the table (or of its smallest key) once and never again, so it runs
// with a page cache of a few pages: kept in the connection's usual cache, the pages it reads would
// each take a buffer of fresh memory, whose first touch costs more than reading the page (on a
// procedure thread's new connection, most of a count of 65,535 customers).
#include "runtime/data/sqlite_internal.h"

namespace merix::rt::sqlite {
namespace {

// Pages the cache of a counting connection holds while it counts.
constexpr int kCountCachePages = 16;

// Runs a cache_size statement through the connection's kept statements: a count runs three of
// them, which parsed anew each time cost a good part of a small count. Its answer, 0 for none.
int CacheSize(SqliteConnection& c, const std::string& sql) {
  Status status;
  Lease q = c.Acquire(sql, status);
  return q && sqlite3_step(q.get()) == SQLITE_ROW ? sqlite3_column_int(q.get(), 0) : 0;
}

}  // namespace

SmallCountCache::SmallCountCache(SqliteConnection& c, const TableSpec& spec) : c_(c) {
  // Inside a transaction the cache may hold changed pages, which a smaller cache would write out
  // early: the count then keeps the cache as it is.
  if (c.InTransaction() || !sqlite3_get_autocommit(c.db())) return;
  pragma_ = "PRAGMA " + Quote(spec.schema) + ".cache_size";
  saved_ = CacheSize(c, pragma_);
  if (saved_ == 0) return;  // unknown: left alone
  CacheSize(c, pragma_ + "=" + std::to_string(kCountCachePages));
}

SmallCountCache::~SmallCountCache() {
  if (saved_ != 0) CacheSize(c_, pragma_ + "=" + std::to_string(saved_));
}

std::optional<std::int64_t> SqliteCountWhere(SqliteConnection& c, const TableSpec& spec,
                                             std::span<const CountCondition> conditions,
                                             Status& status) {
  const std::string sql = CountWhereStatement(
      Qualified(spec), conditions,
      [&](int column) { return Quote(spec.columns[static_cast<std::size_t>(column)].name); },
      [](int n) { return "?" + std::to_string(n); });
  SmallCountCache cache(c, spec);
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
