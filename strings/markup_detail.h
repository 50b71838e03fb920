// Helpers of the markup methods (XML and JSON escaping, character entities, HTML): the two sinks
// that let one encoder first measure and then write its result, decimal references, and the
// table of named entities. Internal to strings/.
#pragma once

#include <cstring>
#include <span>
#include <string_view>

#include "strings/bytes.h"
#include "strings/codec_detail.h"
#include "strings/string_value.h"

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
    if (bytes.empty()) return;  // an empty result has no buffer to write to
    std::memcpy(at, bytes.data(), bytes.size());
    at += bytes.size();
  }
  char* at;
};

// The value becomes what `steps` (a callable taking either sink) writes: measured first, then
// written into a buffer of exactly that size. With `unchanged_when_same_size`, a result as long
// as the value is known to be the value itself and nothing is written.
template <class Steps>
void RewriteValue(StringValue& s, const Steps& steps, bool unchanged_when_same_size) {
  CountingSink counter;
  steps(counter);
  if (unchanged_when_same_size && counter.size == s.Length()) return;
  StringValue work;
  if (!NewOutput(s, work, counter.size)) {
    s.ReportError("_Malloc", AllocationMessage(counter.size), true);
    return;
  }
  WritingSink writer{work.ValueAddress()};
  steps(writer);
  TakeOutput(s, work, counter.size);
}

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
