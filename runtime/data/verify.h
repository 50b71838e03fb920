// Checking a data folder's databases from the command line: the storage engine's integrity check
// of each database, run with the program's text collations so that every key index is also
// checked to be in the collation's order, with one result per table and one for the rest of the
// database (its free pages and the like). Nothing is changed, repaired or reindexed.
//
//   for (const auto& r : rt::VerifyStorage(rt::CurrentStorageConfig()))
//     std::cout << r.database << " " << r.table << ": " << (r.ok() ? "bien" : r.problems[0]);
#pragma once

#include <string>
#include <vector>

#include "runtime/data/storage.h"

namespace merix::rt {

struct StorageCheck {
  std::string database;               // the file name of the database or of the work database
  std::string table;                  // "" for the database itself
  bool exists = true;                 // false: the database file is not there (nothing to check)
  std::vector<std::string> problems;  // the engine's findings or why it could not look; none: sound
  bool ok() const { return problems.empty(); }
};

// Checks the program's database in the data folder and its work database in the work folder (the
// data folder when it is empty; names in runtime/settings/identity.h): per database, a result for
// each of its tables, then one for the database.
std::vector<StorageCheck> VerifyStorage(const StorageConfig& config);

}  // namespace merix::rt
