/*
 * Checks decimal arithmetic from text to stored form: sums and products are exact, quotients are
 * cut at a fixed depth, and rounding goes half away from zero when a value is brought to fewer
 * places. D builds most operands, and comparing ToString results checks the count of places as
 * well as the value. Results that do not fit throw DecimalError.
 */
#include "runtime/core/decimal.h"

#include <gtest/gtest.h>

namespace merix::core {
namespace {

// Packed(n, places) holds 2n - 1 digits, the last half byte being the sign: 7 bytes give 13.
constexpr DecimalType kAmount = DecimalType::Packed(7, 2);  // 13 digits, 2 places
constexpr DecimalType kRate = DecimalType::Packed(3, 2);    // 5 digits, 2 places

// A text that does not parse fails the test but yields zero, so the caller runs on; ASSERT_TRUE
// cannot be used in a function that returns a value.
Decimal D(std::string_view text) {
  std::optional<Decimal> d = Decimal::Parse(text);
  if (!d) ADD_FAILURE() << "no se leyó " << text;
  return d.value_or(Decimal());
}

// Rounded also pads, 1.1 becoming 1.10, and a value that rounds to zero loses its minus. In the
// first row 10.5 / 100 * 1.00 is 0.105, a tie that goes up to 0.11.
TEST(Decimal, StoringRoundsHalfAwayFromZero) {
  struct Case {
    Decimal value;
    int places;
    const char* stored;
  };
  const Case cases[] = {
      {D("10.5") / 100 * D("1.00"), 2, "0.11"},  // 10.5% of 1.00
      {D("-0.005"), 2, "-0.01"},
      {D("0.005"), 2, "0.01"},
      {D("0.00499999"), 2, "0.00"},
      {D("-2.5"), 0, "-3"},
      {D("1234.565"), 2, "1234.57"},
      {D("1.1"), 2, "1.10"},
      {D("7"), 3, "7.000"},
      {D("-0.004"), 2, "0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.ToString());
    EXPECT_EQ(c.value.Rounded(c.places).ToString(), c.stored);
  }
  EXPECT_EQ(D("-1234.565").ToStored(kAmount), -123457);
  EXPECT_EQ(D("21").ToStored(kRate), 2100);
}

// 1/3 is cut to a run of threes, so times 3 it falls just short of 1, and rounding brings back
// 1.00. 0.01 / 2 must keep its 0.005 whole, or the tie would be lost.
TEST(Decimal, QuotientsKeepEnoughPlacesToStoreExactly) {
  struct Case {
    Decimal a, b;
    int places;
    const char* stored;
  };
  const Case cases[] = {
      {D("1"), D("3"), 2, "0.33"},
      {D("2"), D("3"), 2, "0.67"},
      {D("0.01"), D("2"), 2, "0.01"},  // exactly half a cent: away from zero
      {D("-0.01"), D("2"), 2, "-0.01"},
      {D("100"), D("121"), 2, "0.83"},  // net part of a price with 21% VAT
      {D("1210.00"), D("1.21"), 2, "1000.00"},
      {D("1"), D("7"), 15, "0.142857142857143"},
      {D("99999999999.99"), D("0.01"), 0, "9999999999999"},
      {D("1") / D("3") * 3, Decimal(1), 2, "1.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.ToString() + " / " + c.b.ToString());
    EXPECT_EQ((c.a / c.b).Rounded(c.places).ToString(), c.stored);
  }
  // Cut, never rounded, past the quotient's places: 2/3 keeps 20 sixes and no 7.
  EXPECT_EQ((D("2") / 3).ToString(), "0.66666666666666666666");
}

// A product adds the places of its factors and keeps trailing zeros: 1 + 2 = 3 places in 0.500.
TEST(Decimal, ArithmeticIsExact) {
  EXPECT_EQ((D("0.1") + D("0.2")).ToString(), "0.3");
  EXPECT_EQ((D("1234.56") - D("1234.565")).ToString(), "-0.005");
  EXPECT_EQ((D("-12.5") * D("-0.04")).ToString(), "0.500");
  EXPECT_EQ((D("99999999999.99") * D("99999999999.99")).ToString(), "9999999999998000000000.0001");
  EXPECT_EQ((-D("3.10")).ToString(), "-3.10");
  Decimal sum;
  for (int i = 0; i < 1000; ++i) sum += D("0.01");
  EXPECT_EQ(sum, Decimal(10));
  EXPECT_EQ((D("21.00") * 100 / 100).Rounded(2).ToString(), "21.00");
}

// Places do not count in equality, so a test that must tell 1.10 from 1.1 has to compare texts.
TEST(Decimal, ComparesByValue) {
  EXPECT_EQ(D("1.10"), D("1.1"));
  EXPECT_LT(D("-2"), D("-1.99"));
  EXPECT_GT(D("0.001"), Decimal(0));
  EXPECT_LT(D("99999999999999999999999999999999999999"),
            D("100000000000000000000000000000000000000"));
  EXPECT_EQ(D("-0"), Decimal(0));
}

TEST(Decimal, OverflowIsReportedNeverWrapped) {
  // A product too large for DECIMAL(7,2).
  const Decimal product = D("12345678.90") * D("10000");
  EXPECT_FALSE(product.Fits(kAmount));
  EXPECT_THROW(product.ToStored(kAmount), DecimalError);
  EXPECT_TRUE(D("99999999999.99").Fits(kAmount));
  EXPECT_FALSE(D("99999999999.995").Fits(kAmount));  // rounding carries into a 14th digit
  EXPECT_FALSE(D("1000").Fits(kRate));
  // Past 128 bits the arithmetic itself refuses.
  const Decimal big = D("100000000000000000000000000000000000000");
  EXPECT_THROW(big * big, DecimalError);
  // 2 * 10^38 is past the signed 128-bit limit of about 1.7 * 10^38, although big itself fits.
  EXPECT_THROW(big + big, DecimalError);
  EXPECT_THROW(Decimal(1) / Decimal(0), DecimalError);
  EXPECT_THROW(big.ToInt64(), DecimalError);
  try {
    product.Stored(kAmount);
    FAIL();
  } catch (const DecimalError& e) {
    EXPECT_STREQ(e.what(),
                 "El valor 123456789000.00 no cabe en un número de 13 dígitos con 2 decimales");
  }
}

TEST(Decimal, StoredFormIsACountOfUnits) {
  const Decimal d = Decimal::FromStored(-123456, kAmount);
  EXPECT_EQ(d.ToString(), "-1234.56");
  EXPECT_EQ(d.ToStored(kAmount), -123456);
  EXPECT_EQ(Decimal::FromStored(5, kAmount).ToString(), "0.05");
  EXPECT_EQ(D("0.10").ToStored(DecimalType{4, 3}), 100);
}

// A bare point on one side of the digits is accepted, and so are blanks around the number, but not
// inside it. Leading zeros go, trailing zeros stay.
TEST(Decimal, ReadsAndWritesPlainText) {
  struct Case {
    const char* text;
    const char* plain;  // nullptr: refused
  };
  const Case cases[] = {
      {"-1234.56", "-1234.56"}, {" +.5 ", "0.5"},   {"7.", "7"},      {"007.50", "7.50"},
      {"-0.000", "0.000"},      {"", nullptr},      {"-", nullptr},   {".", nullptr},
      {"1,5", nullptr},         {"1.2.3", nullptr}, {"12a", nullptr}, {"1 000", nullptr},
      {"1e5", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<Decimal> d = Decimal::Parse(c.text);
    if (c.plain == nullptr) {
      EXPECT_FALSE(d.has_value());
    } else {
      ASSERT_TRUE(d.has_value());
      EXPECT_EQ(d->ToString(), c.plain);
      EXPECT_EQ(Decimal::Parse(d->ToString()), d);
    }
  }
  EXPECT_EQ(D("1234.5").ToString(2), "1234.50");
  EXPECT_EQ(D("1234.567").ToString(0), "1235");
}

TEST(Decimal, RealFieldsConvertThroughTheShortestText) {
  EXPECT_EQ(Decimal::FromDouble(0.1).ToString(), "0.1");
  EXPECT_EQ(Decimal::FromDouble(300001234.0).ToString(), "300001234");
  EXPECT_EQ(Decimal::FromDouble(-20123456786.0).ToString(), "-20123456786");
  EXPECT_EQ(D("1234.56").ToDouble(), 1234.56);
  EXPECT_THROW(Decimal::FromDouble(1.0 / 0.0), DecimalError);
  // Both conversions cut toward zero; a floor would give -8.
  EXPECT_EQ(D("-7.9").ToInt64(), -7);
  EXPECT_EQ(D("-7.9").Truncated(0).ToString(), "-7");
}

}  // namespace
}  // namespace merix::core
