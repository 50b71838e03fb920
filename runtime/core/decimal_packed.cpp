// The packed byte form of DECIMAL fields: two digits a byte, the sign in the last half byte.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "runtime/core/decimal.h"

namespace merix::core {
namespace {

// Sign half bytes. Reading accepts the three of them; ToPacked writes kPlus or kMinus.
constexpr std::uint8_t kPlus = 0xC, kMinus = 0xD, kUnsigned = 0xF;
// 37 digits and the sign: more digits than 128 bits hold are refused.
constexpr std::size_t kMaxBytes = 19;

}  // namespace

std::optional<Decimal> Decimal::FromPacked(std::span<const std::uint8_t> bytes, int places) {
  if (bytes.empty() || bytes.size() > kMaxBytes || places < 0 || places > kMaxPlaces)
    return std::nullopt;
  const std::size_t nibbles = bytes.size() * 2;
  Int128 units = 0;
  // Stops before the last half byte, which is the sign. Even positions are the high half of a
  // byte: 01 23 4C reads 0, 1, 2, 3, 4, giving 1234. At most 37 digits arrive, so units cannot
  // overflow.
  for (std::size_t i = 0; i + 1 < nibbles; ++i) {
    const int digit = i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 15;
    if (digit > 9) return std::nullopt;
    units = units * 10 + digit;
  }
  const int sign = bytes.back() & 15;
  if (sign != kPlus && sign != kMinus && sign != kUnsigned) return std::nullopt;
  return FromUnits(sign == kMinus ? -units : units, places);
}

bool Decimal::ToPacked(DecimalType type, std::span<std::uint8_t> out) const {
  if (type.places < 0 || type.places > kMaxPlaces || type.digits < 1 ||
      out.size() != static_cast<std::size_t>(PackedSize(type)) || !Fits(type))
    return false;
  const Decimal rounded = Rounded(type.places);
  Int128 m = rounded.units_ < 0 ? -rounded.units_ : rounded.units_;
  // Built in a local buffer and copied at the end, so a failure leaves the caller's bytes alone.
  std::uint8_t packed[kMaxBytes] = {};
  const std::size_t size = out.size();
  if (size > kMaxBytes) return false;
  // The sign comes from the rounded value: -0.001 at 2 places is zero and gets a plus.
  packed[size - 1] = rounded.units_ < 0 ? kMinus : kPlus;
  // Fills digits from the last to the first, beginning at the high half of the sign byte. Half
  // bytes not reached stay 0 as leading zeros.
  for (std::size_t nibble = size * 2 - 1; nibble-- > 0 && m != 0;) {
    const auto digit = static_cast<std::uint8_t>(m % 10);
    m /= 10;
    packed[nibble / 2] |= nibble % 2 == 0 ? static_cast<std::uint8_t>(digit << 4) : digit;
  }
  if (m != 0) return false;
  std::copy(packed, packed + size, out.begin());
  return true;
}

}  // namespace merix::core
