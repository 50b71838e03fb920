// The server's table store: ordered reads by key in batches, alone or with the records other
// tables join to each row, reads by key value and by position, and writes guarded by row
// versions and record holds.
//
// An ordered read keeps no cursor open on the server: it reads a batch of rows (LIMIT n) and,
// when the reader wants more, the next batch from just past the last row it read (its key values
// and position), the way a browse seeks again from a saved row. The first batch fills a browse
// page; later ones grow. Rows read ahead are dropped whenever the connection writes or begins a
// transaction (ParkReads), so that no read outlives the state it saw. Texts are compared and
// ordered through their sort keys (pg_layout.h): a bound's texts are turned into sort keys here.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>

#include "runtime/core/locale.h"
#include "runtime/data/pg_internal.h"
#include "runtime/data/pg_layout.h"

namespace merix::rt::pg {
namespace {

constexpr int kFirstBatch = 64;
constexpr int kMostBatch = 2048;

// A row of a result: from column `base` on, its position, version and the table's columns.
class PgRow final : public StoredRow {
 public:
  const Result* r = nullptr;
  int row = 0;
  int base = 0;
  std::vector<PgRow> joins;  // of a joined scan

  void At(const Result* result, int n) {
    r = result;
    row = n;
    for (auto& j : joins) j.At(result, n);
  }
  int JoinsCarried() const override { return static_cast<int>(joins.size()); }
  // A join that found nothing reads a NULL position.
  const StoredRow* Joined(int join) const override {
    const auto& j = joins[static_cast<std::size_t>(join)];
    return r->Null(row, j.base) ? nullptr : &j;
  }
  std::int64_t Position() const override { return r->Int(row, base); }
  std::int64_t Version() const override { return r->Int(row, base + 1); }
  std::int64_t Int(int c) const override { return r->Int(row, base + c + 2); }
  double Real(int c) const override { return r->Real(row, base + c + 2); }
  std::string_view Text(int c) const override { return r->Text(row, base + c + 2); }
  std::string_view Bytes(int c) const override { return r->Bytes(row, base + c + 2); }
};

// --- Values of keys as statement parameters ---

std::int64_t AsInt(const Value& v) {
  if (const auto* n = std::get_if<std::int64_t>(&v)) return *n;
  if (const auto* r = std::get_if<double>(&v)) return static_cast<std::int64_t>(std::llround(*r));
  return std::atoll(std::get<std::string>(v).c_str());
}

double AsReal(const Value& v) {
  if (const auto* n = std::get_if<std::int64_t>(&v)) return static_cast<double>(*n);
  if (const auto* r = std::get_if<double>(&v)) return *r;
  return std::atof(std::get<std::string>(v).c_str());
}

std::string AsText(const Value& v) {
  if (const auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
  if (const auto* r = std::get_if<double>(&v)) return std::to_string(*r);
  return std::get<std::string>(v);
}

// A key component's value, as the column it is compared by stores it. A text compared as stored
// stops at a NUL, which no stored text holds.
void AddPart(Params& params, const TableSpec& spec, const KeyPartSpec& part, const Value& v) {
  const Collation c = PartCollation(spec, part);
  if (c != Collation::kNone) {
    params.Bytes(core::SortKey(AsText(v), c == Collation::kCaseFree));
    return;
  }
  switch (spec.columns[static_cast<std::size_t>(part.column)].kind) {
    case ColumnKind::kInteger:
      params.Int(AsInt(v));
      break;
    case ColumnKind::kReal:
      params.Real(AsReal(v));
      break;
    case ColumnKind::kText: {
      const std::string text = AsText(v);
      params.Text(std::string_view(text).substr(0, text.find('\0')));
      break;
    }
    case ColumnKind::kBlob:
      params.Bytes(AsText(v));
      break;
  }
}

// The type AddPart sends a component's values as.
Oid PartType(const TableSpec& spec, const KeyPartSpec& part) {
  static constexpr Oid kByKind[] = {kInt8Oid, kFloat8Oid, kTextOid, kByteaOid};
  if (PartCollation(spec, part) != Collation::kNone) return kByteaOid;
  return kByKind[static_cast<std::size_t>(
      spec.columns[static_cast<std::size_t>(part.column)].kind)];
}

// The same component read back from a row's result column, for the next batch.
void AddPartFrom(Params& params, const TableSpec& spec, const KeyPartSpec& part, const Result& r,
                 int row, int column) {
  if (PartCollation(spec, part) != Collation::kNone) {
    params.Bytes(r.Bytes(row, column));
    return;
  }
  switch (spec.columns[static_cast<std::size_t>(part.column)].kind) {
    case ColumnKind::kInteger:
      params.Int(r.Int(row, column));
      break;
    case ColumnKind::kReal:
      params.Real(r.Real(row, column));
      break;
    case ColumnKind::kText:
      params.Text(r.Text(row, column));
      break;
    case ColumnKind::kBlob:
      params.Bytes(r.Bytes(row, column));
      break;
  }
}

// --- Statements ---

const std::vector<KeyPartSpec>& PartsOf(const TableSpec& spec, int key) {
  static const std::vector<KeyPartSpec> kNone;
  return key >= 0 ? spec.keys[static_cast<std::size_t>(key)].parts : kNone;
}

std::string OrderOf(const TableSpec& spec, int key, bool backward, const std::string& q) {
  std::string order;
  for (const auto& p : PartsOf(spec, key))
    order += PartColumn(spec, p, q) + ((p.descending != backward) ? " DESC, " : ", ");
  return order + q + (backward ? "\"_pos\" DESC" : "\"_pos\"");
}

// The condition for rows at or past a bound: the batch size is $1, the key's components $2 on,
// the row's position after them. Where every component runs the same way as the position, one
// row-value comparison lets the index seek straight to the bound; otherwise the comparison is
// spelled out component by component behind a range on the first.
std::string Condition(const TableSpec& spec, int key, bool backward, Bound::Kind kind,
                      const std::string& q) {
  const auto& parts = PartsOf(spec, key);
  const int n = static_cast<int>(parts.size());
  auto param = [](int i) { return "$" + std::to_string(i); };
  const std::string row = param(n + 2), pos = q + "\"_pos\"";
  const bool after = kind == Bound::kAfterRow;
  if (n == 0) return pos + (backward ? " < " : " > ") + (after ? row : "0");
  bool uniform = true;
  for (const auto& p : parts) uniform &= p.descending == parts.front().descending;
  auto op = [&](const KeyPartSpec& p) { return std::string(p.descending != backward ? "<" : ">"); };
  if (uniform && (!after || !parts.front().descending)) {
    std::string lhs = "(", rhs = "(";
    for (int i = 0; i < n; ++i) {
      lhs += (i ? ", " : "") + PartColumn(spec, parts[static_cast<std::size_t>(i)], q);
      rhs += (i ? ", " : "") + param(i + 2);
    }
    if (after) lhs += ", " + pos, rhs += ", " + row;
    return lhs + ") " + op(parts.front()) + (after ? " " : "= ") + rhs + ")";
  }
  std::string tail = after ? pos + (backward ? " < " : " > ") + row : "TRUE";
  for (int i = n - 1; i >= 0; --i) {
    const auto& p = parts[static_cast<std::size_t>(i)];
    const std::string column = PartColumn(spec, p, q), v = param(i + 2);
    tail =
        "(" + column + " " + op(p) + " " + v + " OR (" + column + " = " + v + " AND " + tail + "))";
  }
  return PartColumn(spec, parts.front(), q) + " " + op(parts.front()) + "= $2 AND " + tail;
}

// Joins the server can read with the scan: valid ones over tables of the data set.
bool ServerJoins(const TableSpec& scanned, const std::vector<JoinSpec>& joins) {
  for (const auto& j : joins)
    if (PgConnection::IsWork(j.table)) return false;
  return JoinsValid(scanned, joins);
}

// The joins of a joined scan over `scanned` (named p), the n-th join named jn. A unique key finds
// at most one record and joins on its components; any other key takes the first record in its
// order, as a read by key does. A text compared under a collation is compared through its sort
// key, computed by the server where its table keeps none (`needs_function`). False when a link
// cannot be compared on the server: kinds that differ.
bool JoinClauses(const TableSpec& scanned, const std::vector<JoinSpec>& joins, std::string& out,
                 bool& needs_function) {
  for (std::size_t i = 0; i < joins.size(); ++i) {
    const JoinSpec& j = joins[i];
    const KeySpec& k = j.table.keys[static_cast<std::size_t>(j.key)];
    const std::string alias = "j" + std::to_string(i + 1);
    const std::string q = k.unique ? alias + "." : "x.";
    std::string match;
    for (std::size_t c = 0; c < k.parts.size(); ++c) {
      auto [source, column] = j.links[c];
      const TableSpec& t =
          source == 0 ? scanned : joins[static_cast<std::size_t>(source - 1)].table;
      const std::string from_alias = source == 0 ? "p." : "j" + std::to_string(source) + ".";
      const auto& from_column = t.columns[static_cast<std::size_t>(column)];
      const auto& part = k.parts[c];
      if (from_column.kind != j.table.columns[static_cast<std::size_t>(part.column)].kind)
        return false;
      std::string from = from_alias + Quote(from_column.name);
      const Collation collation = PartCollation(j.table, part);
      if (collation != Collation::kNone) {
        const auto keys = SortKeyColumns(t);
        const int linked = column;  // a lambda may not name a structured binding (C++17 rule)
        auto it = std::find_if(keys.begin(), keys.end(), [&](const SortKeyColumn& s) {
          return s.column == linked && s.case_free == (collation == Collation::kCaseFree);
        });
        from = it != keys.end() ? from_alias + Quote(it->name)
                                : SortKeyFunction() + "(" + from + ", " +
                                      (collation == Collation::kCaseFree ? "true" : "false") + ")";
        needs_function |= it == keys.end();
      }
      match += (c ? " AND " : "") + PartColumn(j.table, part, q) + " = " + from;
    }
    if (k.unique) {
      out += " LEFT JOIN " + Qualified(j.table) + " AS " + alias + " ON " + match;
      continue;
    }
    // The columns a later join may link to, sort keys included.
    std::string columns = "x.\"_pos\", x.\"_ver\"";
    for (const auto& col : j.table.columns) columns += ", x." + Quote(col.name);
    for (const auto& s : SortKeyColumns(j.table)) columns += ", x." + Quote(s.name);
    out += " LEFT JOIN LATERAL (SELECT " + columns + " FROM " + Qualified(j.table) +
           " AS x WHERE " + match + " ORDER BY " + OrderOf(j.table, j.key, false, "x.") +
           " LIMIT 1) AS " + alias + " ON TRUE";
  }
  return true;
}

// --- Cursor ---

// What a scan's statements read: the select list up to the key's columns, what follows FROM,
// the qualifier of the scanned table's columns, and where each join's record starts in a row.
struct ScanShape {
  std::string list;
  std::string from;
  std::string q;
  std::vector<int> bases;
  int width = 0;  // columns before the key's
};

class PgCursor final : public Cursor, public PgConnection::Reader {
 public:
  PgCursor(PgConnection& c, std::shared_ptr<const TableSpec> spec, int key, std::string next_sql,
           const std::vector<int>& bases, int width)
      : c_(c), spec_(std::move(spec)), key_(key), next_sql_(std::move(next_sql)), width_(width) {
    row_.joins.resize(bases.size());
    for (std::size_t j = 0; j < bases.size(); ++j) row_.joins[j].base = bases[j];
  }
  ~PgCursor() override { Park(); }

  bool Start(const std::string& sql, Params params, Status& status) {
    batch_ = c_.QueryUnguarded(sql, params, status);
    if (!batch_) return false;
    c_.AddReader(this);
    live_ = true;
    return true;
  }

  const StoredRow* Step(Status& status) override {
    if (!live_) return nullptr;
    if (next_ >= batch_.Rows() && !(batch_.Rows() == limit_ && Next(status))) {
      Park();
      return nullptr;
    }
    row_.At(&batch_, next_++);
    return &row_;
  }
  bool Live() const override { return live_; }
  void DropReadAhead() override { Park(); }

 private:
  // The next batch, from just past the last row of this one.
  bool Next(Status& status) {
    const int last = batch_.Rows() - 1;
    limit_ = std::min(limit_ * 2, kMostBatch);
    Params params;
    params.Int(limit_);
    const auto& parts = PartsOf(*spec_, key_);
    for (std::size_t i = 0; i < parts.size(); ++i)
      AddPartFrom(params, *spec_, parts[i], batch_, last, width_ + static_cast<int>(i));
    params.Int(batch_.Int(last, 0));
    next_ = 0;
    batch_ = c_.QueryUnguarded(next_sql_, params, status);
    return batch_ && batch_.Rows() > 0;
  }

  void Park() {
    if (!live_) return;
    live_ = false;
    batch_ = Result();
    c_.RemoveReader(this);
  }

  PgConnection& c_;
  std::shared_ptr<const TableSpec> spec_;  // shared with the store, which may go first
  int key_;
  std::string next_sql_;
  int width_;
  Result batch_;
  int next_ = 0;
  int limit_ = kFirstBatch;
  bool live_ = false;
  PgRow row_;
};

// --- Rows written ---

// The columns a record writes, kept until they are turned into parameters.
class Collected final : public RowOut {
 public:
  struct Column {
    enum { kUnset, kInt, kReal, kText } kind = kUnset;
    std::int64_t i = 0;
    double r = 0;
    std::string_view s;
  };
  explicit Collected(std::size_t n) : columns(n) {}
  void Int(int c, std::int64_t v) override { At(c) = {Column::kInt, v, 0, {}}; }
  void Real(int c, double v) override { At(c) = {Column::kReal, 0, v, {}}; }
  void Text(int c, std::string_view v) override { At(c) = {Column::kText, 0, 0, v}; }
  void Bytes(int c, std::string_view v) override { Text(c, v); }
  std::vector<Column> columns;

 private:
  Column& At(int c) { return columns[static_cast<std::size_t>(c)]; }
};

std::string TextOf(const Collected::Column& v) {
  if (v.kind == Collected::Column::kInt) return std::to_string(v.i);
  if (v.kind == Collected::Column::kReal) return std::to_string(v.r);
  return std::string(v.s);
}

}  // namespace

bool RowParams(const TableSpec& spec, const std::vector<SortKeyColumn>& keys, const RowSource& row,
               Params& params, Status& status) {
  Collected values(spec.columns.size());
  row.Write(values);
  for (std::size_t i = 0; i < spec.columns.size(); ++i) {
    const auto& v = values.columns[i];
    using K = Collected::Column;
    switch (spec.columns[i].kind) {
      case ColumnKind::kInteger:
        params.Int(v.kind == K::kInt    ? v.i
                   : v.kind == K::kReal ? static_cast<std::int64_t>(std::llround(v.r))
                   : v.kind == K::kText ? std::atoll(std::string(v.s).c_str())
                                        : 0);
        break;
      case ColumnKind::kReal:
        params.Real(v.kind == K::kReal   ? v.r
                    : v.kind == K::kInt  ? static_cast<double>(v.i)
                    : v.kind == K::kText ? std::atof(std::string(v.s).c_str())
                                         : 0.0);
        break;
      case ColumnKind::kText: {
        if (v.kind != K::kText) {
          params.Text(v.kind == K::kUnset ? std::string() : TextOf(v));
          break;
        }
        if (const auto problem = TextProblem(v.s); !problem.empty()) {
          status = TextRefused(spec, static_cast<int>(i), problem);
          return false;
        }
        params.Text(v.s);
        break;
      }
      case ColumnKind::kBlob:
        if (v.kind == K::kUnset) {
          params.Null();
        } else {
          params.Bytes(v.kind == K::kText ? std::string(v.s) : TextOf(v));
        }
        break;
    }
  }
  for (const auto& k : keys)
    params.Bytes(
        core::SortKey(TextOf(values.columns[static_cast<std::size_t>(k.column)]), k.case_free));
  return true;
}

namespace {

class PgTableStore final : public TableStore {
 public:
  PgTableStore(PgConnection& c, const TableSpec& spec)
      : c_(c), spec_(std::make_shared<const TableSpec>(spec)), keys_(SortKeyColumns(spec)) {
    table_ = Qualified(spec);
    full_ = Shape(nullptr, nullptr);
    std::string names, params, sets;
    std::map<std::string, std::string> param_of;  // quoted column -> its parameter
    int n = 0;
    auto add = [&](const std::string& name) {
      const std::string p = "$" + std::to_string(++n);
      names += (n > 1 ? ", " : "") + name;
      params += (n > 1 ? ", " : "") + p;
      sets += ", " + name + " = " + p;
      param_of[name] = p;
    };
    for (const auto& col : spec.columns) add(Quote(col.name));
    for (const auto& k : keys_) add(Quote(k.name));
    // Inserts give no row back for a duplicate key instead of failing, so that they need no
    // savepoint inside a transaction (PgConnection::QueryUnguarded).
    insert_ = "INSERT INTO " + table_ + "(" + names + ") VALUES(" + params +
              ") ON CONFLICT DO NOTHING RETURNING \"_pos\"";
    // The position after the columns; the identity goes past it, so that later inserts follow.
    const std::string at = "$" + std::to_string(n + 1);
    std::string table_text = "'";
    for (char ch : table_) table_text += ch == '\'' ? std::string("''") : std::string(1, ch);
    const std::string sequence = "pg_get_serial_sequence(" + table_text + "', '_pos')::regclass";
    insert_at_ = "WITH i AS (INSERT INTO " + table_ + "(\"_pos\"" + (n ? ", " : "") + names +
                 ") OVERRIDING SYSTEM VALUE VALUES(" + at + (n ? ", " : "") + params +
                 ") ON CONFLICT DO NOTHING RETURNING \"_pos\") SELECT i.\"_pos\", CASE WHEN " +
                 "i.\"_pos\" > coalesce(pg_sequence_last_value(" + sequence + "), 0) THEN setval(" +
                 sequence + ", i.\"_pos\") END FROM i";
    // Parameters after the columns: position, expected version, and the record's hold key (the
    // table's number and the position, NULL for a position no hold can name). The write takes
    // the hold's lock for its transaction: a record another session holds is not written, and
    // nobody takes a hold on it until the write is committed, so a holder reads what it wrote.
    auto guard = [](int base) {
      const std::string pos = "$" + std::to_string(base + 1), ver = "$" + std::to_string(base + 2),
                        id = "$" + std::to_string(base + 3), key = "$" + std::to_string(base + 4);
      return " WHERE \"_pos\" = " + pos + " AND (" + ver + "::bigint IS NULL OR \"_ver\" = " + ver +
             ") AND (" + key + "::int4 IS NULL OR pg_try_advisory_xact_lock(" + id + "::int4, " +
             key + "::int4))";
    };
    // Writes inside a transaction run without a savepoint (PgConnection::QueryUnguarded), so
    // neither may be refused by the server for a reason the program goes on from. The change
    // leaves the row as it is when it would give a unique key the values of another record's: it
    // looks for that record only when the key's values change (the key's unique index keeps
    // those it has from being another's), and answers the new version, or no row; why not
    // (duplicate_ tells whether a key would be duplicated) is asked only then.
    std::string duplicate = "false", refused = "";
    for (const auto& key : spec.keys) {
      if (!key.unique || key.parts.empty()) continue;
      std::string same, columns, values;
      for (const auto& part : key.parts) {
        const std::string column = PartColumn(spec, part);
        same += " AND o." + column + " = " + param_of.at(column);
        columns += (columns.empty() ? "" : ", ") + column;
        values += (values.empty() ? "" : ", ") + param_of.at(column);
      }
      const std::string another = "EXISTS(SELECT 1 FROM " + table_ + " AS o WHERE o.\"_pos\" <> $" +
                                  std::to_string(n + 1) + same + ")";
      duplicate += " OR " + another;
      refused +=
          " AND NOT ((" + columns + ") IS DISTINCT FROM (" + values + ") AND " + another + ")";
    }
    update_ = "UPDATE " + table_ + " SET \"_ver\" = \"_ver\" + 1" + sets + guard(n) + refused +
              " RETURNING \"_ver\"";
    duplicate_ = "SELECT (" + duplicate + ")::int4";
    // The deletion of a primed record takes its mark with it in the same statement: the mark of
    // the position, when the record went.
    std::string name_text = "'";
    for (char ch : spec.name) name_text += ch == '\'' ? std::string("''") : std::string(1, ch);
    delete_ = "WITH x AS (DELETE FROM " + table_ + guard(0) +
              " RETURNING \"_pos\"), m AS (DELETE FROM " + Quote(kSchema) +
              ".merix_primados WHERE tabla = " + name_text +
              "' AND fila = $1 AND EXISTS(SELECT FROM x)) SELECT count(*) FROM x";
    version_of_ = "SELECT \"_ver\" FROM " + table_ + " WHERE \"_pos\" = $1";
    by_position_ = "SELECT " + full_.shape.list + " FROM " + table_ + " WHERE \"_pos\" = $1";
    count_ = "SELECT count(*) FROM " + table_;
    equals_.resize(spec.keys.size());
    equal_many_.resize(spec.keys.size());
  }

