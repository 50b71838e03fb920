// The data files' tables on the server: their layout (sort-key columns and indexes, see
// pg_layout.h), creating, checking and rebuilding them, compacting and checking their storage.
// The stores that read and write their rows are in pg_table.cpp. Work files go to the local
// connection in every method.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <tuple>

#include "runtime/core/cp1252.h"
#include "runtime/core/locale.h"
#include "runtime/data/pg_internal.h"
#include "runtime/data/pg_layout.h"

namespace merix::rt::pg {
namespace {

struct KindSql {
  const char* type;  // as the catalog names it (format_type)
  const char* definition;
};
// By ColumnKind: integer, real, text, blob. Texts compare byte by byte ("C") wherever they are
// compared as stored, as they do on the embedded database.
constexpr KindSql kKinds[] = {{"bigint", "bigint NOT NULL DEFAULT 0"},
                              {"double precision", "double precision NOT NULL DEFAULT 0"},
                              {"text", "text COLLATE \"C\" NOT NULL DEFAULT ''"},
                              {"bytea", "bytea"}};
const KindSql& KindOf(ColumnKind k) {
  return kKinds[static_cast<int>(k)];
}
constexpr char kSortKeyDefinition[] = "bytea NOT NULL DEFAULT ''::bytea";

// A name the server keeps whole: one longer than its 63 bytes is cut (at a character's start)
// and ends with a digest of the whole, so that two long names stay apart.
std::string FitName(std::string name) {
  constexpr std::size_t kMost = 63;
  if (name.size() <= kMost) return name;
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ULL;
  char digest[17];
  std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(h));
  std::size_t keep = kMost - 17;
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + "_" + digest;
}

std::string SortKeyName(const std::string& column, bool case_free) {
  return FitName((case_free ? "_kc_" : "_ke_") + column);
}

std::string Tablas() {
  return Quote(kSchema) + ".merix_tablas";
}

// Rows whose sort keys are recomputed per statement.
constexpr int kRebuildBatch = 256;

}  // namespace

// --- Layout ---

Collation PartCollation(const TableSpec& spec, const KeyPartSpec& part) {
  const auto& column = spec.columns[static_cast<std::size_t>(part.column)];
  if (column.kind != ColumnKind::kText) return Collation::kNone;
  return part.collation != Collation::kNone ? part.collation : column.collation;
}

std::vector<SortKeyColumn> SortKeyColumns(const TableSpec& spec) {
  std::vector<SortKeyColumn> out;
  for (const auto& key : spec.keys)
    for (const auto& p : key.parts) {
      const Collation c = PartCollation(spec, p);
      if (c == Collation::kNone) continue;
      const bool case_free = c == Collation::kCaseFree;
      auto same = [&](const SortKeyColumn& s) {
        return s.column == p.column && s.case_free == case_free;
      };
      if (std::find_if(out.begin(), out.end(), same) != out.end()) continue;
      out.push_back(
          {p.column, case_free,
           SortKeyName(spec.columns[static_cast<std::size_t>(p.column)].name, case_free)});
    }
  return out;
}

std::string PartColumn(const TableSpec& spec, const KeyPartSpec& part, const std::string& q) {
  const auto& name = spec.columns[static_cast<std::size_t>(part.column)].name;
  const Collation c = PartCollation(spec, part);
  if (c == Collation::kNone) return q + Quote(name);
  return q + Quote(SortKeyName(name, c == Collation::kCaseFree));
}

std::string IndexName(const TableSpec& spec, const KeySpec& key) {
  return FitName(spec.name + "_" + key.name);
}

namespace {

// The index's columns: the compared column of each component, then the position unless the key
// is unique. `quoted`: for the statement; otherwise as the catalog names them.
std::vector<std::string> IndexParts(const TableSpec& spec, const KeySpec& key, bool quoted) {
  std::vector<std::string> parts;
  for (const auto& p : key.parts) {
    std::string column = PartColumn(spec, p);
    if (!quoted) column = column.substr(1, column.size() - 2);  // our names hold no quote
    parts.push_back(column + (p.descending ? " DESC" : ""));
  }
  if (!key.unique) parts.push_back(quoted ? "\"_pos\"" : "_pos");
  return parts;
}

}  // namespace

