// A data file that can no longer be read, made behind the program's back in its SQLite database:
// the table gives way to a view over it whose every row fails, so that a reading, a count or a
// report meets a failure of the store rather than a missing file.
//
//   MakeTableUnreadable(Datos() / rt::Identity().database, "Ventas");
#pragma once

#include <filesystem>
#include <string>

namespace merix::testing {

// Renames `table` and puts a failing view in its place; a failure to do so fails the test.
void MakeTableUnreadable(const std::filesystem::path& database, const std::string& table);

}  // namespace merix::testing
