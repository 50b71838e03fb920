// Helpers the encoders and character-set conversions share: replacing the value by a result
// while keeping the value's flags, and a fresh output buffer sized before it is written.
// Internal to strings/.
#pragma once

#include <cstdlib>
#include <string_view>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings::detail {

// The value of a hexadecimal digit of either case, -1 for another byte.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The flags that describe a value's bytes; results of encoders keep them unless they say so.
struct ValueFlags {
  explicit ValueFlags(const StringValue& s)
      : gzipped(s.GZIPPED),
        base64(s.BASE64),
        encoding(s.ENCODING),
        endian(s.ENDIAN),
        code_page(s.CODEPAGE) {}
  void RestoreTo(StringValue& s) const {
    s.GZIPPED = gzipped;
    s.BASE64 = base64;
    s.ENCODING = encoding;
    s.ENDIAN = endian;
    s.CODEPAGE = code_page;
  }
  std::uint8_t gzipped, base64, encoding, endian;
  long code_page;
};

// The value becomes `bytes`; the flags stay as they were.
inline void ReplaceValue(StringValue& s, std::string_view bytes) {
  const ValueFlags flags(s);
  s.SetValue(bytes);
  flags.RestoreTo(s);
}

// A fresh buffer of exactly `size` bytes whose contents are left as the allocator gives them:
// every caller writes the bytes it keeps and cuts the rest, so blanking them first would be a
// whole extra pass over the output (and, on a large value, the first touch of every page).
struct OutputBuffer {
  static bool Make(StringValue& out, long size) {
    if (!out.AllocateUninitialized(size)) return false;
    out.length_ = size;
    return true;
  }
  // Grows a buffer from Make to `size` bytes, keeping its bytes and leaving the new ones as they
  // come; false (the buffer as it was) when there is no memory.
  static bool Grow(StringValue& out, long size) {
    char* p = ResizeBlock(out.buffer_, size);
    if (p == nullptr) return false;
    out.buffer_ = p;
    out.capacity_ = out.length_ = size;
    return true;
  }
};

// A buffer of exactly `size` bytes in `out`, with `owner`'s buffer rules, for the caller to write
// before TakeOutput. False when there is no memory for it.
inline bool NewOutput(const StringValue& owner, StringValue& out, long size) {
  out.CLEANBUFFER = owner.CLEANBUFFER;
  if (size < 1) {
    out.SetLength(size, true);
    return out.Length() == size;
  }
  return OutputBuffer::Make(out, size);
}

// The first `written` bytes of `out` become the value without a copy; the flags stay. A buffer
// much larger than them is cut down to them (in place: realloc does not move a shrinking block).
inline void TakeOutput(StringValue& owner, StringValue& out, long written) {
  if (out.Capacity() - written > written / 4 + 64) out.SetLength(written, true);
  out.SetLength(written, false);
  const ValueFlags flags(owner);
  owner.TakeValue(out);
  flags.RestoreTo(owner);
}

}  // namespace merix::strings::detail