std::string IndexColumns(const TableSpec& spec, const KeySpec& key) {
  std::string out;
  for (const auto& part : IndexParts(spec, key, false)) {
    if (!out.empty()) out += kIndexColumnSeparator;
    out += part;
  }
  return out;
}

std::string IndexSql(const TableSpec& spec, const KeySpec& key) {
  std::string sql = key.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
  sql += Quote(IndexName(spec, key)) + " ON " + Qualified(spec) + "(";
  const auto parts = IndexParts(spec, key, true);
  for (std::size_t i = 0; i < parts.size(); ++i) sql += (i ? ", " : "") + parts[i];
  return sql + ")";
}

std::string SortKeyFunction() {
  std::string name = "merix_clave_" + core::CollationVersion();
  std::replace(name.begin(), name.end(), '-', '_');
  return Quote(kSchema) + "." + Quote(name);
}

// The function spells core::SortKey out: trailing blanks clipped, the locale's case pairs in
// upper case when asked, then per character the weight of locale.cpp (the ordered characters from
// 0x100 in their order, those below "A" their code, the others 0x200 past it) in three bytes.
bool EnsureSortKeyFunction(PgConnection& c, Status& status) {
  const std::string name = SortKeyFunction();
  Result exists = c.Query("SELECT to_regprocedure($1) IS NOT NULL",
                          Params().Text(name + "(text, boolean)"), status);
  if (!exists) return false;
  if (PQgetvalue(exists.get(), 0, 0)[0] == 1) return true;
  std::string lowers, uppers, order;
  for (char32_t ch = 1; ch < 0x10000; ++ch)
    if (core::UpperChar(ch) != ch) {
      core::AppendUtf8(lowers, ch);
      core::AppendUtf8(uppers, core::UpperChar(ch));
    }
  for (char32_t ch : core::kCollationOrder) core::AppendUtf8(order, ch);
  const std::string sql =
      "CREATE OR REPLACE FUNCTION " + name +
      "(t text, case_free boolean) RETURNS bytea LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS "
      "$f$ SELECT coalesce(string_agg(substr(int4send(CASE WHEN p > 0 THEN 255 + p WHEN a < 65 "
      "THEN a ELSE 512 + a END), 2, 3), ''::bytea ORDER BY n), ''::bytea) FROM (SELECT n, "
      "ascii(ch) AS a, strpos('" +
      order +
      "', ch) AS p FROM unnest(string_to_array(CASE WHEN case_free THEN translate(rtrim(t, "
      "' '), '" +
      lowers + "', '" + uppers +
      "') ELSE rtrim(t, ' ') END, NULL)) WITH ORDINALITY AS u(ch, n)) s $f$";
  return c.Writing(status, [&] { return c.Exec(sql, status); });
}

std::string_view TextProblem(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return "contiene un carácter nulo";
  if (!core::IsValidUtf8(text)) return "no es un texto UTF-8 válido";
  return {};
}

Status TextRefused(const TableSpec& spec, int column, std::string_view problem) {
  const auto& name = spec.columns[static_cast<std::size_t>(column)].name;
  return Status::Error(kDriverError, 0,
                       "El texto del campo " + name + " de " + spec.name + " " +
                           std::string(problem) +
                           ", que el servidor de datos no puede guardar; el registro no se grabó");
}

// --- Tables ---

