// Appending and prepending, with separators, options and the value added to itself.
#include <gtest/gtest.h>

#include <string>

#include "strings/string_value.h"

namespace merix::strings {
namespace {

using Opt = StringValue::AppendOption;

// The separator goes in only when the value already holds something, so "" plus "x" gives "x". An
// empty text still brings its separator ("a" becomes "a,") unless kSkipEmpty is set. Clipping
// comes before the test for empty: "  " with both options adds nothing.
TEST(StringAppend, SeparatorForms) {
  struct Case {
    const char* value;
    const char* text;
    long options;
    const char* separator;
    const char* result;
  };
  const Case cases[] = {
      {"a", "", Opt::kSkipEmpty, ",", "a"},
      {"a", "", 0, ",", "a,"},
      {"", "x", 0, ",", "x"},
      {"", "", 0, ",", ""},
      {"a", "b  ", Opt::kClip, ", ", "a, b"},
      {"a", "  ", Opt::kClip | Opt::kSkipEmpty, ",", "a"},
      {"a", "b  ", 0, "", "ab  "},
      {"a", "b  ", Opt::kClip, "", "ab"},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    s.Append(c.text, c.options, c.separator);
    EXPECT_EQ(s.GetValue(), c.result) << c.value << "|" << c.text << "|" << c.options;
  }
}

// With the last argument true the separator is left out altogether. A number alone after the text
// is a count: 2 takes "wx", -1 takes the whole text, 9 is cut to the two characters there are, and
// 0 adds nothing.
TEST(StringAppend, PlainSwitchAndCounts) {
  StringValue s;
  s.SetValue("a");
  s.Append("b", 0, ",", true);
  EXPECT_EQ(s.GetValue(), "ab");
  s.Append("c", 0, ",", false);
  EXPECT_EQ(s.GetValue(), "ab,c");
  s.Append("", Opt::kSkipEmpty, ",", true);
  EXPECT_EQ(s.GetValue(), "ab,c");
  s.Append("wxyz", 2);
  s.Append("12", -1);
  s.Append("34", 9);
  s.Append("56", 0);
  EXPECT_EQ(s.GetValue(), "ab,cwx1234");
}

TEST(StringAppend, ObjectForms) {
  StringValue s, other, empty;
  other.SetValue("xy  ");
  other.AddLine("l1");
  s.Append(other, ";");
  EXPECT_EQ(s.GetValue(), "xy  ");
  s.Append(other, Opt::kClip | Opt::kWithLines, ";");
  EXPECT_EQ(s.GetValue(), "xy  ;xy");
  EXPECT_EQ(s.GetLine(1), "l1");
  s.Append(empty, ";");
  EXPECT_EQ(s.GetValue(), "xy  ;xy;");
  s.Append(empty, Opt::kSkipEmpty, ";");
  EXPECT_EQ(s.GetValue(), "xy  ;xy;");
  // A number without a separator is a count here too, not an option, so 1 adds "x" rather than a
  // clipped "xy".
  s.Append(other, 1);
  EXPECT_EQ(s.GetValue(), "xy  ;xy;x");
}

// The low byte goes first: 0x41424344 is added as 44 43 42 41, "DCBA", and a count of 2 keeps
// "DC". A count of 9 is cut to four bytes, and 0 adds none. A zero byte counts towards the length
// like any other.
TEST(StringAppend, LongAndChar) {
  StringValue s;
  s.AppendLong(0x41424344, 2);
  EXPECT_EQ(s.GetValue(), "DC");
  s.AppendLong(0x41424344, 9);
  s.AppendLong(0x41424344, 0);
  EXPECT_EQ(s.GetValue(), "DCDCBA");
  s.AppendChar('\0');
  EXPECT_EQ(s.Length(), 7);
}

// The text added lies in the buffer that has to grow, so it must survive a move of that buffer.
// Both USEBUFFER settings are run, as they size the buffer differently.
TEST(StringAppend, TheValueAddedToItself) {
  for (std::uint8_t use_buffer : {1, 0}) {
    StringValue s;
    s.USEBUFFER = use_buffer;
    s.SetValue("ab");
    s.Append(s);
    EXPECT_EQ(s.GetValue(), "abab");
    s.Append(s, 0, ",");
    EXPECT_EQ(s.GetValue(), "abab,abab");
    s.Append(s.GetValuePtr(1, 2));
    EXPECT_EQ(s.GetValue(), "abab,ababab");
    s.SetValue("xy");
    s.AddLine("l");
    // The object's own lines are copied as well, and the count has to stop at the one line present
    // at the start.
    s.Append(s, Opt::kWithLines, "-");
    EXPECT_EQ(s.GetValue(), "xy-xy");
    EXPECT_EQ(s.LineCount(), 2);
    s.Prepend(s, "|");
    EXPECT_EQ(s.GetValue(), "xy-xy|xy-xy");
    s.SetValue("12");
    // Shifting "12" right before reading the text would find "1" at the second position and give
    // "112".
    s.Prepend(s.GetValuePtr(2, 2));
    EXPECT_EQ(s.GetValue(), "212");
  }
}

// Unlike Append, an empty text brings no separator even without an option. Option 2 also drops a
// text of blanks alone.
TEST(StringPrepend, Forms) {
  struct Case {
    const char* value;
    const char* text;
    long options;
    const char* separator;
    const char* result;
  };
  const Case cases[] = {
      {"b", "a", 0, "", "ab"},   {"b", "a  ", 0, ",", "a  ,b"}, {"b", "a  ", 1, ",", "a,b"},
      {"b", "   ", 2, ",", "b"}, {"", "a", 0, ",", "a"},        {"b", "", 0, ",", "b"},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    s.Prepend(c.text, c.options, c.separator);
    EXPECT_EQ(s.GetValue(), c.result) << c.value << "|" << c.text;
  }
}

TEST(StringPrepend, InPlaceAndGrowing) {
  StringValue s;
  s.SetValue("world");
  s.Reserve(50);
  const char* address = s.ValueAddress();
  s.Prepend("hello ");
  EXPECT_EQ(s.GetValue(), "hello world");
  EXPECT_EQ(s.ValueAddress(), address);
  s.Prepend(std::string(100, '>'));
  EXPECT_EQ(s.Length(), 111);
  // Positions count from 1 and a length of 0 runs to the end, so position 100 is the last of the
  // hundred ">".
  EXPECT_EQ(s.Slice(100, 0), ">hello world");
}

TEST(StringPrepend, ObjectFormsWithLines) {
  StringValue s, other;
  s.SetValue("tail");
  s.AddLine("mine");
  other.SetValue("head  ");
  other.AddLine("o1");
  other.AddLine("o2");
  s.Prepend(other, Opt::kClip | Opt::kWithLines, "/");
  EXPECT_EQ(s.GetValue(), "head/tail");
  ASSERT_EQ(s.LineCount(), 3);
  EXPECT_EQ(s.GetLine(1), "o1");
  EXPECT_EQ(s.GetLine(2), "o2");
  EXPECT_EQ(s.GetLine(3), "mine");
}

}  // namespace
}  // namespace merix::strings
