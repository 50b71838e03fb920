// The program's locale: the Spanish collation order, the case pairs, the month names and the
// runtime's Spanish file-error texts. Each table exists once, for characters; the Windows-1252
// byte versions are derived from it, so that program text and byte strings agree.
//
// Collation: the 89 characters of kCollationOrder sort in that order. Characters outside it sort
// by their character code: those below "A" (blank, digits, punctuation) before every ordered
// character, all others after them. So "Ana" < "Álamo" < "Bote" < "Nube" < "Ñandú" < "Oso" when
// compared case-free, and "1" < "A" < "[".
//
// Case pairs are those of ASCII plus Æ/æ Á/á Ç/ç É/é Í/í Ñ/ñ Ó/ó Ü/ü Ú/ú; other accented
// letters have no pair ("à" and "À" stay different even case-free).
#pragma once

#include <string>
#include <string_view>

namespace merix::core {

inline constexpr std::u32string_view kCollationOrder =
    U"AÄÅÆÁÀaàáâäåæBbCÇcçDdEÉeèéêëFfGgHhIÍiìíîïJjKkLlMmNnÑñOÖÓoòóôöPpQqRrSsTtUÜÚuùúûüVvWwXxYyZz";

// Locale case pairs.
char32_t UpperChar(char32_t c);
char32_t LowerChar(char32_t c);
std::string Upper(std::string_view utf8);
std::string Lower(std::string_view utf8);
unsigned char UpperByte(unsigned char b);  // Windows-1252 versions of the same pairs
unsigned char LowerByte(unsigned char b);

// Full Windows-1252 case mapping (every letter of the code page with its pair, as the system's
// character functions do), for the string library.
unsigned char Cp1252UpperByte(unsigned char b);
unsigned char Cp1252LowerByte(unsigned char b);
bool Cp1252IsLetter(unsigned char b);
bool Cp1252IsDigit(unsigned char b);
bool Cp1252IsUpper(unsigned char b);
bool Cp1252IsLower(unsigned char b);

// Sort weight of a character or Windows-1252 byte (see above).
int CollationWeight(char32_t c);
int CollationWeightByte(unsigned char b);

// Three-way comparison in the locale's order; trailing blanks do not count. With `case_free`,
// both sides are compared in upper case.
int CompareText(std::string_view a_utf8, std::string_view b_utf8, bool case_free);
int CompareBytes(std::string_view a_cp1252, std::string_view b_cp1252, bool case_free);

// The version of the collation: changes whenever the order or the case pairs change, so that
// storage that keeps the collation's results (indexes, sort keys) knows to rebuild them.
const std::string& CollationVersion();

// The text's sort key: one 3-byte big-endian weight per character (in upper case with
// `case_free`), trailing blanks clipped, so that comparing two sort keys byte by byte gives
// CompareText's order: SortKey("ab ", true) == SortKey("AB", true), and
// SortKey("Ana", true) < SortKey("Álamo", true) < SortKey("Bote", true). Every character has a
// weight of its own, so in exact mode equal keys mean equal texts (up to trailing blanks).
// For storage that cannot call CompareText: it keeps and indexes the key instead.
std::string SortKey(std::string_view utf8, bool case_free);

// "Enero".."Diciembre" and "Ene".."Dic" for month 1..12; "" otherwise.
std::string_view MonthName(int month);
std::string_view ShortMonthName(int month);

// The runtime's Spanish text of a file error (2 to 90, 800, 801); "" for an unknown code.
std::string_view FileErrorText(int code);

}  // namespace merix::core