  std::unique_ptr<Cursor> Scan(int key, bool backward, const Bound& start,
                               Status& status) override {
    return Open(full_, key, backward, start, status);
  }

  // Columns not wanted are selected as NULL, so that each column keeps its place in the row.
  std::unique_ptr<Cursor> ScanColumns(int key, bool backward, const Bound& start,
                                      const std::vector<char>& wanted, Status& status) override {
    if (wanted.size() != spec_->columns.size()) return Scan(key, backward, start, status);
    auto it = std::find_if(narrow_.begin(), narrow_.end(),
                           [&](const Narrow& n) { return n.wanted == wanted; });
    if (it == narrow_.end()) {
      if (narrow_.size() >= kMostShapes) narrow_.erase(narrow_.begin());
      narrow_.push_back({wanted, Shape(&wanted, nullptr)});
      it = narrow_.end() - 1;
    }
    return Open(it->scans, key, backward, start, status);
  }

  // One statement reads a batch of rows (their columns not wanted as NULL) and each join's record
  // beside them, so that a page of rows costs one round trip, not one more per row and join.
  std::unique_ptr<Cursor> ScanJoined(int key, bool backward, const Bound& start,
                                     const std::vector<char>& wanted,
                                     const std::vector<JoinSpec>& joins, Status& status) override {
    if (joins.empty() || !ServerJoins(*spec_, joins))
      return ScanColumns(key, backward, start, wanted, status);
    auto it = std::find_if(joined_.begin(), joined_.end(), [&](const Joined& j) {
      return j.wanted == wanted && SameJoins(j.joins, joins);
    });
    if (it == joined_.end()) {
      std::string clauses;
      bool needs_function = false;
      if (!JoinClauses(*spec_, joins, clauses, needs_function))
        return ScanColumns(key, backward, start, wanted, status);
      if (needs_function && !EnsureSortKeyFunction(c_, status)) return nullptr;
      if (joined_.size() >= kMostShapes) joined_.erase(joined_.begin());
      const bool all = wanted.size() != spec_->columns.size();
      joined_.push_back({wanted, joins, Shape(all ? nullptr : &wanted, &joins)});
      joined_.back().scans.shape.from += clauses;
      it = joined_.end() - 1;
    }
    return Open(it->scans, key, backward, start, status);
  }

