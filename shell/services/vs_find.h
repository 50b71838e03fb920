// vsFind: the browses' find window "Busqueda...". The browse hands it its searchable columns as
// one text ("Código|@n2_|PRV:Cod_Provincia|Provincia|@s30|PRV:Provincia|"); the user picks a
// column and types a value, and the window returns a filter that matches that column against the
// value as a case-free wildcard pattern over the whole value:
//
//   FindCriterion("CLI:Nombre_Cliente", PatternValue("garcia", "@s40"))
//     == "MATCH(CLI:Nombre_Cliente,'*garcia*',17)"
//
// The pieces of that text are plain functions, so browses and tests build the same filter the
// window does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace merix::services {

// The columns of a find spec: titles, pictures and field names, in the find spec's order, each
// token cut to 32 characters; a last column without its picture or field has them empty.
struct FindColumns {
  std::vector<std::string> titles, pictures, fields;
};
FindColumns ParseFindSpec(std::string_view spec);

// The text with trailing blanks cut and every apostrophe doubled: "O'Hara" gives "O''Hara".
std::string vsDoubleQuotes(std::string_view text);

// The value as it goes into the pattern: wrapped in "*" on both sides when it is not empty, holds
// neither "*" nor "?" and the picture is a text picture; as it is otherwise. Never cut.
std::string PatternValue(std::string_view value, std::string_view picture);

// "MATCH(" field ",'" pattern with its apostrophes doubled "',17)".
std::string FindCriterion(std::string_view field, std::string_view pattern);

// Whether the window opens showing the caller's last value (the voucher browses) or empty.
enum class FindStart { kEmpty, kLastValue };

// Runs the window on the calling thread. `title` preselects a column on entry (blank: the first)
// and receives the chosen one; `value` receives the typed value; `find_next` is set to 1 only when
// the user leaves through "Buscar &Próximo". Returns the filter, or "" after "Cancelar" (then
// nothing is written).
std::string vsFind(std::string_view columns, std::string& title, std::string& value,
                   std::uint8_t& find_next, FindStart start = FindStart::kEmpty);

inline constexpr const char* kTituloBusqueda = "Busqueda...";

}  // namespace merix::services
