// The functions that filters and queries call: MATCH, UPPER, LOWER, CLIP, LEFT, SUB, INSTRING,
// LEN, INT, ABS, MONTH, YEAR, DAY, TODAY and CLOCK (the program's clock, core/clock.h), looked
// up by name (case-free) when an expression is parsed. Texts are counted in characters; dates are
// day numbers (1 Jan 1801 is 4) and times time values (hundredths since midnight plus 1).
//
// MATCH(value, pattern [, mode]): a wildcard match of the whole value (trailing blanks aside),
// "*" standing for any run of characters and "?" for one. Mode 0 (or 1) compares case and all,
// adding 16 makes it case-free: MATCH('O''Hara S.A.', '*o''hara*', 17) is 1. Any other mode is a
// syntax error when it is written as a constant, and matches nothing when it is computed.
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
  // `arguments` holds `count` evaluated arguments.
  void (*call)(const ExprValue* const* arguments, int count, ExprValue& out);
  // Checks the arguments that are constant when parsing (nullptr where one is not); false makes
  // the expression a syntax error. nullptr: every argument is accepted.
  bool (*accepts)(const ExprValue* const* constants, int count);
};

// The function of that name, or nullptr.
const ExprFunction* FindExprFunction(std::string_view name);

// Wildcard match of `value` against `pattern` ("*", "?"), trailing blanks of both aside.
bool WildcardMatch(std::string_view value, std::string_view pattern, bool case_free);

}  // namespace merix::rt
