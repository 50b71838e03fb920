// Helpers of the markup methods (XML and JSON escaping, character entities, HTML): the two sinks
// that let one encoder first measure and then write its result, decimal references, and the
// table of named entities. Internal to strings/.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "strings/bytes.h"
#include "strings/codec_detail.h"
#include "strings/string_value.h"

namespace merix::strings::detail {

// Writes an encoder's result into a buffer that grows as needed (doubling), so that the result
// is written once, in one pass over the input.
class GrowingSink {
 public:
  GrowingSink(StringValue& out, long estimate) : out_(out) { Grow(estimate < 16 ? 16 : estimate); }
  void Put(char c) {
    if (at_ == end_ && !Grow(1)) return;
    *at_++ = c;
  }
  void Put(std::string_view bytes) {
    const auto n = static_cast<long>(bytes.size());
    if (n == 0 || (end_ - at_ < n && !Grow(n))) return;
    std::memcpy(at_, bytes.data(), bytes.size());
    at_ += n;
  }
  long Written() const { return at_ == nullptr ? 0 : at_ - out_.ValueAddress(); }
  bool Failed() const { return failed_; }

 private:
  bool Grow(long need) {
    if (failed_) return false;
    const long written = Written();
    const long size =
        std::max(written + need, 2 * (end_ == nullptr ? 0 : end_ - out_.ValueAddress()));
    out_.SetLength(size, true);
    if (out_.Length() != size) {
      failed_ = true;
      at_ = end_ = nullptr;
      return false;
    }
    at_ = out_.ValueAddress() + written;
    end_ = out_.ValueAddress() + size;
    return true;
  }

  StringValue& out_;
  char* at_ = nullptr;
  char* end_ = nullptr;
  bool failed_ = false;
};

// The value becomes what `steps` (a callable taking the sink) writes, in one pass over the value
// into a buffer first sized by `estimate`. When memory runs out the value stays as it was.
template <class Steps>
void RewriteValue(StringValue& s, const Steps& steps, long estimate) {
  StringValue work;
  work.CLEANBUFFER = s.CLEANBUFFER;
  GrowingSink sink(work, estimate);
  steps(sink);
  if (sink.Failed()) {
    s.ReportError("_Malloc", AllocationMessage(estimate), true);
    return;
  }
  TakeOutput(s, work, sink.Written());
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
