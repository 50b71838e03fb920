#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/decimal.h"

namespace merix::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DecimalPacked, BothWays) {
  struct Case {
    const char* value;
    DecimalType type;
    Bytes bytes;
  };
  const Case cases[] = {
      {"12.34", {5, 2}, {0x01, 0x23, 0x4C}},
      {"-5", {3, 0}, {0x00, 0x5D}},
      {"0", {1, 0}, {0x0C}},
      {"-0.01", {4, 2}, {0x00, 0x00, 0x1D}},
      {"99999999999.99", DecimalType::Packed(7, 2), {0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9C}},
      {"1234.56", {6, 2}, {0x01, 0x23, 0x45, 0x6C}},  // an even count of digits: one to spare
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const Decimal d = *Decimal::Parse(c.value);
    Bytes out(c.bytes.size(), 0xEE);
    ASSERT_TRUE(d.ToPacked(c.type, out));
    EXPECT_EQ(out, c.bytes);
    const std::optional<Decimal> back = Decimal::FromPacked(c.bytes, c.type.places);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, d);
    EXPECT_EQ(back->Places(), c.type.places);
  }
}

TEST(DecimalPacked, RoundsRefusesAndRejects) {
  Bytes out(3, 0xEE);
  ASSERT_TRUE(Decimal::Parse("1.005")->ToPacked({5, 2}, out));  // rounded half away from zero
  EXPECT_EQ(out, (Bytes{0x00, 0x10, 0x1C}));
  EXPECT_FALSE(Decimal::Parse("1000")->ToPacked({5, 2}, out));  // six digits in five
  EXPECT_EQ(out, (Bytes{0x00, 0x10, 0x1C}));                    // untouched
  Bytes wrong_size(2);
  EXPECT_FALSE(Decimal(1).ToPacked({5, 2}, wrong_size));

  EXPECT_FALSE(Decimal::FromPacked(Bytes{0x1A, 0x2C}, 0));  // a half byte that is no digit
  EXPECT_FALSE(Decimal::FromPacked(Bytes{0x12, 0x33}, 0));  // no sign at the end
  EXPECT_FALSE(Decimal::FromPacked(Bytes{}, 0));
  Bytes nines(19, 0x99);
  nines.back() = 0x9C;
  EXPECT_EQ(Decimal::FromPacked(nines, 0)->ToString(), std::string(37, '9'));
  nines.insert(nines.begin(), 0x09);
  EXPECT_FALSE(Decimal::FromPacked(nines, 0));  // more digits than 128 bits hold
  EXPECT_EQ(Decimal::FromPacked(Bytes{0x12, 0x3F}, 1)->ToString(), "12.3");  // unsigned: plus
}

}  // namespace
}  // namespace merix::core
