// StoredDecimal<Size, Places>: the record member that holds a DECIMAL(Size, Places) field. It
// keeps the field's stored form (the whole count of 10^-Places units) and knows its shape, and a
// value goes in and comes out only as a Decimal: stored rounded half away from zero, refused with
// DecimalError when it has more digits than the field holds, in which case the member keeps what
// it had. Integers and doubles are refused at compile time, since 5 could mean 5.00 or 5 units.
//
//   core::StoredDecimal<7, 2> total;       // DECIMAL(7,2): 13 digits, 2 of them places
//   total = *Decimal::Parse("1234.565");   // stored as 1234.57
//   total.Value().ToString();              // "1234.57"
//   total = Decimal(5);                    // 5.00; `total = 5` does not compile
//
// Storage reads and writes the units through StoredUnits and FromStoredUnits; nothing else
// should.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "runtime/core/decimal.h"

namespace merix::core {

template <int Size, int Places>
class StoredDecimal {
 public:
  static constexpr DecimalType kType = DecimalType::Packed(Size, Places);
  static constexpr int kSize = Size;
  static constexpr int kPlaces = Places;
  static_assert(Size >= 1 && kType.digits <= 18, "the units must fit 64 bits");
  static_assert(Places >= 0 && Places <= kType.digits, "more places than digits");

  constexpr StoredDecimal() = default;
  StoredDecimal(const Decimal& value) : units_(value.ToStored(kType)) {}  // NOLINT: by design
  template <class T>
  requires std::integral<T> || std::floating_point<T> StoredDecimal(T)
  = delete;
  template <class T>
  requires std::integral<T> || std::floating_point<T> StoredDecimal& operator=(T) = delete;

  Decimal Value() const { return Decimal::FromStored(units_, kType); }
  operator Decimal() const { return Value(); }  // NOLINT: reads as the exact decimal

  // Whether `value` can be stored here (after rounding to the field's places).
  static bool Fits(const Decimal& value) { return value.Fits(kType); }

  // The stored form, for the storage layer only.
  std::int64_t StoredUnits() const { return units_; }
  static StoredDecimal FromStoredUnits(std::int64_t units) {
    StoredDecimal d;
    d.units_ = units;
    return d;
  }

 private:
  std::int64_t units_ = 0;
};

template <class T>
struct IsStoredDecimal : std::false_type {};
template <int Size, int Places>
struct IsStoredDecimal<StoredDecimal<Size, Places>> : std::true_type {};

}  // namespace merix::core
