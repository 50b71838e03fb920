// The check of a data folder's databases from the command line: SQLite's integrity check with
// the program's text collations registered, so that the order of the text keys is checked too
// (the stock sqlite3 tool cannot: it does not know the collations). Nothing is written.
//
//   VerifyResult r = VerifyDatabases(CurrentStorageConfig());
//   for (const auto& line : r.lines) std::cout << line << '\n';   // one Spanish line per file
//   return r.damaged ? 1 : 0;
#pragma once

#include <string>
#include <vector>

#include "runtime/data/storage.h"

namespace merix::rt {

struct VerifyResult {
  std::vector<std::string> lines;  // "<path>: correcto", "<path>: dañado: <first problem>", ...
  bool damaged = false;            // some file is damaged or could not be read
};

VerifyResult VerifyDatabases(const StorageConfig& config);

}  // namespace merix::rt
