// The storage check: each database is opened read-only with the collations registered, every
// table is checked alone (its rows and each of its indexes, whose order the collation decides),
// and then the whole file, whose findings not already named under a table belong to the
// database.
#include "runtime/data/verify.h"

#include <sys/stat.h>

#include <algorithm>

#include "runtime/data/sqlite_internal.h"
#include "runtime/settings/identity.h"

namespace merix::rt {
namespace {

// Findings past this many per check add nothing a reader can act on.
constexpr int kMostFindings = 100;

std::vector<std::string> Findings(sqlite3* db, const std::string& pragma) {
  std::vector<std::string> out;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, pragma.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    out.push_back(sqlite3_errmsg(db));
    return out;
  }
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(s, 0);
    std::string line = text ? reinterpret_cast<const char*>(text) : "";
    if (line != "ok") out.push_back(std::move(line));
  }
  if (rc != SQLITE_DONE) out.push_back(sqlite3_errmsg(db));
  sqlite3_finalize(s);
  return out;
}

std::vector<std::string> Tables(sqlite3* db, std::vector<std::string>& problems) {
  std::vector<std::string> names;
  sqlite3_stmt* s = nullptr;
  const char* sql =
      "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
      "ORDER BY name";
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
    problems.push_back(sqlite3_errmsg(db));
    return names;
  }
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW)
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  if (rc != SQLITE_DONE) problems.push_back(sqlite3_errmsg(db));
  sqlite3_finalize(s);
  return names;
}

void CheckDatabase(const std::string& folder, const std::string& file,
                   std::vector<StorageCheck>& out) {
  StorageCheck whole{file, "", true, {}};
  const std::string path = folder + "/" + file;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    whole.exists = false;
    out.push_back(std::move(whole));
    return;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    whole.problems.push_back("no se pudo abrir: " +
                             std::string(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    sqlite3_close_v2(db);
    out.push_back(std::move(whole));
    return;
  }
  sqlite3_busy_timeout(db, 5000);
  sqlite::RegisterCollations(db);
  const std::string limit = "(" + std::to_string(kMostFindings) + ")";
  std::vector<std::string> named;
  for (const std::string& table : Tables(db, whole.problems)) {
    StorageCheck t{file, table, true,
                   Findings(db, "PRAGMA integrity_check(" + sqlite::Quote(table) + ")")};
    if (t.problems.size() > kMostFindings) t.problems.resize(kMostFindings);
    named.insert(named.end(), t.problems.begin(), t.problems.end());
    out.push_back(std::move(t));
  }
  for (std::string& finding : Findings(db, "PRAGMA integrity_check" + limit))
    if (std::find(named.begin(), named.end(), finding) == named.end())
      whole.problems.push_back(std::move(finding));
  sqlite3_close_v2(db);
  out.push_back(std::move(whole));
}

}  // namespace

std::vector<StorageCheck> VerifyStorage(const StorageConfig& config) {
  std::vector<StorageCheck> out;
  const ProgramIdentity identity = Identity();
  CheckDatabase(config.data_folder, identity.database, out);
  CheckDatabase(config.work_folder.empty() ? config.data_folder : config.work_folder,
                identity.work_database, out);
  return out;
}

}  // namespace merix::rt
