// The storage check: each database is opened read-only with the collations registered, every
// table is checked alone (its rows and each of its indexes, whose order the collation decides),
// and then the whole file, whose findings not already named under a table belong to the
// database.
#include "runtime/data/verify.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "runtime/core/locale.h"
#include "runtime/data/errors.h"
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

// Table names in name order, which later decides which finding counts as the first. A failure goes
// to `problems`, and CheckDatabase then skips the whole-file check.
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

// What identifies the file's present content: inode, size, and modification time in seconds and
// nanoseconds. The inode shows a file replaced by another of equal size. A failed stat gives four
// -1, so a file that vanished differs from its earlier state.
std::array<std::int64_t, 4> FileState(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {-1, -1, -1, -1};
  return {static_cast<std::int64_t>(info.st_ino), static_cast<std::int64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec};
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::string Reason(int error) {
  if (error == EACCES || error == EPERM) return std::string(core::FileErrorText(kAccessDenied));
  return std::strerror(error);
}

// Why the file at `path` cannot be checked before the engine sees it: "" when it can. Only a
// regular file is opened at all (a pipe would block the open, a device is no database).
std::string Unopenable(const std::string& path, const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "es una carpeta, no un archivo de datos";
  if (!S_ISREG(info.st_mode)) return "no es un archivo común (es una tubería o un dispositivo)";
  // A trial open, closed again at once, that brings out a permission error in the system's own
  // terms. O_NONBLOCK keeps it from hanging should a pipe take the path's place after the stat.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Reason(errno);
  ::close(fd);
  return {};
}

// Appends the results for one database: its tables first, then the entry with an empty table name.
// Each return path pushes that entry last, even when the file is absent or unreadable;
// VerificationLines groups by it and VerifyStorage marks it through out.back().
void CheckDatabase(const std::string& folder, const std::string& file,
                   std::vector<StorageCheck>& out) {
  StorageCheck whole;
  whole.database = file;
  const std::string path = folder + "/" + file;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // An absent file is no failure: `exists` goes false while ok() stays true. Other stat errors
    // make the database unopenable.
    if (errno == ENOENT)
      whole.exists = false;
    else
      whole.unopenable = Reason(errno);
    out.push_back(std::move(whole));
    return;
  }
  whole.unopenable = Unopenable(path, info);
  // A file of zero bytes never reaches the engine. `zero_length` records this case apart, because
  // `empty` is also set further down for a file that has a header but no tables.
  whole.empty = whole.unopenable.empty() && info.st_size == 0;
  whole.zero_length = whole.empty;
  if (!whole.unopenable.empty() || whole.empty) {
    out.push_back(std::move(whole));
    return;
  }
  // Without a writer's log the file is read as it stands, and compared afterwards with what it
  // was: a writer that came meanwhile makes the findings worthless.
  const bool immutable = !Exists(path + "-wal");
  // Taken before the engine opens the file, so that a write between this point and the last read
  // shows in the comparison at the end.
  const auto before = FileState(path);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(sqlite::ReadOnlyUri(path, immutable).c_str(), &db,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
  if (rc != SQLITE_OK) {
    // The engine usually hands back a handle even when the open fails, and its message has to be
    // copied before the close. Without a handle only the result code can be put in words.
    whole.unopenable = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    out.push_back(std::move(whole));
    return;
  }
  sqlite3_busy_timeout(db, 5000);
  // Must precede the checks: an index whose collation is unknown to the connection cannot have its
  // order verified.
  sqlite::RegisterCollations(db);
  const std::string limit = "(" + std::to_string(kMostFindings) + ")";
  std::vector<std::string> named;
  // Where this database's results begin; `out` may already hold those of another one, which must
  // survive the resize below.
  const std::size_t first = out.size();
  for (const std::string& table : Tables(db, whole.problems)) {
    StorageCheck t;
    t.database = file;
    t.table = table;
    t.problems = Findings(db, "PRAGMA integrity_check(" + sqlite::Quote(table) + ")");
    if (t.problems.size() > kMostFindings) t.problems.resize(kMostFindings);
    // Copied before `t` is moved away; the whole-file check repeats these findings and they are
    // skipped there.
    named.insert(named.end(), t.problems.begin(), t.problems.end());
    out.push_back(std::move(t));
  }
  // No tables counts as empty only if the listing itself succeeded.
  whole.empty = out.size() == first && whole.problems.empty();
  // A file whose tables could not be listed has said all it will.
  if (!whole.empty && whole.problems.empty())
    for (std::string& finding : Findings(db, "PRAGMA integrity_check" + limit))
      if (std::find(named.begin(), named.end(), finding) == named.end())
        whole.problems.push_back(std::move(finding));
  sqlite3_close_v2(db);
  // Compared after the last read. A log that appeared meanwhile counts as a change even if the
  // main file is untouched, since new writes may sit in the log alone.
  if (immutable && (Exists(path + "-wal") || FileState(path) != before)) {
    out.resize(first);
    whole.problems.clear();
    whole.empty = false;
    whole.changed = true;
  }
  out.push_back(std::move(whole));
}

// One finding of the engine in a few Spanish words.
std::string Summary(const std::string& finding) {
  // The first match wins, so order matters: "Page 7 is never used" holds both "never used" and
  // "Page ", and must meet the narrower text first.
  static const std::pair<const char*, const char*> kKinds[] = {
      {"not a database", "no es una base de datos"},
      {"malformed", "la estructura del archivo está dañada"},
      {"missing from index", "el índice %s no coincide con los registros"},
      {"wrong # of entries in index", "el índice %s no coincide con los registros"},
      {"non-unique entry in index", "el índice %s tiene valores repetidos"},
      {"out of order", "un índice no sigue el orden de sus valores"},
      {"NULL value in", "un campo obligatorio está vacío"},
      {"Freelist", "la lista de páginas libres está dañada"},
      {"never used", "hay páginas que no usa ninguna tabla"},
      {"Page ", "una página del archivo está dañada"},
  };
  for (const auto& [needle, text] : kKinds) {
    if (finding.find(needle) == std::string::npos) continue;
    std::string out = text;
    // The name is what follows "index " up to the next blank or the end: "row 3 missing from index
    // Clientes_CLI02" yields Clientes_CLI02.
    if (auto at = out.find("%s"); at != std::string::npos) {
      auto index = finding.find("index ");
      std::string name = index == std::string::npos ? "" : finding.substr(index + 6);
      name = name.substr(0, name.find(' '));
      out.replace(at, 2, name);
    }
    return out;
  }
  return "la estructura del archivo está dañada";
}

}  // namespace

