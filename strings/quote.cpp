// Quoting and unquoting the value with a pair of characters, and finding the close delimiter that
// balances an open one when delimiters nest.
#include <algorithm>
#include <cstring>
#include <string>

#include "strings/string_value.h"

namespace merix::strings {

void StringValue::Quote(std::string_view open, std::string_view close, bool quote_empty) {
  const char o = open.empty() ? '"' : open[0];
  const char c = close.empty() ? o : close[0];
  if (length_ == 0) {
    if (quote_empty) AssignBytes(std::string{o, c});
    return;
  }
  // A value already in the pair stays as it is; a lone quote character has length 1 and is still
  // wrapped.
  if (length_ >= 2 && buffer_[0] == o && buffer_[length_ - 1] == c) return;
  const long old = length_;
  SetLength(old + 2, false);
  // A length other than the one asked for means the value did not grow, so nothing is shifted.
  if (length_ != old + 2) return;
  // The ranges overlap, which memmove allows and memcpy does not.
  std::memmove(buffer_ + 1, buffer_, static_cast<std::size_t>(old));
  buffer_[0] = o;
  buffer_[old + 1] = c;
}

void StringValue::Unquote(std::string_view open, std::string_view close) {
  if (length_ < 2) return;
  // Without an open character, a leading apostrophe selects apostrophes, anything else double
  // quotes.
  const char o = !open.empty() ? open[0] : (buffer_[0] == '\'' ? '\'' : '"');
  const char c = close.empty() ? o : close[0];
  if (buffer_[0] == o && buffer_[length_ - 1] == c) Crop(2, length_ - 1);
}

// Returns the 1-based position of the balancing close, or 0: "a(b(c)d)e" from 1 gives 8, as the
// close at 6 only brings depth from 2 to 1.
long StringValue::FindMatchingClose(std::string_view open, std::string_view close,
                                    long start) const {
  const auto a = static_cast<long>(open.size());
  const auto b = static_cast<long>(close.size());
  if (a == 0 || b == 0 || length_ < a + b) return 0;
  const std::string_view value = GetValuePtr();
  const auto at = [&](long i, std::string_view text) {
    return value.substr(static_cast<std::size_t>(i)).starts_with(text);
  };
  long depth = 0;
  for (long i = std::max(start, 1L) - 1; i < length_;) {
    if (at(i, open)) {
      ++depth;
      // Closes before the first open are passed over, since depth is still 0.
      i += a;
    } else if (depth > 0 && at(i, close)) {
      if (--depth == 0) return i + 1;
      i += b;
    } else {
      ++i;
    }
  }
  return 0;
}

}  // namespace merix::strings