namespace {

// The columns the table has on the server, in their order, with their types; empty when it is
// missing.
std::vector<std::pair<std::string, std::string>> TableColumns(PgConnection& c,
                                                              const TableSpec& spec,
                                                              Status& status) {
  std::vector<std::pair<std::string, std::string>> have;
  Result r = c.Query(
      "SELECT attname::text, format_type(atttypid, atttypmod) FROM pg_attribute WHERE "
      "attrelid = to_regclass($1) AND attnum > 0 AND NOT attisdropped ORDER BY attnum",
      Params().Text(Qualified(spec)), status);
  for (int i = 0; i < r.Rows(); ++i) have.emplace_back(r.Text(i, 0), r.Text(i, 1));
  return have;
}

// Every index of the table but its primary key: name, unique, columns (as IndexColumns).
struct IndexInfo {
  std::string name;
  bool unique = false;
  std::string columns;
  bool valid = true;
  bool operator<(const IndexInfo& o) const {
    return std::tie(name, unique, columns) < std::tie(o.name, o.unique, o.columns);
  }
  bool operator==(const IndexInfo& o) const {
    return name == o.name && unique == o.unique && columns == o.columns;
  }
};

std::vector<IndexInfo> TableIndexes(PgConnection& c, const TableSpec& spec, Status& status) {
  std::vector<IndexInfo> out;
  Result r = c.Query(
      "SELECT ci.relname::text, i.indisunique::int4, (SELECT string_agg(a.attname || CASE WHEN "
      "i.indoption[k] & 1 = 1 THEN ' DESC' ELSE '' END, chr(31) ORDER BY k) FROM "
      "generate_series(0, i.indnkeyatts - 1) k JOIN pg_attribute a ON a.attrelid = i.indrelid "
      "AND a.attnum = i.indkey[k]), i.indisvalid::int4 FROM pg_index i JOIN pg_class ci ON "
      "ci.oid = i.indexrelid WHERE i.indrelid = to_regclass($1) AND NOT i.indisprimary",
      Params().Text(Qualified(spec)), status);
  for (int i = 0; i < r.Rows(); ++i)
    out.push_back(
        {std::string(r.Text(i, 0)), r.Int(i, 1) != 0, std::string(r.Text(i, 2)), r.Int(i, 3) != 0});
  return out;
}

bool SetCollationVersion(PgConnection& c, const TableSpec& spec, Status& status) {
  return static_cast<bool>(c.Query("INSERT INTO " + Tablas() +
                                       "(tabla, colacion) VALUES($1, $2) ON CONFLICT (tabla) DO "
                                       "UPDATE SET colacion = EXCLUDED.colacion",
                                   Params().Text(spec.name).Text(core::CollationVersion()),
                                   status));
}

// Recomputes the sort-key columns `keys` of every row, a batch of rows per statement.
bool ComputeSortKeys(PgConnection& c, const TableSpec& spec, const std::vector<SortKeyColumn>& keys,
                     Status& status) {
  if (keys.empty()) return true;
  std::string select = "SELECT \"_pos\"";
  for (const auto& k : keys)
    select += ", " + Quote(spec.columns[static_cast<std::size_t>(k.column)].name);
  select += " FROM " + Qualified(spec) + " WHERE \"_pos\" > $1 ORDER BY \"_pos\" LIMIT " +
            std::to_string(kRebuildBatch);
  std::int64_t last = 0;
  for (;;) {
    Result rows = c.Query(select, Params().Int(last), status);
    if (!rows) return false;
    if (rows.Rows() == 0) return true;
    // UPDATE ... FROM (VALUES ($1, $2, ...), ...) AS v(p, k1, ...) WHERE "_pos" = v.p
    Params params;
    std::string values, sets;
    int n = 0;
    for (int i = 0; i < rows.Rows(); ++i) {
      values += i ? ", (" : "(";
      values += "$" + std::to_string(++n) + "::bigint";
      params.Int(rows.Int(i, 0));
      for (std::size_t k = 0; k < keys.size(); ++k) {
        values += ", $" + std::to_string(++n) + "::bytea";
        params.Bytes(core::SortKey(rows.Text(i, static_cast<int>(k) + 1), keys[k].case_free));
      }
      values += ")";
    }
    std::string names = "p";
    for (std::size_t k = 0; k < keys.size(); ++k) {
      names += ", k" + std::to_string(k);
      sets += (k ? ", " : "") + Quote(keys[k].name) + " = v.k" + std::to_string(k);
    }
    if (!c.Query("UPDATE " + Qualified(spec) + " SET " + sets + " FROM (VALUES " + values +
                     ") AS v(" + names + ") WHERE \"_pos\" = v.p",
                 params, status))
      return false;
    last = rows.Int(rows.Rows() - 1, 0);
    if (rows.Rows() < kRebuildBatch) return true;
  }
}

// Adds the sort-key columns the keys need and drops those no key needs any longer; the added
// ones are computed. Declared columns are left alone.
bool FitSortKeyColumns(PgConnection& c, const TableSpec& spec, Status& status) {
  const auto want = SortKeyColumns(spec);
  const auto have = TableColumns(c, spec, status);
  if (!status.ok()) return false;
  std::vector<SortKeyColumn> added;
  for (const auto& k : want) {
    bool present = std::any_of(have.begin(), have.end(), [&](const auto& h) {
      return h.first == k.name && h.second == "bytea";
    });
    if (present) continue;
    if (!c.Exec("ALTER TABLE " + Qualified(spec) + " DROP COLUMN IF EXISTS " + Quote(k.name) +
                    ", ADD COLUMN " + Quote(k.name) + " " + kSortKeyDefinition,
                status))
      return false;
    added.push_back(k);
  }
  for (const auto& column : have) {
    const std::string& name = column.first;
    if (name.rfind("_kc_", 0) != 0 && name.rfind("_ke_", 0) != 0) continue;
    bool declared = std::any_of(spec.columns.begin(), spec.columns.end(),
                                [&](const ColumnSpec& col) { return col.name == name; });
    bool wanted = std::any_of(want.begin(), want.end(),
                              [&](const SortKeyColumn& k) { return k.name == name; });
    if (!declared && !wanted &&
        !c.Exec("ALTER TABLE " + Qualified(spec) + " DROP COLUMN " + Quote(name), status))
      return false;
  }
  return ComputeSortKeys(c, spec, added, status);
}

bool DropIndexes(PgConnection& c, const TableSpec& spec, Status& status) {
  const auto indexes = TableIndexes(c, spec, status);
  if (!status.ok()) return false;
  for (const auto& i : indexes)
    if (!c.Exec("DROP INDEX " + Quote(kSchema) + "." + Quote(i.name), status)) return false;
  return true;
}

}  // namespace

