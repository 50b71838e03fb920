/*
 * Does decimal arithmetic on whole-number units by widening to 256 bits and narrowing back once at
 * the end. Operators split their operands into a sign and a 128-bit magnitude, work on U256
 * values, and hand sign, magnitude and places to Make, which sheds places until the number fits
 * and builds the result through FromUnits. FromUnits is the gate that keeps units within 127 bits
 * and places within 0 to kMaxPlaces, and the helpers count on those bounds to stay inside 256
 * bits. Parse feeds the same path, and FromDouble goes through Parse.
 */
#include "runtime/core/decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace merix::core {
namespace {

// 2^127 - 1, a 39-digit number. Keeping magnitudes at or below it means a units value can be
// negated without overflowing Int128.
constexpr UInt128 kMaxMagnitude = (static_cast<UInt128>(1) << 127) - 1;

// Exact for n up to 38, since 10^39 no longer fits 128 bits. A zero or negative n gives 1.
UInt128 Pow10(int n) {
  UInt128 r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

// Zero counts as one digit, so the result is at least 1.
int DigitCount(UInt128 v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

UInt128 Magnitude(Int128 v) {
  // Converts before negating: unsigned negation is defined for the lowest Int128 too, where signed
  // negation would overflow.
  return v < 0 ? -static_cast<UInt128>(v) : static_cast<UInt128>(v);
}

// An unsigned 256-bit number, wide enough for the exact product of two 128-bit magnitudes and
// for a dividend scaled by up to 10^76; only what the arithmetic below needs.
struct U256 {
  std::array<std::uint64_t, 4> limb{};  // least significant first

  static U256 From(UInt128 v) {
    U256 r;
    r.limb[0] = static_cast<std::uint64_t>(v);
    r.limb[1] = static_cast<std::uint64_t>(v >> 64);
    return r;
  }
  bool FitsIn128() const { return limb[2] == 0 && limb[3] == 0; }
  UInt128 Low128() const { return (static_cast<UInt128>(limb[1]) << 64) | limb[0]; }
  bool IsZero() const { return limb[0] == 0 && limb[1] == 0 && limb[2] == 0 && limb[3] == 0; }

  // Multiplies by a small factor; the caller keeps the result within 256 bits.
  void MulSmall(std::uint64_t f) {
    UInt128 carry = 0;
    for (auto& l : limb) {
      // Cannot overflow: the largest limb times the largest factor plus a 64-bit carry stays below
      // 2^128. The carry out of the top limb is dropped, hence the limit placed on the caller.
      const UInt128 p = static_cast<UInt128>(l) * f + carry;
      l = static_cast<std::uint64_t>(p);
      carry = p >> 64;
    }
  }
  void MulPow10(int n) {
    // 10^19 is the largest power of ten that fits 64 bits, so big powers go in steps of 19: n = 30
    // multiplies by 10^19 and then by 10^11.
    for (; n >= 19; n -= 19) MulSmall(10000000000000000000ULL);
    if (n > 0) MulSmall(static_cast<std::uint64_t>(Pow10(n)));
  }
  // Divides by a small divisor and returns the remainder.
  std::uint64_t DivSmall(std::uint64_t d) {
    UInt128 rem = 0;
    for (int i = 3; i >= 0; --i) {
      // Long division from the top limb down. The remainder is below d, so cur / d fits one limb.
      const UInt128 cur = (rem << 64) | limb[i];
      limb[i] = static_cast<std::uint64_t>(cur / d);
      rem = cur % d;
    }
    return static_cast<std::uint64_t>(rem);
  }
  bool Bit(int i) const { return (limb[i / 64] >> (i % 64)) & 1; }
  void SetBit(int i) { limb[i / 64] |= std::uint64_t{1} << (i % 64); }
  int BitLength() const {
    // Skipping zero limbs matters for more than speed: __builtin_clzll is undefined for 0. With
    // limb[1] = 1 and nothing above it the length is 1 * 64 + 64 - 63 = 65.
    for (int i = 3; i >= 0; --i)
      if (limb[i] != 0) return i * 64 + 64 - __builtin_clzll(limb[i]);
    return 0;
  }
  friend std::strong_ordering operator<=>(const U256& a, const U256& b) {
    // The most significant differing limb decides, so the scan must run from the top down.
    for (int i = 3; i >= 0; --i)
      if (a.limb[i] != b.limb[i]) return a.limb[i] <=> b.limb[i];
    return std::strong_ordering::equal;
  }
  friend U256 operator+(U256 a, const U256& b) {
    UInt128 carry = 0;
    for (int i = 0; i < 4; ++i) {
      const UInt128 s = static_cast<UInt128>(a.limb[i]) + b.limb[i] + carry;
      a.limb[i] = static_cast<std::uint64_t>(s);
      carry = s >> 64;
    }
    return a;
  }
  friend U256 operator-(U256 a, const U256& b) {  // a >= b
    std::uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
      // If b's limb is all ones and a borrow comes in, bi wraps to 0. The test bi < borrow catches
      // this and passes the borrow on, as a.limb[i] < 0 could not.
      const std::uint64_t bi = b.limb[i] + borrow;
      borrow = (bi < borrow) || (a.limb[i] < bi) ? 1 : 0;
      a.limb[i] -= bi;
    }
    return a;
  }
};

U256 Multiply(UInt128 a, UInt128 b) {
  const std::uint64_t a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
  const std::uint64_t b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
  U256 r;
  const std::uint64_t as[2] = {a0, a1};
  const std::uint64_t bs[2] = {b0, b1};
  for (int i = 0; i < 2; ++i) {
    UInt128 carry = 0;
    for (int j = 0; j < 2; ++j) {
      // Schoolbook multiplication on 64-bit halves. Product, limb and carry together reach at most
      // 2^128 - 1, so p holds them exactly.
      const UInt128 p = static_cast<UInt128>(as[i]) * bs[j] + r.limb[i + j] + carry;
      r.limb[i + j] = static_cast<std::uint64_t>(p);
      carry = p >> 64;
    }
    // Row i has not touched limb i + 2 before this point, so the carry is assigned rather than
    // added.
    r.limb[i + 2] = static_cast<std::uint64_t>(carry);
  }
  return r;
}

// Quotient of a 256-bit dividend by a non-zero 128-bit divisor, cut toward zero.
U256 Divide(const U256& n, UInt128 d) {
  if (n.FitsIn128()) return U256::From(n.Low128() / d);
  U256 q;
  UInt128 rem = 0;
  // Binary long division: brings down one dividend bit at a time, starting at the highest set bit,
  // and keeps rem below d after each step.
  for (int i = n.BitLength() - 1; i >= 0; --i) {
    const bool top = rem >> 127;  // the shifted remainder would need a 129th bit
    rem = (rem << 1) | (n.Bit(i) ? 1 : 0);
    if (top || rem >= d) {
      // When top is set, the bit lost in the shift is made good here: unsigned subtraction wraps
      // modulo 2^128 and leaves the true remainder, which is below d.
      rem -= d;
      q.SetBit(i);
    }
  }
  return q;
}

[[noreturn]] void Overflow() {
  throw DecimalError("Desbordamiento: el resultado de la operación decimal es demasiado grande");
}

// A Decimal of a sign, a magnitude and places: places past kMaxPlaces, and places that the
// magnitude cannot keep in 127 bits, are cut off toward zero; a whole part too large overflows.
Decimal Make(bool negative, U256 magnitude, int places) {
  // Drops the last digit until both limits are met; repeated cuts give the same digits as a single
  // cut. 12345 at 32 places becomes 123 at 30. With no places left, another division would change
  // the whole part, so it raises the error instead.
  while (places > Decimal::kMaxPlaces || !magnitude.FitsIn128() ||
         magnitude.Low128() > kMaxMagnitude) {
    if (places == 0) Overflow();
    magnitude.DivSmall(10);
    --places;
  }
  const Int128 m = static_cast<Int128>(magnitude.Low128());
  // Places and magnitude are now in FromUnits' range, so it does not call back into Make. A
  // negative zero becomes plain 0 here.
  return Decimal::FromUnits(negative ? -m : m, places);
}

// Both magnitudes at the larger of the two places.
struct Aligned {
  U256 a, b;
  int places;
};
Aligned Align(const Decimal& a, const Decimal& b) {
  Aligned r{U256::From(Magnitude(a.Units())), U256::From(Magnitude(b.Units())),
            std::max(a.Places(), b.Places())};
  // At most 30 places are added to a magnitude below 2^127, giving less than 2^227, which leaves
  // room for a sum as well.
  r.a.MulPow10(r.places - a.Places());
  r.b.MulPow10(r.places - b.Places());
  return r;
}

Decimal AddSigned(const Decimal& a, const Decimal& b, bool negate_b) {
  const bool na = a.Sign() < 0;
  // Subtraction is addition with b's sign flipped. For 1.10 - 2.5 the aligned magnitudes are 110
  // and 250 with unlike signs, so the smaller is taken from the larger and the larger one's sign
  // is used: -1.40.
  const bool nb = (b.Sign() < 0) != negate_b;
  const Aligned x = Align(a, b);
  if (na == nb) return Make(na, x.a + x.b, x.places);
  if (x.a >= x.b) return Make(na, x.a - x.b, x.places);
  return Make(nb, x.b - x.a, x.places);
}

std::string MagnitudeText(UInt128 m, int places) {
  std::string digits;
  // The loop body runs at least once so that zero yields "0".
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  } while (m != 0);
  if (places == 0) return digits;
  // Pads so that a digit stands before the point: 5 with 2 places becomes "005" and then "0.05".
  if (static_cast<int>(digits.size()) <= places)
    digits.insert(0, static_cast<std::size_t>(places) + 1 - digits.size(), '0');
  digits.insert(digits.size() - static_cast<std::size_t>(places), 1, '.');
  return digits;
}

}  // namespace

