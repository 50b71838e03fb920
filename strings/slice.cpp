// Replacing a slice of the value: the primitive under ReplaceSlice, ReplaceNth and ReplaceLast.
#include <algorithm>
#include <cstring>
#include <string>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

void StringValue::Splice(long offset, long count, std::string_view bytes) {
  if (Owns(bytes.data())) {
    const std::string copy(bytes);
    Splice(offset, count, copy);
    return;
  }
  const auto m = static_cast<long>(bytes.size());
  const long tail = length_ - offset - count;
  if (m > count) {
    const long old = length_;
    SetLength(old + m - count, false);
    if (length_ != old + m - count) return;  // no memory: the value is as it was
    std::memmove(buffer_ + offset + m, buffer_ + offset + count, static_cast<std::size_t>(tail));
  } else if (m < count) {
    std::memmove(buffer_ + offset + m, buffer_ + offset + count, static_cast<std::size_t>(tail));
    SetLength(length_ - (count - m), false);
  }
  if (m > 0) std::memcpy(buffer_ + offset, bytes.data(), static_cast<std::size_t>(m));
}

// An end of 0 overwrites as many bytes as are given (one byte for an empty text). A range that
// reaches the end of the value ends the value with the new bytes.
void StringValue::ReplaceSlice(long start, long end, std::string_view bytes) {
  if (start < 1) return;
  const auto m = static_cast<long>(bytes.size());
  if (end == 0) end = detail::AddClamped(start, std::max(m, 1L) - 1);
  if (end < start) return;
  if (end < length_) {
    Splice(start - 1, end - start + 1, bytes);
    return;
  }
  if (Owns(bytes.data())) {
    const std::string copy(bytes);
    ReplaceSlice(start, end, copy);
    return;
  }
  const long old = length_;
  const long wanted = detail::AddClamped(start - 1, m);
  SetLength(wanted, false);
  if (length_ != wanted) return;
  if (start - 1 > old) Blank(old, start - 1);
  if (m > 0) std::memcpy(buffer_ + start - 1, bytes.data(), static_cast<std::size_t>(m));
}

}  // namespace merix::strings
