/*
 * Implements the functions an expression can call and the table through which the parser finds
 * them. The parser looks a name up, tests the argument count against the entry and lets its
 * `check`, if there is one, see the constant arguments. After that the entry's `call` gets
 * evaluated values, which it reads as text or number as it needs, and writes its result to `out`.
 * Since the count is settled beforehand, the functions index their required arguments untested and
 * look at `count` for the optional ones alone. WildcardMatch does the work of MATCH.
 */
#include "runtime/data/expression_functions.h"

#include <array>
#include <cmath>
#include <limits>

#include "runtime/core/clock.h"
#include "runtime/core/cp1252.h"
#include "runtime/core/date.h"
#include "runtime/core/locale.h"
#include "runtime/core/text.h"
#include "runtime/data/expression.h"

namespace merix::rt {

namespace {

// A text result that is part of an argument's text: referred to when the argument is a text
// (which outlives the call), copied when it is a number written into a local buffer.
void SetPart(const ExprValue& argument, std::string_view part, ExprValue& out) {
  if (argument.Kind() == ExprKind::Text)
    out.SetTextView(part);
  else
    out.SetText(part);
}

// A result past the longest text: nothing is made, the value is an empty text.
bool Refuse(ExprValue& out) {
  out.SetTextView({});
  return false;
}

// A length argument written as a constant, checked when parsing: one past the longest text is
// refused before anything is evaluated.
template <int kArgument>
int CheckLength(const ExprValue* const* constants, int count) {
  // LEFT may come without its length, so the count is tested before the slot is read. A null slot
  // is an argument not known yet; the function tests its length itself when it is called.
  if (count > kArgument && constants[kArgument] != nullptr &&
      constants[kArgument]->ToInteger() > kLongestExprText)
    return kExpressionTextTooLong;
  return 0;
}

// ---- texts ----

template <char32_t (*Map)(char32_t)>
bool MapCase(const ExprValue* const* a, int, ExprValue& out) {
  NumberTextBuffer nb;
  std::string_view s = a[0]->ToTextView(nb);
  std::string& buffer = out.StartBuffer();
  // DecodeUtf8 moves `pos` past the character it reads. The text is rebuilt character by character
  // because a mapped character may take another number of bytes.
  for (std::size_t pos = 0; pos < s.size();)
    core::AppendUtf8(buffer, Map(core::DecodeUtf8(s, pos)));
  out.CommitBuffer();
  return true;
}

bool Clip(const ExprValue* const* a, int, ExprValue& out) {
  NumberTextBuffer nb;
  SetPart(*a[0], core::ClipBlanks(a[0]->ToTextView(nb)), out);
  return true;
}

// LEFT(text [, length]): leading blanks moved to the end, cut or padded to `length` characters.
bool Left(const ExprValue* const* a, int count, ExprValue& out) {
  NumberTextBuffer nb;
  std::string_view s = a[0]->ToTextView(nb);
  // Without a length the text keeps its own number of characters: LEFT('  ab') gives 'ab' and two
  // blanks.
  std::int64_t length =
      count > 1 ? a[1]->ToInteger() : static_cast<std::int64_t>(core::CharCount(s));
  // Only a given length needs the test. It stands before the buffer is started, so a huge length
  // costs no memory.
  if (count > 1 && length > kLongestExprText) return Refuse(out);
  // For a text of blanks only, the search finds nothing and std::min turns that into the end of
  // the text, so `rest` is empty and the result is all padding.
  std::string_view rest = s.substr(std::min(s.find_first_not_of(' '), s.size()));
  std::string& buffer = out.StartBuffer();
  std::int64_t written = 0;
  for (std::size_t pos = 0; pos < rest.size() && written < length; ++written)
    core::AppendUtf8(buffer, core::DecodeUtf8(rest, pos));
  // With a length of 4, 'ab' gets two blanks. A zero or negative length writes nothing above and
  // pads nothing here, which leaves an empty text.
  if (written < length) buffer.append(static_cast<std::size_t>(length - written), ' ');
  out.CommitBuffer();
  return true;
}

// SUB(text, start, length): a negative start counts from the end; parts outside are left out.
bool Sub(const ExprValue* const* a, int, ExprValue& out) {
  NumberTextBuffer nb;
  std::string_view s = a[0]->ToTextView(nb);
  std::int64_t start = a[1]->ToInteger(), length = a[2]->ToInteger();
  if (length > kLongestExprText) return Refuse(out);
  auto size = static_cast<std::int64_t>(core::CharCount(s));
  // With 5 characters, -1 becomes 5 (the last one) and -2 becomes 4. A start further back than the
  // text is long ends up at 0 or below and is cut off further down.
  if (start < 0) start = size + start + 1;  // the most negative start still stays in range
  if (length <= 0 || start > size) {
    out.SetTextView({});
    return true;
  }
  // From here start <= size and length is at most the longest text: no sum overflows.
  std::int64_t first = start < 1 ? 1 : start;
  // Computed from the uncut `start`, so positions before the text use up part of the length: start
  // 0 with length 3 covers 0 to 2 and gives the first two characters.
  std::int64_t last = std::min(start + length - 1, size);
  if (last < first) {
    out.SetTextView({});
    return true;
  }
  // Positions count characters while substr needs bytes, so both ends are converted. `last` is the
  // 1-based end and so also the 0-based position just after it.
  std::size_t from = core::CharOffset(s, static_cast<std::size_t>(first - 1));
  std::size_t to = core::CharOffset(s, static_cast<std::size_t>(last));
  SetPart(*a[0], s.substr(from, to - from), out);
  return true;
}

bool Instring(const ExprValue* const* a, int count, ExprValue& out) {
  NumberTextBuffer n1, n2;
  // Step and start are both 1 when they are not given.
  long step = count > 2 ? static_cast<long>(a[2]->ToInteger()) : 1;
  long start = count > 3 ? static_cast<long>(a[3]->ToInteger()) : 1;
  out.SetInteger(core::Instring(a[0]->ToTextView(n1), a[1]->ToTextView(n2), step, start));
  return true;
}

bool Len(const ExprValue* const* a, int, ExprValue& out) {
  NumberTextBuffer nb;
  out.SetInteger(static_cast<std::int64_t>(core::CharCount(a[0]->ToTextView(nb))));
  return true;
}

// ---- numbers ----

void Number(const ExprValue& v, ExprValue& out) {
  // Leaves a number in `out` whatever the argument is, 0 for a text that does not read as one. INT
  // and ABS then adjust it in place.
  if (v.IsNumeric())
    out = v;
  else if (!ParseNumericText(v.TextValue(), out))
    out.SetInteger(0);
}

bool Int(const ExprValue* const* a, int, ExprValue& out) {
  Number(*a[0], out);
  if (out.Kind() == ExprKind::Decimal) {
    out.SetNumber(out.DecimalValue().Truncated(0));
  } else if (out.Kind() == ExprKind::Real) {
    // The result stays a real, so a value too large for an integer is kept.
    out.SetReal(std::trunc(out.RealValue()));
  }
  return true;
}

bool Abs(const ExprValue* const* a, int, ExprValue& out) {
  Number(*a[0], out);
  if (out.Kind() == ExprKind::Integer && out.IntegerValue() < 0) {
    // The smallest integer has no positive counterpart in 64 bits, so its absolute value is made
    // as a decimal.
    if (out.IntegerValue() == std::numeric_limits<std::int64_t>::min())
      out.SetDecimal(-core::Decimal(out.IntegerValue()));
    else
      out.SetInteger(-out.IntegerValue());
  } else if (out.Kind() == ExprKind::Decimal && out.DecimalValue().Sign() < 0) {
    out.SetDecimal(-out.DecimalValue());
  } else if (out.Kind() == ExprKind::Real) {
    out.SetReal(std::fabs(out.RealValue()));
  }
  return true;
}

// ---- dates and the clock ----

// A day number of an argument; one outside what a long holds reads as no date.
long DayNumber(const ExprValue& v) {
  std::int64_t n = v.ToInteger();
  // Compared while still 64 bits wide; narrowed first, a large number could turn into a valid day.
  return n < 0 || n > core::kLastDay ? 0 : static_cast<long>(n);
}

bool Day(const ExprValue* const* a, int, ExprValue& out) {
  out.SetInteger(core::Day(DayNumber(*a[0])));
  return true;
}
bool Month(const ExprValue* const* a, int, ExprValue& out) {
  out.SetInteger(core::Month(DayNumber(*a[0])));
  return true;
}
bool Year(const ExprValue* const* a, int, ExprValue& out) {
  out.SetInteger(core::Year(DayNumber(*a[0])));
  return true;
}

bool Today(const ExprValue* const*, int, ExprValue& out) {
  out.SetInteger(core::Today());
  return true;
}
bool Clock(const ExprValue* const*, int, ExprValue& out) {
  out.SetInteger(core::Clock());
  return true;
}

// ---- MATCH ----

constexpr std::int64_t kMatchCaseFree = 16;

bool ValidMatchMode(std::int64_t mode) {
  // Without the 16 bit only 0 or 1 may remain, so 0, 1, 16 and 17 pass, while 18 leaves 2 and
  // fails. The sign is tested apart because a negative mode stays negative under the mask and
  // would pass the first test.
  return (mode & ~kMatchCaseFree) <= 1 && mode >= 0;
}

bool Match(const ExprValue* const* a, int count, ExprValue& out) {
  std::int64_t mode = count > 2 ? a[2]->ToInteger() : 0;
  if (!ValidMatchMode(mode)) {
    out.SetInteger(0);
    return true;
  }
  NumberTextBuffer n1, n2;
  out.SetInteger(
      WildcardMatch(a[0]->ToTextView(n1), a[1]->ToTextView(n2), (mode & kMatchCaseFree) != 0));
  return true;
}

int CheckMatch(const ExprValue* const* constants, int count) {
  // A mode that is absent or not constant is accepted here; Match tests a computed one at each
  // call.
  const bool valid =
      count < 3 || constants[2] == nullptr || ValidMatchMode(constants[2]->ToInteger());
  return valid ? 0 : kExpressionSyntaxError;
}

// Each row gives the name, the fewest and most arguments, whether the value varies, the function
// and its check. The number given to CheckLength is the 0-based place of the length: 1 for LEFT, 2
// for SUB.
constexpr std::array kFunctions = {
    ExprFunction{"ABS", 1, 1, false, Abs, nullptr},
    ExprFunction{"CLIP", 1, 1, false, Clip, nullptr},
    ExprFunction{"CLOCK", 0, 0, true, Clock, nullptr},
    ExprFunction{"DAY", 1, 1, false, Day, nullptr},
    ExprFunction{"INSTRING", 2, 4, false, Instring, nullptr},
    ExprFunction{"INT", 1, 1, false, Int, nullptr},
    ExprFunction{"LEFT", 1, 2, false, Left, CheckLength<1>},
    ExprFunction{"LEN", 1, 1, false, Len, nullptr},
    ExprFunction{"LOWER", 1, 1, false, MapCase<core::LowerChar>, nullptr},
    ExprFunction{"MATCH", 2, 3, false, Match, CheckMatch},
    ExprFunction{"MONTH", 1, 1, false, Month, nullptr},
    ExprFunction{"SUB", 3, 3, false, Sub, CheckLength<2>},
    ExprFunction{"TODAY", 0, 0, true, Today, nullptr},
    ExprFunction{"UPPER", 1, 1, false, MapCase<core::UpperChar>, nullptr},
    ExprFunction{"YEAR", 1, 1, false, Year, nullptr},
};

}  // namespace

const ExprFunction* FindExprFunction(std::string_view name) {
  // The comparison is exact, so the caller must pass the name in capitals, as the parser does.
  for (const ExprFunction& f : kFunctions)
    if (f.name == name) return &f;
  return nullptr;
}

bool WildcardMatch(std::string_view value, std::string_view pattern, bool case_free) {
  value = core::ClipBlanks(value);
  pattern = core::ClipBlanks(pattern);
  auto same = [case_free](char32_t p, char32_t v) {
    return p == v || (case_free && core::UpperChar(p) == core::UpperChar(v));
  };
  // Walks both texts once and goes back only to the last "*". For 'abcbd' against 'a*bd', the "*"
  // first takes nothing and 'b' fits, but 'd' fails on 'c'; the "*" then takes 'b' and 'c' in
  // turn, after which 'bd' fits to the end.
  std::size_t p = 0, v = 0;
  std::size_t star_p = std::string_view::npos, star_v = 0;  // where to resume after a "*"
  while (v < value.size()) {
    if (p < pattern.size()) {
      std::size_t next_p = p;
      char32_t pc = core::DecodeUtf8(pattern, next_p);
      // Tested before the characters are compared, so a "*" in the pattern is always a wildcard,
      // even where the value has a "*" too. A later "*" replaces the earlier one as the place to
      // resume.
      if (pc == U'*') {
        star_p = next_p;
        star_v = v;
        p = next_p;
        continue;
      }
      std::size_t next_v = v;
      char32_t vc = core::DecodeUtf8(value, next_v);
      if (pc == U'?' || same(pc, vc)) {
        p = next_p;
        v = next_v;
        continue;
      }
    }
    // Reached on a mismatch or when the pattern is used up before the value. Without a "*" to
    // stretch, nothing can make up for it.
    if (star_p == std::string_view::npos) return false;
    core::DecodeUtf8(value, star_v);  // let the last "*" take one more character
    p = star_p;
    v = star_v;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The value is used up. Trailing "*" were skipped since they may stand for nothing; anything
  // else left in the pattern has no character to match.
  return p == pattern.size();
}

}  // namespace merix::rt
