// The SQLite table store: ordered reads by key (seeking with the key's own index and collation),
// alone or with the records other tables join to each row, reads by key value and by position,
// and writes guarded by row versions and record holds.
#include <algorithm>
#include <array>
#include <memory>

#include "runtime/data/sqlite_internal.h"

namespace merix::rt::sqlite {

// The record a join found, inside a joined scan's row: its position, version and columns follow
// one another from column `base` on.
class JoinedSqlRow final : public StoredRow {
 public:
  sqlite3_stmt* s = nullptr;
  int base = 0;
  std::int64_t Position() const override { return sqlite3_column_int64(s, base); }
  std::int64_t Version() const override { return sqlite3_column_int64(s, base + 1); }
  std::int64_t Int(int c) const override { return sqlite3_column_int64(s, base + c + 2); }
  double Real(int c) const override { return sqlite3_column_double(s, base + c + 2); }
  std::string_view Text(int c) const override {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, base + c + 2));
    if (!p) return {};
    return {p, static_cast<std::size_t>(sqlite3_column_bytes(s, base + c + 2))};
  }
  std::string_view Bytes(int c) const override {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(s, base + c + 2));
    if (!p) return {};
    return {p, static_cast<std::size_t>(sqlite3_column_bytes(s, base + c + 2))};
  }
};

class SqlRow final : public StoredRow {
 public:
  sqlite3_stmt* s = nullptr;
  std::vector<JoinedSqlRow> joins;  // of a joined scan
  // Of a narrow scan: the statement's column of each table column, -1 for one it does not
  // select (read as NULL); none: column c is the statement's c + 2.
  std::shared_ptr<const std::vector<int>> columns;
  int JoinsCarried() const override { return static_cast<int>(joins.size()); }
  // A join that found nothing reads a NULL position.
  const StoredRow* Joined(int join) const override {
    const auto& j = joins[static_cast<std::size_t>(join)];
    return sqlite3_column_type(s, j.base) == SQLITE_NULL ? nullptr : &j;
  }
  std::int64_t Position() const override { return sqlite3_column_int64(s, 0); }
  std::int64_t Version() const override { return sqlite3_column_int64(s, 1); }
  std::int64_t Int(int c) const override {
    int i = At(c);
    return i < 0 ? 0 : sqlite3_column_int64(s, i);
  }
  double Real(int c) const override {
    int i = At(c);
    return i < 0 ? 0 : sqlite3_column_double(s, i);
  }
  std::string_view Text(int c) const override {
    int i = At(c);
    const auto* p = i < 0 ? nullptr : reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    if (!p) return {};
    return {p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))};
  }
  std::string_view Bytes(int c) const override {
    int i = At(c);
    const auto* p = i < 0 ? nullptr : static_cast<const char*>(sqlite3_column_blob(s, i));
    if (!p) return {};
    return {p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))};
  }

 private:
  int At(int c) const {
    if (!columns) return c + 2;
    return c >= 0 && static_cast<std::size_t>(c) < columns->size()
               ? (*columns)[static_cast<std::size_t>(c)]
               : -1;
  }
};