bool PgConnection::TableExists(const TableSpec& spec, Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w && w->TableExists(spec, status);
  }
  Result r = Query("SELECT to_regclass($1) IS NOT NULL", Params().Text(Qualified(spec)), status);
  return r && r.Rows() == 1 && PQgetvalue(r.get(), 0, 0)[0] == 1;
}

bool PgConnection::CreateTable(const TableSpec& spec, bool replace, const Settings& settings,
                               Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w && (!replace || NoteWrite(spec, status)) &&
           w->CreateTable(spec, replace, settings, status);
  }
  if (!NoteWrite(spec, status)) return false;
  return Writing(status, [&] {
    // Another station may have created it since the caller looked: the writer lock is held now.
    if (!replace && TableExists(spec, status)) return true;
    if (!status.ok()) return false;
    std::string sql = "DROP TABLE IF EXISTS " + Qualified(spec) + "; CREATE TABLE " +
                      Qualified(spec) +
                      "(\"_pos\" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, \"_ver\" "
                      "bigint NOT NULL DEFAULT 1";
    for (const auto& col : spec.columns)
      sql += ", " + Quote(col.name) + " " + KindOf(col.kind).definition;
    for (const auto& k : SortKeyColumns(spec))
      sql += ", " + Quote(k.name) + " " + kSortKeyDefinition;
    sql += ")";
    for (const auto& key : spec.keys) sql += "; " + IndexSql(spec, key);
    if (!Exec(sql, status) || !SetCollationVersion(*this, spec, status) ||
        !Query("DELETE FROM " + Quote(kSchema) + ".merix_ajustes WHERE tabla = $1",
               Params().Text(spec.name), status))
      return false;
    if (!DropPrimedMarks(spec, status)) return false;
    for (const auto& [name, value] : settings)
      if (!Query("INSERT INTO " + Quote(kSchema) + ".merix_ajustes VALUES($1, $2, $3)",
                 Params().Text(spec.name).Text(name).Text(value), status))
        return false;
    return true;
  });
}

