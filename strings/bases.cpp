// Hexadecimal text, hexadecimal byte lists ("[0x41,0x42]") and numbers in bases 2 to 36, with the
// long division that converts a number of any length from one base to another.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/decimal.h"
#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

constexpr std::string_view kLowerDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kUpperDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The value of a digit character in bases up to 36, or -1.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

int HexValue(char c) {
  const int d = DigitValue(c);
  return d < 16 ? d : -1;
}

bool ValidBase(long base) {
  return base >= 2 && base <= 36;
}

}  // namespace

std::string StringValue::BytesToHex(std::string_view bytes, long letter_case, long count) {
  if (count <= 0) count = ClipLength(bytes);
  if (count > static_cast<long>(bytes.size())) count = static_cast<long>(bytes.size());
  const std::string_view digits = letter_case == kHexUpper ? kUpperDigits : kLowerDigits;
  std::string out;
  out.reserve(static_cast<std::size_t>(2 * count));
  for (long i = 0; i < count; ++i) {
    const auto b = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return out;
}

void StringValue::ToHex(long letter_case, bool spaced) {
  const std::string hex = BytesToHex(GetValuePtr(), letter_case, length_);
  if (!spaced || hex.size() <= 2) {
    AssignBytes(hex);
    return;
  }
  std::string out;
  out.reserve(hex.size() / 2 * 3);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    if (i > 0) out += ' ';
    out.append(hex, i, 2);
  }
  AssignBytes(out);
}

std::string StringValue::ToHex(std::string_view text, long count, long letter_case) {
  return BytesToHex(text, letter_case, count);
}

std::string StringValue::HexToBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 2);
  int high = -1;
  for (char c : text) {
    const int d = HexValue(c);
    if (d < 0) continue;
    if (high < 0) {
      high = d;
    } else {
      out += static_cast<char>(high << 4 | d);
      high = -1;
    }
  }
  return out;
}

void StringValue::FromHex() {
  AssignBytes(HexToBytes(GetValuePtr()));
}

std::string StringValue::ByteToHex(std::uint8_t byte) {
  return {kLowerDigits[byte >> 4], kLowerDigits[byte & 0x0F]};
}

std::uint8_t StringValue::HexToByte(std::string_view text) {
  if (text.empty() || text.size() > 2) return 0;
  int value = 0;
  for (char c : text) value = value * 16 + std::max(HexValue(c), 0);
  return static_cast<std::uint8_t>(value);
}

std::string StringValue::LongToHex(std::int32_t n) {
  const auto u = static_cast<std::uint32_t>(n);
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i)
    out[static_cast<std::size_t>(7 - i)] = kLowerDigits[(u >> (4 * i)) & 0xF];
  return out;
}