// Binds a record's columns as parameters 1..n. Texts are bound without a copy: the record they
// come from outlives the statement's run.
class Binder final : public RowOut {
 public:
  explicit Binder(sqlite3_stmt* s) : s_(s) {}
  void Int(int c, std::int64_t v) override { sqlite3_bind_int64(s_, c + 1, v); }
  void Real(int c, double v) override { sqlite3_bind_double(s_, c + 1, v); }
  void Text(int c, std::string_view v) override {
    sqlite3_bind_text(s_, c + 1, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
  }
  void Bytes(int c, std::string_view v) override {
    sqlite3_bind_blob64(s_, c + 1, v.empty() ? "" : v.data(), v.size(), SQLITE_STATIC);
  }

 private:
  sqlite3_stmt* s_;
};

// "?n", the n-th statement parameter.
std::string Param(int n) {
  std::string s = "?";
  s += std::to_string(n);
  return s;
}

void BindValue(sqlite3_stmt* s, int i, const Value& v) {
  if (const auto* n = std::get_if<std::int64_t>(&v)) {
    sqlite3_bind_int64(s, i, *n);
  } else if (const auto* r = std::get_if<double>(&v)) {
    sqlite3_bind_double(s, i, *r);
  } else {
    const auto& t = std::get<std::string>(v);
    sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  }
}

class SqliteCursor final : public Cursor {
 public:
  // `joined`: the first column of each join's record in a joined scan's rows.
  SqliteCursor(SqliteConnection& c, Lease lease, const std::vector<int>& joined = {},
               std::shared_ptr<const std::vector<int>> columns = nullptr)
      : c_(c), lease_(std::move(lease)) {
    row_.s = lease_.get();
    row_.columns = std::move(columns);
    row_.joins.resize(joined.size());
    for (std::size_t j = 0; j < joined.size(); ++j) {
      row_.joins[j].s = lease_.get();
      row_.joins[j].base = joined[j];
    }
    c_.AddLive(this);
  }
  ~SqliteCursor() override { Park(); }
  const StoredRow* Step(Status& status) override {
    if (!live_) return nullptr;
    int rc = sqlite3_step(lease_.get());
    if (rc == SQLITE_ROW) return &row_;
    if (rc != SQLITE_DONE) status = c_.ErrorFrom(rc);
    Park();
    return nullptr;
  }
  bool Live() const override { return live_; }
  void Park() {
    if (!live_) return;
    live_ = false;
    lease_.Return();
    c_.RemoveLive(this);
  }

 private:
  SqliteConnection& c_;
  Lease lease_;
  SqlRow row_;
  bool live_ = true;
};

void SqliteConnection::ParkReads() {
  auto live = live_;
  for (auto* c : live) c->Park();
}

namespace {

// A key component of `table` in a condition or order, its column qualified by `q` ("" or "p.").
// It names the bare column where the column's own collation is the key's: only then can a
// row-value comparison seek through the index.
std::string PartOf(const TableSpec& table, const KeyPartSpec& p, const std::string& q) {
  const auto& column = table.columns[static_cast<std::size_t>(p.column)];
  std::string s = q + Quote(column.name);
  if (p.collation != column.collation) s += std::string(" COLLATE ") + CollationName(p.collation);
  return s;
}

std::string OrderOf(const TableSpec& spec, int key, bool backward, const std::string& q) {
  std::string order;
  if (key >= 0)
    for (const auto& p : spec.keys[static_cast<std::size_t>(key)].parts)
      order += PartOf(spec, p, q) + ((p.descending != backward) ? " DESC, " : ", ");
  return order + q + (backward ? "rowid DESC" : "rowid");
}

// The LEFT JOIN clauses of a joined scan over `scanned` (named p), the n-th join named jn. A
// unique key finds at most one record and joins on its components; any other key takes the
// first record in its order, as a read by key does.
std::string JoinClauses(const TableSpec& scanned, const std::vector<JoinSpec>& joins) {
  std::string out;
  for (std::size_t i = 0; i < joins.size(); ++i) {
    const JoinSpec& j = joins[i];
    const KeySpec& k = j.table.keys[static_cast<std::size_t>(j.key)];
    std::string alias = "j" + std::to_string(i + 1);
    std::string q = k.unique ? alias + "." : "x.";
    std::string match;
    for (std::size_t c = 0; c < k.parts.size(); ++c) {
      auto [source, column] = j.links[c];
      const TableSpec& t =
          source == 0 ? scanned : joins[static_cast<std::size_t>(source - 1)].table;
      std::string from = (source == 0 ? std::string("p.") : "j" + std::to_string(source) + ".") +
                         Quote(t.columns[static_cast<std::size_t>(column)].name);
      match += (c ? " AND " : "") + PartOf(j.table, k.parts[c], q) + " = " + from;
    }
    out += " LEFT JOIN " + Qualified(j.table) + " AS " + alias + " ON ";
    if (k.unique) {
      out += match;
    } else {
      out += alias + ".rowid = (SELECT x.rowid FROM " + Qualified(j.table) + " AS x WHERE " +
             match + " ORDER BY " + OrderOf(j.table, j.key, false, "x.") + " LIMIT 1)";
    }
  }
  return out;
}

class SqliteTableStore final : public TableStore {
 public:
  SqliteTableStore(SqliteConnection& c, TableSpec spec) : c_(c), spec_(std::move(spec)) {
    table_ = Qualified(spec_);
    select_ = "SELECT rowid, \"_ver\"";
    for (const auto& col : spec_.columns) select_ += ", " + Quote(col.name);
    select_ += " FROM " + table_;
    std::string names, params, sets;
    int n = static_cast<int>(spec_.columns.size());
    for (int i = 0; i < n; ++i) {
      const auto& name = Quote(spec_.columns[static_cast<std::size_t>(i)].name);
      std::string p = Param(i + 1);
      names += (i ? ", " : "") + name;
      params += (i ? ", " : "") + p;
      sets += ", " + name + "=" + p;
    }
    insert_ = "INSERT INTO " + table_ + "(" + names + ") VALUES(" + params + ")";
    // The position goes after the columns.
    insert_at_ = "INSERT INTO " + table_ + "(rowid" + (n ? ", " : "") + names + ") VALUES(" +
                 Param(n + 1) + (n ? ", " : "") + params + ")";
    // Parameters after the columns: position, expected version, writer's process and thread.
    auto guarded = [&](int base) {
      std::string pos = Param(base + 1), ver = Param(base + 2);
      std::string proc = Param(base + 3), thread = Param(base + 4);
      return " WHERE rowid=" + pos + " AND (" + ver + " IS NULL OR \"_ver\"=" + ver + ")" +
             " AND NOT EXISTS (SELECT 1 FROM " + Quote(spec_.schema) +
             ".merix_retenciones h WHERE h.tabla=" + Literal(spec_.name) + " AND h.fila=" + pos +
             " AND NOT (h.proceso=" + proc + " AND h.hilo=" + thread + "))";
    };
    update_ =
        "UPDATE " + table_ + " SET \"_ver\"=\"_ver\"+1" + sets + guarded(n) + " RETURNING \"_ver\"";
    delete_ = "DELETE FROM " + table_ + guarded(0);
    by_position_ = select_ + " WHERE rowid=?1";
    version_of_ = "SELECT \"_ver\" FROM " + table_ + " WHERE rowid=?1";
    count_ = "SELECT count(*) FROM " + table_;
    scans_.resize((spec_.keys.size() + 1) * 6);
    equals_.resize(spec_.keys.size());
  }