  bool GetEqual(int key, std::span<const Value> values, const RowVisitor& visit,
                Status& status) override {
    const auto& parts = PartsOf(*spec_, key);
    auto& sql = equals_[static_cast<std::size_t>(key)];
    if (sql.empty()) {
      sql = "SELECT " + full_.shape.list + " FROM " + table_ + " WHERE ";
      for (std::size_t i = 0; i < parts.size(); ++i)
        sql += (i ? " AND " : "") + PartColumn(*spec_, parts[i]) + " = $" + std::to_string(i + 1);
      sql += " ORDER BY " + OrderOf(*spec_, key, false, "") + " LIMIT 1";
    }
    Params params;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i < values.size()) {
        AddPart(params, *spec_, parts[i], values[i]);
      } else {
        params.Null();
      }
    }
    return One(c_.QueryUnguarded(sql, params, status), visit);
  }

  // One statement for every look-up: each component's values as an array (each value as
  // GetEqual sends it), the arrays unnested side by side with each look-up's number, and for each
  // the first row of its key value in key order, read through the key's index.
  bool GetEqualMany(int key, std::span<const std::vector<Value>> lookups,
                    const IndexedRowVisitor& visit, Status& status) override {
    if (lookups.empty()) return true;
    const auto& parts = PartsOf(*spec_, key);
    std::vector<Params> elements(parts.size());
    for (const auto& values : lookups)
      for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i < values.size()) {
          AddPart(elements[i], *spec_, parts[i], values[i]);
        } else {
          elements[i].Null();
        }
      }
    auto& sql = equal_many_[static_cast<std::size_t>(key)];
    if (sql.empty()) {
      std::string arguments, names, match;
      for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        arguments += (i ? ", $" : "$") + n;
        names += "v" + n + ", ";
        match += (i ? " AND " : "") + PartColumn(*spec_, parts[i]) + " = q.v" + n;
      }
      sql = "SELECT q.n, t.* FROM unnest(" + arguments + ") WITH ORDINALITY AS q(" + names +
            "n) CROSS JOIN LATERAL (SELECT " + full_.shape.list + " FROM " + table_ + " WHERE " +
            match + " ORDER BY " + OrderOf(*spec_, key, false, "") + " LIMIT 1) AS t";
    }
    Params params;
    for (std::size_t i = 0; i < parts.size(); ++i)
      params.Array(PartType(*spec_, parts[i]), elements[i]);
    Result r = c_.QueryUnguarded(sql, params, status);
    if (!r) return false;
    PgRow row;
    row.base = 1;
    for (int i = 0; i < r.Rows(); ++i) {
      row.At(&r, i);
      visit(static_cast<std::size_t>(r.Int(i, 0) - 1), row);
    }
    return true;
  }
  bool ReadsByRoundTrip() const override { return true; }

  bool GetPosition(std::int64_t position, const RowVisitor& visit, Status& status) override {
    return One(c_.QueryUnguarded(by_position_, Params().Int(position), status), visit);
  }

  // Every write takes the data set's writer lock, as on the embedded database: a write waits
  // for (at most the storage's wait) and follows another station's transaction.
  std::int64_t Insert(const RowSource& row, Status& status) override {
    if (!c_.NoteWrite(*spec_, status)) return 0;
    c_.ParkReads();
    Params params;
    if (!RowParams(row, params, status)) return 0;
    std::int64_t position = 0;
    c_.Writing(status, [&] {
      position = Inserted(c_.QueryUnguarded(insert_, params, status), status);
      return position != 0;
    });
    return position;
  }

  bool InsertAt(std::int64_t position, const RowSource& row, Status& status) override {
    if (!c_.NoteWrite(*spec_, status)) return false;
    c_.ParkReads();
    Params params;
    if (!RowParams(row, params, status)) return false;
    params.Int(position);
    return c_.Writing(status, [&] {
      return Inserted(c_.QueryUnguarded(insert_at_, params, status), status) != 0;
    });
  }

  std::int64_t Update(std::int64_t position, std::optional<std::int64_t> expect,
                      const RowSource& row, const Owner& writer, int recovery_seconds,
                      Status& status) override {
    if (!c_.NoteWrite(*spec_, status)) return 0;
    c_.ParkReads();
    Params columns;
    if (!RowParams(row, columns, status)) return 0;
    std::int64_t version = 0;
    c_.Writing(status, [&] {
      return Guarded(
          position, expect, writer, recovery_seconds, status,
          [&](Result& r) {
            if (r.Rows() != 1) return false;
            version = r.Int(0, 0);
            return version != 0;
          },
          update_, columns, &duplicate_);
    });
    return version;
  }

  // A primed record's mark goes with the record in one transaction: a mark left on a row number
  // that a later record takes would have that record deleted as an abandoned priming.
  bool Delete(std::int64_t position, std::optional<std::int64_t> expect, const Owner& writer,
              int recovery_seconds, Status& status) override {
    if (!c_.NoteWrite(*spec_, status)) return false;
    c_.ParkReads();
    return c_.Writing(status, [&] {
      return Guarded(
          position, expect, writer, recovery_seconds, status,
          [](Result& r) { return r.Rows() == 1 && r.Int(0, 0) > 0; }, delete_, Params());
    });
  }

  std::int64_t Count(Status& status) override {
    Result r = c_.Query(count_, status);
    return r && r.Rows() == 1 ? r.Int(0, 0) : 0;
  }
  std::optional<std::int64_t> CountWhere(std::span<const CountCondition> conditions,
                                         Status& status) override {
    return PgCountWhere(c_, *spec_, conditions, status);
  }

 private:
  // A scan's shape and its statements by key, direction and kind of start.
  struct Scans {
    ScanShape shape;
    std::vector<std::string> sql;
  };
  struct Narrow {
    std::vector<char> wanted;
    Scans scans;
  };
  struct Joined {
    std::vector<char> wanted;
    std::vector<JoinSpec> joins;
    Scans scans;
  };
  static constexpr std::size_t kMostShapes = 4;

  // The position an insert gave back; 0 with the status set when it failed or, giving no row
  // back, met a record with the same key or position.
  std::int64_t Inserted(const Result& r, Status& status) const {
    if (!r) return 0;
    if (r.Rows() == 1) return r.Int(0, 0);
    status = Status::Error(kDuplicateKey, 0,
                           "Ya hay un registro con la misma clave o posición en " + spec_->name);
    return 0;
  }

  // The select list: position, version and the columns (those not wanted as NULL), then each
  // join's record.
  Scans Shape(const std::vector<char>* wanted, const std::vector<JoinSpec>* joins) const {
    Scans s;
    s.shape.q = joins ? "p." : "";
    const std::string& q = s.shape.q;
    s.shape.list = q + "\"_pos\", " + q + "\"_ver\"";
    for (std::size_t i = 0; i < spec_->columns.size(); ++i)
      s.shape.list += ", " + (!wanted || (*wanted)[i] ? q + Quote(spec_->columns[i].name)
                                                      : std::string("NULL"));
    int column = static_cast<int>(spec_->columns.size()) + 2;
    if (joins)
      for (std::size_t n = 0; n < joins->size(); ++n) {
        const std::string alias = "j" + std::to_string(n + 1) + ".";
        s.shape.bases.push_back(column);
        s.shape.list += ", " + alias + "\"_pos\", " + alias + "\"_ver\"";
        for (const auto& col : (*joins)[n].table.columns)
          s.shape.list += ", " + alias + Quote(col.name);
        column += static_cast<int>((*joins)[n].table.columns.size()) + 2;
      }
    s.shape.width = column;
    s.shape.from = table_ + (joins ? " AS p" : "");
    s.sql.resize((spec_->keys.size() + 1) * 6);
    return s;
  }

  // The statement of a scan: its rows, the key's compared columns after them (for the next
  // batch's start), its start and order, and the batch size.
  const std::string& Sql(Scans& scans, int key, bool backward, Bound::Kind kind) const {
    auto& sql = scans.sql[static_cast<std::size_t>((key + 1) * 6 + (backward ? 3 : 0) + kind)];
    if (!sql.empty()) return sql;
    const ScanShape& s = scans.shape;
    sql = "SELECT " + s.list;
    for (const auto& p : PartsOf(*spec_, key)) sql += ", " + PartColumn(*spec_, p, s.q);
    sql += " FROM " + s.from;
    if (kind != Bound::kEdge) sql += " WHERE " + Condition(*spec_, key, backward, kind, s.q);
    return sql += " ORDER BY " + OrderOf(*spec_, key, backward, s.q) + " LIMIT $1";
  }

  std::unique_ptr<Cursor> Open(Scans& scans, int key, bool backward, const Bound& start,
                               Status& status) {
    if (key >= static_cast<int>(spec_->keys.size())) {
      status = Status::Error(kUnsupported);
      return nullptr;
    }
    Params params;
    params.Int(kFirstBatch);
    if (start.kind != Bound::kEdge) {
      const auto& parts = PartsOf(*spec_, key);
      for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i < start.values.size()) {
          AddPart(params, *spec_, parts[i], start.values[i]);
        } else {
          params.Null();
        }
      }
      if (start.kind == Bound::kAfterRow) params.Int(start.position);
    }
    auto cursor =
        std::make_unique<PgCursor>(c_, spec_, key, Sql(scans, key, backward, Bound::kAfterRow),
                                   scans.shape.bases, scans.shape.width);
    if (!cursor->Start(Sql(scans, key, backward, start.kind), std::move(params), status))
      return nullptr;
    return cursor;
  }

  static bool One(const Result& r, const RowVisitor& visit) {
    if (!r || r.Rows() == 0) return false;
    PgRow row;
    row.At(&r, 0);
    visit(row);
    return true;
  }

  // The record's columns as parameters, as the columns store them, then its sort keys; false
  // (status set) for a text the server cannot store.
  bool RowParams(const RowSource& row, Params& params, Status& status) const {
    return pg::RowParams(*spec_, keys_, row, params, status);
  }

  // Runs a write guarded by the row's version and its hold (`sql` with `params` and the guard's
  // after them), without a savepoint; `done` tells from its result whether it changed the row.
  // Why it did not, as on the embedded database: the row went or changed (kRecordNotAvailable,
  // or kChangedByOther when a version was expected), the change would duplicate a unique key
  // (kDuplicateKey: `duplicate`, with `params` and the position, answers whether it would), or
  // another session holds it: a dead owner's hold past the recovery time is taken over and the
  // write tried once more, a live one's refuses it (kRecordHeld).
  template <class Done>
  bool Guarded(std::int64_t position, std::optional<std::int64_t> expect, const Owner& writer,
               int recovery_seconds, Status& status, Done done, const std::string& sql,
               const Params& params, const std::string* duplicate = nullptr) {
    const std::int32_t id = c_.TableId(*spec_, status);
    if (id == 0) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
      Params p = params;
      p.Int(position);
      if (expect) {
        p.Int(*expect);
      } else {
        p.Null();
      }
      p.Int4(id);
      if (position > 0 && position <= std::numeric_limits<std::int32_t>::max()) {
        p.Int4(static_cast<std::int32_t>(position));
      } else {
        p.Null();
      }
      Result r = c_.QueryUnguarded(sql, p, status);
      if (!r) return false;
      if (done(r)) return true;
      Result v = c_.Query(version_of_, Params().Int(position), status);
      if (!v) return false;
      if (v.Rows() == 0 || (expect && v.Int(0, 0) != *expect)) {
        status = Status::Error(expect ? kChangedByOther : kRecordNotAvailable);
        return false;
      }
      if (duplicate) {
        Params d = params;
        d.Int(position);
        Result dup = c_.Query(*duplicate, d, status);
        if (!dup) return false;
        if (dup.Rows() == 1 && dup.Int(0, 0) != 0) {
          status = Status::Error(kDuplicateKey, 0,
                                 "Ya hay un registro con la misma clave en " + spec_->name);
          return false;
        }
      }
      if (!c_.ClearStaleHold(*spec_, position, writer, recovery_seconds, status)) {
        if (status.ok()) status = Status::Error(kRecordHeld);
        return false;
      }
    }
    status = Status::Error(kRecordHeld);
    return false;
  }

  PgConnection& c_;
  std::shared_ptr<const TableSpec> spec_;
  std::vector<SortKeyColumn> keys_;
  std::string table_, insert_, insert_at_, update_, duplicate_, delete_, version_of_, by_position_,
      count_;
  std::vector<std::string> equals_, equal_many_;
  Scans full_;
  std::vector<Narrow> narrow_;
  std::vector<Joined> joined_;
};

