/*
 * Converts, prints and compares values of the four kinds. A text is first read by
 * ParseNumericText, which yields an Integer or a Decimal, and the numeric path then runs on that
 * result, so conversions that call themselves go only one level deep. Compare uses exact
 * arithmetic unless a real takes part, and falls back to the locale's text order when a text does
 * not read as a number. Number text is written into a buffer the caller supplies, so the returned
 * view lasts only as long as that buffer.
 */
#include "runtime/data/expression_value.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "runtime/core/locale.h"

namespace merix::rt {

namespace {

// The digits of a magnitude, most significant first.
std::size_t WriteDigits(core::UInt128 v, char* out) {
  // An unsigned 128-bit value has at most 39 digits, so 48 is enough here and in the caller's
  // array. The do loop runs once even for 0, which therefore gives "0" and not an empty text.
  char tmp[48];
  std::size_t n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  for (std::size_t i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  return n;
}

// The shortest text of a decimal: no trailing zero decimals, no point when it is whole.
std::string_view DecimalText(const core::Decimal& d, NumberTextBuffer& buffer) {
  core::Int128 units = d.Units();
  int places = d.Places();
  // Units 1250 with 2 places become 125 with 1 place, printed as "12.5". Zeros left of the point
  // stay, because the loop stops at 0 places.
  while (places > 0 && units % 10 == 0) {
    units /= 10;
    --places;
  }
  char* p = buffer.chars;
  // Negated as unsigned, since the lowest Int128 has no positive counterpart in the signed type.
  core::UInt128 magnitude = units < 0 ? core::UInt128(0) - static_cast<core::UInt128>(units)
                                      : static_cast<core::UInt128>(units);
  if (units < 0) *p++ = '-';
  char digits[48];
  std::size_t n = WriteDigits(magnitude, digits);
  auto scale = static_cast<std::size_t>(places);
  std::size_t whole = n > scale ? n - scale : 0;
  if (whole == 0) *p++ = '0';
  for (std::size_t i = 0; i < whole; ++i) *p++ = digits[i];
  if (scale > 0) {
    *p++ = '.';
    // Fills the gap between the point and the first digit: units 5 with 3 places have n = 1 and
    // whole = 0, so two zeros go in and the text is "0.005".
    for (std::size_t i = n; i < scale; ++i) *p++ = '0';
    for (std::size_t i = whole; i < n; ++i) *p++ = digits[i];
  }
  return std::string_view(buffer.chars, static_cast<std::size_t>(p - buffer.chars));
}

// The value of a decimal when it is whole and fits 64 bits.
bool WholeInteger(const core::Decimal& d, std::int64_t& out) {
  core::Int128 units = d.Units();
  // Units 300 with 2 places give 3; units 1250 stop at 125, whose last digit is a decimal other
  // than 0. The range is tested after the division, so large units with many places can still fit.
  // On false, `out` is not written.
  for (int i = 0; i < d.Places(); ++i) {
    if (units % 10 != 0) return false;
    units /= 10;
  }
  if (units > std::numeric_limits<std::int64_t>::max() ||
      units < std::numeric_limits<std::int64_t>::min())
    return false;
  out = static_cast<std::int64_t>(units);
  return true;
}

}  // namespace

// ---- ExprValue ----

ExprValue& ExprValue::operator=(const ExprValue& other) {
  if (this == &other) return *this;
  kind_ = other.kind_;
  integer_ = other.integer_;
  decimal_ = other.decimal_;
  real_ = other.real_;
  // Owned text is copied and the view pointed at this object's own buffer; copying the view alone
  // would leave it tied to the other value's buffer. A borrowed view is copied as it is and still
  // depends on the text outside.
  if (other.owned_) {
    buffer_ = other.text_;
    text_ = buffer_;
    owned_ = true;
  } else {
    text_ = other.text_;
    owned_ = false;
  }
  return *this;
}

ExprValue ExprValue::Integer(std::int64_t v) {
  ExprValue out;
  out.SetInteger(v);
  return out;
}

ExprValue ExprValue::Decimal(const core::Decimal& v) {
  ExprValue out;
  out.SetDecimal(v);
  return out;
}

ExprValue ExprValue::Real(double v) {
  ExprValue out;
  out.SetReal(v);
  return out;
}

ExprValue ExprValue::Text(std::string_view v) {
  ExprValue out;
  out.SetText(v);
  return out;
}

void ExprValue::SetNumber(const core::Decimal& v) {
  std::int64_t whole;
  if (WholeInteger(v, whole))
    SetInteger(whole);
  else
    SetDecimal(v);
}

void ExprValue::SetText(std::string_view v) {
  // StartBuffer empties the buffer before the copy, so `v` must not refer to this value's own
  // buffer.
  StartBuffer().assign(v);
  CommitBuffer();
}

double ExprValue::ToReal() const {
  switch (kind_) {
    case ExprKind::Integer:
      return static_cast<double>(integer_);
    case ExprKind::Decimal:
      return decimal_.ToDouble();
    case ExprKind::Real:
      return real_;
    case ExprKind::Text:
      break;
  }
  ExprValue number;
  return ParseNumericText(text_, number) ? number.ToReal() : 0.0;
}

bool ExprValue::ToDecimal(core::Decimal& out) const {
  switch (kind_) {
    case ExprKind::Integer:
      out = integer_;
      return true;
    case ExprKind::Decimal:
      out = decimal_;
      return true;
    case ExprKind::Real:
      // A real is refused, which sends CompareNumbers to its comparison in doubles.
      return false;
    case ExprKind::Text:
      break;
  }
  ExprValue number;
  return ParseNumericText(text_, number) && number.ToDecimal(out);
}

std::int64_t ExprValue::ToInteger() const {
  switch (kind_) {
    case ExprKind::Integer:
      return integer_;
    case ExprKind::Decimal: {
      std::int64_t out;
      // The fraction is cut first, so -12.7 gives -12. A result past 64 bits becomes the limit on
      // the side of its sign.
      if (WholeInteger(decimal_.Truncated(0), out)) return out;
      return decimal_.Sign() < 0 ? std::numeric_limits<std::int64_t>::min()
                                 : std::numeric_limits<std::int64_t>::max();
    }
    case ExprKind::Real: {
      double t = std::trunc(real_);
      // This test must come before the range tests: both are false for a NaN, which would then
      // reach a cast with no defined result.
      if (!(t == t)) return 0;  // not a number
      // The bound lies just under 2^63 (about 9.223e18), so the cast below stays in range;
      // infinities end here too.
      if (t >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
      if (t <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
      return static_cast<std::int64_t>(t);
    }
    case ExprKind::Text:
      break;
  }
  ExprValue number;
  return ParseNumericText(text_, number) ? number.ToInteger() : 0;
}

std::string ExprValue::ToText() const {
  NumberTextBuffer buffer;
  return std::string(ToTextView(buffer));
}

std::string_view ExprValue::ToTextView(NumberTextBuffer& scratch) const {
  // For a text the view refers to the value's own text and `scratch` is untouched; for a number it
  // refers to `scratch`. Callers must keep both alive while they use it.
  return kind_ == ExprKind::Text ? text_ : NumberText(*this, scratch);
}

bool ExprValue::IsTrue() const {
  switch (kind_) {
    case ExprKind::Integer:
      return integer_ != 0;
    case ExprKind::Decimal:
      return !decimal_.IsZero();
    case ExprKind::Real:
      return real_ != 0;
    case ExprKind::Text:
      break;
  }
  // The numeric reading comes first, so "0.0" is false though it is not blank, while "abc" is
  // true.
  ExprValue number;
  if (ParseNumericText(text_, number)) return number.IsTrue();
  return text_.find_first_not_of(' ') != std::string_view::npos;
}

// ---- conversions and comparison ----

std::string_view NumberText(const ExprValue& number, NumberTextBuffer& buffer) {
  char* begin = buffer.chars;
  char* end = buffer.chars + sizeof(buffer.chars);
  switch (number.Kind()) {
    case ExprKind::Integer: {
      auto r = std::to_chars(begin, end, number.IntegerValue());
      return std::string_view(begin, static_cast<std::size_t>(r.ptr - begin));
    }
    case ExprKind::Decimal:
      return DecimalText(number.DecimalValue(), buffer);
    case ExprKind::Real: {
      double v = number.RealValue();
      // Below 1e18 a whole real fits 64 bits and prints as plain digits; to_chars on the double
      // could choose an exponent, such as "1e+15".
      if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e18) {
        auto r = std::to_chars(begin, end, static_cast<std::int64_t>(v));
        return std::string_view(begin, static_cast<std::size_t>(r.ptr - begin));
      }
      auto r = std::to_chars(begin, end, v);
      return std::string_view(begin, static_cast<std::size_t>(r.ptr - begin));
    }
    case ExprKind::Text:
      break;
  }
  return number.TextValue();
}

bool ParseNumericText(std::string_view text, ExprValue& out) {
  std::optional<core::Decimal> d = core::Decimal::Parse(text);
  // SetNumber never makes a Text, which ends the recursion in the conversions. On failure `out`
  // keeps its old value.
  if (d) out.SetNumber(*d);
  return d.has_value();
}

namespace {

int CompareNumbers(const ExprValue& a, const ExprValue& b) {
  if (a.Kind() == ExprKind::Integer && b.Kind() == ExprKind::Integer) {
    return a.IntegerValue() < b.IntegerValue() ? -1 : (a.IntegerValue() > b.IntegerValue() ? 1 : 0);
  }
  core::Decimal x, y;
  if (a.ToDecimal(x) && b.ToDecimal(y)) {
    auto order = x <=> y;
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
  }
  // Reached when a real is involved. With a NaN on either side both tests are false and the result
  // is 0.
  double p = a.ToReal(), q = b.ToReal();
  return p < q ? -1 : (p > q ? 1 : 0);
}

// A number against a text: numerically when the text reads as a number, else as texts.
int CompareMixed(const ExprValue& number, const ExprValue& text) {
  ExprValue parsed;
  if (ParseNumericText(text.TextValue(), parsed)) return CompareNumbers(number, parsed);
  NumberTextBuffer buffer;
  return core::CompareText(NumberText(number, buffer), text.TextValue(), false);
}

}  // namespace

int Compare(const ExprValue& a, const ExprValue& b) {
  if (a.IsNumeric() && b.IsNumeric()) return CompareNumbers(a, b);
  if (a.IsNumeric()) return CompareMixed(a, b);
  // CompareMixed takes the number as its left side, so the sign is turned round: "10" against 9
  // gives -1 there and 1 here.
  if (b.IsNumeric()) return -CompareMixed(b, a);
  return core::CompareText(a.TextValue(), b.TextValue(), false);
}

}  // namespace merix::rt
