// Exact search, the n-th and last occurrence, their replacements and the raw scans.
#include <gtest/gtest.h>

#include <string>

#include "strings/string_value.h"

namespace merix::strings {
namespace {

// Checks text searches, replacements and raw scans against answers worked out by hand. Positions
// count from 1 with 0 for no match, while the Scan functions return an address inside the block,
// or nullptr. An end of 0 leaves a search range open to the end of the text. The tables make a
// fresh value for each row, but the test of the n-th and last replacement carries one value
// through its steps, so their order matters.
TEST(StringFindExact, ValueAndBlocks) {
  StringValue s;
  s.SetValue("banana");
  EXPECT_EQ(s.FindExact("ana"), 2);
  EXPECT_EQ(s.FindExact(""), 0);
  // Occurrences may overlap: the one at 4 begins with the last letter of the one at 2.
  EXPECT_EQ(s.FindExact("ana", 3), 4);
  EXPECT_EQ(s.FindExact("ana", 7), 0);
  EXPECT_EQ(s.FindExact("ana", 3, 5), 0);  // the occurrence must lie within the range
  EXPECT_EQ(s.FindExact("ana", 3, 6), 4);
  EXPECT_EQ(s.FindExact("ana", 4, 2), 0);
  EXPECT_EQ(s.FindExact("n", 4, 0), 5);
  EXPECT_EQ(StringValue::FindExact("cd", "abcd"), 3);
  EXPECT_EQ(StringValue::FindExact("cd", std::string_view(), 1, 0), 0);
  // The explicit length 3 keeps the zero byte inside the block, so the search must go on past it.
  EXPECT_EQ(StringValue::FindExact("b", std::string_view("a\0b", 3), 2, 0), 3);
  // Many candidates that begin like the text but do not match.
  const std::string many = std::string(1000, 'a') + "ab" + std::string(50, 'a');
  EXPECT_EQ(StringValue::FindExact("ab", many), 1001);
  EXPECT_EQ(StringValue::FindExact("aab", many), 1000);
  EXPECT_EQ(StringValue::FindExact("aaac", many), 0);
  // The only b is at 1002, so "ba" fills 1002 and 1003, and an end of 1002 cuts off its last byte.
  EXPECT_EQ(StringValue::FindExact("ba", many, 1, 1002), 0);
  EXPECT_EQ(StringValue::FindExact("ba", many, 1, 1003), 1002);
}

TEST(StringFindNth, ForwardBackwardAndNoCase) {
  struct Case {
    const char* value;
    const char* text;
    // A negative n counts back from the end of the range, and 0 finds nothing.
    long n, start, end;
    bool no_case;
    long result;
  };
  // Counted occurrences do not overlap: "banana" has no second "ana". Going backward in "aaaaa",
  // the last "aa" fills 4 and 5, so the one before it starts at 2.
  const Case cases[] = {
      {"banana", "ana", 1, 1, 0, false, 2},
      {"banana", "ana", 2, 1, 0, false, 0},
      {"banana", "a", 3, 1, 0, false, 6},
      {"abxab", "ab", -1, 1, 0, false, 4},
      {"abxab", "ab", -2, 1, 0, false, 1},
      {"abxab", "ab", -3, 1, 0, false, 0},
      {"aaaaa", "aa", -2, 1, 0, false, 2},
      {"xAbab", "AB", 1, 1, 0, true, 2},
      {"xAbab", "AB", 2, 1, 0, true, 4},
      {"xAbab", "AB", -2, 1, 0, true, 2},
      {"x12y12", "12", 2, 1, 0, true, 5},
      {"abab", "ab", 1, 2, 0, false, 3},
      {"abab", "ab", 0, 1, 0, false, 0},
      {"\xC1"
       "B\xE1",
       "\xE1", 2, 1, 0, true, 3},  // Windows-1252 bytes
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    EXPECT_EQ(s.FindNth(c.text, c.n, c.start, c.end, c.no_case), c.result)
        << c.value << " " << c.text << " " << c.n;
  }
}

TEST(StringFindNth, ReplaceNthAndLast) {
  StringValue s;
  s.SetValue("banana");
  EXPECT_TRUE(s.ReplaceNth("a", "xyz", 2, 1, 0, false));
  EXPECT_EQ(s.GetValue(), "banxyzna");
  EXPECT_FALSE(s.ReplaceNth("a", "xyz", 4, 1, 0, false));
  EXPECT_EQ(s.GetValue(), "banxyzna");
  EXPECT_TRUE(s.ReplaceLast("A", "", 1, 0, true));
  EXPECT_EQ(s.GetValue(), "banxyzn");
  EXPECT_TRUE(s.ReplaceLast("n", "N!", 1, 0, false));
  EXPECT_EQ(s.GetValue(), "banxyzN!");
}

TEST(StringReplaceSlice, Ranges) {
  struct Case {
    long start, end;
    const char* bytes;
    const char* result;
  };
  // Both ends are inclusive, and an end beyond the value is cut to its length. With an end of 0
  // the new bytes overwrite as many old ones, so "XY" at 2 replaces "bc", but empty bytes remove
  // one. A start past the end pads with blanks first.
  const Case cases[] = {{2, 3, "XYZ", "aXYZde"}, {2, 0, "XY", "aXYde"}, {4, 9, "Z", "abcZ"},
                        {2, 3, "", "ade"},       {0, 3, "Q", "abcde"},  {3, 2, "Q", "abcde"},
                        {7, 0, "Z", "abcde Z"},  {2, 0, "", "acde"},    {1, 5, "", ""}};
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue("abcde");
    s.ReplaceSlice(c.start, c.end, c.bytes);
    EXPECT_EQ(s.GetValue(), c.result) << c.start << ".." << c.end << " " << c.bytes;
  }
}

TEST(StringScans, TerminatorsAndNoCaseBytes) {
  EXPECT_EQ(StringValue::FindTerminator(0, std::string_view("ab\0cdefghi", 10)), 3);
  EXPECT_EQ(StringValue::FindTerminator(1, "abcdefghij"), 10);
  EXPECT_EQ(StringValue::FindTerminator(2, "ab\r\ncd"), 3);
  // A lone CR does not count for kind 2, so the answer is the whole length, 5.
  EXPECT_EQ(StringValue::FindTerminator(2, "ab\rcd"), 5);
  EXPECT_EQ(StringValue::FindTerminator(7, std::string_view("a\0", 2)), 2);
  EXPECT_EQ(StringValue::FindTerminator(0, std::string_view()), 0);

  const std::string_view block = "xxAxa";
  EXPECT_EQ(StringValue::ScanByteNoCase(block, 'a'), block.data() + 2);
  EXPECT_EQ(StringValue::ScanByteNoCase(block, 'x'), block.data());
  EXPECT_EQ(StringValue::ScanByteNoCase(block, 'q'), nullptr);
  EXPECT_EQ(StringValue::ScanByteNoCase("", 'a'), nullptr);
}

TEST(StringScans, Ranges) {
  const std::string_view block = "abcabcXBC";
  const char* first = block.data();
  // The last pointer bounds where a match may start, not where it ends: this one covers offsets 1
  // and 2.
  EXPECT_EQ(StringValue::ScanRange("bc", first, first + 1), first + 1);
  EXPECT_EQ(StringValue::ScanRange("bc", first + 2, first + 4), first + 4);
  EXPECT_EQ(StringValue::ScanRange("bc", first + 5, first + 6), nullptr);
  EXPECT_EQ(StringValue::ScanRangeNoCase("xbc", first, first + 6), first + 6);
  EXPECT_EQ(StringValue::ScanRangeNoCase("CAB", first, first + 6), first + 2);
  EXPECT_EQ(StringValue::ScanRangeNoCase("zz", first, first + 7), nullptr);
}

}  // namespace
}  // namespace merix::strings