  std::unique_ptr<Cursor> Scan(int key, bool backward, const Bound& start,
                               Status& status) override {
    return Open(ScanSql(key, backward, start.kind), start, status);
  }

  // Columns not wanted are selected as NULL, so that each column keeps its place in the row.
  std::unique_ptr<Cursor> ScanColumns(int key, bool backward, const Bound& start,
                                      const std::vector<char>& wanted, Status& status) override {
    if (wanted.size() != spec_.columns.size()) return Scan(key, backward, start, status);
    auto it = std::find_if(narrow_.begin(), narrow_.end(),
                           [&](const Narrow& n) { return n.wanted == wanted; });
    if (it == narrow_.end()) {
      if (narrow_.size() >= kMostNarrow) narrow_.erase(narrow_.begin());
      Narrow n{wanted, "SELECT rowid, \"_ver\"", {}, {}};
      n.columns = Selected(wanted, "", n.select);
      n.select += " FROM " + table_;
      n.scans.resize(scans_.size());
      narrow_.push_back(std::move(n));
      it = narrow_.end() - 1;
    }
    std::string& sql = it->scans[ScanIndex(key, backward, start.kind)];
    if (sql.empty()) sql = it->select + ScanTail(key, backward, start.kind);
    return Open(sql, start, status, {}, it->columns);
  }

