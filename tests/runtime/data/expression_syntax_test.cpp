// The runtime's expression syntax: operator levels, literals, keywords, and the texts that are
// refused with 800 or 801.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/data/expression.h"

namespace merix::rt {
namespace {

// Parses expression texts against two variables bound by name and checks the value, written as
// text, or the error the parser reports. The fixture binds the names to the addresses of its own
// members, so a test can change a member after parsing and the same expression gives a new result.
// Tables of cases cover what is accepted, and separate tests cover malformed texts, unknown names
// and depth of nesting.
struct Case {
  const char* text;
  const char* result;
};

class SyntaxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    names.Bind("VEN:Inactivo", ExprAccessor::Of(&inactivo));
    names.Bind("Mes", ExprAccessor::Of(&mes));
  }
  // A refusal comes back as "error 800" or "error 801" in the same string as a value would, so one
  // table can mix texts that evaluate with texts that are refused.
  std::string Result(const char* text) {
    ExpressionError error;
    Expression e = Expression::Parse(text, names, error);
    if (error) return "error " + std::to_string(error.code);
    return e.Evaluate().ToText();
  }
  BindTable names;
  std::uint8_t inactivo = 1;
  std::int32_t mes = 3;
};

TEST_F(SyntaxTest, OperatorsAndTheirLevels) {
  // Mes is 3 and VEN:Inactivo is 1 throughout. A remainder takes the sign of its left side, so -7
  // % 3 is -1.
  const Case cases[] = {
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"10 - 4 - 3", "3"},
      {"- -3", "3"},
      {"-Mes * 2", "-6"},
      {"7 / 2", "3.5"},
      {"6 / 3", "2"},
      {"7 % 3", "1"},
      {"-7 % 3", "-1"},
      {"1 + 2 & 3", "33"},  // & is looser than +
      {"'a' & 'b' & 1", "ab1"},
      {"Mes & '/' & 2026", "3/2026"},
      {"1 < 2", "1"},
      {"2 > 1", "1"},
      {"2 <= 2", "1"},
      {"2 >= 3", "0"},
      {"3 <> 4", "1"},
      {"3 ~= 3", "0"},
      {"1 + 1 = 2", "1"},
      {"NOT 1 = 2", "1"},  // NOT before a comparison negates all of it
      {"~VEN:Inactivo = 1", "0"},
      {"~VEN:Inactivo", "0"},
      {"Mes = ~0", "0"},      // ~0 is 1
      {"1 OR 0 AND 0", "1"},  // AND binds tighter than OR
      {"(1 OR 0) AND 0", "0"},
      {"1 and 0 Or 1", "1"},  // keywords are case-free
      {"VEN:Inactivo=1AND Mes=3", "error 800"},
      {"VEN:Inactivo=1 AND Mes=3", "1"},
      {"'It''s'", "It's"},
      {"''''", "'"},
      {"''", ""},
      {".5 + 1", "1.5"},
      {"'ñandú' & 'Ü'", "ñandúÜ"},
  };
  for (const Case& c : cases) EXPECT_EQ(Result(c.text), c.result) << c.text;
}

TEST_F(SyntaxTest, MalformedTextsAreSyntaxErrors) {
  const char* texts[] = {
      "",           "   ",         "1 +",
      "(1",         "1)",          "'abc",
      "1 2",        "= 1",         "1 ! 2",
      "12abc",      "1.2.3",       "Mes ==  3",
      "Mes = (",    "UPPER()",     "UPPER('a', 'b')",
      "MATCH('a')", "SUB('a', 1)", "MATCH('a','b',2)",
      "TODAY(1)",   "Mes = 3 AND", "NOT",
      "(,)",        "UPPER('a',)", "Mes = 'a'b'",
  };
  for (const char* text : texts) {
    ExpressionError error;
    Expression e = Expression::Parse(text, names, error);
    EXPECT_EQ(error.code, 800) << text;
    EXPECT_EQ(error.message, "La expresión no es sintácticamente correcta") << text;
    EXPECT_FALSE(e.IsValid()) << text;
    EXPECT_EQ(e.Evaluate().ToText(), "0") << text;  // an invalid expression passes nothing
  }
}

TEST_F(SyntaxTest, TextsNestedTooDeeplyAreRefusedNotRunOffTheStack) {
  // nested(2) gives "((Mes)) = 3", and chain(3) below gives "Mes + Mes + Mes".
  auto nested = [](int levels) {
    return std::string(levels, '(') + "Mes" + std::string(levels, ')') + " = 3";
  };
  auto chain = [](int terms) {
    std::string text = "Mes";
    for (int i = 1; i < terms; ++i) text += " + Mes";
    return text;
  };
  // The first two stay within the limit and must still evaluate: 200 terms of 3 add up to 600. The
  // three long ones grow by parentheses, by operators of one level and by signs, since each could
  // recurse in its own way.
  EXPECT_EQ(Result(nested(60).c_str()), "1");
  EXPECT_EQ(Result(chain(200).c_str()), "600");
  EXPECT_EQ(Result(nested(100000).c_str()), "error 800");
  EXPECT_EQ(Result(chain(100000).c_str()), "error 800");
  EXPECT_EQ(Result((std::string(100000, '-') + "1").c_str()), "error 800");
}

TEST_F(SyntaxTest, UnknownNamesAndFunctionsAre801WithTheirPlace) {
  struct NameCase {
    const char* text;
    const char* name;
    std::size_t offset;
  };
  // Offsets count from 0 to the start of the name: "Mes = 3 AND " takes 12 characters, so Ano is
  // at 12.
  const NameCase cases[] = {
      {"CLI:Inactivo = 0", "CLI:Inactivo", 0},
      {"Mes = 3 AND Ano = 2026", "Ano", 12},
      {"SOUNDEX(Mes) = 1", "SOUNDEX", 0},
      {"UPPER(NombreCliente)", "NombreCliente", 6},
  };
  for (const NameCase& c : cases) {
    ExpressionError error;
    Expression::Parse(c.text, names, error);
    EXPECT_EQ(error.code, 801) << c.text;
    EXPECT_EQ(error.message, "No se encontró la variable") << c.text;
    EXPECT_EQ(error.name, c.name) << c.text;
    EXPECT_EQ(error.offset, c.offset) << c.text;
  }
}

TEST_F(SyntaxTest, ParsedOnceThenFollowsTheVariables) {
  ExpressionError error;
  Expression e = Expression::Parse("VEN:Inactivo = 0 AND Mes + 1 = 4", names, error);
  ASSERT_TRUE(e.IsValid());
  EXPECT_EQ(e.Text(), "VEN:Inactivo = 0 AND Mes + 1 = 4");
  // VEN:Inactivo is still 1 here. With 0 the text holds, because 3 + 1 = 4, and with Mes at 4 it
  // fails again, because 5 is not 4.
  EXPECT_FALSE(e.Test());
  inactivo = 0;
  EXPECT_TRUE(e.Test());
  mes = 4;
  EXPECT_FALSE(e.Test());
  // The moved expression must still read the fixture's variables, so the change of mes after the
  // move has to show.
  Expression moved = std::move(e);
  mes = 3;
  EXPECT_TRUE(moved.Test());
}

}  // namespace
}  // namespace merix::rt
