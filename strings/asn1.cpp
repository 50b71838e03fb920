// Single ASN.1 elements in the tag, length, content layout of the Basic Encoding Rules. One
// level at a time: an encoded element can be the content of the next call.
//
// Lengths are written in one byte below 128, else as 0x84 and four bytes, most significant
// first; content of 4 GiB or more has no such length and is refused. Reading takes the short
// form, the long forms of one to four bytes, and the indefinite form (0x80: the content runs to
// the two zero bytes that end it). Nothing is read outside the value: a position past it,
// missing length bytes or content that runs past it fail with 1.
#include <algorithm>
#include <cstdint>
#include <string>

#include "strings/string_value.h"

namespace merix::strings {

void StringValue::AsnEncode(std::string_view tag, std::string_view content, bool use_value) {
  const auto n =
      static_cast<std::uint64_t>(use_value ? length_ : static_cast<long>(content.size()));
  if (n > 0xFFFFFFFFu) {
    ReportError("StringValue.AsnEncode",
                "Cannot encode " + std::to_string(n) +
                    " bytes of content, the length of an element is at most 4294967295 bytes",
                false);
    return;
  }
  if (!use_value) SetValue(content);
  std::string head(tag);
  if (n < 128) {
    head += static_cast<char>(n);
  } else {
    head += '\x84';
    for (int shift = 24; shift >= 0; shift -= 8) head += static_cast<char>(n >> shift & 0xFF);
  }
  Prepend(head);
}

void StringValue::AsnEncodeNumber(std::string_view tag, std::int32_t number) {
  if (number < 256) {
    SetValue(std::string(1, static_cast<char>(number & 0xFF)));
  } else {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(number >> shift & 0xFF);
    SetValue(bytes);
  }
  AsnEncode(tag, {}, true);
}

long StringValue::AsnDecode(long& position, StringValue& target, std::span<char> tag) const {
  target.Clear();
  const long start = position == 0 ? 1 : position;
  if (start < 1 || start > length_) return 1;
  const auto byte = [&](long at) { return static_cast<std::uint8_t>(buffer_[at - 1]); };
  if (!tag.empty()) {
    tag[0] = buffer_[start - 1];
    std::fill(tag.begin() + 1, tag.end(), ' ');
  }
  long at = start + 1;  // the first length byte
  if (at > length_) return 1;
  const std::uint8_t first = byte(at++);
  std::uint64_t n = first;
  if (first == 0x80) {
    // Indefinite: the content runs to the two zero bytes that end it.
    const std::string_view rest(buffer_ + at - 1, static_cast<std::size_t>(length_ - at + 1));
    const std::size_t end = rest.find(std::string_view("\0\0", 2));
    if (end == std::string_view::npos) {
      position = start;
      return 1;
    }
    target.SetValue(rest.substr(0, end));
    position = at + static_cast<long>(end) + 2;
    return 0;
  }
  if (first & 0x80) {
    const int count = first & 0x7F;
    if (count > 4 || at + count - 1 > length_) return 1;
    n = 0;
    for (int i = 0; i < count; ++i) n = n << 8 | byte(at++);
  }
  position = at;
  if (n == 0) return 0;
  if (n > static_cast<std::uint64_t>(length_ - at + 1)) return 1;
  target.SetValue(std::string_view(buffer_ + at - 1, static_cast<std::size_t>(n)));
  position = at + static_cast<long>(n);
  return 0;
}

}  // namespace merix::strings
