// Helpers of the markup methods (XML and JSON escaping, character entities, HTML): the two sinks
// that let one encoder first measure and then write its result, decimal references, and the
// table of named entities. Internal to strings/.
#pragma once

#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "strings/bytes.h"
#include "strings/codec_detail.h"
#include "strings/string_value.h"

namespace merix::strings::detail {

// Collects an encoder's result. A std::string grows without blanking the memory it reserves,
// which the value's own buffer would do on every growth.
class GrowingSink {
 public:
  explicit GrowingSink(long estimate) { out_.reserve(static_cast<std::size_t>(estimate)); }
  void Put(char c) { out_ += c; }
  void Put(std::string_view bytes) { out_ += bytes; }
  const std::string& Result() const { return out_; }

 private:
  std::string out_;
};

// The value becomes what `steps` (a callable taking the sink) writes in one pass over the value;
// `estimate` is the size first reserved for it.
template <class Steps>
void RewriteValue(StringValue& s, const Steps& steps, long estimate) {
  GrowingSink sink(estimate);
  steps(sink);
  ReplaceValue(s, sink.Result());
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

// The UTF-8 bytes of a code point below 0x110000 at `w`; returns the position after them.
inline char* PutUtf8(char* w, unsigned long c) {
  if (c < 0x80) {
    *w++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *w++ = static_cast<char>(0xC0 | (c >> 6));
    *w++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *w++ = static_cast<char>(0xE0 | (c >> 12));
    *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *w++ = static_cast<char>(0xF0 | (c >> 18));
    *w++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return w;
}

// A named character entity and the code point it stands for.
struct NamedEntity {
  std::string_view name;
  unsigned code;
};

// The entities that NamedToNumericEntities turns into numeric references, in its order.
std::span<const NamedEntity> NamedEntities();

}  // namespace merix::strings::detail
