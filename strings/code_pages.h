// The code pages the string library converts between, through ICU: single-byte text of a
// Windows, ISO 8859 or OEM code page, UTF-7 and UTF-8 on one side, UTF-16 on the other.
// Internal to strings/; the StringValue methods in code_pages.cpp and unicode.cpp build on it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace merix::strings::detail {

// The code page that 0 and -1 stand for (the program's character set: 1252).
long CurrentCodePage();
inline long ResolveCodePage(long code_page) {
  return code_page == 0 || code_page == -1 ? CurrentCodePage() : code_page;
}
// False when the code page is not one of ours.
bool KnownCodePage(long code_page);

// Bytes of a code page to UTF-16; a byte the code page does not define gives U+FFFD. False (and
// nothing in `out`) for an unknown code page.
bool DecodeCodePage(std::string_view bytes, long code_page, std::u16string& out);

// How a character the code page lacks is written.
enum class Missing {
  kQuestionMark,  // "?"
  kCompatible,    // its compatibility form (NFKC) where the code page has that, else "?"
};
// UTF-16 to bytes of a code page. False for an unknown code page.
bool EncodeCodePage(std::u16string_view text, long code_page, Missing missing, std::string& out);

// UTF-8 and UTF-16; an invalid sequence or a lone surrogate gives U+FFFD.
std::u16string Utf8ToU16(std::string_view utf8);
std::string U16ToUtf8(std::u16string_view text);

// UTF-16 code units kept as bytes, low byte first, and back.
std::u16string UnitsFromBytes(std::string_view bytes, bool big_endian);
std::string BytesFromUnits(std::u16string_view units);

// A single-byte code page as tables, for one-pass conversions of long texts: the UTF-8 of each
// byte, and the byte of each character of the Basic Multilingual Plane (-1 when the code page
// lacks it, and for the characters composition may change: those with a combining class and
// those that may combine with others). Null for other code pages.
struct SingleByte {
  std::array<std::uint8_t, 256> utf8_length;
  std::array<std::array<char, 3>, 256> utf8;
  std::vector<std::int16_t> byte_of;  // by UTF-16 unit
};
const SingleByte* SingleByteTables(long code_page);

// Unicode normalisation: 1 C, 2 D, 5 KC, 6 KD. False for another form.
bool NormalizeText(std::u16string_view text, long form, std::u16string& out);

}  // namespace merix::strings::detail