std::vector<std::string> PgConnection::StoredColumns(const TableSpec& spec, Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w ? w->StoredColumns(spec, status) : std::vector<std::string>{};
  }
  std::vector<std::string> names;
  for (auto& column : TableColumns(*this, spec, status)) {
    std::string& name = column.first;
    if (name == "_pos" || name == "_ver") continue;
    if (name.rfind("_kc_", 0) == 0 || name.rfind("_ke_", 0) == 0) {
      // A sort key, unless a declared column bears that name.
      bool declared = std::any_of(spec.columns.begin(), spec.columns.end(),
                                  [&](const ColumnSpec& col) { return col.name == name; });
      if (!declared) continue;
    }
    names.push_back(std::move(name));
  }
  return names;
}

bool PgConnection::CheckTable(const TableSpec& spec, Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w && w->CheckTable(spec, status);
  }
  // Columns: the position, the version and the declared ones by name and type, in their order.
  const auto have = TableColumns(*this, spec, status);
  if (!status.ok()) return false;
  bool columns_match =
      have.size() >= spec.columns.size() + 2 && have[0].first == "_pos" && have[1].first == "_ver";
  for (std::size_t i = 0; columns_match && i < spec.columns.size(); ++i) {
    const auto& col = spec.columns[i];
    columns_match = have[i + 2].first == col.name && have[i + 2].second == KindOf(col.kind).type;
  }
  // After them only sort keys, which a key rebuild makes anew.
  for (std::size_t i = spec.columns.size() + 2; columns_match && i < have.size(); ++i)
    columns_match = have[i].second == "bytea" &&
                    (have[i].first.rfind("_kc_", 0) == 0 || have[i].first.rfind("_ke_", 0) == 0);
  if (!columns_match) {
    status =
        Status::Error(kRecordMismatch, 0,
                      "Las columnas de la tabla " + spec.name + " no coinciden con su declaración");
    return false;
  }
  // Sort keys and indexes: exactly those the keys need. An index left from a key that is no
  // longer declared could refuse records that the declaration allows.
  std::vector<std::string> want_keys, have_keys;
  for (const auto& k : SortKeyColumns(spec)) want_keys.push_back(k.name);
  for (std::size_t i = spec.columns.size() + 2; i < have.size(); ++i)
    have_keys.push_back(have[i].first);
  std::vector<IndexInfo> want;
  for (const auto& key : spec.keys)
    want.push_back({IndexName(spec, key), key.unique, IndexColumns(spec, key), true});
  auto indexes = TableIndexes(*this, spec, status);
  if (!status.ok()) return false;
  std::sort(want.begin(), want.end());
  std::sort(indexes.begin(), indexes.end());
  std::sort(want_keys.begin(), want_keys.end());
  std::sort(have_keys.begin(), have_keys.end());
  const bool all_valid =
      std::all_of(indexes.begin(), indexes.end(), [](const IndexInfo& i) { return i.valid; });
  if (want != indexes || want_keys != have_keys || !all_valid) {
    status =
        Status::Error(kRebuildKeys, 0, "Los índices de " + spec.name + " no son los declarados");
    return false;
  }
  Result v = Query("SELECT colacion FROM " + Tablas() + " WHERE tabla = $1",
                   Params().Text(spec.name), status);
  if (!v) return false;
  const std::string version = v.Rows() ? std::string(v.Text(0, 0)) : std::string();
  if (!want_keys.empty() && version != core::CollationVersion()) {
    status = Status::Error(kRebuildKeys, 0, "Los índices se construyeron con otro orden de textos");
    return false;
  }
  return true;
}