Decimal Decimal::FromUnits(Int128 units, int places) {
  // Negative places raise the same error as a magnitude past the limit.
  if (places < 0 || Magnitude(units) > kMaxMagnitude) Overflow();
  if (places > kMaxPlaces) return Make(units < 0, U256::From(Magnitude(units)), places);
  Decimal d;
  d.units_ = units;
  d.places_ = places;
  return d;
}

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  std::size_t i = 0, end = text.size();
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  bool negative = false;
  if (i < end && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  U256 magnitude;
  int places = 0, digits = 0, significant = 0;
  bool point = false;
  for (; i < end; ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      ++digits;
      // Leading zeros do not count as significant. Up to 76 significant digits stay below 10^76
      // and so within 256 bits; a 77th refuses the text, even after the point.
      if (significant > 0 || c != '0') ++significant;
      if (significant > 76) return std::nullopt;
      magnitude.MulSmall(10);
      magnitude = magnitude + U256::From(static_cast<UInt128>(c - '0'));
      if (point) ++places;
    } else {
      return std::nullopt;
    }
  }
  // Refuses empty text, a lone sign and a lone point.
  if (digits == 0) return std::nullopt;
  try {
    return Make(negative, magnitude, places);
  } catch (const DecimalError&) {
    return std::nullopt;
  }
}

