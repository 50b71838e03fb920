// Helpers shared by the picture classes: blanks and numbers in texts, REAL values read from
// text and cut to whole numbers without overflow, and the calls into the runtime's picture
// engine, which works on UTF-8 while these classes hold Windows-1252. Internal to
// strings/pictures/.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/core/picture.h"
#include "strings/pictures/picture_fields.h"

namespace merix::strings::picture_detail {

inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

inline std::string_view RTrim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return RTrim(s);
}

// A field holding nothing but spaces counts as empty.
inline bool IsBlank(std::string_view s) {
  return RTrim(s).empty();
}

// A field that holds something: an option that is set.
inline bool Filled(std::string_view s) {
  return !IsBlank(s);
}

inline bool HasDigit(std::string_view s) {
  for (char c : s)
    if (IsDigit(c)) return true;
  return false;
}

// A number held in a text field ("10", "-1"): leading blanks, an optional "-" and digits up to
// the first other character. Blank, no digits, or a number that does not fit a LONG read as 0.
long FieldNumber(std::string_view text);

// The digits one byte takes in a bytes picture of the given base ("@X...B2": 8); 0 for a base the
// pictures do not write.
inline long BytesDigitWidth(long base) {
  return base == 2                 ? 8
         : base == 3               ? 6
         : base >= 4 && base <= 6  ? 4
         : base >= 7 && base <= 15 ? 3
         : base == 16              ? 2
                                   : 0;
}

// A run of decimal digits as a number; -1 when it is empty, holds another character or does not
// fit a LONG.
long DigitsNumber(std::string_view digits);

// A text read as a REAL the way the runtime converts a string: blanks around it are ignored and
// the rest must be a decimal number ("12", "-1.5", "+3", ".5", "1e3"); anything else reads as 0.
double ReadReal(std::string_view text);

// The whole part of a REAL, toward zero; 0 for a value that is not finite or beyond 64 bits.
std::int64_t Whole(double value);

// x mod m for REALs, with the sign of x (what the runtime's % gives).
double RealMod(double x, double m);

// "[st] " and the text without trailing spaces, to the debug output.
void TraceLine(std::string_view text);

// The layout of a date picture number with "/" standing for its separator ("dd/mm/yyyy" for 6,
// "mmm dd,yyyy" for 3, "yyyy/Www/d" for 93); empty for a number without one.
std::string_view DateLayout(long number);

// The date picture the runtime formats, built from the fields as BuildDatePicture does.
std::string DatePictureText(const PictureSpec& spec, bool standard);

// A picture text parsed once per thread and kept for the next call with the same text (the
// formatter's and parser's pictures are few and used again and again). `result` is what
// ParsePicture returned.
struct ParsedPicture {
  PictureSpec spec;
  long result = 1;
  std::string date_picture;  // for a date picture, DatePictureText in the full form
  // A date picture of a standard number (1 to 18) without the options that change the value
  // (U, M), written in ASCII alone, and whether it drops the "/" ("!"): a date other than 0 is
  // the engine's text alone, by `date_picture` as it stands.
  bool engine_date = false;
  bool drops_slash = false;
  // An engine date whose text is digits and its separator alone (no month or day names): ASCII
  // both ways, so the engine's text needs no conversion back.
  bool digit_date = false;
  int holders = 0;  // the PictureRefs that hold it
};

// A hold on a parsed picture: the cache holds one and every call that uses the picture another,
// so that a picture pushed out of the cache by a nested call stays until the call is done. The
// cache belongs to one thread, and so do these holds: they count without atomic operations.
class PictureRef {
 public:
  PictureRef() = default;
  explicit PictureRef(ParsedPicture* parsed) : parsed_(parsed) {
    if (parsed_ != nullptr) ++parsed_->holders;
  }
  PictureRef(const PictureRef& other) : PictureRef(other.parsed_) {}
  PictureRef(PictureRef&& other) noexcept : parsed_(other.parsed_) { other.parsed_ = nullptr; }
  PictureRef& operator=(PictureRef other) noexcept {
    std::swap(parsed_, other.parsed_);
    return *this;
  }
  ~PictureRef() {
    if (parsed_ != nullptr && --parsed_->holders == 0) delete parsed_;
  }
  const ParsedPicture& operator*() const { return *parsed_; }
  const ParsedPicture* operator->() const { return parsed_; }
  explicit operator bool() const { return parsed_ != nullptr; }

