// DecodePolyline: a flexible polyline (URL-safe Base64 characters, five data bits each, the bit
// of value 32 saying that the number goes on) becomes a listing of its header and points.
//
// The numbers are read into 64-bit values, lowest group first: the version, the header
// (precision in bits 0-3, third-dimension type in bits 4-6, its precision in bits 7-10), then the
// zigzag-encoded differences of each coordinate. A byte outside the alphabet, or a number that
// would need more than 64 bits, ends the reading; so does the 10,000th number. The totals are
// kept in 128 bits and written as exact decimal numbers: the integer part, then the fraction
// without trailing zeros.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/decimal.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

constexpr std::size_t kMostNumbers = 10'000;

// The six bits of each character of the alphabet, -1 for other bytes.
constexpr std::array<std::int8_t, 256> kSextets = [] {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}();

std::vector<std::uint64_t> ReadNumbers(std::string_view text) {
  std::vector<std::uint64_t> numbers;
  std::uint64_t number = 0;
  int shift = 0;
  for (char c : text) {
    const int sextet = kSextets[static_cast<unsigned char>(c)];
    if (sextet < 0) break;
    const std::uint64_t data = static_cast<std::uint64_t>(sextet) & 31;
    if (shift >= 64 || (shift > 59 && (data >> (64 - shift)) != 0)) break;  // past 64 bits
    number |= data << shift;
    if ((sextet & 32) != 0) {
      shift += 5;
      continue;
    }
    numbers.push_back(number);
    if (numbers.size() == kMostNumbers) break;
    number = 0;
    shift = 0;
  }
  return numbers;
}

std::int64_t Unzigzag(std::uint64_t n) {
  return static_cast<std::int64_t>((n >> 1) ^ (0 - (n & 1)));
}

// `total` / 10^decimals as a plain decimal number.
std::string Decimal(core::Int128 total, unsigned decimals) {
  const bool negative = total < 0;
  core::UInt128 magnitude =
      negative ? static_cast<core::UInt128>(-(total + 1)) + 1 : static_cast<core::UInt128>(total);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
  std::string fraction = digits.substr(digits.size() - decimals);
  digits.resize(digits.size() - decimals);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string out = negative ? "-" + digits : digits;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

}  // namespace

void StringValue::DecodePolyline() {
  if (length_ < 2) return;
  const std::vector<std::uint64_t> numbers = ReadNumbers(GetValuePtr());
  const std::uint64_t header = numbers.size() > 1 ? numbers[1] : 0;
  const unsigned precision = header & 15;
  const unsigned third_type = (header >> 4) & 7;
  const unsigned third_precision = (header >> 7) & 15;
  std::string listing = "{(" + std::to_string(precision) + ", " + std::to_string(third_precision) +
                        ", " + std::to_string(third_type) + "); [";
  const std::size_t per_point = third_type != 0 ? 3 : 2;
  std::array<core::Int128, 3> totals{};
  for (std::size_t at = 2; at < numbers.size(); at += per_point) {
    for (std::size_t k = 0; k < per_point; ++k)
      if (at + k < numbers.size()) totals[k] += Unzigzag(numbers[at + k]);
    listing += "(" + Decimal(totals[0], precision) + "," + Decimal(totals[1], precision);
    if (per_point == 3) listing += "," + Decimal(totals[2], third_precision);
    listing += "), ";
  }
  listing += "]}";
  SetValue(listing);
}

}  // namespace merix::strings