  // One statement reads the rows (only their columns wanted) and each join's record after
  // them, so that a page of rows costs one statement start, not one more per row and join.
  std::unique_ptr<Cursor> ScanJoined(int key, bool backward, const Bound& start,
                                     const std::vector<char>& wanted,
                                     const std::vector<JoinSpec>& joins, Status& status) override {
    if (joins.empty() || !JoinsValid(spec_, joins))
      return ScanColumns(key, backward, start, wanted, status);
    auto it = std::find_if(joined_.begin(), joined_.end(), [&](const JoinedScan& j) {
      return j.wanted == wanted && SameJoins(j.joins, joins);
    });
    if (it == joined_.end()) {
      if (joined_.size() >= kMostNarrow) joined_.erase(joined_.begin());
      JoinedScan j{wanted, joins, "SELECT p.rowid, p.\"_ver\"", {}, {}, {}};
      int column = 2;
      if (wanted.size() == spec_.columns.size()) {
        j.columns = Selected(wanted, "p.", j.select);
        for (int at : *j.columns) column = std::max(column, at + 1);
      } else {
        for (const auto& col : spec_.columns) j.select += ", p." + Quote(col.name);
        column += static_cast<int>(spec_.columns.size());
      }
      for (std::size_t n = 0; n < joins.size(); ++n) {
        std::string alias = "j" + std::to_string(n + 1) + ".";
        j.bases.push_back(column);
        j.select += ", " + alias + "rowid, " + alias + "\"_ver\"";
        for (const auto& col : joins[n].table.columns) j.select += ", " + alias + Quote(col.name);
        column += static_cast<int>(joins[n].table.columns.size()) + 2;
      }
      j.select += " FROM " + table_ + " AS p" + JoinClauses(spec_, joins);
      j.scans.resize(scans_.size());
      joined_.push_back(std::move(j));
      it = joined_.end() - 1;
    }
    std::string& sql = it->scans[ScanIndex(key, backward, start.kind)];
    if (sql.empty()) sql = it->select + ScanTail(key, backward, start.kind, "p.");
    return Open(sql, start, status, it->bases, it->columns);
  }

  // Adds the wanted columns, qualified by `q`, to the select list `select` (after the position
  // and version), and answers where each table column lands in the rows (-1: not selected). Only
  // the columns read are selected: each one more costs every row its step.
  std::shared_ptr<const std::vector<int>> Selected(const std::vector<char>& wanted,
                                                   const std::string& q, std::string& select) {
    auto columns = std::make_shared<std::vector<int>>(wanted.size(), -1);
    int at = 2;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      if (!wanted[i]) continue;
      select += ", " + q + Quote(spec_.columns[i].name);
      (*columns)[i] = at++;
    }
    return columns;
  }

  // The scan conditions' values go after the bound's: they are the statement's last parameters.
  std::unique_ptr<Cursor> Open(const std::string& sql, const Bound& start, Status& status,
                               const std::vector<int>& joined = {},
                               std::shared_ptr<const std::vector<int>> columns = nullptr) {
    Lease q = c_.Acquire(sql, status);
    if (!q) return nullptr;
    int i = 1;
    for (const auto& v : start.values) BindValue(q.get(), i++, v);
    if (start.kind == Bound::kAfterRow) sqlite3_bind_int64(q.get(), i, start.position);
    i = sqlite3_bind_parameter_count(q.get()) - static_cast<int>(where_.size());
    for (const CountCondition& c : where_) sqlite3_bind_int64(q.get(), ++i, c.value);
    return std::make_unique<SqliteCursor>(c_, std::move(q), joined, std::move(columns));
  }

  // The conditions' columns and comparisons are spelled in the scans' statements, their values
  // bound when a scan starts: new values keep the statements, new conditions make them again.
  // The texts of the conditions left are kept for when they come back (a filter ticked and
  // unticked again), as a few sets.
  void ScanWhere(std::vector<CountCondition> conditions) override {
    auto same = [](const std::vector<CountCondition>& a, const std::vector<CountCondition>& b) {
      return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                        [](const CountCondition& x, const CountCondition& y) {
                          return x.column == y.column && x.op == y.op;
                        });
    };
    if (same(conditions, where_)) {
      where_ = std::move(conditions);
      return;
    }
    if (kept_.size() >= kMostNarrow) kept_.erase(kept_.begin());
    kept_.push_back({std::move(where_), std::move(scans_), std::move(narrow_), std::move(joined_)});
    where_ = std::move(conditions);
    auto it = std::find_if(kept_.begin(), kept_.end(),
                           [&](const KeptTexts& k) { return same(k.where, where_); });
    if (it != kept_.end()) {
      scans_ = std::move(it->scans);
      narrow_ = std::move(it->narrow);
      joined_ = std::move(it->joined);
      kept_.erase(it);
    } else {
      scans_.assign((spec_.keys.size() + 1) * 6, std::string());
      narrow_.clear();
      joined_.clear();
    }
  }