 private:
  ParsedPicture* parsed_ = nullptr;
};

PictureRef CachedPicture(std::string_view picture);

// A picture text and its parse, as the cache keeps them.
struct CachedSlot {
  std::string text;
  PictureRef parsed;
};
// The slot CachedPicture found or filled last on this thread.
extern constinit thread_local const CachedSlot* last_cached_slot;

// The cache's slot of `picture` when it is the one this thread looked up last, else null: the
// lookup of a picture used call after call, inline. Its parse may be used without a hold by code
// that calls no other picture code (which could push the picture out of the cache) before it is
// done with it; any other use copies `parsed`.
inline const CachedSlot* LastCachedSlot(std::string_view picture) {
  const CachedSlot* slot = last_cached_slot;
  if (slot == nullptr || !slot->parsed || slot->text.size() != picture.size()) return nullptr;
  for (std::size_t i = 0; i < picture.size(); ++i)
    if (slot->text[i] != picture[i]) return nullptr;
  return slot;
}

// A run of 1 to 15 decimal digits alone ("80358") as a number: true and `n` set, else false.
// Values of 4 to 8 characters (day numbers, time values) are read eight bytes at a time, without
// a branch on their length: day numbers of 5 and 6 digits come in any order.
inline bool ReadDigits(std::string_view text, std::int64_t& n) {
  const std::size_t size = text.size();
  if (size - 4 <= 4) {
    constexpr std::uint64_t kZeros = 0x3030303030303030u, kHigh = 0xF0F0F0F0F0F0F0F0u;
    std::uint32_t first = 0, last = 0;
    std::memcpy(&first, text.data(), 4);
    std::memcpy(&last, text.data() + size - 4, 4);
    // The characters in the high bytes, in order (little-endian), the first lowest; "0"s below.
    const unsigned lead = 8 * static_cast<unsigned>(8 - size);
    std::uint64_t chars = (std::uint64_t{first} << lead) | (std::uint64_t{last} << 32);
    chars |= kZeros & ~(~std::uint64_t{0} << lead);
    // Every byte from 0x30 to 0x39: high nibble 3, and still 3 with 6 added.
    if ((chars & kHigh) != kZeros || ((chars + 0x0606060606060606u) & kHigh) != kZeros)
      return false;
    std::uint64_t v = (chars & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;  // pairs of digits
    v = (v & 0x00FF00FF00FF00FFu) * 6553601 >> 16;                // fours
    n = static_cast<std::int64_t>((v & 0x0000FFFF0000FFFFu) * 42949672960001u >> 32);
    return true;
  }
  if (size == 0 || size > 15) return false;
  std::int64_t value = 0;
  for (char c : text) {
    const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
    if (digit > 9) return false;
    value = value * 10 + digit;
  }
  n = value;
  return true;
}

// Day numbers of the proleptic calendar, for any year: the runtime's Date() stops at 1801, while
// ISO week 1 of 1801 begins on 29 December 1800 (day 1).
std::int64_t DayNumberOf(std::int64_t year, int month, int day);
std::int64_t YearOf(std::int64_t day_number);

// The runtime's picture formatting of a value by a picture, both and the result in
// Windows-1252. Whole REALs go to the engine as whole numbers.
std::string EngineFormat(const core::PictureValue& value, std::string_view picture);
std::string EngineFormatReal(double value, std::string_view picture);
// EngineFormatReal by a picture in ASCII alone, the same text in both encodings.
std::string EngineFormatRealAscii(double value, std::string_view picture);
// A whole number by a picture whose text, like the picture, is ASCII alone: nothing to convert.
inline std::string EngineFormatAscii(std::int64_t value, std::string_view picture) {
  return core::FormatPicture(value, picture);
}
std::string EngineFormatText(std::string_view value, std::string_view picture);
// The runtime's plain number form of a REAL.
std::string PlainNumber(double value);

}  // namespace merix::strings::picture_detail
