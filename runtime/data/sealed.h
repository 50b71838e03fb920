// Files declared with an owner password keep each record as one sealed blob: AES-256-GCM under a
// key derived from the password (PBKDF2 with a salt kept with the table). Their keys are
// evaluated in memory over the unsealed records, which suits the small files that use them.
// A wrong password refuses the open (5, "Acceso denegado").
//
// The functions here choose between a sealed and a plain table for any declaration.
#pragma once

#include <memory>
#include <string>

#include "runtime/data/backend.h"

namespace merix::rt {

// The table that stores the file (one text column of sealed records for a sealed file).
TableSpec StoreSpecOf(const FileDecl& decl);
// The settings a new table starts with (a sealed file's salt and password check).
Connection::Settings InitialSettings(const FileDecl& decl, const TableSpec& spec);
// The store of an existing table; for a sealed file, checks the password first.
std::unique_ptr<TableStore> OpenStore(Connection& c, const FileDecl& decl, const TableSpec& spec,
                                      Status& status);

}  // namespace merix::rt
