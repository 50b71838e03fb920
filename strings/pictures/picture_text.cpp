// Numbers in picture texts and the bridge to the runtime's picture engine. Every number these
// classes read from text goes through here, so that a run of digits too long for its field reads
// as "does not fit" instead of overflowing.
#include "strings/pictures/picture_text.h"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "runtime/core/cp1252.h"

namespace merix::strings::picture_detail {
namespace {

bool IsAscii(std::string_view s) {
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if ((word & 0x8080808080808080u) != 0) return false;
  }
  for (; i < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

// Windows-1252 to the engine's UTF-8 and back; ASCII is the same in both.
std::string ToEngine(std::string_view cp1252) {
  return IsAscii(cp1252) ? std::string(cp1252) : core::Cp1252ToUtf8(cp1252);
}
void FromEngine(std::string& text) {
  if (!IsAscii(text)) text = core::Utf8ToCp1252(text);
}

constexpr std::int64_t kEpochDay = 61730;  // 1 January 1970

// The LONG of the runtime is 32 bits: the numbers of picture fields and date parts stay in it.
constexpr long kLongMax = INT32_MAX;

}  // namespace

long FieldNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  std::size_t end = i;
  while (end < text.size() && IsDigit(text[end])) ++end;
  const long n = DigitsNumber(text.substr(i, end - i));
  return n < 0 ? 0 : negative ? -n : n;
}

long DigitsNumber(std::string_view digits) {
  if (digits.empty()) return -1;
  long n = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return -1;
    n = n * 10 + (c - '0');
    if (n > kLongMax) return -1;
  }
  return n;
}

