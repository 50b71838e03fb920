// Array parameters for the server: many values of one type sent as one parameter, which a
// statement unnests (a page's look-ups by key, TableStore::GetEqualMany). The binary form of a
// one-dimensional array: the number of dimensions, whether any element is NULL, the element type,
// the length and lower bound, then each element's length (-1 for NULL) and bytes; every integer
// four bytes, big-endian.
#include <cstdint>
#include <string>

#include "runtime/data/pg_internal.h"

namespace merix::rt::pg {
namespace {

void Put4(std::string& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

Oid ArrayType(Oid element) {
  switch (element) {
    case kInt8Oid:
      return 1016;
    case kFloat8Oid:
      return 1022;
    case kTextOid:
      return 1009;
    default:
      return 1001;  // bytea[]
  }
}

}  // namespace

Params& Params::Array(Oid element, const Params& elements) {
  const std::vector<const char*> values = elements.Values();
  bool nulls = false;
  for (int i = 0; i < elements.size(); ++i) nulls |= elements.Lengths()[i] < 0;
  std::string out;
  Put4(out, 1);
  Put4(out, nulls ? 1 : 0);
  Put4(out, element);
  Put4(out, static_cast<std::uint32_t>(elements.size()));
  Put4(out, 1);
  for (int i = 0; i < elements.size(); ++i) {
    const int n = elements.Lengths()[i];
    Put4(out, static_cast<std::uint32_t>(n));
    if (n > 0) out.append(values[static_cast<std::size_t>(i)], static_cast<std::size_t>(n));
  }
  Add(ArrayType(element), out.data(), out.size());
  return *this;
}

}  // namespace merix::rt::pg
