// Finding and counting single bytes, and the tests on the kind of bytes in a range.
#include <gtest/gtest.h>

#include <string>

#include "strings/string_value.h"

namespace merix::strings {
namespace {

// Checks the search for single bytes and the predicates on a range of bytes, through members on
// the held value and static forms on a passed text. Positions count from 1, an end of 0 means the
// last byte, and a search that finds nothing returns 0, which is never a valid position.
TEST(StringChars, FindAndCount) {
  StringValue s;
  s.SetValue("banana");
  // Both ends belong to the range: bytes 2 to 4 of "banana" are "ana", which holds two.
  EXPECT_EQ(s.CountChar('a', 2, 4), 2);
  EXPECT_EQ(s.CountChar('a', 7), 0);
  EXPECT_EQ(s.CountChar('a'), 3);
  EXPECT_EQ(s.CountChar('a', 5, 3), 0);
  EXPECT_EQ(s.FindChar("n", 4), 5);
  EXPECT_EQ(s.FindChar("", 1), 0);
  EXPECT_EQ(s.FindChar('x', 2, 1), 0);
  EXPECT_EQ(s.FindChar("na", 1, 0), 3);
  EXPECT_EQ(s.FindChar('a', 7), 0);
  EXPECT_EQ(s.FindChar('b'), 1);
  EXPECT_EQ(StringValue::FindChar("c", "abcabc", 4, 0), 6);
  EXPECT_EQ(StringValue::FindChar('c', 1, 0, std::string_view()), 0);
  EXPECT_EQ(StringValue::CountChar('c', 1, 0, "cxc"), 2);
  EXPECT_TRUE(s.ContainsChar('n'));
  EXPECT_FALSE(s.ContainsChar("z"));
  EXPECT_FALSE(StringValue::ContainsChar("", "abc"));
  // A zero byte can be searched for like another, given a view with an explicit length.
  EXPECT_TRUE(StringValue::ContainsChar('\0', std::string_view("a\0", 2)));
}

TEST(StringChars, RangeTests) {
  struct Case {
    const char* value;
    long start, end;
    bool ascii, lower, upper, no_upper, no_lower, digits, blank;
  };
  // IsLower and IsUpper ask that all bytes be letters of that case, while the HasNo tests only ask
  // that the other case be absent: "ab1" fails IsLower but passes HasNoUpper. An empty range holds
  // no byte to break a rule, so every test is true.
  const Case cases[] = {
      {"abc", 1, 0, true, true, false, true, false, false, false},
      {"abC", 1, 0, true, false, false, false, false, false, false},
      {"ab1", 1, 0, true, false, false, true, false, false, false},
      {"XYZ", 1, 0, true, false, true, false, true, false, false},
      {"2024", 1, 0, true, false, false, true, true, true, false},
      {"a  b", 2, 3, true, false, false, true, true, false, true},
      {"a", 1, 0, true, true, false, true, false, false, false},
      {"\xE9t\xE9", 1, 0, false, false, false, true, false, false, false},
      {"", 1, 0, true, true, true, true, true, true, true},
      {"ab", 2, 1, true, true, true, true, true, true, true},  // an empty range
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    SCOPED_TRACE(c.value);
    EXPECT_EQ(s.IsAscii(c.start, c.end), c.ascii);
    EXPECT_EQ(s.IsLower(c.start, c.end), c.lower);
    EXPECT_EQ(s.IsUpper(c.start, c.end), c.upper);
    EXPECT_EQ(s.HasNoUpper(c.start, c.end), c.no_upper);
    EXPECT_EQ(s.HasNoLower(c.start, c.end), c.no_lower);
    EXPECT_EQ(s.IsDigits(c.start, c.end), c.digits);
    EXPECT_EQ(s.IsBlank(c.start, c.end), c.blank);
  }
}

TEST(StringChars, DigitAt) {
  StringValue s;
  s.SetValue("a1");
  // Positions 0 and 3 lie outside the two bytes and answer false.
  EXPECT_FALSE(s.IsDigitAt(0));
  EXPECT_FALSE(s.IsDigitAt(1));
  EXPECT_TRUE(s.IsDigitAt(2));
  EXPECT_FALSE(s.IsDigitAt(3));
  EXPECT_TRUE(s.ContainsDigit());
  s.SetValue("ab");
  EXPECT_FALSE(s.ContainsDigit());
}

}  // namespace
}  // namespace merix::strings
