// The storage check of a data set kept on a database server: a session of its own reads the
// schema "merix" in one read-only snapshot and checks, for every data table, that its sort keys
// were built under the program's collation version, that every row's sort keys are those the
// program computes now from the row's texts (core::SortKey; a row written past the program would
// be misplaced in its keys' order), and, when the database has the server's index check
// (amcheck) installed, each index against its table. Nothing is written, created or installed;
// the findings are in Spanish, one list per table.
#include <libpq-fe.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/core/locale.h"
#include "runtime/data/pg_internal.h"
#include "runtime/data/pg_layout.h"
#include "runtime/data/pg_settings.h"
#include "runtime/data/verify.h"

namespace merix::rt {
namespace {

constexpr char kServer[] = "servidor";
// Findings past this many per table add nothing a reader can act on.
constexpr std::size_t kMostFindings = 100;
constexpr int kRowsPerRead = 1000;

// A statement's outcome: its result, or the server's message and SQLSTATE.
struct Reply {
  pg::Result result;
  std::string error;
  std::string state;
  explicit operator bool() const { return error.empty(); }
};

// One read-only session of the check, ended with the object.
class Session {
 public:
  explicit Session(PGconn* conn) : conn_(conn) {}
  ~Session() { PQfinish(conn_); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Reply Run(const std::string& sql, const pg::Params& params = pg::Params()) {
    const auto values = params.Values();
    Reply reply{pg::Result(PQexecParams(conn_, sql.c_str(), params.size(), params.Types(),
                                        values.data(), params.Lengths(), params.Formats(), 1)),
                {},
                {}};
    const auto s = PQresultStatus(reply.result.get());
    if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
      reply.error =
          Clipped(reply.result ? PQresultErrorMessage(reply.result.get()) : PQerrorMessage(conn_));
      const char* state =
          reply.result ? PQresultErrorField(reply.result.get(), PG_DIAG_SQLSTATE) : nullptr;
      reply.state = state ? state : "";
    }
    return reply;
  }

  // Why the session could not be opened, "" when it was.
  std::string Failure() const {
    if (PQstatus(conn_) == CONNECTION_OK) return {};
    return Clipped(conn_ ? PQerrorMessage(conn_) : "sin memoria");
  }

