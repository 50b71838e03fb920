// The member types that the data files' record structs share, and the helper that spells a
// field's label from its file's prefix. The declarations themselves live in the archivos_*.h
// headers; the list of every file is archivos.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/stored_decimal.h"

namespace merix::dictionary {

// DATE: a day number (core/date.h); 0 is "no date".
using DayNumber = std::int32_t;
// TIME: a time value, hundredths of a second since midnight plus 1; 0 is "no time".
using TimeValue = std::int32_t;
// DECIMAL(n,p) members are core::StoredDecimal<n, p> (runtime/core/stored_decimal.h): read and
// assigned as core::Decimal, stored as the field's count of 10^-p units.

// "VEN" + "Fecha" = "VEN:Fecha". One declaration serves a file and its copy under another prefix.
struct FieldNames {
  std::string prefix;
  std::string operator()(std::string_view name) const { return prefix + ":" + std::string(name); }
};

}  // namespace merix::dictionary
