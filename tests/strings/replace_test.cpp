// Replace in its three strategies, repeated, inside and outside sections; character translation.
#include <gtest/gtest.h>

#include <string>

#include "runtime/threads/context.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

TEST(StringReplace, Strategies) {
  struct Case {
    const char* value;
    const char* old_text;
    const char* new_text;
    // A count of 0 means no limit and a negative one replaces nothing. Positions start at 1, and
    // an end of 0 reaches to the end of the value.
    long count, start, end;
    bool no_case;
    const char* result;
    long replaced;
  };
  // The number returned counts changes, not matches: in AaA with case ignored, the middle a
  // already equals the new text, so three matches give 2. The search goes on behind a replaced
  // stretch, so ana is found once in banana.
  const Case cases[] = {
      {"banana", "a", "b", 0, 1, 0, false, "bbnbnb", 3},
      {"banana", "a", "b", 2, 1, 0, false, "bbnbna", 2},
      {"banana", "ana", "x", 0, 1, 0, false, "bxna", 1},
      {"AaA", "A", "a", 0, 1, 0, true, "aaa", 2},
      {"banana", "a", "b", 0, 4, 0, false, "banbnb", 2},
      {"banana", "an", "ANN", 0, 1, 0, false, "bANNANNa", 2},
      {"banana", "AN", "_", 0, 1, 0, true, "b__a", 2},
      {"banana", "a", "", 0, 1, 0, false, "bnn", 3},
      {"banana", "na", "NAN", 1, 1, 0, false, "baNANna", 1},
      {"banana", "an", "ANN", 1, 1, 0, false, "bANNana", 1},
      {"aaaaa", "aa", "xyz", 0, 1, 0, false, "xyzxyza", 2},  // occurrences that could overlap
      {"AaAaA", "aa", "b_b", 0, 1, 0, true, "b_bb_bA", 2},
      {"abab", "aba", "xxxx", 0, 1, 0, false, "xxxxb", 1},
      {"banana", "NA", "[na]", 0, 1, 5, true, "ba[na]na", 1},  // the second one ends past 5
      {"banana", "a", "a", 0, 1, 0, false, "banana", 0},
      {"banana", "", "x", 0, 1, 0, false, "banana", 0},
      {"banana", "a", "x", -1, 1, 0, false, "banana", 0},
      {"banana", "nana", "x", 0, 4, 0, false, "banana", 0},
      {"\xE1rbol \xC1RBOL", "\xC1R", "AR", 0, 1, 0, true, "ARbol ARBOL", 2},
  };
  for (const Case& c : cases) {
    // Both buffer settings must give the same result and count. With the buffer off, the storage
    // has to fit the value exactly afterwards, whether it grew or shrank.
    for (std::uint8_t use_buffer : {1, 0}) {
      StringValue s;
      s.USEBUFFER = use_buffer;
      s.SetValue(c.value);
      EXPECT_EQ(s.Replace(c.old_text, c.new_text, c.count, c.start, c.end, c.no_case), c.replaced)
          << c.value << ": " << c.old_text << " -> " << c.new_text;
      EXPECT_EQ(s.GetValue(), c.result) << c.value << ": " << c.old_text << " -> " << c.new_text;
      EXPECT_EQ(s.USEBUFFER, use_buffer);
      if (!use_buffer) {
        EXPECT_EQ(s.Capacity(), s.Length());
      }
    }
  }
}

TEST(StringReplace, ShrinkingWithCleanBufferBlanksTheFreedBytes) {
  StringValue s;
  s.CLEANBUFFER = 1;
  s.SetValue("a--b--c");
  EXPECT_EQ(s.Replace("--", "", 0, 1, 0, false), 2);
  EXPECT_EQ(s.GetValue(), "abc");
  // Seven bytes, the old length, are read through the address although the value is now three
  // long: the four freed ones must be blanks.
  EXPECT_EQ(std::string(s.ValueAddress(), 7), "abc    ");
}

TEST(StringReplace, LongValuesInOnePass) {
  std::string value, expected;
  for (int i = 0; i < 20000; ++i) {
    value += "ab,";
    expected += "ab;;";
  }
  StringValue s;
  s.SetValue(value);
  // The value grows from 60000 to 80000 bytes here, and the next call shrinks it back, so both
  // directions are checked against known text.
  EXPECT_EQ(s.Replace(",", ";;", 0, 1, 0, false), 20000);
  EXPECT_EQ(s.GetValue(), expected);
  EXPECT_EQ(s.Replace(";;", ",", 0, 1, 0, false), 20000);
  EXPECT_EQ(s.GetValue(), value);
  // More occurrences than the growing strategy keeps the places of.
  const long many = (1L << 20) + 1000;
  s.SetValue(std::string(static_cast<std::size_t>(many), ','));
  EXPECT_EQ(s.Replace(",", "ab", 0, 1, 0, false), many);
  std::string expected_many;
  for (long i = 0; i < many; ++i) expected_many += "ab";
  EXPECT_EQ(s.GetValue(), expected_many);
}