bool PgConnection::RebuildKeys(const TableSpec& spec, Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w && w->RebuildKeys(spec, status);
  }
  if (!NoteWrite(spec, status)) return false;
  return Writing(status, [&] {
    if (!DropIndexes(*this, spec, status) || !FitSortKeyColumns(*this, spec, status) ||
        !ComputeSortKeys(*this, spec, SortKeyColumns(spec), status))
      return false;
    for (const auto& key : spec.keys)
      if (!Exec(IndexSql(spec, key), status)) return false;
    return SetCollationVersion(*this, spec, status);
  });
}

bool PgConnection::RebuildKey(const TableSpec& spec, int key, bool last, Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w && w->RebuildKey(spec, key, last, status);
  }
  if (key < 0 || static_cast<std::size_t>(key) >= spec.keys.size()) {
    status = Status::Error(kUnsupported);
    return false;
  }
  const KeySpec& k = spec.keys[static_cast<std::size_t>(key)];
  if (!NoteWrite(spec, status)) return false;
  return Writing(status, [&] {
    // This key's sort keys are computed anew: the collation may have changed since.
    std::vector<SortKeyColumn> mine;
    for (const auto& s : SortKeyColumns(spec))
      for (const auto& p : k.parts)
        if (p.column == s.column && PartColumn(spec, p) == Quote(s.name)) {
          mine.push_back(s);
          break;
        }
    if (!(Exec("DROP INDEX IF EXISTS " + Quote(kSchema) + "." + Quote(IndexName(spec, k)),
               status) &&
          FitSortKeyColumns(*this, spec, status) && ComputeSortKeys(*this, spec, mine, status) &&
          Exec(IndexSql(spec, k), status)))
      return false;
    return !last || SetCollationVersion(*this, spec, status);
  });
}

bool PgConnection::Compact(const TableSpec& spec, Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w && w->Compact(spec, status);
  }
  if (InTransaction()) {
    status = Status::Error(kTransactionActive);
    return false;
  }
  ParkReads();
  return Exec("VACUUM " + Qualified(spec), status);
}

// What the server checks cheaply: that every index is usable, and that every row's sort keys are
// those its texts give (the program computes them; a row written past it would be misplaced).
bool PgConnection::CheckIntegrity(const TableSpec& spec, std::vector<std::string>& problems,
                                  Status& status) {
  if (IsWork(spec)) {
    Connection* w = Work(status);
    return w && w->CheckIntegrity(spec, problems, status);
  }
  for (const auto& i : TableIndexes(*this, spec, status))
    if (!i.valid) problems.push_back("El índice " + i.name + " no se puede usar");
  if (!status.ok()) return false;
  const auto keys = SortKeyColumns(spec);
  if (keys.empty()) return true;
  std::string select = "SELECT \"_pos\"";
  for (const auto& k : keys)
    select +=
        ", " + Quote(spec.columns[static_cast<std::size_t>(k.column)].name) + ", " + Quote(k.name);
  select += " FROM " + Qualified(spec) + " WHERE \"_pos\" > $1 ORDER BY \"_pos\" LIMIT 1000";
  std::int64_t last = 0;
  for (;;) {
    Result rows = Query(select, Params().Int(last), status);
    if (!rows) return false;
    for (int i = 0; i < rows.Rows(); ++i)
      for (std::size_t k = 0; k < keys.size(); ++k) {
        const int c = 1 + 2 * static_cast<int>(k);
        if (core::SortKey(rows.Text(i, c), keys[k].case_free) != rows.Bytes(i, c + 1))
          problems.push_back("La clave de orden " + keys[k].name + " del registro " +
                             std::to_string(rows.Int(i, 0)) + " no corresponde a su texto");
      }
    if (rows.Rows() < 1000) return true;
    last = rows.Int(rows.Rows() - 1, 0);
  }
}

}  // namespace merix::rt::pg