  // The server's message on one line: its line ends and indents as single blanks.
  static std::string Clipped(const std::string& text) {
    std::string out;
    for (char ch : text) {
      const bool blank = ch == '\n' || ch == '\r' || ch == '\t' || ch == ' ';
      if (!blank)
        out += ch;
      else if (!out.empty() && out.back() != ' ')
        out += ' ';
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }

 private:
  PGconn* conn_;
};

// A data table as the catalog describes it: its columns and, for each sort-key column, the
// text column it is computed from and how.
struct ServerTable {
  std::string name;
  std::vector<pg::SortKeyColumn> sort_keys;  // `column` indexes `columns`
  std::vector<std::string> columns;
};

// The sort-key columns of the table: every "_kc_"/"_ke_" column named as the layout names the
// sort key of one of the table's texts (pg_layout.h).
bool ReadTable(Session& s, ServerTable& table, std::string& error) {
  const std::string qualified = pg::Qualified(TableSpec{"main", table.name, {}, {}});
  Reply r = s.Run(
      "SELECT attname::text, format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid "
      "= to_regclass($1) AND attnum > 0 AND NOT attisdropped ORDER BY attnum",
      pg::Params().Text(qualified));
  if (!r) {
    error = r.error;
    return false;
  }
  // Every text with a key in each collation gives every sort-key name the layout could use.
  TableSpec all{"main", table.name, {}, {}};
  std::map<std::string, std::string> types;
  for (int i = 0; i < r.result.Rows(); ++i) {
    const std::string name(r.result.Text(i, 0)), type(r.result.Text(i, 1));
    table.columns.push_back(name);
    types[name] = type;
    const bool text = type == "text";
    all.columns.push_back({name, text ? ColumnKind::kText : ColumnKind::kInteger});
    if (!text) continue;
    const int column = static_cast<int>(all.columns.size()) - 1;
    for (Collation c : {Collation::kCaseFree, Collation::kExact})
      all.keys.push_back({"", false, {{column, false, c}}});
  }
  for (const auto& k : pg::SortKeyColumns(all)) {
    auto found = types.find(k.name);
    if (found != types.end() && found->second == "bytea") table.sort_keys.push_back(k);
  }
  return true;
}

// Every row's sort keys against those its texts give now, a batch of rows per statement.
bool CheckSortKeys(Session& s, const ServerTable& table, std::vector<std::string>& problems,
                   std::string& error) {
  if (table.sort_keys.empty()) return true;
  const std::string qualified = pg::Qualified(TableSpec{"main", table.name, {}, {}});
  std::string select = "SELECT \"_pos\"";
  for (const auto& k : table.sort_keys)
    select += ", " + pg::Quote(table.columns[static_cast<std::size_t>(k.column)]) + ", " +
              pg::Quote(k.name);
  select += " FROM " + qualified + " WHERE \"_pos\" > $1 ORDER BY \"_pos\" LIMIT " +
            std::to_string(kRowsPerRead);
  std::int64_t last = 0;
  for (;;) {
    Reply r = s.Run(select, pg::Params().Int(last));
    if (!r) {
      error = r.error;
      return false;
    }
    const pg::Result& rows = r.result;
    for (int i = 0; i < rows.Rows(); ++i)
      for (std::size_t k = 0; k < table.sort_keys.size(); ++k) {
        const int c = 1 + 2 * static_cast<int>(k);
        if (core::SortKey(rows.Text(i, c), table.sort_keys[k].case_free) == rows.Bytes(i, c + 1))
          continue;
        if (problems.size() < kMostFindings)
          problems.push_back("la clave de orden del campo " +
                             table.columns[static_cast<std::size_t>(table.sort_keys[k].column)] +
                             " del registro " + std::to_string(rows.Int(i, 0)) +
                             " no corresponde a su texto; reconstruya las claves de " + table.name);
      }
    if (rows.Rows() < kRowsPerRead) return true;
    last = rows.Int(rows.Rows() - 1, 0);
  }
}

// The server's own check of each of the table's B-tree indexes against the table, when the
// database has it installed (`amcheck_schema` not empty). A check the session may not run is
// left out and no other is tried; only what the server calls corruption is a finding.
bool CheckIndexes(Session& s, const ServerTable& table, std::string& amcheck_schema,
                  std::vector<std::string>& problems, std::string& error) {
  if (amcheck_schema.empty()) return true;
  const std::string qualified = pg::Qualified(TableSpec{"main", table.name, {}, {}});
  Reply indexes = s.Run(
      "SELECT c.relname::text FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_am "
      "a ON a.oid = c.relam WHERE i.indrelid = to_regclass($1) AND a.amname = 'btree' ORDER BY "
      "1",
      pg::Params().Text(qualified));
  if (!indexes) {
    error = indexes.error;
    return false;
  }
  const std::string check = pg::Quote(amcheck_schema) + ".bt_index_check(to_regclass($1), true)";
  for (int i = 0; i < indexes.result.Rows(); ++i) {
    const std::string name(indexes.result.Text(i, 0));
    if (!s.Run("SAVEPOINT merix_verifica")) break;
    Reply r =
        s.Run("SELECT " + check, pg::Params().Text(pg::Quote(pg::kSchema) + "." + pg::Quote(name)));
    if (r) {
      s.Run("RELEASE SAVEPOINT merix_verifica");
      continue;
    }
    s.Run("ROLLBACK TO SAVEPOINT merix_verifica");
    if (r.state.rfind("XX", 0) == 0) {
      if (problems.size() < kMostFindings)
        problems.push_back("el índice " + name + " no coincide con los registros: " + r.error);
    } else {
      amcheck_schema.clear();  // not allowed here, or not usable: say nothing of it
      break;
    }
  }
  return true;
}

// The data set's tables and their checks, in the snapshot of the session's transaction.
bool CheckDataSet(Session& s, std::vector<StorageCheck>& out, std::string& error) {
  Reply tables = s.Run(
      "SELECT c.relname::text FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname = $1 AND c.relkind IN ('r', 'p') AND c.relname NOT IN ('merix_tablas', "
      "'merix_ajustes', 'merix_aperturas', 'merix_primados') ORDER BY c.relname COLLATE \"C\"",
      pg::Params().Text(pg::kSchema));
  if (!tables) {
    error = tables.error;
    return false;
  }
  std::map<std::string, std::string> versions;
  // A data set without its bookkeeping table has no versions.
  const std::string bookkeeping = pg::Quote(pg::kSchema) + ".merix_tablas";
  Reply has = s.Run("SELECT to_regclass($1) IS NOT NULL", pg::Params().Text(bookkeeping));
  if (!has) {
    error = has.error;
    return false;
  }
  if (has.result.Rows() == 1 && PQgetvalue(has.result.get(), 0, 0)[0] == 1) {
    Reply v = s.Run("SELECT tabla, colacion FROM " + bookkeeping);
    if (!v) {
      error = v.error;
      return false;
    }
    for (int i = 0; i < v.result.Rows(); ++i)
      versions[std::string(v.result.Text(i, 0))] = v.result.Text(i, 1);
  }
  std::string amcheck;
  Reply a = s.Run(
      "SELECT n.nspname::text FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace "
      "WHERE e.extname = 'amcheck'");
  if (a && a.result.Rows() == 1) amcheck = a.result.Text(0, 0);

  for (int i = 0; i < tables.result.Rows(); ++i) {
    ServerTable table;
    table.name = tables.result.Text(i, 0);
    StorageCheck check;
    check.database = kServer;
    check.table = table.name;
    check.server = true;
    if (!ReadTable(s, table, error)) return false;
    // Sort keys built under another order are all expected to differ: the version says it once.
    const auto stored = versions.find(table.name);
    const std::string& version = core::CollationVersion();
    if (!table.sort_keys.empty() && (stored == versions.end() || stored->second != version)) {
      check.problems.push_back(
          "las claves de orden se calcularon con otro orden de textos (" +
          (stored == versions.end() || stored->second.empty() ? std::string("sin versión")
                                                              : "versión " + stored->second) +
          "; el programa usa la " + version + "); reconstruya las claves de " + table.name);
    } else if (!CheckSortKeys(s, table, check.problems, error)) {
      return false;
    }
    if (!CheckIndexes(s, table, amcheck, check.problems, error)) return false;
    out.push_back(std::move(check));
  }
  return true;
}

}  // namespace

void CheckServerDataSet(const StorageConfig& config, std::vector<StorageCheck>& out) {
  StorageCheck whole;
  whole.database = kServer;
  whole.server = true;
  CheckedServer server{{}, config.server_error};
  if (server.error.empty()) server = CheckServerSetting(config.server);
  if (!server) {
    whole.unopenable = server.error;
    out.push_back(std::move(whole));
    return;
  }
  const char* keys[] = {"dbname", "application_name", "client_encoding", nullptr};
  const char* values[] = {server.conninfo.c_str(), "merix --verificar", "UTF8", nullptr};
  Session s(PQconnectdbParams(keys, values, 1));
  std::string failure = s.Failure();
  if (failure.empty()) {
    Reply begin = s.Run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    failure = begin.error;
  }
  if (!failure.empty()) {
    whole.unopenable = "No se pudo conectar con el servidor de datos: " + failure;
    out.push_back(std::move(whole));
    return;
  }
  const std::size_t first = out.size();
  std::string error;
  if (!CheckDataSet(s, out, error)) {
    out.resize(first);
    whole.unopenable = "El servidor de datos no respondió a la verificación: " + error;
  }
  whole.empty = whole.unopenable.empty() && out.size() == first;
  s.Run("ROLLBACK");
  out.push_back(std::move(whole));
}

}  // namespace merix::rt
