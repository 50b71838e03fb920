// The copy of a data set onto a database server, many records per statement: a copy writes every
// record of a file at its position, and one statement per record would spend most of its time
// in round trips. The rows go as the table store's InsertAt writes them (pg::RowParams: the
// declared columns, then the sort key of each text a key compares under the collation, then the
// position); the position's sequence is set past the last of each batch.
#include <algorithm>
#include <string>

#include "runtime/data/copy_data.h"
#include "runtime/data/pg_internal.h"
#include "runtime/data/pg_layout.h"

namespace merix::rt {
namespace {

// The server takes at most 65,535 parameters per statement.
constexpr int kMostParams = 30000;
constexpr int kMostRows = 1000;

class PgRowBatch final : public RowBatch {
 public:
  PgRowBatch(pg::PgConnection& c, const TableSpec& spec)
      : c_(c), spec_(spec), keys_(pg::SortKeyColumns(spec)) {
    const int per_row = 1 + static_cast<int>(spec.columns.size() + keys_.size());
    most_rows_ = std::clamp(kMostParams / per_row, 1, kMostRows);
    for (const auto& col : spec.columns) names_ += pg::Quote(col.name) + ", ";
    for (const auto& k : keys_) names_ += pg::Quote(k.name) + ", ";
    names_ += "\"_pos\"";
  }

  bool Add(std::int64_t position, const RowSource& row, Status& status) override {
    if (!pg::RowParams(spec_, keys_, row, params_, status)) return false;
    params_.Int(position);
    return ++rows_ < most_rows_ || Flush(status);
  }

  bool Flush(Status& status) override {
    if (rows_ == 0) return true;
    if (!c_.NoteWrite(spec_, status)) return false;
    c_.ParkReads();
    const std::string sql = Statement(rows_);
    const bool written =
        c_.Writing(status, [&] { return static_cast<bool>(c_.Query(sql, params_, status)); });
    params_.Clear();
    rows_ = 0;
    return written;
  }

 private:
  // INSERT of `rows` rows at their positions, then the identity set past the last of them, so
  // that later inserts follow.
  std::string Statement(int rows) const {
    const std::string table = pg::Qualified(spec_);
    const int per_row = 1 + static_cast<int>(spec_.columns.size() + keys_.size());
    std::string values;
    int n = 0;
    for (int r = 0; r < rows; ++r) {
      values += r ? ", (" : "(";
      for (int i = 0; i < per_row; ++i) values += (i ? ", $" : "$") + std::to_string(++n);
      values += ")";
    }
    std::string table_text = "'";
    for (char ch : table) table_text += ch == '\'' ? std::string("''") : std::string(1, ch);
    const std::string sequence = "pg_get_serial_sequence(" + table_text + "', '_pos')::regclass";
    return "WITH i AS (INSERT INTO " + table + "(" + names_ + ") OVERRIDING SYSTEM VALUE VALUES " +
           values + " RETURNING \"_pos\"), m AS (SELECT max(\"_pos\") AS p FROM i) SELECT setval(" +
           sequence + ", m.p) FROM m WHERE m.p > coalesce(pg_sequence_last_value(" + sequence +
           "), 0)";
  }

  pg::PgConnection& c_;
  const TableSpec& spec_;
  std::vector<pg::SortKeyColumn> keys_;
  std::string names_;
  int most_rows_ = 1;
  int rows_ = 0;
  pg::Params params_;
};

}  // namespace

std::unique_ptr<RowBatch> ServerRowBatch(Connection& target, const TableSpec& spec) {
  auto* server = dynamic_cast<pg::PgConnection*>(&target);
  if (!server || pg::PgConnection::IsWork(spec)) return nullptr;
  return std::make_unique<PgRowBatch>(*server, spec);
}

}  // namespace merix::rt
