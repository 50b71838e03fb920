// Values of the evaluator: exact decimals, the texts of numbers, arithmetic by the runtime's
// rules, comparison and truth.
#include "runtime/data/expression_value.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/data/expression.h"

namespace merix::rt {
namespace {

std::string Result(const char* text) {
  BindTable names;
  ExpressionError error;
  Expression e = Expression::Parse(text, names, error);
  return error ? "error " + std::to_string(error.code) : e.Evaluate().ToText();
}

TEST(NumberTextTest, NumericTextsReadAsNumbersAndWriteShortest) {
  struct Case {
    const char* in;
    const char* out;  // nullptr: not a number
  };
  const Case cases[] = {
      {"12", "12"},
      {"-0.50", "-0.5"},
      {" 3.25 ", "3.25"},
      {"+7", "7"},
      {"0.05", "0.05"},
      {".5", "0.5"},
      {"5.", "5"},
      {"000120.100", "120.1"},
      {"-0", "0"},
      {"", nullptr},
      {"-", nullptr},
      {".", nullptr},
      {"1 2", nullptr},
      {"1.2.3", nullptr},
      {"12a", nullptr},
      {"1e5", nullptr},
      {"99999999999999999999999999999999999999", "99999999999999999999999999999999999999"},
      {"999999999999999999999999999999999999999", nullptr},  // beyond 38 digits
  };
  for (const Case& c : cases) {
    ExprValue v;
    bool numeric = ParseNumericText(c.in, v);
    EXPECT_EQ(numeric, c.out != nullptr) << c.in;
    if (numeric && c.out != nullptr) {
      EXPECT_EQ(v.ToText(), c.out) << c.in;
    }
  }
  ExprValue v;
  ParseNumericText("12.00", v);
  EXPECT_EQ(v.Kind(), ExprKind::Integer);  // whole numbers that fit become integers
  ParseNumericText("12.5", v);
  EXPECT_EQ(v.Kind(), ExprKind::Decimal);
}

TEST(ArithmeticTest, ExactWithDecimalsAndGrowingPastIntegers) {
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"0.1 + 0.2 = 0.3", "1"},
      {"1.10 * 3", "3.3"},
      {"1210.00 / 1.21", "1000"},
      {"10 / 3", "3.33333333333333333333"},  // twenty decimals, cut
      {"-20 / 3", "-6.66666666666666666666"},
      {"5.5 % 2", "1.5"},
      {"1 / 0", "0"},  // a division by zero gives 0
      {"1.5 / 0", "0"},
      {"7 % 0", "0"},
      {"9223372036854775807 + 1", "9223372036854775808"},  // integers grow into decimals
      {"-9223372036854775807 - 2", "-9223372036854775809"},
      {"4611686018427387904 * 4", "18446744073709551616"},
      {"'10' + 5", "15"},  // a text counts as its number
      {"'abc' + 1", "1"},  // or as 0
      {"' 2.50' * 2", "5"},
      {"INT(-7.9)", "-7"},
      {"ABS(-0.25)", "0.25"},
  };
  for (const auto& c : cases) EXPECT_EQ(Result(c.text), c.result) << c.text;
}

TEST(ValueTest, ComparisonRules) {
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"'10' = 10", "1"},        {"'10' > 9", "1"},    // a numeric text against a number
      {"9 < '10'", "1"},         {"'10' > '9'", "0"},  // two texts compare as texts
      {"2.5 = '2.50'", "1"},     {"'abc' > 5", "1"},   // not numeric: as texts
      {"'abc' < 'abd'", "1"},    {"'a' = 'A'", "0"},   // case counts
      {"'A' < 'a'", "1"},        {"'a' < 'B'", "1"},   // the locale's order, not the codes
      {"'Ñandú' > 'Nube'", "1"}, {"'Ñandú' < 'Oso'", "1"},
      {"'abc  ' = 'abc'", "1"},  // trailing blanks do not count
      {"' abc' = 'abc'", "0"},   {"'' = ' '", "1"},
      {"1.5 > 1", "1"},          {"-0.01 < 0", "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Result(c.text), c.result) << c.text;
}

TEST(ValueTest, TheExamplesOfTheHeaderHold) {
  EXPECT_GT(Compare(ExprValue::Text("10"), ExprValue::Integer(9)), 0);
  EXPECT_GT(Compare(ExprValue::Text("abc"), ExprValue::Text("ABC")), 0);
  EXPECT_EQ(ExprValue::Decimal(*core::Decimal::Parse("12.50")).ToText(), "12.5");
}

TEST(ValueTest, TruthAndTextsOfNumbers) {
  EXPECT_FALSE(ExprValue::Text("").IsTrue());
  EXPECT_FALSE(ExprValue::Text("   ").IsTrue());
  EXPECT_FALSE(ExprValue::Text("0.00").IsTrue());
  EXPECT_TRUE(ExprValue::Text("x").IsTrue());
  EXPECT_FALSE(ExprValue::Decimal(*core::Decimal::Parse("0.00")).IsTrue());
  EXPECT_TRUE(ExprValue::Real(0.5).IsTrue());
  // voucher numbers and tax numbers are reals holding whole numbers
  EXPECT_EQ(ExprValue::Real(100000123.0).ToText(), "100000123");
  EXPECT_EQ(ExprValue::Real(20123456789.0).ToText(), "20123456789");
  EXPECT_EQ(ExprValue::Real(0.1).ToText(), "0.1");
  EXPECT_EQ(ExprValue::Integer(-42).ToText(), "-42");
}

TEST(ValueTest, CopiesKeepTheirOwnText) {
  ExprValue a = ExprValue::Text("primero");
  ExprValue b = a;
  a.SetText("otro texto más largo que el primero, para que el búfer crezca");
  EXPECT_EQ(b.TextValue(), "primero");
  std::string outside = "afuera";
  ExprValue view;
  view.SetTextView(outside);
  ExprValue copy = view;  // a view is copied as a view of the same text
  outside[0] = 'A';
  EXPECT_EQ(copy.TextValue(), "Afuera");
}

}  // namespace
}  // namespace merix::rt
