// Random (version 4) GUIDs and their text: 16 bytes shown as 32 lower-case hexadecimal digits in
// their stored order, grouped 8-4-4-4-12 by dashes unless flag 8 asks for none, in braces with
// flag 256.
#include <string>

#include "strings/string_value.h"

namespace merix::strings {

std::string StringValue::MakeGuid(long options) {
  if (Random(16, 128, true, {}) != 0) return {};
  buffer_[6] = static_cast<char>((buffer_[6] & 0x0F) | 0x40);  // version 4
  buffer_[8] = static_cast<char>((buffer_[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  if (options & 1) FormatGuid(options);
  return GetValue();
}

// A value of bytes 00 01 .. 0F with flags 0 becomes "00010203-0405-0607-0809-0a0b0c0d0e0f".
void StringValue::FormatGuid(long flags) {
  if (length_ != 16) return;
  std::string hex = BytesToHex(GetValuePtr(), 0, 16);
  if (!(flags & 8)) {
    for (const std::size_t at : {20, 16, 12, 8}) hex.insert(at, 1, '-');
  }
  if (flags & 256) hex = "{" + hex + "}";
  AssignBytes(hex);
}

void StringValue::GuidFromHex() {
  FromHex();
}

}  // namespace merix::strings