// A work file's store, on the local connection: its writes are noted on the server's connection
// first, so that a transaction that changed records of both kinds is refused whole.
class WorkTableStore final : public TableStore {
 public:
  WorkTableStore(PgConnection& c, const TableSpec& spec, std::unique_ptr<TableStore> local)
      : c_(c), spec_(spec), local_(std::move(local)) {}
  std::unique_ptr<Cursor> Scan(int key, bool backward, const Bound& start,
                               Status& status) override {
    return local_->Scan(key, backward, start, status);
  }
  std::unique_ptr<Cursor> ScanColumns(int key, bool backward, const Bound& start,
                                      const std::vector<char>& wanted, Status& status) override {
    return local_->ScanColumns(key, backward, start, wanted, status);
  }
  std::unique_ptr<Cursor> ScanJoined(int key, bool backward, const Bound& start,
                                     const std::vector<char>& wanted,
                                     const std::vector<JoinSpec>& joins, Status& status) override {
    return local_->ScanJoined(key, backward, start, wanted, joins, status);
  }
  bool GetEqual(int key, std::span<const Value> values, const RowVisitor& visit,
                Status& status) override {
    return local_->GetEqual(key, values, visit, status);
  }
  bool GetPosition(std::int64_t position, const RowVisitor& visit, Status& status) override {
    return local_->GetPosition(position, visit, status);
  }
  std::int64_t Insert(const RowSource& row, Status& status) override {
    return Noted(status) ? local_->Insert(row, status) : 0;
  }
  bool InsertAt(std::int64_t position, const RowSource& row, Status& status) override {
    return Noted(status) && local_->InsertAt(position, row, status);
  }
  std::int64_t Update(std::int64_t position, std::optional<std::int64_t> expect,
                      const RowSource& row, const Owner& writer, int recovery_seconds,
                      Status& status) override {
    return Noted(status) ? local_->Update(position, expect, row, writer, recovery_seconds, status)
                         : 0;
  }
  bool Delete(std::int64_t position, std::optional<std::int64_t> expect, const Owner& writer,
              int recovery_seconds, Status& status) override {
    return Noted(status) && local_->Delete(position, expect, writer, recovery_seconds, status);
  }
  std::int64_t Count(Status& status) override { return local_->Count(status); }
  std::optional<std::int64_t> CountWhere(std::span<const CountCondition> conditions,
                                         Status& status) override {
    return local_->CountWhere(conditions, status);
  }

 private:
  // The write noted, and the server's reads ahead dropped as for any write of the thread.
  bool Noted(Status& status) {
    if (!c_.NoteWrite(spec_, status)) return false;
    c_.ParkReads();
    return true;
  }

  PgConnection& c_;
  TableSpec spec_;
  std::unique_ptr<TableStore> local_;
};

}  // namespace

std::unique_ptr<TableStore> PgConnection::OpenTable(const TableSpec& spec) {
  if (IsWork(spec)) {
    Status status;
    Connection* w = Work(status);
    return w ? std::make_unique<WorkTableStore>(*this, spec, w->OpenTable(spec)) : nullptr;
  }
  return std::make_unique<PgTableStore>(*this, spec);
}

}  // namespace merix::rt::pg
