// Ascii85 of the value, in place: four bytes read as one 32-bit number, most significant byte
// first, written as five base-85 digits from "!" to "u". Four zero bytes are written "z"; four
// blanks "y" when the text is not framed by "<~" and "~>". A last group of fewer bytes is
// completed with zeros and written with as many digits as it had bytes, plus one; the decoder
// completes such a group with "u".
//
// Decoding skips blanks and control characters 8 to 13. A character it cannot read, a "z" or
// "y" inside a group, or a group whose number does not fit in 32 bits, leaves the value as it was
// and returns the position of that character (or of the group's first digit).
#include <algorithm>
#include <cstdint>
#include <string>

#include "strings/codec_detail.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

constexpr long kLineChars = 75;
constexpr std::uint64_t kMaxGroup = 0xFFFFFFFFu;

void AppendDigits(std::string& out, std::uint32_t number, int digits) {
  char group[5];
  for (int j = 4; j >= 0; --j) {
    group[j] = static_cast<char>('!' + number % 85);
    number /= 85;
  }
  out.append(group, static_cast<std::size_t>(digits));
}

void AppendNumber(std::string& out, std::uint32_t number, int bytes) {
  for (int j = 0; j < bytes; ++j) out += static_cast<char>(number >> (24 - 8 * j));
}

bool Skipped(char c) {
  return c == ' ' || (c >= 8 && c <= 13);
}

}  // namespace

void StringValue::Ascii85Encode(long options) {
  if (length_ == 0) return;
  const bool framed = (options & 8) != 0;
  const auto* in = reinterpret_cast<const unsigned char*>(buffer_);
  std::string out = framed ? "<~" : "";
  out.reserve(static_cast<std::size_t>(length_ / 4 * 5 + 10));
  for (long at = 0; at < length_; at += 4) {
    const long n = std::min(4L, length_ - at);
    std::uint32_t number = 0;
    for (long j = 0; j < 4; ++j) number = (number << 8) | (j < n ? in[at + j] : 0u);
    if (n < 4) {
      AppendDigits(out, number, static_cast<int>(n) + 1);
    } else if (number == 0) {
      out += 'z';
    } else if (!framed && number == 0x20202020u) {
      out += 'y';
    } else {
      AppendDigits(out, number, 5);
    }
  }
  if (framed) out += "~>";
  detail::ReplaceValue(*this, out);
  if (options & 1) return;
  InsertEvery(kLineChars, "\r\n");
  // The closing "~>" stays on one line.
  if (framed && length_ >= 4 &&
      GetValuePtr().substr(static_cast<std::size_t>(length_ - 4)) == "~\r\n>") {
    buffer_[length_ - 3] = '>';
    SetLength(length_ - 2, false);
  }
}

long StringValue::Ascii85Decode() {
  const std::string_view text = GetValuePtr();
  long start = 0;
  long end = length_;
  if (length_ > 3 && text.substr(0, 2) == "<~" && text.substr(text.size() - 2) == "~>") {
    start = 2;
    end -= 2;
  }
  std::string out;
  out.reserve(static_cast<std::size_t>((end - start) / 5 * 4 + 4));
  std::uint64_t number = 0;
  int digits = 0;
  long group_start = 0;
  for (long i = start; i < end; ++i) {
    const char c = text[static_cast<std::size_t>(i)];
    if (c >= '!' && c <= 'u') {
      if (digits == 0) group_start = i;
      number = number * 85 + static_cast<std::uint64_t>(c - '!');
      if (++digits == 5) {
        if (number > kMaxGroup) return group_start + 1;
        AppendNumber(out, static_cast<std::uint32_t>(number), 4);
        number = 0;
        digits = 0;
      }
    } else if (digits == 0 && c == 'z') {
      out.append(4, '\0');
    } else if (digits == 0 && c == 'y') {
      out.append(4, ' ');
    } else if (!Skipped(c)) {
      return i + 1;
    }
  }
  if (digits >= 2) {
    for (int j = digits; j < 5; ++j) number = number * 85 + 84;
    if (number > kMaxGroup) return group_start + 1;
    AppendNumber(out, static_cast<std::uint32_t>(number), digits - 1);
  }
  detail::ReplaceValue(*this, out);
  return 0;
}

}  // namespace merix::strings
