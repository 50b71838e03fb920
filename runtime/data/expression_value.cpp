#include "runtime/data/expression_value.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "runtime/core/locale.h"

namespace merix::rt {

namespace {

__extension__ typedef unsigned __int128 UInt128;

constexpr int kMaxDigits = 38;  // every count of units below 10^38 fits 128 bits

ExprInt128 Pow10(int n) {
  ExprInt128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// units * 10^n, false on overflow.
bool ScaleUp(ExprInt128 units, int n, ExprInt128& out) {
  ExprInt128 r = units;
  for (int i = 0; i < n; ++i)
    if (__builtin_mul_overflow(r, 10, &r)) return false;
  out = r;
  return true;
}

// n / d rounded half away from zero.
ExprInt128 DivideRounded(ExprInt128 n, ExprInt128 d) {
  ExprInt128 q = n / d, r = n % d;
  if (r < 0) r = -r;
  ExprInt128 ad = d < 0 ? -d : d;
  if (r >= ad - r) q += ((n < 0) != (d < 0)) ? -1 : 1;
  return q;
}

// Both operands brought to the larger scale.
bool Align(const ExprDecimal& a, const ExprDecimal& b, ExprInt128& ua, ExprInt128& ub, int& scale) {
  scale = a.Scale() > b.Scale() ? a.Scale() : b.Scale();
  return ScaleUp(a.Units(), scale - a.Scale(), ua) && ScaleUp(b.Units(), scale - b.Scale(), ub);
}

std::size_t WriteDigits(UInt128 v, char* out) {  // digits of v, most significant first
  char tmp[48];
  std::size_t n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  for (std::size_t i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  return n;
}

std::string_view DecimalText(const ExprDecimal& value, NumberBuffer& buffer) {
  ExprDecimal d = value.Normalized();
  char* p = buffer.chars;
  ExprInt128 units = d.Units();
  UInt128 magnitude =
      units < 0 ? UInt128(0) - static_cast<UInt128>(units) : static_cast<UInt128>(units);
  if (units < 0) *p++ = '-';
  char digits[48];
  std::size_t n = WriteDigits(magnitude, digits);
  auto scale = static_cast<std::size_t>(d.Scale());
  if (scale == 0) {
    for (std::size_t i = 0; i < n; ++i) *p++ = digits[i];
  } else {
    std::size_t whole = n > scale ? n - scale : 0;
    if (whole == 0) *p++ = '0';
    for (std::size_t i = 0; i < whole; ++i) *p++ = digits[i];
    *p++ = '.';
    for (std::size_t i = n; i < scale; ++i) *p++ = '0';
    for (std::size_t i = whole; i < n; ++i) *p++ = digits[i];
  }
  return std::string_view(buffer.chars, static_cast<std::size_t>(p - buffer.chars));
}

}  // namespace

// ---- ExprDecimal ----

ExprDecimal::ExprDecimal(ExprInt128 units, int scale) : units_(units), scale_(scale) {}

std::optional<ExprDecimal> ExprDecimal::Parse(std::string_view text) {
  std::size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  while (n > i && text[n - 1] == ' ') --n;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  ExprInt128 units = 0;
  int digits = 0, scale = 0;
  bool point = false;
  for (; i < n; ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    if (units != 0 || c != '0') ++digits;
    if (digits > kMaxDigits) return std::nullopt;
    units = units * 10 + (c - '0');
    if (point) ++scale;
    if (scale > kMaxScale) return std::nullopt;
  }
  bool any_digit = false;
  for (char c : text)
    if (c >= '0' && c <= '9') any_digit = true;
  if (!any_digit) return std::nullopt;
  return ExprDecimal(negative ? -units : units, scale);
}

ExprDecimal ExprDecimal::Normalized() const {
  ExprInt128 u = units_;
  int s = scale_;
  while (s > 0 && u % 10 == 0) {
    u /= 10;
    --s;
  }
  return ExprDecimal(u, s);
}

ExprDecimal ExprDecimal::Truncated() const {
  return ExprDecimal(units_ / Pow10(scale_), 0);
}

bool ExprDecimal::ToInteger(std::int64_t& out) const {
  ExprDecimal n = Normalized();
  if (n.scale_ != 0) return false;
  if (n.units_ > std::numeric_limits<std::int64_t>::max() ||
      n.units_ < std::numeric_limits<std::int64_t>::min())
    return false;
  out = static_cast<std::int64_t>(n.units_);
  return true;
}

double ExprDecimal::ToReal() const {
  return static_cast<double>(units_) / static_cast<double>(Pow10(scale_));
}

bool ExprDecimal::Add(const ExprDecimal& a, const ExprDecimal& b, ExprDecimal& out) {
  ExprInt128 ua, ub, sum;
  int scale;
  if (!Align(a, b, ua, ub, scale) || __builtin_add_overflow(ua, ub, &sum)) return false;
  out = ExprDecimal(sum, scale);
  return true;
}

bool ExprDecimal::Subtract(const ExprDecimal& a, const ExprDecimal& b, ExprDecimal& out) {
  return Add(a, b.Negated(), out);
}

bool ExprDecimal::Multiply(const ExprDecimal& a, const ExprDecimal& b, ExprDecimal& out) {
  ExprDecimal x = a.Normalized(), y = b.Normalized();
  ExprInt128 product;
  if (__builtin_mul_overflow(x.units_, y.units_, &product)) return false;
  int scale = x.scale_ + y.scale_;
  if (scale > kMaxScale) {
    product = DivideRounded(product, Pow10(scale - kMaxScale));
    scale = kMaxScale;
  }
  out = ExprDecimal(product, scale);
  return true;
}

bool ExprDecimal::Divide(const ExprDecimal& a, const ExprDecimal& b, ExprDecimal& out) {
  // result units at scale s = a.units * 10^(s - a.scale + b.scale) / b.units
  int s = kDivisionScale;
  if (a.scale_ > s) s = a.scale_;
  if (b.scale_ > s) s = b.scale_;
  for (; s >= 0; --s) {
    int shift = s - a.scale_ + b.scale_;
    ExprInt128 numerator = a.units_, denominator = b.units_;
    bool fits = shift >= 0 ? ScaleUp(numerator, shift, numerator)
                           : ScaleUp(denominator, -shift, denominator);
    if (fits) {
      out = ExprDecimal(DivideRounded(numerator, denominator), s).Normalized();
      return true;
    }
  }
  return false;
}

bool ExprDecimal::Modulo(const ExprDecimal& a, const ExprDecimal& b, ExprDecimal& out) {
  ExprInt128 ua, ub;
  int scale;
  if (!Align(a, b, ua, ub, scale)) return false;
  out = ExprDecimal(ua % ub, scale);
  return true;
}

int ExprDecimal::Compare(const ExprDecimal& a, const ExprDecimal& b) {
  ExprInt128 ua, ub;
  int scale;
  if (!Align(a, b, ua, ub, scale)) {
    double x = a.ToReal(), y = b.ToReal();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  return ua < ub ? -1 : (ua > ub ? 1 : 0);
}

std::string ExprDecimal::ToText() const {
  NumberBuffer buffer;
  return std::string(DecimalText(*this, buffer));
}

// ---- Value ----

Value& Value::operator=(const Value& other) {
  if (this == &other) return *this;
  kind_ = other.kind_;
  integer_ = other.integer_;
  decimal_ = other.decimal_;
  real_ = other.real_;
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

Value Value::Integer(std::int64_t v) {
  Value out;
  out.SetInteger(v);
  return out;
}

Value Value::Decimal(const ExprDecimal& v) {
  Value out;
  out.SetDecimal(v);
  return out;
}

Value Value::Real(double v) {
  Value out;
  out.SetReal(v);
  return out;
}

Value Value::Text(std::string_view v) {
  Value out;
  out.SetText(v);
  return out;
}

void Value::SetText(std::string_view v) {
  StartBuffer().assign(v);
  CommitBuffer();
}

double Value::ToReal() const {
  switch (kind_) {
    case ValueKind::Integer:
      return static_cast<double>(integer_);
    case ValueKind::Decimal:
      return decimal_.ToReal();
    case ValueKind::Real:
      return real_;
    case ValueKind::Text:
      break;
  }
  Value number;
  return ParseNumericText(text_, number) ? number.ToReal() : 0.0;
}

bool Value::ToDecimal(ExprDecimal& out) const {
  switch (kind_) {
    case ValueKind::Integer:
      out = ExprDecimal::FromInteger(integer_);
      return true;
    case ValueKind::Decimal:
      out = decimal_;
      return true;
    case ValueKind::Real:
      return false;
    case ValueKind::Text:
      break;
  }
  Value number;
  return ParseNumericText(text_, number) && number.ToDecimal(out);
}

std::int64_t Value::ToInteger() const {
  switch (kind_) {
    case ValueKind::Integer:
      return integer_;
    case ValueKind::Decimal: {
      ExprDecimal whole = decimal_.Truncated();
      std::int64_t out;
      if (whole.ToInteger(out)) return out;
      return whole.IsNegative() ? std::numeric_limits<std::int64_t>::min()
                                : std::numeric_limits<std::int64_t>::max();
    }
    case ValueKind::Real: {
      double t = std::trunc(real_);
      if (!(t == t)) return 0;  // not a number
      if (t >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
      if (t <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
      return static_cast<std::int64_t>(t);
    }
    case ValueKind::Text:
      break;
  }
  Value number;
  return ParseNumericText(text_, number) ? number.ToInteger() : 0;
}

std::string Value::ToText() const {
  NumberBuffer buffer;
  return std::string(ToTextView(buffer));
}

std::string_view Value::ToTextView(NumberBuffer& scratch) const {
  return kind_ == ValueKind::Text ? text_ : NumberText(*this, scratch);
}

bool Value::IsTrue() const {
  switch (kind_) {
    case ValueKind::Integer:
      return integer_ != 0;
    case ValueKind::Decimal:
      return !decimal_.IsZero();
    case ValueKind::Real:
      return real_ != 0;
    case ValueKind::Text:
      break;
  }
  Value number;
  if (ParseNumericText(text_, number)) return number.IsTrue();
  return text_.find_first_not_of(' ') != std::string_view::npos;
}

// ---- conversions and comparison ----

std::string_view NumberText(const Value& number, NumberBuffer& buffer) {
  char* begin = buffer.chars;
  char* end = buffer.chars + sizeof(buffer.chars);
  switch (number.Kind()) {
    case ValueKind::Integer: {
      auto r = std::to_chars(begin, end, number.IntegerValue());
      return std::string_view(begin, static_cast<std::size_t>(r.ptr - begin));
    }
    case ValueKind::Decimal:
      return DecimalText(number.DecimalValue(), buffer);
    case ValueKind::Real: {
      double v = number.RealValue();
      if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e18) {
        auto r = std::to_chars(begin, end, static_cast<std::int64_t>(v));
        return std::string_view(begin, static_cast<std::size_t>(r.ptr - begin));
      }
      auto r = std::to_chars(begin, end, v);
      return std::string_view(begin, static_cast<std::size_t>(r.ptr - begin));
    }
    case ValueKind::Text:
      break;
  }
  return number.TextValue();
}

bool ParseNumericText(std::string_view text, Value& out) {
  std::optional<ExprDecimal> d = ExprDecimal::Parse(text);
  if (!d) return false;
  std::int64_t whole;
  if (d->ToInteger(whole))
    out.SetInteger(whole);
  else
    out.SetDecimal(*d);
  return true;
}

namespace {

int CompareNumbers(const Value& a, const Value& b) {
  if (a.Kind() == ValueKind::Integer && b.Kind() == ValueKind::Integer) {
    return a.IntegerValue() < b.IntegerValue() ? -1 : (a.IntegerValue() > b.IntegerValue() ? 1 : 0);
  }
  ExprDecimal x, y;
  if (a.ToDecimal(x) && b.ToDecimal(y)) return ExprDecimal::Compare(x, y);
  double p = a.ToReal(), q = b.ToReal();
  return p < q ? -1 : (p > q ? 1 : 0);
}

// A number against a text: numerically when the text reads as a number, else as texts.
int CompareMixed(const Value& number, const Value& text) {
  Value parsed;
  if (ParseNumericText(text.TextValue(), parsed)) return CompareNumbers(number, parsed);
  NumberBuffer buffer;
  return core::CompareText(NumberText(number, buffer), text.TextValue(), false);
}

}  // namespace

int Compare(const Value& a, const Value& b) {
  if (a.IsNumeric() && b.IsNumeric()) return CompareNumbers(a, b);
  if (a.IsNumeric()) return CompareMixed(a, b);
  if (b.IsNumeric()) return -CompareMixed(b, a);
  return core::CompareText(a.TextValue(), b.TextValue(), false);
}

}  // namespace merix::rt
