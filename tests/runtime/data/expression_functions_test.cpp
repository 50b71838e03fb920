// The functions filters and queries call: MATCH and its modes, the text functions, the calendar
// parts of day numbers, and TODAY and CLOCK on the injectable clock.
#include "runtime/data/expression_functions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/core/clock.h"
#include "runtime/core/text.h"
#include "runtime/data/expression.h"

namespace merix::rt {
namespace {

std::string Result(const std::string& text, const BindTable& names = BindTable()) {
  ExpressionError error;
  Expression e = Expression::Parse(text, names, error);
  return error ? "error " + std::to_string(error.code) : e.Evaluate().ToText();
}

TEST(MatchTest, WildcardsCoverTheWholeValue) {
  struct Case {
    const char* value;
    const char* pattern;
    int mode;
    bool matches;
  };
  const Case cases[] = {
      {"O'Hara S.A.", "*o'hara*", 17, true},
      {"O'Hara S.A.", "*o'hara*", 1, false},  // without 16 the case counts
      {"O'Hara S.A.", "*O'Hara*", 0, true},
      {"GARCIA S.A.", "*garcia*", 17, true},
      {"Juan Garcia", "*garcia*", 17, true},
      {"Juan Garcia", "gar*", 17, false},
      {"Garcia", "garcia", 17, true},
      {"Garcias", "garcia", 17, false},
      {"Garcia   ", "garcia", 17, true},  // trailing blanks of the value do not count
      {"Co12uter", "Co??uter", 16, true},
      {"Co1uter", "Co??uter", 16, false},
      {"abcabcabd", "*abc*abd", 0, true},  // the star backs off as far as needed
      {"aXbXc", "a*b*c*", 0, true},
      {"aXbXc", "a*c*b", 0, false},
      {"", "*", 17, true},
      {"", "", 17, true},
      {"x", "", 17, false},
      {"Peña Ñandú", "*ÑANDÚ", 17, true},  // the locale's case pairs, whole characters
      {"Peña", "Pe?a", 17, true},
      {"àb", "Àb", 17, false},  // à has no pair in the locale
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.value, c.pattern, (c.mode & 16) != 0), c.matches)
        << c.value << " ~ " << c.pattern;
    std::string quoted_value, quoted_pattern;
    for (char ch : std::string(c.value)) quoted_value += ch == '\'' ? "''" : std::string(1, ch);
    for (char ch : std::string(c.pattern)) quoted_pattern += ch == '\'' ? "''" : std::string(1, ch);
    EXPECT_EQ(Result("MATCH('" + quoted_value + "','" + quoted_pattern + "'," +
                     std::to_string(c.mode) + ")"),
              c.matches ? "1" : "0")
        << c.value << " ~ " << c.pattern;
  }
  EXPECT_EQ(Result("MATCH('abc','A*')"), "0");             // the mode defaults to 0
  EXPECT_EQ(Result("MATCH('abc','ABC',3)"), "error 800");  // modes other than wildcards
  std::int32_t mode = 3;
  BindTable names;
  names.Bind("Modo", ExprAccessor::Of(&mode));
  EXPECT_EQ(Result("MATCH('abc','abc',Modo)", names), "0");
}