namespace {

// A plain decimal ("-1234.56", "80358") of at most 15 digits, read exactly: the digits as a whole
// number and one division by a power of ten, both exact in a double, round once, as the general
// reading does. False for any other text. Values come this way again and again: it stays small
// enough to be inlined.
inline bool ReadShortDecimal(std::string_view text, double& value) {
  static constexpr double kPowers[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  // A sign, 15 digits and a point at most: the digits below can never overflow.
  if (text.empty() || text.size() > 17) return false;
  const char* at = text.data();
  const char* const end = at + text.size();
  const bool negative = *at == '-';
  at += negative ? 1 : 0;
  const char* const first = at;
  std::int64_t digits = 0;  // signed: one instruction to a double
  unsigned digit = 0;
  for (; at != end && (digit = static_cast<unsigned char>(*at) - '0') < 10; ++at)
    digits = digits * 10 + digit;
  auto count = at - first;
  std::ptrdiff_t places = 0;
  if (at != end && *at == '.') {
    const char* const decimals = ++at;
    for (; at != end && (digit = static_cast<unsigned char>(*at) - '0') < 10; ++at)
      digits = digits * 10 + digit;
    places = at - decimals;
    count += places;
  }
  if (at != end || count == 0 || count > 15) return false;
  double magnitude = static_cast<double>(digits);
  if (places > 0) magnitude /= kPowers[places];
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

double ReadReal(std::string_view text) {
  if (std::int64_t n = 0; ReadDigits(text, n))  // the usual value: a run of digits alone
    return static_cast<double>(n);
  double value = 0;
  if (ReadShortDecimal(text, value)) return value;  // a plain decimal, without blanks or "+"
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return 0;
  if (ReadShortDecimal(text, value)) return value;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return 0;
  return value;
}

std::int64_t Whole(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return 0;
  return static_cast<std::int64_t>(value);
}

double RealMod(double x, double m) {
  return std::fmod(x, m);
}

constinit thread_local const CachedSlot* last_cached_slot = nullptr;

PictureRef CachedPicture(std::string_view picture) {
  // A small table per thread, one slot per hash: a picture used again is found in one compare.
  const CachedSlot* last = last_cached_slot;  // tried before hashing
  if (last != nullptr && last->text == picture && last->parsed) return last->parsed;
  thread_local std::array<CachedSlot, 64> slots;
  CachedSlot& slot = slots[std::hash<std::string_view>()(picture) % slots.size()];
  last_cached_slot = &slot;
  if (!slot.parsed || slot.text != picture) {
    auto* fresh = new ParsedPicture();
    PictureRef held(fresh);  // owns it from here on
    ParsedPicture& parsed = *fresh;
    parsed.result = parsed.spec.ParsePicture(picture, false);
    if (parsed.result == 0 && parsed.spec.PICTYPE == "D") {
      const PictureSpec& spec = parsed.spec;
      parsed.date_picture = DatePictureText(spec, false);
      const long number = FieldNumber(spec.N);
      parsed.engine_date = number >= 1 && number <= 18 && IsBlank(spec.U) && IsBlank(spec.MILLI) &&
                           IsAscii(parsed.date_picture);
      parsed.drops_slash = spec.S == "!";
      // Numbers 3, 4, 7 and 8 write month names, 18 the weekday and the month.
      parsed.digit_date = parsed.engine_date && number != 3 && number != 4 && number != 7 &&
                          number != 8 && number != 18;
    }
    slot.text = std::string(picture);
    slot.parsed = std::move(held);
  }
  return slot.parsed;
}

// Days from 1 January 1970 of a proleptic date, after H. Hinnant's civil calendar algorithms.
std::int64_t DayNumberOf(std::int64_t year, int month, int day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468 + kEpochDay;
}

std::int64_t YearOf(std::int64_t day_number) {
  const std::int64_t z = day_number - kEpochDay + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t day_of_era = z - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t mp = (5 * day_of_year + 2) / 153;
  return year_of_era + era * 400 + (mp >= 10);
}

namespace {

// The engine's text, in Windows-1252, of a value by a picture in the engine's own form.
std::string FormatInEngine(const core::PictureValue& value, std::string_view engine_picture) {
  std::string text = core::FormatPicture(value, engine_picture);
  FromEngine(text);
  return text;
}

bool IsEngineWhole(double value) {
  return std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9e15;
}

}  // namespace

std::string EngineFormat(const core::PictureValue& value, std::string_view picture) {
  return IsAscii(picture) ? FormatInEngine(value, picture)
                          : FormatInEngine(value, core::Cp1252ToUtf8(picture));
}

std::string EngineFormatRealAscii(double value, std::string_view picture) {
  if (!IsEngineWhole(value)) return FormatInEngine(value, picture);
  return FormatInEngine(static_cast<std::int64_t>(value), picture);
}

std::string EngineFormatReal(double value, std::string_view picture) {
  if (!IsEngineWhole(value)) return EngineFormat(value, picture);
  const auto whole = static_cast<std::int64_t>(value);
  if (whole < 0 || whole >= 100) return EngineFormat(whole, picture);
  // The parts of a time (hours, minutes, seconds) are written again and again by the same few
  // pictures: keep the texts of the small whole numbers of the last picture.
  struct Small {
    std::string picture;
    std::array<std::string, 100> texts;
    std::array<bool, 100> known{};
  };
  thread_local Small small;
  if (small.picture != picture) {
    small.picture = std::string(picture);
    small.known.fill(false);
  }
  const auto i = static_cast<std::size_t>(whole);
  if (!small.known[i]) {
    small.texts[i] = EngineFormat(whole, picture);
    small.known[i] = true;
  }
  return small.texts[i];
}

std::string EngineFormatText(std::string_view value, std::string_view picture) {
  return EngineFormat(core::PictureValue(ToEngine(value)), picture);
}

// A whole number of at most 15 digits (days, hundredths of a second: what the readers give) is
// written by to_chars, as the engine's 15 significant digits write it; every other value by the
// engine itself.
std::string PlainNumber(double value) {
  constexpr double kFifteenDigits = 1e15;
  if (std::fabs(value) < kFifteenDigits && std::trunc(value) == value) {
    char buffer[24];
    const auto whole = value == 0 ? std::int64_t{0} : static_cast<std::int64_t>(value);
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, whole);
    if (error == std::errc()) return std::string(buffer, end);
  }
  return core::PlainNumber(value);
}

}  // namespace merix::strings::picture_detail
