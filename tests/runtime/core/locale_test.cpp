#include "runtime/core/locale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/core/cp1252.h"

namespace merix::core {
namespace {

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
    EXPECT_EQ((got > 0) - (got < 0), c.expected) << c.a << " vs " << c.b;
    std::string a1252 = Utf8ToCp1252(c.a), b1252 = Utf8ToCp1252(c.b);
    int bytes = CompareBytes(a1252, b1252, c.case_free);
    EXPECT_EQ((bytes > 0) - (bytes < 0), c.expected) << "bytes: " << c.a << " vs " << c.b;
  }
}

TEST(CasePairs, CharactersAndBytesAgree) {
  EXPECT_EQ(Upper("ñandú perez àé"), "ÑANDÚ PEREZ àÉ");
  EXPECT_EQ(Lower("ÑANDÚ ÀÉ"), "ñandú Àé");
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<unsigned char>(b);
    char32_t c = Cp1252ToChar(byte);
    EXPECT_EQ(Cp1252ToChar(UpperByte(byte)), UpperChar(c)) << b;
    EXPECT_EQ(Cp1252ToChar(LowerByte(byte)), LowerChar(c)) << b;
    EXPECT_EQ(CollationWeightByte(byte), CollationWeight(c)) << b;
  }
}

TEST(CasePairs, FullCodePageTables) {
  EXPECT_EQ(Cp1252UpperByte(0xE0), 0xC0);  // à -> À
  EXPECT_EQ(Cp1252UpperByte(0xFF), 0x9F);  // ÿ -> Ÿ
  EXPECT_EQ(Cp1252UpperByte(0xF7), 0xF7);  // ÷ has no pair
  EXPECT_EQ(Cp1252LowerByte(0xD7), 0xD7);  // × has no pair
  EXPECT_TRUE(Cp1252IsLetter(0xDF));       // ß
  EXPECT_FALSE(Cp1252IsLetter('1'));
  EXPECT_TRUE(Cp1252IsDigit('7'));
}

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

}  // namespace
}  // namespace merix::core
