// The functions filters and queries call: MATCH and its modes, the text functions with positions
// and lengths at the ends of an integer, the calendar parts of day numbers, and TODAY and CLOCK
// on the injectable clock.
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

// Positions, lengths, steps and counts anywhere in 64 bits: no sum overflows and no search runs
// over places the text does not have.
TEST(TextFunctionsTest, PositionsLengthsAndStepsAtTheEndsOfAnInteger) {
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"SUB('abc', 9223372036854775807, 1) & '|'", "|"},
      {"SUB('abc', -9223372036854775807 - 1, 2) & '|'", "|"},
      {"SUB('abc', -9223372036854775807 - 1, 1048576) & '|'", "|"},
      {"SUB('abc', 2, 1048576)", "bc"},  // the longest length is still taken
      {"SUB('abc', 2, -9223372036854775807 - 1) & '|'", "|"},
      {"LEFT('a', -9223372036854775807 - 1) & '|'", "|"},
      {"LEN(LEFT(' ab', 1048576))", "1048576"},
      {"INSTRING('a', 'abc', 9223372036854775807)", "1"},
      {"INSTRING('c', 'abc', 9223372036854775807)", "0"},
      {"INSTRING('a', 'abc', 1, 9223372036854775807)", "0"},
      {"INSTRING('a', 'abc', -1, 9223372036854775807)", "1"},
      {"INSTRING('b', 'abc', -2, 9223372036854775806)", "2"},
      {"INSTRING('b', 'abc', -2, 9223372036854775807)", "0"},
      {"INSTRING('a', 'abc', -9223372036854775807 - 1, 9223372036854775807)", "0"},
      {"INSTRING('c', 'abc', -9223372036854775807 - 1, 3)", "3"},
      {"INSTRING('a', 'abc', 2, -9223372036854775807 - 1)", "0"},
      {"INSTRING('abcd', 'abc', -1, 9223372036854775807)", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Result(c.text), c.result) << c.text;
}

// A length past the longest text is refused as a failed allocation, with the runtime's text, and
// nothing of it is made: written as a constant the parse fails where the call is; computed, the
// call gives an empty text.
TEST(TextFunctionsTest, ALengthPastTheLongestTextIsRefusedBeforeAnythingIsMade) {
  std::string nombre = "O'Hara";
  std::int64_t largo = 9223372036854775807, medio = kLongestExprText / 2 + 1;
  BindTable names;
  names.Bind("CLI:Nombre", ExprAccessor::Of(&nombre));
  names.Bind("Largo", ExprAccessor::Of(&largo));
  names.Bind("Medio", ExprAccessor::Of(&medio));
  const struct {
    const char* text;
    std::size_t offset;
  } refused[] = {
      {"SUB('abc',2,9223372036854775807)", 0},
      {"LEFT('a',9223372036854775807)", 0},
      {"LEFT('a', 1048577)", 0},
      {"SUB('abc', 2, 99999999999999999999999)", 0},
      {"CLI:Nombre = LEFT(CLI:Nombre, 9223372036854775807)", 13},
      {"MATCH(SUB(CLI:Nombre, 1, 9223372036854775807), '*a*', 17)", 6},
      {"LEFT('a', 524288) & LEFT('b', 524289)", 18},
  };
  for (const auto& c : refused) {
    ExpressionError error;
    Expression e = Expression::Parse(c.text, names, error);
    EXPECT_FALSE(e.IsValid()) << c.text;
    EXPECT_EQ(error.code, kExpressionTextTooLong) << c.text;
    EXPECT_EQ(error.message, "Insuficiente Memoria") << c.text;
    EXPECT_EQ(error.offset, c.offset) << c.text;
  }
  const struct {
    const char* text;
    const char* result;
  } computed[] = {
      {"LEFT(CLI:Nombre, Largo) & '|'", "|"},
      {"SUB(CLI:Nombre, 2, Largo) & '|'", "|"},
      {"LEN(LEFT(CLI:Nombre, Medio) & LEFT(CLI:Nombre, Medio))", "0"},
      {"LEN(LEFT(CLI:Nombre, Medio))", "524289"},
  };
  for (const auto& c : computed) EXPECT_EQ(Result(c.text, names), c.result) << c.text;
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
