/*
 * Turns declared files into storage tables, checks and compares joins, spells the SQL of a count,
 * decides whether two open modes clash, and gives Connection its list of users and its default
 * refusal of a snapshot. TableSpecOf numbers columns and keys by their place in vectors, and
 * JoinsValid checks such indexes before anyone follows them. The users are plain pointers that the
 * connection does not own, so each must take itself off with RemoveUser or be told through
 * NotifyClosing.
 */
#include "runtime/data/backend.h"

#include <algorithm>

namespace merix::rt {

const char kMixedTransaction[] =
    "Una misma transacción no puede cambiar registros de archivos de datos y de archivos de "
    "trabajo: se guardarían por separado. La transacción se deshizo.";

// Order counts, since links name earlier joins by number, and lists of different lengths are
// unequal. Tables are compared by schema and name alone, not by their columns or keys.
bool SameJoins(const std::vector<JoinSpec>& a, const std::vector<JoinSpec>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const JoinSpec& x, const JoinSpec& y) {
                      return x.key == y.key && x.links == y.links &&
                             x.table.schema == y.table.schema && x.table.name == y.table.name;
                    });
}

bool JoinsValid(const TableSpec& scanned, const std::vector<JoinSpec>& joins) {
  for (std::size_t i = 0; i < joins.size(); ++i) {
    const JoinSpec& j = joins[i];
    if (j.key < 0 || j.key >= static_cast<int>(j.table.keys.size())) return false;
    if (j.links.size() != j.table.keys[static_cast<std::size_t>(j.key)].parts.size()) return false;
    for (auto [source, column] : j.links) {
      // Source n is joins[n - 1], so join i may name only 0 to i: for i = 1, source 1 is joins[0],
      // while 2 would be the join itself and is refused.
      if (source < 0 || source > static_cast<int>(i)) return false;
      const TableSpec& t =
          source == 0 ? scanned : joins[static_cast<std::size_t>(source - 1)].table;
      if (column < 0 || column >= static_cast<int>(t.columns.size())) return false;
    }
  }
  return true;
}

TableSpec TableSpecOf(const FileDecl& decl) {
  TableSpec spec;
  spec.schema = decl.IsWorkFile() ? "trabajo" : "main";
  spec.name = decl.TableName();
  for (const auto& f : decl.fields) {
    ColumnKind kind = ColumnKind::kInteger;
    if (f.type == FieldType::kReal) kind = ColumnKind::kReal;
    if (f.type == FieldType::kString || f.type == FieldType::kCString || f.type == FieldType::kMemo)
      kind = ColumnKind::kText;
    if (f.type == FieldType::kBlob) kind = ColumnKind::kBlob;
    // An array field takes one column per element: three elements of "c" give "c_1", "c_2", "c_3".
    // The declaration's first_column must count columns the same way, because the keys below index
    // by it.
    for (int e = 0; e < f.elements; ++e)
      spec.columns.push_back({f.elements == 1 ? f.column : f.column + "_" + std::to_string(e + 1),
                              kind,
                              kind == ColumnKind::kText ? Collation::kCaseFree : Collation::kNone});
  }
  for (const auto& k : decl.keys) {
    KeySpec key{k.name, k.unique, {}};
    for (const auto& p : k.parts) {
      const auto& f = decl.fields[static_cast<std::size_t>(p.field)];
      Collation c = Collation::kNone;
      if (spec.columns[static_cast<std::size_t>(f.first_column)].kind == ColumnKind::kText)
        c = k.exact_case ? Collation::kExact : Collation::kCaseFree;
      key.parts.push_back({f.first_column, p.descending, c});
    }
    spec.keys.push_back(std::move(key));
  }
  // A text column that only keys of exact case use takes their collation.
  for (std::size_t c = 0; c < spec.columns.size(); ++c) {
    // One case-free key part is enough to keep the column case-free, and a text column that no key
    // uses stays so too.
    bool exact = false, case_free = false;
    for (const auto& k : spec.keys)
      for (const auto& p : k.parts)
        if (p.column == static_cast<int>(c)) {
          exact |= p.collation == Collation::kExact;
          case_free |= p.collation == Collation::kCaseFree;
        }
    if (exact && !case_free) spec.columns[c].collation = Collation::kExact;
  }
  return spec;
}

// Only the parameters' names enter the text, never the values, so the caller must bind each value
// in the order of `conditions`.
std::string ConditionsText(std::span<const CountCondition> conditions,
                           const std::function<std::string(int column)>& column,
                           const std::function<std::string(int n)>& parameter) {
  using Op = CountCondition::Op;
  std::string sql;
  int n = 0;
  for (const CountCondition& c : conditions) {
    const char* op = "=";
    switch (c.op) {
      case Op::kEqual:
        break;
      case Op::kNotEqual:
        op = "<>";
        break;
      case Op::kLess:
        op = "<";
        break;
      case Op::kLessEqual:
        op = "<=";
        break;
      case Op::kGreater:
        op = ">";
        break;
      case Op::kGreaterEqual:
        op = ">=";
        break;
    }
    // The increment also makes `n` the 1-based parameter number used on the next line.
    if (n++ > 0) sql += " AND ";
    sql += column(c.column) + " " + op + " " + parameter(n);
  }
  return sql;
}

std::string CountWhereStatement(const std::string& table,
                                std::span<const CountCondition> conditions,
                                const std::function<std::string(int column)>& column,
                                const std::function<std::string(int n)>& parameter) {
  std::string sql = "SELECT count(*) FROM " + table;
  if (!conditions.empty()) sql += " WHERE " + ConditionsText(conditions, column, parameter);
  return sql;
}

// The test is symmetric: each side's denials are held against the other's access. 0x20 (read, deny
// write) clashes with 0x42 (read and write, deny none), but not with 0x40, which only reads.
bool SharingConflicts(int a, int b) {
  auto reads = [](int m) { return (m & 0x0F) != 1; };
  auto writes = [](int m) { return (m & 0x0F) != 0; };
  auto denies_read = [](int m) {
    int s = m & 0xF0;
    return s == 0x00 || s == 0x10 || s == 0x30;
  };
  auto denies_write = [](int m) {
    int s = m & 0xF0;
    return s == 0x00 || s == 0x10 || s == 0x20;
  };
  return (denies_read(a) && reads(b)) || (denies_write(a) && writes(b)) ||
         (denies_read(b) && reads(a)) || (denies_write(b) && writes(a));
}

void Connection::AddUser(ConnectionUser* user) {
  // A user added twice is kept once, so it gets each notice once.
  if (std::find(users_.begin(), users_.end(), user) == users_.end()) users_.push_back(user);
}

void Connection::RemoveUser(ConnectionUser* user) {
  users_.erase(std::remove(users_.begin(), users_.end(), user), users_.end());
}

void Connection::NotifyClosing() {
  // The list is taken out first, so a user may call RemoveUser from ConnectionClosing without
  // upsetting the loop; afterwards nobody is registered.
  auto users = std::move(users_);
  users_.clear();
  for (auto* u : users) u->ConnectionClosing();
}

void Connection::NotifyRolledBack() {
  // Walks a copy because RolledBack may add or remove users; unlike on closing, they stay
  // registered.
  auto users = users_;
  for (auto* u : users) u->RolledBack();
}

bool Connection::BeginReadSnapshot(Status& status) {
  status = Status::Error(
      kUnsupported, 0, "Este almacenamiento no puede leerse en un instante mientras otros graban.");
  return false;
}

}  // namespace merix::rt