  bool GetEqual(int key, std::span<const Value> values, const RowVisitor& visit,
                Status& status) override {
    auto& sql = equals_[static_cast<std::size_t>(key)];
    if (sql.empty()) {
      const auto& k = spec_.keys[static_cast<std::size_t>(key)];
      sql = select_ + " WHERE ";
      for (std::size_t i = 0; i < k.parts.size(); ++i)
        sql += (i ? " AND " : "") + Part(k.parts[i]) + " = ?" + std::to_string(i + 1);
      sql += " ORDER BY " + Order(key, false) + " LIMIT 1";
    }
    Lease q = c_.Acquire(sql, status);
    if (!q) return false;
    for (std::size_t i = 0; i < values.size(); ++i)
      BindValue(q.get(), static_cast<int>(i + 1), values[i]);
    return StepOne(q, visit, status);
  }

  bool GetPosition(std::int64_t position, const RowVisitor& visit, Status& status) override {
    Lease q = c_.Acquire(by_position_, status);
    if (!q) return false;
    sqlite3_bind_int64(q.get(), 1, position);
    return StepOne(q, visit, status);
  }

  std::int64_t Insert(const RowSource& row, Status& status) override {
    if (!c_.NoteWrite(spec_.schema, status)) return 0;
    c_.ParkReads();
    Lease q = c_.Acquire(insert_, status);
    if (!q) return 0;
    Binder b(q.get());
    row.Write(b);
    int rc = sqlite3_step(q.get());
    if (rc != SQLITE_DONE) {
      status = c_.ErrorFrom(rc);
      return 0;
    }
    return sqlite3_last_insert_rowid(c_.db());
  }

  bool InsertAt(std::int64_t position, const RowSource& row, Status& status) override {
    if (!c_.NoteWrite(spec_.schema, status)) return false;
    c_.ParkReads();
    Lease q = c_.Acquire(insert_at_, status);
    if (!q) return false;
    Binder b(q.get());
    row.Write(b);
    sqlite3_bind_int64(q.get(), static_cast<int>(spec_.columns.size()) + 1, position);
    int rc = sqlite3_step(q.get());
    if (rc != SQLITE_DONE) {
      status = c_.ErrorFrom(rc);
      return false;
    }
    return true;
  }

  std::int64_t Update(std::int64_t position, std::optional<std::int64_t> expect,
                      const RowSource& row, const Owner& writer, int recovery_seconds,
                      Status& status) override {
    if (!c_.NoteWrite(spec_.schema, status)) return 0;
    c_.ParkReads();
    int n = static_cast<int>(spec_.columns.size());
    for (int attempt = 0; attempt < 2; ++attempt) {
      Lease q = c_.Acquire(update_, status);
      if (!q) return 0;
      Binder b(q.get());
      row.Write(b);
      BindGuard(q.get(), n, position, expect, writer);
      int rc = sqlite3_step(q.get());
      if (rc == SQLITE_ROW) return sqlite3_column_int64(q.get(), 0);
      if (rc != SQLITE_DONE) {
        status = c_.ErrorFrom(rc);
        return 0;
      }
      q.Return();
      if (!Refused(position, expect, writer, recovery_seconds, status)) return 0;
    }
    status = Status::Error(kRecordHeld);
    return 0;
  }

  // A primed record's mark goes with the record in one transaction: a mark left on a row number
  // that a later record takes would have that record deleted as an abandoned priming.
  bool Delete(std::int64_t position, std::optional<std::int64_t> expect, const Owner& writer,
              int recovery_seconds, Status& status) override {
    if (!c_.IsPrimed(spec_, position, status))
      return status.ok() && DeleteRow(position, expect, writer, recovery_seconds, status);
    return c_.WriteAtomically(status, [&] {
      return DeleteRow(position, expect, writer, recovery_seconds, status) &&
             c_.EndPriming(spec_, position, status);
    });
  }

