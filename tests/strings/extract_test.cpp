// Before, after and between; quoting and nested delimiters; CSV fields; case conversion.
#include <gtest/gtest.h>

#include <string>

#include "strings/string_value.h"

namespace merix::strings {
namespace {

// Cuts parts out of a StringValue by delimiter and checks quoting, bracket matching, CSV fields
// and letter case on the same kind of value. The search calls take a 1-based start and an end,
// where 0 means the end of the value, and a flag that ignores case. The forms that return text
// leave the value alone, while the Set forms replace it and return a status. That status matters
// because an empty text alone does not tell an empty part from a missing delimiter.
TEST(StringExtract, BeforeAndAfter) {
  StringValue s;
  s.SetValue("key:text");
  EXPECT_EQ(s.After(":", 1, 0, false), "text");
  s.SetValue("key:");
  EXPECT_EQ(s.After(":", 1, 0, false), "");
  s.SetValue("no colon");
  EXPECT_EQ(s.After(":", 1, 0, false), "");
  s.SetValue("/path?a=1");
  EXPECT_EQ(s.Before("?", 1, 0, false), "/path");
  s.SetValue("?a=1");
  EXPECT_EQ(s.Before("?", 1, 0, false), "");
  s.SetValue("a.b.c");
  EXPECT_EQ(s.BeforeLast(".", 1, 0, false), "a.b");
  EXPECT_EQ(s.AfterLast(".", 1, 0, false), "c");
  EXPECT_EQ(s.AfterNth(".", 1, 1, 0, false), "b.c");
  // A negative number counts from the end: -2 is the second-last dot, at position 2, so "a"
  // remains.
  EXPECT_EQ(s.BeforeNth(".", -2, 1, 0, false), "a");
  s.SetValue("a=1;b=2");
  // The search starts at position 5, past the first "=" at 2, and so finds the one at 6.
  EXPECT_EQ(s.After("=", 5, 0, false), "2");
  s.SetValue("aXb");
  EXPECT_EQ(s.Before("x", 1, 0, true), "a");
  s.SetValue("a1b");
  EXPECT_EQ(s.Before("1", 1, 0, true), "a");
  EXPECT_EQ(s.After("", 1, 0, false), "");
}

TEST(StringExtract, InPlaceForms) {
  StringValue s;
  s.SetValue("no colon");
  // Status 2 means that the delimiter was not found. The last argument decides what happens then:
  // true empties the value, false keeps it.
  EXPECT_EQ(s.SetAfter(":", 1, 0, false, true), 2);
  EXPECT_EQ(s.Length(), 0);
  s.SetValue("no colon");
  EXPECT_EQ(s.SetAfter(":", 1, 0, false, false), 2);
  EXPECT_EQ(s.GetValue(), "no colon");
  s.SetValue("k:v:w");
  // Status 0 means found. The next call works on the "v:w" stored here.
  EXPECT_EQ(s.SetAfter(":", 1, 0, false, false), 0);
  EXPECT_EQ(s.GetValue(), "v:w");
  EXPECT_EQ(s.SetBeforeLast(":", 1, 0, false, false), 0);
  EXPECT_EQ(s.GetValue(), "v");
  s.SetValue("a;b;c");
  EXPECT_EQ(s.SetBeforeNth(";", 2, 1, 0, false, false), 0);
  EXPECT_EQ(s.GetValue(), "a;b");
  EXPECT_EQ(s.SetAfterLast(";", 1, 0, false, false), 0);
  EXPECT_EQ(s.GetValue(), "b");
  s.SetValue("x:");
  EXPECT_EQ(s.SetAfterNth(":", 1, 1, 0, false, false), 0);
  EXPECT_EQ(s.Length(), 0);
  s.SetValue(":x");
  // The value ends up empty although the delimiter was found, which the status 0 makes clear.
  EXPECT_EQ(s.SetBefore(":", 1, 0, false, false), 0);
  EXPECT_EQ(s.Length(), 0);
}

TEST(StringExtract, Between) {
  StringValue s;
  s.SetValue("x[abc]y");
  EXPECT_EQ(s.Between("[", "]", 1, 0, false, true), "abc");
  // The last argument leaves the delimiters out when true and includes them when false.
  EXPECT_EQ(s.Between("[", "]", 1, 0, false, false), "[abc]");
  // An empty left text stands for the start of the range and an empty right text for its end.
  EXPECT_EQ(s.Between("", "]", 1, 0, false, true), "x[abc");
  EXPECT_EQ(s.Between("[", "", 1, 0, false, true), "abc]y");
  long start = 1, end = 0;
  s.FindBetween("[", "}", start, end, false, true);
  // A start of 0 reports no match; here the opening bracket exists but the closing text does not.
  EXPECT_EQ(start, 0);
  s.SetValue("x[]y");
  EXPECT_EQ(s.Between("[", "]", 1, 0, false, true), "");
  EXPECT_EQ(s.SetBetween("[", "]", 1, 0, false, true, false), 0);
  EXPECT_EQ(s.Length(), 0);
  s.SetValue("<B>bold</b>");
  EXPECT_EQ(s.SetBetween("<b>", "</B>", 1, 0, true, true, false), 0);
  EXPECT_EQ(s.GetValue(), "bold");
  EXPECT_EQ(s.SetBetween("(", ")", 1, 0, false, true, true), 2);
  EXPECT_EQ(s.Length(), 0);
}

// The form given long variables hands the range back in them; the other form leaves them alone.
TEST(StringExtract, BetweenHandsBackTheRange) {
  struct Case {
    const char* value;
    const char* left;
    const char* right;
    long start, end;
    bool no_case, exclusive;
    const char* part;
    // An empty part has its end one below its start, as 3 and 2 for "x[]y". With no match the
    // start is 0 and the end is the value's length.
    long start_after, end_after;
  };
  // Start and end are limited to the value before the search, so -5 and 99 search all of
  // "a[1]b[2]". From 4 the first "[" is at 6, which makes the part the single character at 7.
  const Case cases[] = {
      {"x[abc]y", "[", "]", 1, 0, false, true, "abc", 3, 5},
      {"x[abc]y", "[", "]", 1, 0, false, false, "[abc]", 2, 6},
      {"x[]y", "[", "]", 1, 0, false, true, "", 3, 2},
      {"x[abc]y", "", "]", 1, 0, false, true, "x[abc", 1, 5},
      {"x[abc]y", "[", "", 1, 0, false, true, "abc]y", 3, 7},
      {"a[1]b[2]", "[", "]", 4, 0, false, true, "2", 7, 7},
      {"a[1]b[2]", "[", "]", -5, 99, false, false, "[1]", 2, 4},
      {"<B>bold</b>", "<b>", "</B>", 1, 0, true, true, "bold", 4, 7},
      {"x[abc]y", "[", "}", 1, 0, false, true, "", 0, 7},
      {"x[abc]y", "(", ")", 1, 0, false, true, "", 0, 7},
  };
  StringValue s;
  for (const Case& c : cases) {
    s.SetValue(c.value);
    // The table entry is copied because the call overwrites both variables.
    long start = c.start, end = c.end;
    EXPECT_EQ(s.Between(c.left, c.right, start, end, c.no_case, c.exclusive), c.part) << c.value;
    EXPECT_EQ(start, c.start_after) << c.value << " " << c.left << c.right;
    EXPECT_EQ(end, c.end_after) << c.value << " " << c.left << c.right;

    // Being const, these cannot bind to a non-const long reference, so the call goes to the form
    // that takes the range by value.
    const long fixed_start = c.start, fixed_end = c.end;
    EXPECT_EQ(s.Between(c.left, c.right, fixed_start, fixed_end, c.no_case, c.exclusive), c.part);
  }
  s.Clear();
  long start = 1, end = 0;
  EXPECT_EQ(s.Between("[", "]", start, end, false, true), "");
  EXPECT_EQ(start, 0);
}

TEST(StringQuote, QuoteUnquoteAndNesting) {
  StringValue s;
  s.SetValue("abc");
  s.Quote();
  EXPECT_EQ(s.GetValue(), "\"abc\"");
  // Quoting a value that already carries the quotes must not add a second pair.
  s.Quote();
  EXPECT_EQ(s.GetValue(), "\"abc\"");
  s.SetValue("x");
  s.Quote("[", "]");
  EXPECT_EQ(s.GetValue(), "[x]");
  s.SetValue("x");
  // A single text serves on both sides.
  s.Quote("[");
  EXPECT_EQ(s.GetValue(), "[x[");
  s.Clear();
  s.Quote();
  EXPECT_EQ(s.Length(), 0);
  // An empty value stays empty unless the third argument asks for quotes around it; empty
  // delimiters mean double quotes.
  s.Quote("", "", true);
  EXPECT_EQ(s.GetValue(), "\"\"");

  s.SetValue("'abc'");
  s.Unquote();
  EXPECT_EQ(s.GetValue(), "abc");
  s.SetValue("a");
  s.Unquote();
  EXPECT_EQ(s.GetValue(), "a");
  s.SetValue("[x]");
  s.Unquote("[", "]");
  EXPECT_EQ(s.GetValue(), "x");
  s.SetValue("[x");
  s.Unquote("[", "]");
  // With the closing text missing, nothing is removed, not even the opening one.
  EXPECT_EQ(s.GetValue(), "[x");

  s.SetValue("a(b(c)d)e");
  // Depth is counted from the first opening text at or after the start. From 1 that is the "(" at
  // 2, and the pair at 4 and 6 is passed over, leaving 8. From 4 the inner pair itself matches.
  EXPECT_EQ(s.FindMatchingClose("(", ")", 1), 8);
  EXPECT_EQ(s.FindMatchingClose("(", ")", 4), 6);
  s.SetValue("a(b");
  EXPECT_EQ(s.FindMatchingClose("(", ")", 1), 0);
  s.SetValue("<div><div></div></div>");
  // The result is where the closing text begins: the inner "</div>" takes 11 to 16, so the outer
  // one starts at 17.
  EXPECT_EQ(s.FindMatchingClose("<div", "</div>", 1), 17);
  s.SetValue("|a|");
  // With equal opening and closing texts no depth can be told, and the result is 0.
  EXPECT_EQ(s.FindMatchingClose("|", "|", 1), 0);
}

TEST(StringCsv, QuoteAndUnquote) {
  EXPECT_EQ(StringValue::CsvQuote("abc"), "abc");
  EXPECT_EQ(StringValue::CsvQuote("a,b"), "\"a,b\"");
  EXPECT_EQ(StringValue::CsvQuote(""), "");
  EXPECT_EQ(StringValue::CsvQuote("x\"y"), "\"x\"\"y\"");
  EXPECT_EQ(StringValue::CsvUnquote("\"x\"\"y\""), "x\"y");
  EXPECT_EQ(StringValue::CsvQuoteWith("a,b", ";", "", false), "a,b");
  // The second argument is the separator to look for, and an empty third one falls back to the
  // double quote. A carriage return and line feed force quotes; a lone line feed does not.
  EXPECT_EQ(StringValue::CsvQuoteWith("a;b", ";", "", false), "\"a;b\"");
  EXPECT_EQ(StringValue::CsvQuoteWith("a\r\nb", ";", "", false), "\"a\r\nb\"");
  EXPECT_EQ(StringValue::CsvQuoteWith("a\nb", ";", "", false), "a\nb");
  // The last argument forces quotes, here around an empty field.
  EXPECT_EQ(StringValue::CsvQuoteWith("", ";", "", true), "\"\"");
  // A lone quote is not a pair and stays as it is.
  EXPECT_EQ(StringValue::CsvUnquote("\""), "\"");
  EXPECT_EQ(StringValue::CsvUnquote("\"\""), "");
  StringValue s;
  s.SetValue("1,5");
  EXPECT_EQ(s.CsvQuote(), "\"1,5\"");
  EXPECT_EQ(s.CsvUnquote(), "1,5");
  // The forms without a text argument read the value and return the result, leaving the value
  // unchanged.
  EXPECT_EQ(s.GetValue(), "1,5");
}

TEST(StringCase, ConversionAndWordCapitals) {
  StringValue s;
  s.SetValue("a\xF1o 2024");  // "año 2024" in Windows-1252
  s.UpperCase(true, false, "", "");
  EXPECT_EQ(s.GetValue(), "A\xF1O 2024");
  s.SetValue("XY [DEF] GH");
  // Text between the two delimiters keeps its case, and so do the delimiters.
  s.LowerCase(false, false, "[", "]");
  EXPECT_EQ(s.GetValue(), "xy [DEF] gh");
  s.SetValue("ab 'cd' ef");
  // With the second flag set the left text also closes the protected part, so the "x" plays no
  // role.
  s.UpperCase(false, true, "'", "x");
  EXPECT_EQ(s.GetValue(), "AB 'cd' EF");

  struct Case {
    const char* value;
    long count, start, end;
    const char* result;
  };
  // The count limits words, and two blanks in a row enclose an empty word: in "a  b c" a count of
  // 2 is used up by "a" and that empty word, so "b" stays small. A hyphen separates words too, and
  // 0xF1 and 0xE9 follow their Windows-1252 pairs.
  const Case cases[] = {{"hello world-wide web", 0, 1, 0, "Hello World-Wide Web"},
                        {"a  b c", 2, 1, 0, "A  b c"},
                        {"ab cd", 0, 3, 0, "ab Cd"},
                        {"\xF1u \xE9l", 0, 1, 0, "\xD1u \xC9l"}};
  for (const Case& c : cases) {
    s.SetValue(c.value);
    s.CapitalizeWords(c.count, c.start, c.end, true, "");
    EXPECT_EQ(s.GetValue(), c.result) << c.value;
  }
  s.SetValue("a_b c");
  // With the flag false the given text replaces the usual separators: "_" starts a new word, but
  // the blank before "c" does not.
  s.CapitalizeWords(0, 1, 0, false, "_");
  EXPECT_EQ(s.GetValue(), "A_B c");
}

}  // namespace
}  // namespace merix::strings
