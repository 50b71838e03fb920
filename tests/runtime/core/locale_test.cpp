/*
 * Checks that the Spanish text order comes out the same by three routes: CompareText on UTF-8,
 * CompareBytes on code page 1252, and SortKey results compared byte by byte. Hand-picked pairs fix
 * the order itself; the sort keys are then held to CompareText on further pairs and on random
 * texts. Case mapping is likewise checked character against byte.
 */
#include "runtime/core/locale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/cp1252.h"

namespace merix::core {
namespace {

// Á is a letter of its own after A, so Ana comes before Álamo although n follows l.
TEST(Collation, SpanishOrderCaseFree) {
  std::vector<std::string> words = {"Nube", "Ñandú", "Oso", "Ana", "Álamo", "Bote"};
  std::sort(words.begin(), words.end(),
            [](const std::string& a, const std::string& b) { return CompareText(a, b, true) < 0; });
  EXPECT_EQ(words, (std::vector<std::string>{"Ana", "Álamo", "Bote", "Nube", "Ñandú", "Oso"}));
}

TEST(Collation, CasesOfComparison) {
  struct Case {
    const char* a;
    const char* b;
    bool case_free;
    int expected;
  };
  const Case cases[] = {
      {"abc", "abc  ", false, 0},   // trailing blanks do not count
      {"perez", "PEREZ", true, 0},  // ASCII pairs
      {"ñandú", "ÑANDÚ", true, 0},  // locale pairs
      {"à", "À", true, 1},          // no pair: à is a lower-case letter, after every upper
      {"à", "À", false, 1},
      {"a", "B", false, -1},  // a sorts right after the A group, before B
      {"B", "a", false, 1},
      {"Zeta", "a", false, 1},
      {"1", "A", false, -1},  // below "A": blanks, digits, punctuation sort first
      {" x", "A", false, -1},
      {"[", "z", false, 1},  // unordered characters above "A" sort after all letters
      {"È", "z", false, 1},  // È is not in the order
      {"ab", "abc", false, -1},
      {"", "", true, 0},
  };
  for (const auto& c : cases) {
    int got = CompareText(c.a, c.b, c.case_free);
    // The table fixes the sign alone, so the result is reduced to -1, 0 or 1 first.
    EXPECT_EQ((got > 0) - (got < 0), c.expected) << c.a << " vs " << c.b;
    std::string a1252 = Utf8ToCp1252(c.a), b1252 = Utf8ToCp1252(c.b);
    int bytes = CompareBytes(a1252, b1252, c.case_free);
    EXPECT_EQ((bytes > 0) - (bytes < 0), c.expected) << "bytes: " << c.a << " vs " << c.b;
  }
}

// Upper and Lower change just the locale's own pairs: é becomes É, but à and À stay as they are.
TEST(CasePairs, CharactersAndBytesAgree) {
  EXPECT_EQ(Upper("ñandú perez àé"), "ÑANDÚ PEREZ àÉ");
  EXPECT_EQ(Lower("ÑANDÚ ÀÉ"), "ñandú Àé");
  // The counter is an int because an unsigned char would wrap after 255 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<unsigned char>(b);
    char32_t c = Cp1252ToChar(byte);
    EXPECT_EQ(Cp1252ToChar(UpperByte(byte)), UpperChar(c)) << b;
    EXPECT_EQ(Cp1252ToChar(LowerByte(byte)), LowerChar(c)) << b;
    EXPECT_EQ(CollationWeightByte(byte), CollationWeight(c)) << b;
  }
}

// Unlike Upper and Lower, these tables do pair à with À. A fixed distance of 0x20 would not do: ÿ
// goes to 0x9F, and ÷ at 0xF7 would turn into × at 0xD7.
TEST(CasePairs, FullCodePageTables) {
  EXPECT_EQ(Cp1252UpperByte(0xE0), 0xC0);  // à -> À
  EXPECT_EQ(Cp1252UpperByte(0xFF), 0x9F);  // ÿ -> Ÿ
  EXPECT_EQ(Cp1252UpperByte(0xF7), 0xF7);  // ÷ has no pair
  EXPECT_EQ(Cp1252LowerByte(0xD7), 0xD7);  // × has no pair
  EXPECT_TRUE(Cp1252IsLetter(0xDF));       // ß
  EXPECT_FALSE(Cp1252IsLetter('1'));
  EXPECT_TRUE(Cp1252IsDigit('7'));
}

// Months count from 1, and a number without an entry gives an empty text.
TEST(LocaleTexts, MonthsAndFileErrors) {
  EXPECT_EQ(MonthName(1), "Enero");
  EXPECT_EQ(MonthName(12), "Diciembre");
  EXPECT_EQ(ShortMonthName(8), "Ago");
  EXPECT_EQ(MonthName(13), "");
  EXPECT_EQ(FileErrorText(2), "No se encontró el archivo");
  EXPECT_EQ(FileErrorText(89), "El registro fue cambiado por otra estación");
  EXPECT_EQ(FileErrorText(801), "No se encontró la variable");
  EXPECT_EQ(FileErrorText(1), "");
}

// Sort keys compared byte by byte must give CompareText's order in both modes.
int Sign(int v) {
  return (v > 0) - (v < 0);
}

// std::string compares its chars as unsigned bytes, so key bytes from 0x80 up sort after the lower
// ones.
int CompareKeys(const std::string& a, const std::string& b, bool case_free) {
  return Sign(SortKey(a, case_free).compare(SortKey(b, case_free)));
}

TEST(SortKeys, OrderAsCompareText) {
  struct Case {
    const char* a;
    const char* b;
    bool case_free;
  };
  const Case cases[] = {
      {"abc", "abc  ", false},   {"perez", "PEREZ", true}, {"ñandú", "ÑANDÚ", true},
      {"ñandú", "ÑANDÚ", false}, {"à", "À", true},         {"a", "B", false},
      {"Nube", "Ñandú", true},   {"Ñandú", "Oso", true},   {"Ana", "Álamo", true},
      {"1", "A", false},         {" x", "A", false},       {"[", "z", false},
      {"È", "z", false},         {"ab", "abc", true},      {"ab", "ab\t", false},
      {"", " ", true},           {"a", "", true},          {"\xff", "a", false},
      {"中", "z", true},         {"😀", "中", false},       {"Ab", "aB", false},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(CompareKeys(k.a, k.b, k.case_free), Sign(CompareText(k.a, k.b, k.case_free)))
        << k.a << " / " << k.b << " case_free " << k.case_free;
    // Swapping the texts must flip the sign, or leave it at 0.
    EXPECT_EQ(CompareKeys(k.b, k.a, k.case_free), Sign(CompareText(k.b, k.a, k.case_free)))
        << k.b << " / " << k.a << " case_free " << k.case_free;
  }
  EXPECT_EQ(SortKey("ab ", true), SortKey("AB", true));
  EXPECT_NE(SortKey("ab", false), SortKey("AB", false));
  // The length is given because the key starts with a zero byte, where a C string would end.
  EXPECT_EQ(SortKey("A", false), std::string("\0\x01\0", 3));  // the first ordered weight
}

TEST(SortKeys, RandomTextsOrderAsCompareText) {
  const std::vector<std::string> pieces = {"a", "A", "á", "Á", "à", "ä", "n", "N", "ñ", "Ñ",
                                           "o", "O", "ó", "u", "ü", "Ü", "z", "Z", "0", "9",
                                           " ", "-", ".", "[", "~", "ç", "Ç", "æ", "é", "È"};
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so bits 16 to 30 are used,
    // giving 0 to 32767.
    return (seed >> 16) & 0x7FFF;
  };
  auto text = [&] {
    std::string s;
    // Zero to five pieces, taken whole so that no UTF-8 character is split.
    for (std::uint32_t n = next() % 6; n > 0; --n) s += pieces[next() % pieces.size()];
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string a = text(), b = text();
    // Often a shared beginning, so that the comparison is decided late.
    if (i % 3 == 0) b = a + b;
    // Parity sets the mode while i % 3 sets the shared beginning, so both modes meet it, as at i =
    // 0 and i = 3.
    const bool case_free = i % 2 == 0;
    ASSERT_EQ(CompareKeys(a, b, case_free), Sign(CompareText(a, b, case_free)))
        << "\"" << a << "\" / \"" << b << "\" case_free " << case_free;
  }
}

}  // namespace
}  // namespace merix::core
