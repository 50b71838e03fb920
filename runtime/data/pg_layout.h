// How a data file's table is laid out on the server beyond its declared columns, shared by the
// tables' definitions (pg_tables.cpp) and their stores (pg_table.cpp): the sort-key columns that
// stand in for texts compared under a collation, the indexes of the keys, and the expression each
// key component is compared and ordered by. Only pg_*.cpp include this header.
//
// A text that a key compares under the Spanish collation keeps, beside it, its sort key
// (core::SortKey, computed by the program): "_kc_<column>" case-free, "_ke_<column>" exact. The
// server orders and compares those bytes, which gives the collation's order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/data/backend.h"

namespace merix::rt::pg {

class PgConnection;

// A sort-key column: the text column it is computed from, and how.
struct SortKeyColumn {
  int column = 0;
  bool case_free = true;
  std::string name;
};

// The collation a key component compares its column under: kNone for a component compared as
// stored (numbers, byte strings, texts of a binary key).
Collation PartCollation(const TableSpec& spec, const KeyPartSpec& part);
// Every sort-key column the table's keys need, in the order of the keys.
std::vector<SortKeyColumn> SortKeyColumns(const TableSpec& spec);
// The column a key component is compared and ordered by (the sort key or the column itself),
// quoted and qualified by `q` ("" or "p.").
std::string PartColumn(const TableSpec& spec, const KeyPartSpec& part, const std::string& q = {});
// The name of the key's index (at most the server's 63 bytes, unique per table and key).
std::string IndexName(const TableSpec& spec, const KeySpec& key);
// The index's columns as the catalog tells them: "name" or "name DESC", one after another with
// a separator; the position ends every index of a key that is not unique, so that the index
// gives the order of a read by key.
std::string IndexColumns(const TableSpec& spec, const KeySpec& key);
inline constexpr char kIndexColumnSeparator = '\x1f';
std::string IndexSql(const TableSpec& spec, const KeySpec& key);

// The server's own computation of core::SortKey, for a text that keeps no sort key beside it
// (a joined scan's link): the function's qualified name, taking (text, case_free boolean), named
// after the collation version so that a new order never meets an old function. Ensure... makes it
// on first use, under the writer lock.
std::string SortKeyFunction();
bool EnsureSortKeyFunction(PgConnection& c, Status& status);

// Why the server cannot store a text, "" when it can: a NUL character, or bytes that are not
// UTF-8 (the database keeps its texts as UTF-8). The refusal names the field and the file.
std::string_view TextProblem(std::string_view text);
Status TextRefused(const TableSpec& spec, int column, std::string_view problem);

// FOR NOW, until the holds (pg_holds.cpp) land: their calls still refuse with kUnsupported,
// which this takes as "nothing held, nothing primed" (it clears the status and returns true).
// Remove it, with its few callers' use of it, once the holds answer.
bool HoldsNotReady(Status& status);

}  // namespace merix::rt::pg
