// Helpers shared by the picture classes: blanks and numbers in texts, REAL values read from
// text and cut to whole numbers without overflow, and the calls into the runtime's picture
// engine, which works on UTF-8 while these classes hold Windows-1252. Internal to
// strings/pictures/.
#pragma once

#include <cstdint>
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
std::string EngineFormatText(std::string_view value, std::string_view picture);
// The runtime's plain number form of a REAL.
std::string PlainNumber(double value);

}  // namespace merix::strings::picture_detail
