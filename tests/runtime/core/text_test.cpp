/*
 * Checks text handling where UTF-8 in memory meets the one-byte Windows-1252 set. Conversion is
 * tried first, then the fixed-length fields that depend on it, then padding, slicing, searching
 * and name comparison. Lengths and positions count characters, not UTF-8 bytes, so accented
 * letters appear throughout as the cases where the two differ. Each test builds its own values,
 * and the order of the tests does not matter.
 */
#include "runtime/core/text.h"

#include <gtest/gtest.h>

namespace merix::core {
namespace {

TEST(Cp1252, RoundTripsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string utf8 = Cp1252ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8ToCp1252(utf8), all);
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "€");
  EXPECT_EQ(Utf8ToCp1252("Ω€"), "?\x80");
  EXPECT_EQ(Utf8ToCp1252("a\xFFz"), "a?z");  // invalid UTF-8 byte
  // F3 followed by "n" is not valid UTF-8, so the line is read as Windows-1252; the next check
  // shows that text already in UTF-8 is not converted a second time.
  EXPECT_EQ(TextLineToUtf8("Exportaci\xF3n"), "Exportación");
  EXPECT_EQ(TextLineToUtf8("Exportación"), "Exportación");
  EXPECT_FALSE(IsValidUtf8("\xE2\x82"));  // cut sequence
}

TEST(FixedString, StoresOnlyWhatFits) {
  FixedString<5> s("Ωmega+more");
  EXPECT_EQ(s.Text(), "?mega");
  EXPECT_TRUE(FixedString<5>("abc") == "abc  ");
  EXPECT_EQ(FixedString<5>("abc").Padded(), "abc  ");
  EXPECT_EQ(FixedString<4>("Ñandú").Text(), "Ñand");
  EXPECT_EQ(FixedString<6>("ab\xFFzé  x").Text(), "ab?zé");  // cut after the blank, clipped
  // Blanks at the end do not count towards the five. Ω is refused below although it is one
  // character, because storing it would turn it into "?".
  EXPECT_TRUE(TextFits("Ñandú   ", 5));
  EXPECT_FALSE(TextFits("Ñandú!", 5));
  EXPECT_FALSE(TextFits("Ω", 5));
}

// The ASCII runs are looked over eight bytes at a time: cuts, marks and blanks on either side
// of those words, and a field given a text over and over, or a piece of its own.
TEST(FixedString, FitsLongTextsAndTakesNewValuesInPlace) {
  struct Case {
    const char* value;
    std::size_t n;
    const char* kept;
  };
  // In the Ω row the letter's two bytes are the eighth and ninth, so it straddles the first
  // eight-byte word; it becomes one "?" and counts once towards the 12.
  const Case cases[] = {
      {"abcdefghijklmnopq", 16, "abcdefghijklmnop"},
      {"abcdefghijklmnopq", 9, "abcdefghi"},
      {"abcdefgh", 8, "abcdefgh"},
      {"abcdefghé", 9, "abcdefghé"},
      {"abcdefgΩhijklmnopqrs", 12, "abcdefg?hijk"},
      {"ortiz 9999                              ", 40, "ortiz 9999"},
      {"abcdefgh        é", 17, "abcdefgh        é"},  // blanks before a mark stay
      {"abcdefgh        Ω  ", 40, "abcdefgh        ?"},
      {"                    ", 20, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    EXPECT_EQ(FitText(k.value, k.n), k.kept);
    // Starts longer than every result, so anything left of the old text would show.
    std::string into = "un texto anterior bastante más largo que todos";
    FitTextInto(into, k.value, k.n);
    EXPECT_EQ(into, k.kept);
  }
  FixedString<20> s("Álvarez 12345678901234");
  EXPECT_EQ(s.Text(), "Álvarez 123456789012");
  s = "Perez 7";
  EXPECT_EQ(s.Text(), "Perez 7");
  s = std::string_view(s.Text()).substr(2);  // a piece of its own text
  EXPECT_EQ(s.Text(), "rez 7");
}

TEST(TextFunctions, RuntimeSemantics) {
  EXPECT_EQ(Clip("  ab  "), "  ab");
  EXPECT_EQ(Left("  ab"), "ab  ");
  EXPECT_EQ(Left("  ab", 3), "ab ");
  EXPECT_EQ(Right("ab  "), "  ab");
  EXPECT_EQ(Right("ñ", 3), "  ñ");
  EXPECT_EQ(Center("ab", 6), "  ab  ");
  EXPECT_EQ(Sub("Ñandú", 2, 3), "and");
  EXPECT_EQ(Sub("Ñandú", -2, 2), "dú");
  EXPECT_EQ(Sub("abc", 3, 10), "c");
  EXPECT_EQ(Sub("abc", 4, 1), "");
  EXPECT_EQ(Instring("DEF", "ABCDEFGHIJ"), 4);
  // With step 3 the tries are at 1 and 4, and the answer is the number of the try, 2, not the
  // position. Step 2 tries 1, 3, 5 and 7.
  EXPECT_EQ(Instring("DEF", "ABCDEFGHIJ", 3, 1), 2);
  EXPECT_EQ(Instring("DEF", "ABCDEFGHIJ", 2, 1), 0);  // never tried at 4
  EXPECT_EQ(Instring("a", "banana", -1, 6), 6);
  EXPECT_EQ(Instring("ú", "Ñandú"), 5);
  EXPECT_EQ(Instring("x", "abc"), 0);
  EXPECT_EQ(Len("Ñandú"), 5u);
}

TEST(Names, CompareCaseFreeOverEveryWindows1252Letter) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Ÿ and Œ do not lie at the usual distance of 32 from their small letters in Windows-1252, so a
  // plain offset would miss them.
  const Case cases[] = {
      {"LibrosIVA", "LibrosIva", true},
      {"ExportaciónCITI", "EXPORTACIÓNciti", true},
      {"?Año", "?AÑO", true},
      {"àÀÿ", "ÀàŸ", true},
      {"œ", "Œ", true},
      {"Ventas", "Venta", false},
      {"Año", "Ano", false},
      {"Ω", "ω", false},  // outside Windows-1252: as it stands
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameCaseFree(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(SameCaseFree(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

TEST(Names, BlanksAtTheEndsAndBarLists) {
  EXPECT_EQ(TrimBlanks("  a b "), "a b");
  EXPECT_EQ(TrimBlanks("\tx ", " \t"), "x");
  EXPECT_EQ(TrimBlanks("\tx "), "\tx");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(ClipBlanks("  a  "), "  a");

  using List = std::vector<std::string>;
  // Two bars give three pieces: empty ones count and blanks are kept, so even an empty text gives
  // one piece.
  EXPECT_EQ(SplitBars("a||b "), (List{"a", "", "b "}));
  EXPECT_EQ(SplitBars(""), (List{""}));
  EXPECT_EQ(SplitBars("|"), (List{"", ""}));
  EXPECT_EQ(SplitBars("Sí|No"), (List{"Sí", "No"}));
}

}  // namespace
}  // namespace merix::core