  bool DeleteRow(std::int64_t position, std::optional<std::int64_t> expect, const Owner& writer,
                 int recovery_seconds, Status& status) {
    if (!c_.NoteWrite(spec_.schema, status)) return false;
    c_.ParkReads();
    for (int attempt = 0; attempt < 2; ++attempt) {
      Lease q = c_.Acquire(delete_, status);
      if (!q) return false;
      BindGuard(q.get(), 0, position, expect, writer);
      int rc = sqlite3_step(q.get());
      if (rc != SQLITE_DONE) {
        status = c_.ErrorFrom(rc);
        return false;
      }
      if (sqlite3_changes(c_.db()) > 0) return true;
      q.Return();
      if (!Refused(position, expect, writer, recovery_seconds, status)) return false;
    }
    status = Status::Error(kRecordHeld);
    return false;
  }

  std::int64_t Count(Status& status) override {
    SmallCountCache cache(c_, spec_);
    Lease q = c_.Acquire(count_, status);
    if (!q) return 0;
    int rc = sqlite3_step(q.get());
    if (rc != SQLITE_ROW) {
      status = c_.ErrorFrom(rc);
      return 0;
    }
    return sqlite3_column_int64(q.get(), 0);
  }

  std::optional<std::int64_t> CountWhere(std::span<const CountCondition> conditions,
                                         Status& status) override {
    return SqliteCountWhere(c_, spec_, conditions, status);
  }

 private:
  std::string Part(const KeyPartSpec& p, const std::string& q = {}) const {
    return PartOf(spec_, p, q);
  }

  std::string Order(int key, bool backward, const std::string& q = {}) const {
    return OrderOf(spec_, key, backward, q);
  }

  // The condition for rows at or past a bound. Where every component runs the same way as the
  // position, one row-value comparison lets the index seek straight to the bound; otherwise the
  // comparison is spelled out component by component behind a range on the first.
  std::string Condition(int key, bool backward, Bound::Kind kind, const std::string& q) const {
    std::vector<KeyPartSpec> parts;
    if (key >= 0) parts = spec_.keys[static_cast<std::size_t>(key)].parts;
    int n = static_cast<int>(parts.size());
    std::string row = Param(n + 1);
    bool after = kind == Bound::kAfterRow;
    bool uniform = true;
    for (const auto& p : parts) uniform &= p.descending == parts.front().descending;
    if (n == 0) return q + "rowid " + (backward ? "<" : ">") + (after ? " " + row : " 0");
    auto op = [&](const KeyPartSpec& p) { return (p.descending != backward) ? "<" : ">"; };
    if (uniform && (!after || parts.front().descending == false)) {
      std::string lhs = "(", rhs = "(";
      for (int i = 0; i < n; ++i) {
        if (i) lhs += ", ", rhs += ", ";
        lhs += Part(parts[static_cast<std::size_t>(i)], q);
        rhs += Param(i + 1);
      }
      if (after) {
        lhs += ", " + q + "rowid";
        rhs += ", " + row;
      }
      return lhs + ") " + op(parts.front()) + (after ? " " : "= ") + rhs + ")";
    }
    std::string tail = after ? q + "rowid " + (backward ? "< " : "> ") + row : "1";
    for (int i = n - 1; i >= 0; --i) {
      const auto& p = parts[static_cast<std::size_t>(i)];
      std::string v = Param(i + 1);
      std::string level = "(";
      for (const std::string& piece :
           {Part(p, q), std::string(" "), std::string(op(p)), std::string(" "), v,
            std::string(" OR ("), Part(p, q), std::string(" = "), v, std::string(" AND "), tail,
            std::string("))")})
        level += piece;
      tail = std::move(level);
    }
    return Part(parts.front(), q) + " " + op(parts.front()) + "= ?1 AND " + tail;
  }

  static std::size_t ScanIndex(int key, bool backward, Bound::Kind kind) {
    return static_cast<std::size_t>((key + 1) * 6 + (backward ? 3 : 0) + kind);
  }