TEST(StringReplace, Repeated) {
  StringValue s;
  s.SetValue("a     b");
  // In the form with seven arguments the sixth asks for repetition and the seventh ignores case.
  // Five blanks shrink by one at a time, 5-4-3-2-1, which makes 4 replacements; a single pass
  // would make 2 and leave three blanks.
  EXPECT_EQ(s.Replace("  ", " ", 0, 1, 0, true, false), 4);
  EXPECT_EQ(s.GetValue(), "a b");

  // The capture is in place before the refused call, which must write exactly one debug line
  // besides setting the error.
  rt::DebugCapture capture;
  s.SetValue("abc");
  EXPECT_EQ(s.Replace("a", "aa", 0, 1, 0, true, false), 0);
  EXPECT_EQ(s.GetValue(), "abc");
  EXPECT_EQ(s.LASTERROR(),
            "Invalid recursive replacement - the value being replaced is a substring of the new "
            "value. This will result in an infinite loop");
  EXPECT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(s.Replace("A", "xa", 0, 1, 0, true, true), 0);  // case-free: still recursive
  // An empty text to replace replaces nothing and is no recursion.
  StringValue t;
  t.SetValue("abc");
  EXPECT_EQ(t.Replace("", "x", 0, 1, 0, true, false), 0);
  EXPECT_EQ(t.GetValue(), "abc");
  EXPECT_EQ(t.LASTERROR(), StringValue().LASTERROR());
}

TEST(StringReplace, RepeatedWithEndZeroCoversTheWholeGrowingValue) {
  StringValue s;
  s.SetValue("xy");
  // The new text contains the old one, but a count of 3 bounds the work, so the call is not
  // refused: xy, xxy, xxxy, xxxxy.
  EXPECT_EQ(s.Replace("xy", "xxy", 3, 1, 0, true, false), 3);
  EXPECT_EQ(s.GetValue(), "xxxxy");
  // A given end moves with the value's growth.
  s.SetValue("xy|xy");
  // After the first replacement the value is xxy|xy and the end has moved from 2 to 3. Had it
  // stayed at 2, the xy now at 2 to 3 would lie past it and the second replacement would not
  // happen.
  EXPECT_EQ(s.Replace("xy", "xxy", 2, 1, 2, true, false), 2);
  EXPECT_EQ(s.GetValue(), "xxxy|xy");
}

TEST(StringReplace, BetweenDelimiters) {
  struct Case {
    const char* value;
    const char* left;
    const char* right;
    const char* old_text;
    const char* new_text;
    bool same, whole;
    long count;
    const char* result;
    long replaced;
  };
  // An empty right delimiter means the left one closes too, and the same flag does this whatever
  // the right one is. Equal delimiters pair off, so in |a|a|a| the middle a is outside. With the
  // whole flag the old text is not looked for, and a section that is already empty still counts.
  const Case cases[] = {
      {"a\"\"b", "\"", "", "", "x", false, false, 0, "a\"x\"b", 1},
      {"a[bb]b[b]", "[", "]", "b", "c", false, false, 0, "a[cc]b[c]", 3},
      {"a[bb]b[b]", "[", "]", "b", "c", false, false, 2, "a[cc]b[b]", 2},
      {"a[bb]b[b]", "[", "]", "", "NEW", false, true, 0, "a[NEW]b[NEW]", 2},
      {"a[bb]b[]", "[", "]", "q", "", false, true, 0, "a[]b[]", 2},
      {"<x>x<x>", "<", ">", "x", "yy", false, false, 0, "<yy>x<yy>", 2},
      {"|a|a|a|", "|", "x", "a", "b", true, false, 0, "|b|a|b|", 2},
      {"(a)", "(", ")", "a", "a", false, false, 0, "(a)", 0},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    EXPECT_EQ(s.ReplaceBetween(c.left, c.right, c.old_text, c.new_text, c.same, c.count, 1, c.whole,
                               false, 0),
              c.replaced)
        << c.value;
    EXPECT_EQ(s.GetValue(), c.result) << c.value;
  }
}

TEST(StringReplace, OutsideDelimiters) {
  StringValue s;
  s.SetValue("a<a>a<a>a");
  EXPECT_EQ(s.ReplaceOutside("<", ">", "a", "bb", false, 0, 1, false, 0), 3);
  EXPECT_EQ(s.GetValue(), "bb<a>bb<a>bb");
  s.SetValue("a<a>a<a>a");
  EXPECT_EQ(s.ReplaceOutside("<", ">", "A", "", false, 2, 1, true, 0), 2);
  EXPECT_EQ(s.GetValue(), "<a><a>a");
  // A left delimiter that is not closed opens no section, so the a behind it counts as outside and
  // is replaced too.
  s.SetValue("a<a");
  EXPECT_EQ(s.ReplaceOutside("<", ">", "a", "b", false, 0, 1, false, 0), 2);
  EXPECT_EQ(s.GetValue(), "b<b");
}

TEST(StringReplace, SingleCharsAndTranslation) {
  StringValue s;
  s.SetValue("ab");
  // The pairs are applied one after another over the whole value: a to b gives bb with one change,
  // then b to c gives cc with two more. TranslateChars below looks at each character once, so ab
  // becomes bc with 2 changes.
  EXPECT_EQ(s.ReplaceSingleChars("ab", "bc"), 3);
  EXPECT_EQ(s.GetValue(), "cc");
  s.SetValue("ab");
  EXPECT_EQ(s.TranslateChars("ab", "bc", true), 2);
  EXPECT_EQ(s.GetValue(), "bc");
  // Lists of different lengths cannot be paired, so the call returns -1 and leaves the value as it
  // was.
  EXPECT_EQ(s.ReplaceSingleChars("abc", "x"), -1);
  EXPECT_EQ(s.LASTERROR(), "Called with Mismatching String Lengths");
  EXPECT_EQ(s.GetValue(), "bc");
  s.SetValue("aab");
  EXPECT_EQ(s.TranslateChars("aa", "xy", true), 2);  // the first position wins
  EXPECT_EQ(s.GetValue(), "xxb");
}

}  // namespace
}  // namespace merix::strings
