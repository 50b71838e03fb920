// Decimal: exact fixed-point numbers for money and rates, the values of DECIMAL(n,p) fields.
//
// A Decimal is a whole number of 10^-places units (places 0 to 30) held in 128 bits. Sums and
// products are exact (up to 30 places, cut past them); a quotient carries at least 20 places, cut
// (never rounded) past them, so that storing it rounds exactly as the true quotient would. Storing
// into DECIMAL(n,p) rounds half away from zero: 0.105 stored with 2 places is 0.11 and -0.005 is
// -0.01. A result that does not fit raises DecimalError; nothing ever wraps. Money never passes
// through double: only REAL fields convert, with FromDouble and ToDouble.
//
//   Decimal rate = *Decimal::Parse("10.5");
//   Decimal vat = (rate / 100 * *Decimal::Parse("1.00")).Stored(DecimalType{13, 2});  // 0.11
//   vat.ToString();  // "0.11"
//
// A field's stored form is the integer count of 10^-p units (ToStored / FromStored). Formatting
// by pictures lives in picture.h.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace merix::core {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// The shape of a DECIMAL field: at most `digits` digits in all, `places` of them after the point.
struct DecimalType {
  int digits = 0;
  int places = 0;
  // A packed decimal of `bytes` bytes holds 2 * bytes - 1 digits and a sign: DECIMAL(7,2) of the
  // data files holds 13 digits, DECIMAL(3,2) holds 5.
  static constexpr DecimalType Packed(int bytes, int places) { return {2 * bytes - 1, places}; }
  friend bool operator==(const DecimalType&, const DecimalType&) = default;
};

// Overflow, division by zero, or a value that does not fit its field. what() is a Spanish text
// that can be shown to the user.
class DecimalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Decimal {
 public:
  static constexpr int kMaxPlaces = 30;
  static constexpr int kQuotientPlaces = 20;

  constexpr Decimal() = default;
  template <std::integral T>
  constexpr Decimal(T value) : units_(value) {}  // NOLINT: integers mix freely with decimals

  // `units` times 10^-places: FromUnits(-123456, 2) is -1234.56.
  static Decimal FromUnits(Int128 units, int places);
  // Plain decimal text: optional blanks, an optional sign, digits with an optional point
  // ("-1234.56", " +.5 ", "7."). Anything else, or a value that cannot be held, gives nullopt.
  static std::optional<Decimal> Parse(std::string_view text);
  // The shortest decimal that reads back as the same double (0.1 gives 0.1, not
  // 0.1000000000000000055...). Infinities and NaN raise DecimalError.
  static Decimal FromDouble(double value);

  // Plain text with the places the value carries: "-1234.56", "0.10", "5".
  std::string ToString() const;
  // Plain text with exactly `places` places (rounded half away from zero).
  std::string ToString(int places) const;
  double ToDouble() const;

  int Places() const { return places_; }
  Int128 Units() const { return units_; }  // the value is Units() * 10^-Places()
  int Sign() const { return units_ < 0 ? -1 : units_ > 0 ? 1 : 0; }
  bool IsZero() const { return units_ == 0; }

  // To `places` places: half away from zero, or cut toward zero. Asking for more places than the
  // value carries adds zeros.
  Decimal Rounded(int places) const;
  Decimal Truncated(int places) const;

  // Storing into a DECIMAL field: rounded to its places; DecimalError when it has too many digits.
  bool Fits(DecimalType type) const;
  Decimal Stored(DecimalType type) const;
  std::int64_t ToStored(DecimalType type) const;  // the count of 10^-p units
  static Decimal FromStored(std::int64_t units, DecimalType type) {
    return FromUnits(units, type.places);
  }

  // The packed byte form of a DECIMAL field, as it stands in byte data: PackedSize(type) bytes
  // of two digits each, most significant first, the last half byte the sign (0xC plus, 0xD
  // minus; 0xF reads as plus). The places are the field's, not part of the bytes:
  //   12.34 in DECIMAL(5,2) is the three bytes 01 23 4C, -5 in DECIMAL(3,0) the two 00 5D.
  // FromPacked gives nullopt for a half byte that is neither a digit nor a sign where it stands;
  // ToPacked false (and `out` untouched) when the value, rounded to the places, does not fit or
  // `out` has another size.
  static constexpr int PackedSize(DecimalType type) { return type.digits / 2 + 1; }
  static std::optional<Decimal> FromPacked(std::span<const std::uint8_t> bytes, int places);
  bool ToPacked(DecimalType type, std::span<std::uint8_t> out) const;

  // The whole part, cut toward zero; DecimalError when it does not fit 64 bits.
  std::int64_t ToInt64() const;

  Decimal operator-() const;
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  friend Decimal operator/(const Decimal& a, const Decimal& b);  // DecimalError when b is 0
  Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
  Decimal& operator-=(const Decimal& b) { return *this = *this - b; }
  Decimal& operator*=(const Decimal& b) { return *this = *this * b; }
  Decimal& operator/=(const Decimal& b) { return *this = *this / b; }

  // By value: 1.10 == 1.1.
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

 private:
  Int128 units_ = 0;
  int places_ = 0;
};

}  // namespace merix::core
