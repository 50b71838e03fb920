// Keeping, removing and replacing bytes by lists and alphabets with ranges.
#include <gtest/gtest.h>

#include <string>

#include "runtime/threads/context.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

// Checks how bytes are kept, removed or replaced when chosen by a plain list, an alphabet with
// ranges or a 256-byte map. The editing calls change the value in place and return the number of
// bytes they removed or altered, so a byte replaced by itself is not counted. The first test
// drives its operations from one table, and the others cover refused alphabets, maps and the
// switch that adds letters and digits.
TEST(StringCharset, ListsAndAlphabets) {
  enum Op {
    kKeep,
    kKeepWith,
    kRemove,
    kReplace,
    kKeepAlpha,
    kKeepAlphaWith,
    kRemoveAlpha,
    kReplaceAlpha
  };
  struct Case {
    Op op;
    const char* value;
    const char* set;
    // Read only by the operations that take a replacement; the other rows leave it empty.
    const char* replacement;
    const char* result;
    long count;
  };
  // An empty list keeps nothing but also removes nothing. In an alphabet a dash at either end
  // stands for itself: "-a-b" is a dash and the range a to b, and "a-z-" takes five bytes from
  // "x-y-z9". In "a---" the last three dashes form a range from dash to dash.
  const Case cases[] = {
      {kKeep, "a1b2", "0123456789", "", "12", 2},
      {kKeep, "axbx", "x", "", "xx", 2},
      {kKeep, "xx", "x", "", "xx", 0},
      {kKeep, "abc", "", "", "", 3},
      {kKeepWith, "ab_", "", "_", "___", 2},
      {kKeepWith, "a1b2", "0123456789", "#", "#1#2", 2},
      {kRemove, "a,b;c", ",;", "", "abc", 2},
      {kRemove, "abc", "", "", "abc", 0},
      {kReplace, "a,b;c", ",;", " ", "a b c", 2},
      {kReplace, "aaa", "a", "a", "aaa", 0},
      {kKeepAlpha, "abcdcba", "a-c", "", "abccba", 1},
      {kKeepAlphaWith, "a b!", "a-z", "_", "a_b_", 2},
      {kRemoveAlpha, "a1b22", "0-9", "", "ab", 3},
      {kReplaceAlpha, "Ab1c", "a-z", "*", "A*1*", 2},
      {kRemoveAlpha, "a-b_c", "-a-b", "", "_c", 3},
      {kRemoveAlpha, "a-b", "a-", "", "b", 2},
      {kRemoveAlpha, "a-b", "a---", "", "b", 2},
      {kRemoveAlpha, "x-y-z9", "a-z-", "", "9", 5},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    long n = 0;
    switch (c.op) {
      case kKeep:
        n = s.KeepChars(c.set);
        break;
      case kKeepWith:
        n = s.KeepChars(c.set, c.replacement);
        break;
      case kRemove:
        n = s.RemoveChars(c.set);
        break;
      case kReplace:
        n = s.ReplaceChars(c.set, c.replacement);
        break;
      case kKeepAlpha:
        n = s.KeepAlphabet(c.set);
        break;
      case kKeepAlphaWith:
        n = s.KeepAlphabet(c.set, c.replacement);
        break;
      case kRemoveAlpha:
        n = s.RemoveAlphabet(c.set);
        break;
      case kReplaceAlpha:
        n = s.ReplaceAlphabet(c.set, c.replacement);
        break;
    }
    EXPECT_EQ(s.GetValue(), c.result) << c.op << " " << c.value << " " << c.set;
    EXPECT_EQ(n, c.count) << c.op << " " << c.value << " " << c.set;
  }
}

TEST(StringCharset, InvalidAlphabetsChangeNothing) {
  rt::DebugCapture capture;
  StringValue s;
  s.SetValue("abc-0");
  // The dash at position 4 follows a finished range and is not last, so it is neither a range sign
  // nor a plain dash.
  EXPECT_EQ(s.RemoveAlphabet("a-z-0"), 0);
  EXPECT_EQ(s.LASTERROR(),
            "INVALID alphabet parameter : \"-\" character at position 4 in \"a-z-0\"");
  EXPECT_EQ(s.RemoveAlphabet("z-a"), 0);
  EXPECT_EQ(s.LASTERROR(), "INVALID range in alphabet parameter : chars \"z-a\" in \"z-a\"");
  EXPECT_EQ(s.GetValue(), "abc-0");
  // Each of the two refusals writes one debug line.
  EXPECT_EQ(capture.Lines().size(), 2u);
}

TEST(StringCharset, MapsRangesAndSingleBytes) {
  StringValue s;
  s.SetValue("a1b2");
  // The map needs one entry for each possible byte value, so 255 entries are refused.
  EXPECT_EQ(s._removeMatchingChars(std::string(255, 1)), 0);
  EXPECT_EQ(s.LASTERROR(), "Character Map parameter must be a string of size 256.");
  std::string map(256, 0);
  map['a'] = map['b'] = 1;
  EXPECT_EQ(s._replaceMatchingChars(map, 'b'), 1);  // the fill byte itself is left alone
  // The call clears the fill byte's entry in the caller's own map, so a map used again no longer
  // selects it.
  EXPECT_EQ(map['b'], 0);
  EXPECT_EQ(s.GetValue(), "b1b2");
  EXPECT_EQ(s.RemoveCharRange(48, 57), 2);
  EXPECT_EQ(s.GetValue(), "bb");
  EXPECT_EQ(s.RemoveCharRange(57, 48), 0);
  EXPECT_EQ(s.ReplaceChar('b', 'c'), 2);
  EXPECT_EQ(s.RemoveChar('c'), 2);
  EXPECT_EQ(s.Length(), 0);
}

TEST(StringCharset, AlphanumericsAndContains) {
  StringValue s;
  // The literal is split because a hexadecimal escape takes all hex digits after it and would
  // swallow the "a".
  s.SetValue(
      "Ca\xF1"
      "a d/e:1");  // "Caña d/e:1" in Windows-1252
  // With the last argument true, letters and digits are kept as well, \xF1 among them; the blank,
  // the slash and the colon are the three replaced.
  EXPECT_EQ(s.KeepChars("_", "_", true), 3);
  EXPECT_EQ(s.GetValue(),
            "Ca\xF1"
            "a_d_e_1");
  std::string name = "a/b  ";
  // The text keeps its length of 5: the bytes kept move left and blanks fill the end. The blanks
  // already there are not counted as removed.
  EXPECT_EQ(StringValue::KeepCharsIn(name, "", "", true), 1);
  EXPECT_EQ(name, "ab   ");
  std::string blank = "   ";
  EXPECT_EQ(StringValue::KeepCharsIn(blank, "", "", true), 0);

  s.SetValue("123");
  EXPECT_TRUE(s.ContainsOnly("0123456789"));
  EXPECT_FALSE(s.ContainsOnly("0123456789", "12a"));
  EXPECT_FALSE(s.ContainsOnly(""));
  EXPECT_FALSE(s.ContainsAny("xyz", "abc"));
  EXPECT_TRUE(s.ContainsAny("x3"));
  // With the last argument true, the blank that both texts share does not count as a match.
  EXPECT_FALSE(s.ContainsAny("  ", "a b", true));
}

}  // namespace
}  // namespace merix::strings