TEST(TextFunctionsTest, CountCharactersAndKeepTheRuntimeRules) {
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"UPPER('Peña y Cía, àé')", "PEÑA Y CÍA, àÉ"},
      {"LOWER('PEÑA ÁRBOL')", "peña árbol"},
      {"UPPER(12.50)", "12.5"},
      {"CLIP('abc   ') & '|'", "abc|"},
      {"CLIP('  abc') & '|'", "  abc|"},
      {"LEFT('  abc') & '|'", "abc  |"},
      {"LEFT('  abc', 4) & '|'", "abc |"},
      {"LEFT('abcdef', 3)", "abc"},
      {"SUB('Peñarol', 3, 3)", "ñar"},
      {"SUB('Peñarol', -3, 2)", "ro"},
      {"SUB('abc', 2, 10)", "bc"},
      {"SUB('abc', 5, 1) & '|'", "|"},
      {"SUB('abc', 0, 2)", "a"},
      {"SUB(20123456789, 3, 8)", "12345678"},
      {"INSTRING('ña', 'Peñarol')", "3"},
      {"INSTRING('x', 'Peñarol')", "0"},
      {"INSTRING('a', 'banana', 1, 3)", "4"},
      {"LEN('Peñarol')", "7"},
      {"LEN(CLIP('ab  '))", "2"},
      {"LEN(1234.50)", "6"},
      {"INT(7.9)", "7"},
      {"INT('12.7')", "12"},
      {"INT(-3)", "-3"},
      {"ABS(-12)", "12"},
      {"ABS(3.5)", "3.5"},
      {"ABS(-9223372036854775807 - 1)", "9223372036854775808"},
      {"upper('a') & Clip('b ')", "Ab"},  // function names are case-free
  };
  for (const auto& c : cases) EXPECT_EQ(Result(c.text), c.result) << c.text;
}

// SUB and LEFT work in place on the argument's text; they must agree with the text library's.
TEST(TextFunctionsTest, SubAndLeftAgreeWithTheTextLibrary) {
  for (const char* text : {"Peñarol", "  año ", ""}) {
    for (long start = -9; start <= 9; ++start) {
      for (long length = -1; length <= 9; ++length) {
        std::string call = "SUB('" + std::string(text) + "', " + std::to_string(start) + ", " +
                           std::to_string(length) + ")";
        EXPECT_EQ(Result(call), core::Sub(text, start, length)) << call;
      }
    }
    EXPECT_EQ(Result("LEFT('" + std::string(text) + "')"), core::Left(text)) << text;
    for (std::size_t length = 0; length <= 9; ++length)
      EXPECT_EQ(Result("LEFT('" + std::string(text) + "', " + std::to_string(length) + ")"),
                core::Left(text, length))
          << text << " " << length;
  }
}

TEST(DateFunctionsTest, CalendarPartsOfDayNumbers) {
  const struct {
    std::int64_t day_number;
    int day, month, year;
  } cases[] = {
      {4, 1, 1, 1801},      {82257, 15, 3, 2026},    {82273, 31, 3, 2026}, {82274, 1, 4, 2026},
      {72746, 29, 2, 2000}, {2994626, 31, 12, 9999}, {3, 0, 0, 0},         {0, 0, 0, 0},
      {-5, 0, 0, 0},        {2994627, 0, 0, 0},
  };
  for (const auto& c : cases) {
    std::string n = "(";  // built by appending: GCC 12 at -O3 misreads "(" + std::string
    n += std::to_string(c.day_number);
    n += ")";
    EXPECT_EQ(Result("DAY" + n + " & '/' & MONTH" + n + " & '/' & YEAR" + n),
              std::to_string(c.day) + "/" + std::to_string(c.month) + "/" + std::to_string(c.year))
        << c.day_number;
  }
  EXPECT_EQ(Result("Month('82274')"), "4");
  EXPECT_EQ(Result("Year(99999999999999)"), "0");
}

TEST(DateFunctionsTest, TodayAndClockReadTheClockAtEveryEvaluation) {
  core::ManualTimeSource clock(82257, 1);
  core::ScopedTimeSource use(clock);
  ExpressionError error;
  BindTable names;
  Expression today = Expression::Parse("TODAY()", names, error);
  Expression late = Expression::Parse("CLOCK() > 6000001", names, error);  // after 16:40
  EXPECT_EQ(today.Evaluate().ToText(), "82257");
  EXPECT_FALSE(late.Test());
  clock.Set(82258, 6000002);
  EXPECT_EQ(today.Evaluate().ToText(), "82258");
  EXPECT_TRUE(late.Test());
}

}  // namespace
}  // namespace merix::rt
