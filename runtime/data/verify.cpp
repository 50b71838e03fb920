#include "runtime/data/verify.h"

#include <sqlite3.h>

#include <filesystem>

#include "runtime/data/sqlite_internal.h"

namespace merix::rt {
namespace {

// Problems listed per file at most; the check stops counting there.
constexpr int kMaxProblems = 20;

void VerifyFile(const std::string& path, VerifyResult& result) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    result.lines.push_back(path + ": no existe (nada que verificar)");
    return;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  auto fail = [&](const std::string& why) {
    result.lines.push_back(path + ": no se pudo verificar: " + why);
    result.damaged = true;
  };
  if (rc != SQLITE_OK) {
    fail(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return;
  }
  sqlite::RegisterCollations(db);
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* s = nullptr;
  std::string sql = "PRAGMA integrity_check(" + std::to_string(kMaxProblems) + ")";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    fail(sqlite3_errmsg(db));
    sqlite3_close_v2(db);
    return;
  }
  std::vector<std::string> problems;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(s, 0);
    std::string line = text ? reinterpret_cast<const char*>(text) : "";
    if (line != "ok") problems.push_back(line);
  }
  if (rc != SQLITE_DONE) {
    fail(sqlite3_errmsg(db));
  } else if (problems.empty()) {
    result.lines.push_back(path + ": correcto");
  } else {
    std::string line = path + ": dañado: " + problems.front();
    if (problems.size() > 1)
      line += " (y " + std::to_string(problems.size() - 1) + " problemas más)";
    result.lines.push_back(line);
    result.damaged = true;
  }
  sqlite3_finalize(s);
  sqlite3_close_v2(db);
}

}  // namespace

VerifyResult VerifyDatabases(const StorageConfig& config) {
  VerifyResult result;
  VerifyFile(config.data_folder + "/MERIX.db", result);
  std::string work = config.work_folder.empty() ? config.data_folder : config.work_folder;
  VerifyFile(work + "/MERIX-trabajo.db", result);
  return result;
}

}  // namespace merix::rt
