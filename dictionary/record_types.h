// The member types that the data files' record structs share, and the helper that spells a
// field's label from its file's prefix. The declarations themselves live in the archivos_*.h
// headers; the list of every file is archivos.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace merix::dictionary {

// DATE: a day number (core/date.h); 0 is "no date".
using DayNumber = std::int32_t;
// TIME: a time value, hundredths of a second since midnight plus 1; 0 is "no time".
using TimeValue = std::int32_t;
// DECIMAL(n,p): the whole count of 10^-p units, as the field stores it. Arithmetic goes through
// core::Decimal::FromStored and Decimal::ToStored with the field's DecimalTypeOf (archivos.h).
using DecimalUnits = std::int64_t;

// "VEN" + "Fecha" = "VEN:Fecha". One declaration serves a file and its copy under another prefix.
struct FieldNames {
  std::string prefix;
  std::string operator()(std::string_view name) const { return prefix + ":" + std::string(name); }
};

}  // namespace merix::dictionary