// Characters that are not digits of the base are skipped. The number is read exactly; one that
// does not fit in 32 bits is refused rather than wrapped round.
std::int32_t StringValue::BaseToLong(std::string_view text, long base) {
  if (text.empty() || !ValidBase(base)) return 0;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  std::uint64_t magnitude = 0;
  for (char c : detail::ClipView(text)) {
    const int d = DigitValue(c);
    if (d < 0 || d >= base) continue;
    magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    if (magnitude > limit) {
      ReportError("BaseToLong",
                  "El número \"" + std::string(text) + "\" en base " + std::to_string(base) +
                      " no cabe en 32 bits.",
                  false);
      return 0;
    }
  }
  const auto value = static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::string StringValue::LongToBase(std::int32_t n, long base, bool lower) {
  if (n == 0 || !ValidBase(base)) return "0";
  const std::string_view digits = lower ? kLowerDigits : kUpperDigits;
  std::uint32_t magnitude =
      n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  std::string out;
  while (magnitude > 0) {
    out.insert(out.begin(), digits[magnitude % static_cast<std::uint32_t>(base)]);
    magnitude /= static_cast<std::uint32_t>(base);
  }
  if (n < 0) out.insert(out.begin(), '-');
  return out;
}

// Divides the number the value holds (digits of `base`) by `divisor`: the value becomes the
// quotient and `remainder` the remainder. A negative divisor is refused.
long StringValue::DivideInBase(long divisor, long& remainder, long base) {
  if (length_ == 0 || divisor == 0 || divisor == 1) {
    remainder = 0;
    return 0;
  }
  if (!ValidBase(base)) return 1;
  if (divisor < 0) {
    remainder = 0;
    ReportError("DivideInBase", "El divisor " + std::to_string(divisor) + " es negativo.", false);
    return 1;
  }
  // The carry is below base * divisor, which a LONG need not hold: 128 bits do.
  std::string quotient;
  core::UInt128 carry = 0, r = 0;
  const auto wide_divisor = static_cast<core::UInt128>(divisor);
  for (char c : GetValuePtr()) {
    int d = DigitValue(c);
    if (d < 0 || d >= base) d = 0;
    const core::UInt128 current = carry + static_cast<core::UInt128>(d);
    const auto q = static_cast<std::size_t>(current / wide_divisor);
    r = current % wide_divisor;
    if (!quotient.empty() || q != 0) quotient += kLowerDigits[q];
    carry = static_cast<core::UInt128>(base) * r;
  }
  AssignBytes(quotient);
  remainder = static_cast<long>(r);
  return 0;
}

// The number is built in limbs of the largest power of the new base that fits 32 bits, each
// digit read multiplying it by the old base: one pass over the limbs per digit, where dividing
// the whole text again for every new digit would cost a pass over the text per digit written.
// Characters that are no digit of the old base count as 0; the result has no leading zeros.
long StringValue::ConvertBase(long from_base, long to_base) {
  if (from_base == to_base) return 0;
  if (!ValidBase(from_base) || !ValidBase(to_base)) return 1;
  if (length_ == 0) {
    AssignBytes("");
    return 0;
  }
  const auto from = static_cast<std::uint64_t>(from_base);
  const auto to = static_cast<std::uint64_t>(to_base);
  std::uint64_t limb_base = to;
  int digits_per_limb = 1;
  while (limb_base * to <= UINT32_MAX) {
    limb_base *= to;
    ++digits_per_limb;
  }
  std::vector<std::uint32_t> limbs;  // least significant first
  for (char c : GetValuePtr()) {
    const int d = DigitValue(c);
    std::uint64_t carry = d < 0 || d >= from_base ? 0 : static_cast<std::uint64_t>(d);
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t v = limb * from + carry;
      limb = static_cast<std::uint32_t>(v % limb_base);
      carry = v / limb_base;
    }
    for (; carry > 0; carry /= limb_base)
      limbs.push_back(static_cast<std::uint32_t>(carry % limb_base));
  }
  std::string digits;  // least significant first
  for (std::uint32_t limb : limbs)
    for (int i = 0; i < digits_per_limb; ++i, limb /= static_cast<std::uint32_t>(to))
      digits += kLowerDigits[limb % to];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (digits.empty()) digits = "0";
  std::reverse(digits.begin(), digits.end());
  AssignBytes(digits);
  return 0;
}

void StringValue::ToHexArray() {
  if (length_ == 0) {
    AssignBytes("[]");
    return;
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(5 * length_ + 1));
  for (long i = 0; i < length_; ++i) {
    out += i == 0 ? "[0x" : ",0x";
    out += ByteToHex(static_cast<std::uint8_t>(buffer_[i]));
  }
  out += ']';
  AssignBytes(out);
}

void StringValue::FromHexArray() {
  const std::string_view value = GetValuePtr();
  if (value == "[]") {
    Clear();
    return;
  }
  if (value.size() < 2 || value.front() != '[' || value.back() != ']') return;
  std::string digits;
  for (char c : value)
    if (HexValue(c) >= 0) digits += c;
  std::string out;
  for (std::size_t i = 0; i + 2 < digits.size(); i += 3)
    out += static_cast<char>(HexValue(digits[i + 1]) << 4 | HexValue(digits[i + 2]));
  AssignBytes(out);
}

}  // namespace merix::strings
