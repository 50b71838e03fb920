// The functions that filters and queries call: MATCH, UPPER, LOWER, CLIP, LEFT, SUB, INSTRING,
// LEN, INT, ABS, MONTH, YEAR, DAY, TODAY and CLOCK (the program's clock, core/clock.h), looked
// up by name (case-free) when an expression is parsed. Texts are counted in characters; dates are
// day numbers (1 Jan 1801 is 4) and times time values (hundredths since midnight plus 1).
//
// MATCH(value, pattern [, mode]): a wildcard match of the whole value (trailing blanks aside),
// "*" standing for any run of characters and "?" for one. Mode 0 (or 1) compares case and all,
// adding 16 makes it case-free: MATCH('O''Hara S.A.', '*o''hara*', 17) is 1. Any other mode is a
// syntax error when it is written as a constant, and matches nothing when it is computed.
//
// Positions, lengths and counts take any integer without overflow. A length past the longest text
// (LEFT's, SUB's) is refused before anything is made: written as a constant it fails the parse
// (kExpressionTextTooLong), computed it gives an empty text.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/data/expression_value.h"

namespace merix::rt {

struct ExprFunction {
  std::string_view name;  // in capitals
  int min_arguments;
  int max_arguments;
  bool varies;  // gives another value at another moment (TODAY, CLOCK): never folded
  // `arguments` holds `count` evaluated arguments. False when the result would be a text longer
  // than a value holds (kLongestExprText): nothing was made and `out` is an empty text.
  bool (*call)(const ExprValue* const* arguments, int count, ExprValue& out);
  // Checks the arguments that are constant when parsing (nullptr where one is not): 0 accepts
  // them, another value is the code the parse fails with (expression.h). nullptr: every argument
  // is accepted.
  int (*check)(const ExprValue* const* constants, int count);
};

// The function of that name, or nullptr.
const ExprFunction* FindExprFunction(std::string_view name);

// Wildcard match of `value` against `pattern` ("*", "?"), trailing blanks of both aside.
bool WildcardMatch(std::string_view value, std::string_view pattern, bool case_free);

}  // namespace merix::rt
