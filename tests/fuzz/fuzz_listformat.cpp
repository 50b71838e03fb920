// The list format strings of list controls: any text either parses into columns that take row
// fields from 1 on and groups that cover columns, or is refused with a ListFormatError; each
// column's picture formats a value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/core/decimal.h"
#include "runtime/ui/listformat.h"

using namespace merix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  rt::ListFormat format;
  try {
    format = rt::ParseListFormat(text);
  } catch (const rt::ListFormatError&) {
    return 0;
  }
  for (const rt::ListColumn& column : format.columns) {
    if (column.field < 1 || column.field + column.FieldCount() - 1 > format.RowFields())
      std::abort();
    if (column.group >= static_cast<int>(format.groups.size())) std::abort();
    (void)rt::FormatCell(column, core::Decimal::FromUnits(-123456, 2));
    (void)rt::FormatCell(column, "texto");
  }
  for (const rt::ListGroup& group : format.groups)
    if (group.first < 0 || group.first > group.last ||
        group.last >= static_cast<int>(format.columns.size()))
      std::abort();
  return 0;
}
