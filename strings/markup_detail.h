// Helpers of the markup methods (XML and JSON escaping, character entities, HTML): the sink that
// an encoder writes its result to, decimal references, and the table of named entities. Internal
// to strings/.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "strings/bytes.h"
#include "strings/codec_detail.h"
#include "strings/string_value.h"

namespace merix::strings::detail {

// Collects an encoder's result straight in the buffer of a new value, which grows as needed:
// nothing is blanked before it is written, and nothing is copied again at the end. When memory
// runs out it writes no more and says so.
class ValueSink {
 public:
  ValueSink(const StringValue& owner, long estimate) {
    if (!NewOutput(owner, out_, std::max(estimate, 64L))) {
      wanted_ = std::max(estimate, 64L);
      return;
    }
    begin_ = w_ = out_.ValueAddress();
    end_ = begin_ + out_.Length();
  }
  void Put(char c) {
    if (w_ == end_ && !Grow(1)) return;
    *w_++ = c;
  }
  void Put(std::string_view bytes) {
    if (bytes.empty() ||
        (static_cast<std::size_t>(end_ - w_) < bytes.size() && !Grow(bytes.size())))
      return;
    std::memcpy(w_, bytes.data(), bytes.size());
    w_ += bytes.size();
  }
  // The size of the buffer that could not be had, 0 when every byte was written.
  long Wanted() const { return wanted_; }
  // The written bytes become the value of `owner`, whose flags stay.
  void TakeInto(StringValue& owner) { TakeOutput(owner, out_, w_ - begin_); }

 private:
  bool Grow(std::size_t more) {
    if (wanted_ > 0) return false;
    const long used = w_ - begin_;
    const long size = std::max<long>(2 * (end_ - begin_), used + static_cast<long>(more));
    if (!OutputBuffer::Grow(out_, size)) {
      wanted_ = size;
      return false;
    }
    begin_ = out_.ValueAddress();
    w_ = begin_ + used;
    end_ = begin_ + size;
    return true;
  }

  StringValue out_;
  char* begin_ = nullptr;
  char* w_ = nullptr;
  char* end_ = nullptr;
  long wanted_ = 0;
};

// The value becomes what `steps` (a callable taking the sink) writes in one pass over the value;
// `estimate` is the size first reserved for it. When there is no memory for the result the value
// stays as it was and the error is recorded.
template <class Steps>
void RewriteValue(StringValue& s, const Steps& steps, long estimate) {
  ValueSink sink(s, estimate);
  steps(sink);
  if (sink.Wanted() > 0) {
    s.ReportError("_Malloc", AllocationMessage(sink.Wanted()), true);
    return;
  }
  sink.TakeInto(s);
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