std::vector<std::string> VerificationLines(const std::vector<StorageCheck>& checks, bool full,
                                           int& status) {
  status = 0;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < checks.size();) {
    // A database's results: its tables, then the database itself.
    std::size_t end = i;
    while (end < checks.size() && !checks[end].table.empty()) ++end;
    // Table results with no database entry after them give no line, and checks[end] would lie past
    // the end.
    if (end == checks.size()) break;
    const StorageCheck& whole = checks[end];
    std::vector<std::pair<std::string, std::string>> found;  // table, finding
    for (std::size_t k = i; k <= end; ++k)
      for (const auto& p : checks[k].problems) found.emplace_back(checks[k].table, p);
    std::string line = whole.database + ": ";
    if (!whole.exists) {
      line += "no existe (nada que verificar)";
    } else if (!whole.unopenable.empty()) {
      line += (whole.server ? "no se puede verificar: " : "no se puede abrir: ") + whole.unopenable;
      status = 1;
    } else if (whole.changed) {
      line += "otro programa la cambió durante la verificación; vuelva a verificar";
      status = 1;
    } else if (whole.empty) {
      line += "vacío (no tiene tablas)";
      // A database without tables is acceptable, but a data set of zero bytes sets the status. A
      // work database of zero bytes leaves it alone.
      if (whole.zero_length && whole.data_set) status = 1;
    } else if (found.empty()) {
      line += "correcto";
    } else {
      status = 1;
      line += "dañado: " + std::to_string(found.size()) +
              (found.size() == 1 ? " problema" : " problemas") + "; el primero";
      if (!found.front().first.empty()) line += ", en la tabla " + found.front().first;
      // A server's findings are already in Spanish; the local engine's are matched and reworded by
      // Summary.
      line += ": " + (whole.server ? found.front().second : Summary(found.front().second));
    }
    lines.push_back(line);
    if (full)
      for (const auto& [table, finding] : found)
        lines.push_back("  " + (table.empty() ? std::string() : table + ": ") + finding);
    // Continues after the database entry: with two tables, their database and a second database
    // without tables, `end` is 2 and then 3, giving two lines.
    i = end + 1;
  }
  return lines;
}

std::vector<StorageCheck> VerifyStorage(const StorageConfig& config) {
  std::vector<StorageCheck> out;
  const ProgramIdentity identity = Identity();
  // A server setting that could not be read also goes to the server check, so that local files are
  // not judged in place of the data set.
  if (!config.server.empty() || !config.server_error.empty())
    CheckServerDataSet(config, out);
  else
    CheckDatabase(config.data_folder, identity.database, out);
  // Relies on the call above having put the database's own entry last, and must run before the
  // work database is appended.
  out.back().data_set = true;
  CheckDatabase(config.work_folder.empty() ? config.data_folder : config.work_folder,
                identity.work_database, out);
  return out;
}

}  // namespace merix::rt
