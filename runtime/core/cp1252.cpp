/*
 * Converts text between Windows-1252, UTF-8 and code points. DecodeUtf8 is the strict decoder that
 * the functions walking UTF-8 text loop over; it moves at least one byte per call, so those loops
 * end even on broken input. It reports an error as U+FFFD, which can also be a real character of
 * the text, and a caller tells the two apart by how far the position moved.
 */
#include "runtime/core/cp1252.h"

#include <array>

namespace merix::core {
namespace {

// Indexed by byte minus 0x80: the first entry is the euro sign, byte 0x80.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char32_t Cp1252ToChar(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
  return byte;
}

int CharToCp1252(char32_t c) {
  // U+0080 to U+009F are left to the table, since most of those bytes stand for other characters:
  // U+0081 is found there and gives 0x81, U+0080 is not and gives -1.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == c) return static_cast<int>(0x80 + i);
  return -1;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char b : bytes) AppendUtf8(out, Cp1252ToChar(static_cast<unsigned char>(b)));
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    auto c = static_cast<unsigned char>(utf8[pos]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++pos;
      continue;
    }
    std::size_t start = pos;
    char32_t ch = DecodeUtf8(utf8, pos);
    int b = (ch == 0xFFFD && pos == start + 1) ? -1 : CharToCp1252(ch);
    out += b < 0 ? replacement : static_cast<char>(b);
  }
  return out;
}

// `pos` must be below the size of the text; the first byte is read unchecked.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char c = byte(pos);
  if (c < 0x80) {
    ++pos;
    return c;
  }
  int extra;
  char32_t value;
  // The smallest value this length may encode; a smaller one is an overlong form, such as C0 80
  // for 0, and is refused below.
  char32_t min;
  if ((c & 0xE0) == 0xC0) {
    extra = 1, value = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, value = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, value = c & 0x07, min = 0x10000;
  } else {
    ++pos;
    return 0xFFFD;
  }
  // pos + extra is the index of the last byte needed, so a sequence cut off by the end of the text
  // is refused before reading past it.
  if (pos + extra >= text.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    unsigned char cc = byte(pos + i);
    if ((cc & 0xC0) != 0x80) {
      // Only the lead byte is skipped, so the byte that broke the sequence is read afresh: C3 41
      // gives U+FFFD and then "A".
      ++pos;
      return 0xFFFD;
    }
    // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
    value = (value << 6) | (cc & 0x3F);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += extra + 1;
  return value;
}

// Expects a code point that DecodeUtf8 would accept, as the range is not checked here. U+00E9
// gives C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t start = pos;
    // A U+FFFD really written in the text takes three bytes, while a failed decode moves only one.
    if (DecodeUtf8(text, pos) == 0xFFFD &&
        !(pos - start == 3 && text.substr(start, 3) == "\xEF\xBF\xBD"))
      return false;
  }
  return true;
}

std::string TextLineToUtf8(std::string_view line) {
  // The choice is made for the whole line: one invalid byte makes all of it read as Windows-1252.
  return IsValidUtf8(line) ? std::string(line) : Cp1252ToUtf8(line);
}

std::u32string ToU32(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) out += DecodeUtf8(utf8, pos);
  return out;
}

std::string ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

// Counts code points, so a combining accent counts by itself, and so does each invalid byte.
std::size_t CharCount(std::string_view utf8) {
  std::size_t n = 0, pos = 0;
  while (pos < utf8.size()) {
    DecodeUtf8(utf8, pos);
    ++n;
  }
  return n;
}

std::size_t CharOffset(std::string_view utf8, std::size_t index) {
  std::size_t pos = 0;
  while (index > 0 && pos < utf8.size()) {
    DecodeUtf8(utf8, pos);
    --index;
  }
  return pos;
}

}  // namespace merix::core