  // What follows the select list of a scan: its start, the scan conditions (their parameters
  // after the start's) and its order.
  std::string ScanTail(int key, bool backward, Bound::Kind kind, const std::string& q = {}) {
    std::string tail;
    if (kind != Bound::kEdge) tail += " WHERE " + Condition(key, backward, kind, q);
    if (!where_.empty()) {
      int parts =
          key >= 0 ? static_cast<int>(spec_.keys[static_cast<std::size_t>(key)].parts.size()) : 0;
      int base = kind == Bound::kEdge ? 0 : kind == Bound::kAtValues ? parts : parts + 1;
      tail += kind == Bound::kEdge ? " WHERE " : " AND ";
      tail += ConditionsText(
          where_,
          [&](int column) {
            return q + Quote(spec_.columns[static_cast<std::size_t>(column)].name);
          },
          [&](int n) { return Param(base + n); });
    }
    return tail + " ORDER BY " + Order(key, backward, q);
  }

  const std::string& ScanSql(int key, bool backward, Bound::Kind kind) {
    auto& sql = scans_[ScanIndex(key, backward, kind)];
    if (sql.empty()) sql = select_ + ScanTail(key, backward, kind);
    return sql;
  }

  bool StepOne(Lease& q, const RowVisitor& visit, Status& status) {
    SqlRow row;
    row.s = q.get();
    int rc = sqlite3_step(q.get());
    if (rc == SQLITE_ROW) {
      visit(row);
      return true;
    }
    if (rc != SQLITE_DONE) status = c_.ErrorFrom(rc);
    return false;
  }

  void BindGuard(sqlite3_stmt* s, int n, std::int64_t position, std::optional<std::int64_t> expect,
                 const Owner& writer) {
    sqlite3_bind_int64(s, n + 1, position);
    if (expect) {
      sqlite3_bind_int64(s, n + 2, *expect);
    } else {
      sqlite3_bind_null(s, n + 2);
    }
    sqlite3_bind_text(s, n + 3, writer.process.data(), static_cast<int>(writer.process.size()),
                      SQLITE_STATIC);
    sqlite3_bind_int(s, n + 4, writer.thread);
  }

  // Why a guarded write changed nothing; true when a stale hold was dropped and the write may be
  // tried again.
  bool Refused(std::int64_t position, std::optional<std::int64_t> expect, const Owner& writer,
               int recovery_seconds, Status& status) {
    std::optional<std::int64_t> version;
    {
      Lease q = c_.Acquire(version_of_, status);
      if (!q) return false;
      sqlite3_bind_int64(q.get(), 1, position);
      if (sqlite3_step(q.get()) == SQLITE_ROW) version = sqlite3_column_int64(q.get(), 0);
    }
    if (!version || (expect && *version != *expect)) {
      status = Status::Error(expect ? kChangedByOther : kRecordNotAvailable);
      return false;
    }
    return c_.ClearStaleHold(spec_, position, writer, recovery_seconds, status);
  }

  SqliteConnection& c_;
  TableSpec spec_;
  std::string table_, select_, insert_, insert_at_, update_, delete_, by_position_, version_of_,
      count_;
  std::vector<std::string> scans_, equals_;
  // The scans of a few sets of wanted columns (a view's), each with its select list.
  struct Narrow {
    std::vector<char> wanted;
    std::string select;
    std::vector<std::string> scans;
    std::shared_ptr<const std::vector<int>> columns;  // where each table column lands
  };
  static constexpr std::size_t kMostNarrow = 4;
  std::vector<Narrow> narrow_;
  // The joined scans of a few views, each with its select list and joins, and where each join's
  // record begins in its rows.
  struct JoinedScan {
    std::vector<char> wanted;
    std::vector<JoinSpec> joins;
    std::string select;
    std::vector<int> bases;
    std::vector<std::string> scans;
    std::shared_ptr<const std::vector<int>> columns;  // none: every column, in order
  };
  std::vector<JoinedScan> joined_;
  std::vector<CountCondition> where_;  // ScanWhere's
  // The texts above as they were under other conditions (only their columns and comparisons
  // count).
  struct KeptTexts {
    std::vector<CountCondition> where;
    std::vector<std::string> scans;
    std::vector<Narrow> narrow;
    std::vector<JoinedScan> joined;
  };
  std::vector<KeptTexts> kept_;
};

}  // namespace

std::unique_ptr<TableStore> SqliteConnection::OpenTable(const TableSpec& spec) {
  return std::make_unique<SqliteTableStore>(*this, spec);
}

}  // namespace merix::rt::sqlite
