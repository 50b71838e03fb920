// Reversing the value and switching byte orders (32-bit numbers, UTF-16 text).
#include <algorithm>
#include <cstdint>

#include "strings/string_value.h"

namespace merix::strings {

void StringValue::Reverse() {
  if (length_ > 1) std::reverse(buffer_, buffer_ + length_);
}

std::string StringValue::Reverse(std::string_view text) {
  StringValue work;
  work.SetValue(text);
  work.Reverse();
  return work.GetValue();
}

// Works on an unsigned copy so that the right shifts bring in zeros, not the sign: 0x11223344
// becomes 0x44332211.
std::int32_t StringValue::SwapLong(std::int32_t n) {
  const auto u = static_cast<std::uint32_t>(n);
  return static_cast<std::int32_t>((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) |
                                   (u << 24));
}

// Swaps bytes in pairs; the last byte of an odd length stays where it is.
void StringValue::SwapBytes() {
  for (long i = 0; i + 1 < length_; i += 2) std::swap(buffer_[i], buffer_[i + 1]);
}

// ENDIAN records the current order (0 little, 1 big), so a second call does not swap the bytes
// back.
void StringValue::ToLittleEndian() {
  if (ENCODING != 2 || ENDIAN == 0) return;
  SwapBytes();
  ENDIAN = 0;
}

void StringValue::ToBigEndian() {
  if (ENCODING != 2 || ENDIAN == 1) return;
  SwapBytes();
  ENDIAN = 1;
}

}  // namespace merix::strings
