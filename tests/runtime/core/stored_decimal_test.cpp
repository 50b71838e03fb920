// The record member of a DECIMAL field: values go in and out as Decimal, rounded to the field's
// places; a value with too many digits is refused and the member keeps what it had.
#include "runtime/core/stored_decimal.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace merix::core {
namespace {

using Monto = StoredDecimal<7, 2>;  // 13 digits, 2 places
using Tasa = StoredDecimal<4, 3>;   // 7 digits, 3 places

// A bare number could mean units or a whole value; only a Decimal is taken.
static_assert(std::is_assignable_v<Monto&, Decimal>);
static_assert(!std::is_assignable_v<Monto&, int>);
static_assert(!std::is_assignable_v<Monto&, std::int64_t>);
static_assert(!std::is_assignable_v<Monto&, double>);
static_assert(!std::is_constructible_v<Monto, long>);
static_assert(sizeof(Monto) == sizeof(std::int64_t));

TEST(StoredDecimal, StoresRoundedToItsPlacesAndRefusesWhatDoesNotFit) {
  struct Case {
    const char* value;
    const char* monto;  // as read back; nullptr: refused
    const char* tasa;
  };
  const Case cases[] = {
      {"1234.565", "1234.57", "1234.565"},   {"-1234.565", "-1234.57", "-1234.565"},
      {"-0.005", "-0.01", "-0.005"},         {"1.0005", "1.00", "1.001"},
      {"9999.9995", "10000.00", nullptr},    {"99999999999.99", "99999999999.99", nullptr},
      {"100000000000.00", nullptr, nullptr}, {"0", "0.00", "0.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const Decimal value = *Decimal::Parse(c.value);
    Monto monto = Decimal::FromUnits(4200, 2);
    Tasa tasa = Decimal::FromUnits(4200, 3);
    if (c.monto) {
      monto = value;
      EXPECT_EQ(monto.Value().ToString(), c.monto);
      EXPECT_TRUE(Monto::Fits(value));
    } else {
      EXPECT_THROW(monto = value, DecimalError);
      EXPECT_EQ(monto.Value().ToString(), "42.00");
      EXPECT_FALSE(Monto::Fits(value));
    }
    if (c.tasa) {
      tasa = value;
      EXPECT_EQ(tasa.Value().ToString(), c.tasa);
    } else {
      EXPECT_THROW(tasa = value, DecimalError);
      EXPECT_EQ(tasa.Value().ToString(), "4.200");
    }
  }
}

TEST(StoredDecimal, ReadsAsTheExactDecimalOfItsStoredUnits) {
  const Monto monto = Monto::FromStoredUnits(-12345);
  EXPECT_EQ(monto.StoredUnits(), -12345);
  EXPECT_EQ(monto.Value(), *Decimal::Parse("-123.45"));
  const Decimal doble = monto.Value() * 2;  // arithmetic goes through Decimal
  EXPECT_EQ(doble.ToString(), "-246.90");
  EXPECT_EQ(Monto().Value().ToString(), "0.00");
}

}  // namespace
}  // namespace merix::core