Decimal Decimal::FromDouble(double value) {
  if (!std::isfinite(value)) throw DecimalError("El número no es un valor finito");
  // Fixed notation has no exponent, so a very large or very small double runs to more than 300
  // characters. Parse then cuts tiny values past 30 places, and its nullopt for huge ones becomes
  // an overflow error below.
  std::array<char, 400> buffer{};
  const auto res =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  std::optional<Decimal> d = Parse(std::string_view(buffer.data(), res.ptr - buffer.data()));
  if (!d) Overflow();
  return *d;
}

std::string Decimal::ToString() const {
  std::string text = MagnitudeText(Magnitude(units_), places_);
  return units_ < 0 ? "-" + text : text;
}

std::string Decimal::ToString(int places) const {
  return Rounded(places).ToString();
}

double Decimal::ToDouble() const {
  // Reading the text back rounds once, to the nearest double; dividing the units by a power of ten
  // in floating point could round several times.
  const std::string text = ToString();
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

Decimal Decimal::Rounded(int places) const {
  if (places < 0) places = 0;
  if (places >= places_) {
    U256 m = U256::From(Magnitude(units_));
    m.MulPow10(std::min(places, kMaxPlaces) - places_);
    if (!m.FitsIn128() || m.Low128() > kMaxMagnitude) return *this;  // cannot show more zeros
    return Make(units_ < 0, m, std::min(places, kMaxPlaces));
  }
  // The weight of the dropped digits. For 0.105 to 2 places unit is 10, rest is 5 and m is 10;
  // since 5 >= 10 - 5, m becomes 11, that is 0.11.
  const UInt128 unit = Pow10(places_ - places);
  UInt128 m = Magnitude(units_);
  const UInt128 rest = m % unit;
  m /= unit;
  if (rest >= unit - rest) ++m;  // half or more: away from zero
  return Make(units_ < 0, U256::From(m), places);
}

Decimal Decimal::Truncated(int places) const {
  if (places < 0) places = 0;
  // Adding zeros rounds nothing, so Rounded can do it for both.
  if (places >= places_) return Rounded(places);
  const UInt128 m = Magnitude(units_) / Pow10(places_ - places);
  return Make(units_ < 0, U256::From(m), places);
}

bool Decimal::Fits(DecimalType type) const {
  if (type.digits <= 0 || type.places < 0 || type.places > type.digits) return false;
  // Digits are counted after rounding, because rounding can add one: 999.995 in 5 digits with 2
  // places becomes 1000.00, six digits, and does not fit. Rounded may also return other places
  // than asked when the zeros do not fit or type.places is above kMaxPlaces, so the places are
  // compared too.
  const Decimal r = Rounded(type.places);
  return r.places_ == type.places && DigitCount(Magnitude(r.units_)) <= type.digits;
}

Decimal Decimal::Stored(DecimalType type) const {
  if (!Fits(type))
    throw DecimalError("El valor " + ToString() + " no cabe en un número de " +
                       std::to_string(type.digits) + " dígitos con " + std::to_string(type.places) +
                       " decimales");
  return Rounded(type.places);
}

std::int64_t Decimal::ToStored(DecimalType type) const {
  const Decimal r = Stored(type);
  // A type may allow more digits than 64 bits hold, so passing Fits is not enough. The bound is
  // symmetric and also refuses the lowest int64 value.
  if (Magnitude(r.units_) > static_cast<UInt128>(std::numeric_limits<std::int64_t>::max()))
    Overflow();
  return static_cast<std::int64_t>(r.units_);
}

std::int64_t Decimal::ToInt64() const {
  const Decimal whole = Truncated(0);
  if (Magnitude(whole.units_) > static_cast<UInt128>(std::numeric_limits<std::int64_t>::max()))
    Overflow();
  return static_cast<std::int64_t>(whole.units_);
}

Decimal Decimal::operator-() const {
  return FromUnits(-units_, places_);
}

Decimal operator+(const Decimal& a, const Decimal& b) {
  return AddSigned(a, b, false);
}
Decimal operator-(const Decimal& a, const Decimal& b) {
  return AddSigned(a, b, true);
}

Decimal operator*(const Decimal& a, const Decimal& b) {
  // Places add up: 1.10 * 1.5 is 110 * 15 = 1650 at 3 places, 1.650. The sum can reach 60 places,
  // which Make cuts back to kMaxPlaces.
  return Make((a.Sign() < 0) != (b.Sign() < 0), Multiply(Magnitude(a.units_), Magnitude(b.units_)),
              a.places_ + b.places_);
}

Decimal operator/(const Decimal& a, const Decimal& b) {
  if (b.IsZero()) throw DecimalError("División por cero");
  // a / b at q places is a.units * 10^(q + b.places - a.places) / b.units, cut toward zero. The
  // scaled dividend must stay within 256 bits; fewer places are kept when it would not.
  const UInt128 ma = Magnitude(a.units_);
  int q = std::max(Decimal::kQuotientPlaces, a.places_);
  int scale = q + b.places_ - a.places_;
  // A magnitude of k digits is below 10^k, so scaling by 10^(76 - k) stays below 10^76 and within
  // 256 bits. For 1 / 3, q and scale are both 20, well under the room of 75.
  const int room = 76 - DigitCount(ma);
  if (scale > room) {
    q -= scale - room;
    scale = room;
  }
  U256 n = U256::From(ma);
  n.MulPow10(scale);
  return Make((a.Sign() < 0) != (b.Sign() < 0), Divide(n, Magnitude(b.units_)), q);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  if (a.Sign() != b.Sign()) return a.Sign() <=> b.Sign();
  const Aligned x = Align(a, b);
  // For two negatives the larger magnitude is the smaller value, so the sides swap: -1.5 and -1.25
  // align to 150 and 125, and -1.5 sorts first.
  return a.Sign() < 0 ? x.b <=> x.a : x.a <=> x.b;
}

}  // namespace merix::core
