// Windows-1252, the character set of the program's fixed-width texts and of the tax files, and
// UTF-8, the character set of everything else. Conversions both ways and the UTF-8 helpers that
// program code uses to count characters. Case pairs, letters and collation live in locale.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace merix::core {

// The character a Windows-1252 byte stands for. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the same number, so every
// byte round-trips.
char32_t Cp1252ToChar(unsigned char byte);

// The Windows-1252 byte of a character, or -1 when the character is outside the repertoire.
int CharToCp1252(char32_t c);
inline bool InCp1252(char32_t c) {
  return CharToCp1252(c) >= 0;
}

std::string Cp1252ToUtf8(std::string_view bytes);
// Characters outside Windows-1252, and bytes that are not valid UTF-8, become `replacement`.
std::string Utf8ToCp1252(std::string_view utf8, char replacement = '?');

bool IsValidUtf8(std::string_view text);
// A line of a text file read as UTF-8, or as Windows-1252 when it is not valid UTF-8.
std::string TextLineToUtf8(std::string_view line);

// UTF-8 decoding and encoding. DecodeUtf8 reads the character at `pos` and moves past it; an
// invalid sequence gives U+FFFD and moves one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);
void AppendUtf8(std::string& out, char32_t c);
std::u32string ToU32(std::string_view utf8);
std::string ToUtf8(std::u32string_view text);
// Number of characters of a UTF-8 text.
std::size_t CharCount(std::string_view utf8);
// Byte offset of the character with 0-based index `index` (the size when past the end).
std::size_t CharOffset(std::string_view utf8, std::size_t index);

}  // namespace merix::core
