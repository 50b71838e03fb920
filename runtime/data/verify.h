// Checking a data folder's databases from the command line: the storage engine's integrity check
// of each database, run with the program's text collations so that every key index is also
// checked to be in the collation's order, with one result per table and one for the rest of the
// database (its free pages and the like). Nothing is changed, repaired or reindexed, and no file
// is left beside a database that had none: it is read on the promise that nobody writes it, and
// a database that changed meanwhile is reported as such instead of judged.
//
// A data folder whose settings name a database server has its data set checked there instead
// (pg_verify.cpp), as the database "servidor": per table the collation version of its sort keys,
// every row's sort keys against its texts, and the server's own index check where the database
// has it installed; the work database stays a local check.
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
  std::vector<std::string> problems;  // the engine's findings (in its words); none: sound
  std::string unopenable;             // why the file could not be opened (Spanish); "" if it was
  bool empty = false;                 // the file holds no tables
  bool zero_length = false;           // not even the engine's header: nothing was ever written
  bool data_set = false;              // the data folder's database, not the work database
  bool changed = false;               // another program wrote the database during the check
  bool server = false;  // the data set on a database server: problems and unopenable in Spanish
  bool ok() const { return problems.empty() && unopenable.empty() && !changed; }
};

// Checks the program's database in the data folder (or, when `config` names a server or could
// not read its server setting, the data set on that server) and its work database in the work
// folder (the data folder when it is empty; names in runtime/settings/identity.h): per database,
// a result for each of its tables, then one for the database.
std::vector<StorageCheck> VerifyStorage(const StorageConfig& config);

// The checks as the command line shows them: one Spanish line per database, e.g.
//   "prueba.db: correcto"
//   "prueba.db: dañado: 2 problemas; el primero, en la tabla Clientes: el índice Clientes_CLI02
//    no coincide con los registros"
//   "servidor: no se puede verificar: No se pudo conectar con el servidor de datos: ..."
// and, with `full`, the engine's own findings after each damaged database's line. `status` is 1
// when a database is damaged, changed meanwhile or cannot be opened, or when the data folder's
// database is there with no byte in it (its data set is gone), else 0.
std::vector<std::string> VerificationLines(const std::vector<StorageCheck>& checks, bool full,
                                           int& status);

// Details: the server's part of VerifyStorage (pg_verify.cpp), a result per data table of the
// server's data set, then one for the server.
void CheckServerDataSet(const StorageConfig& config, std::vector<StorageCheck>& out);

}  // namespace merix::rt
