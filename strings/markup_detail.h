// Helpers of the markup methods (XML and JSON escaping, character entities, HTML): the two sinks
// that let one encoder first measure and then write its result, decimal references, and the
// table of named entities. Internal to strings/.
#pragma once

#include <cstring>
#include <span>
#include <string_view>

namespace merix::strings::detail {

// Measures what an encoder writes.
struct CountingSink {
  void Put(char) { ++size; }
  void Put(std::string_view bytes) { size += static_cast<long>(bytes.size()); }
  long size = 0;
};

// Writes into a buffer sized by a CountingSink run over the same steps.
struct WritingSink {
  void Put(char c) { *at++ = c; }
  void Put(std::string_view bytes) {
    std::memcpy(at, bytes.data(), bytes.size());
    at += bytes.size();
  }
  char* at;
};

// "&#" + the code in decimal + ";".
template <class Sink>
void PutDecimalReference(Sink& out, unsigned long code) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + code % 10);
    code /= 10;
  } while (code != 0);
  out.Put("&#");
  while (n > 0) out.Put(digits[--n]);
  out.Put(';');
}

// A named character entity and the code point it stands for.
struct NamedEntity {
  std::string_view name;
  unsigned code;
};

// The entities that NamedToNumericEntities turns into numeric references, in its order.
std::span<const NamedEntity> NamedEntities();

}  // namespace merix::strings::detail
