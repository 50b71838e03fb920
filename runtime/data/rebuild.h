// Rebuilding a stored table at its file's declared layout, for a file whose structure changed
// between versions of the program: every declared column takes the values of the stored column
// of its name, or of one of the names its field had before; columns with neither start empty.
//
//   rt::RebuildTable(ClientesDecl(), {{}, {"NotasFacturacion"}, ...}, moved);
//
// The table is rebuilt in one transaction (the caller's, when it runs one) while no one else has
// it open. Sealed files keep whole records and cannot be rebuilt column by column.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/data/declaration.h"

namespace merix::rt {

// Per declared field (in declaration order), the column names it had before.
using FormerColumns = std::vector<std::vector<std::string>>;

// Rebuilds the stored table of `decl`; `moved` gets the number of records carried over. False,
// with the error status set, when it could not be done: the table is then as it was. A stored
// table that has records but not one declared column is another file's and is refused (47).
[[nodiscard]] bool RebuildTable(const FileDecl& decl, const FormerColumns& former,
                                std::int64_t& moved);

}  // namespace merix::rt
