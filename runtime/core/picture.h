// The standard display pictures: how windows, lists, reports and files write a value as text and
// read a typed text back. One entry point per direction:
//
//   FormatPicture(Decimal::FromUnits(-123456789, 2), "@N-16.`2")  // "   -1.234.567,89"
//   FormatPicture(1234567, "@P####-###PB")                       // "1234-567"
//   FormatPicture(Date(3, 5, 2025), "@d17")                      // "05/03/2025"
//   DeformatPicture("05/03/2025", "@d6").value                    // the day number
//
// Pictures are case-free ("@n6" is "@N6") and the leading "@" may be left out ("N$-16.2").
//
//   @N  numbers: [currency][sign][fill][size][grouping][separator places][sign][currency][B].
//       Currency "$" or a "~text~" group; sign "-" or "(" before, "-" or ")" after; fill "0"
//       (zeros, no grouping), "_" (blanks, no grouping) or "*"; size is the whole width; grouping
//       "." (points), "_" (none) or, by default, "," ("." when the separator is "`"); separator
//       "." (point), "`" (comma) or "v" (none written); B leaves zero blank. A lone "." after the
//       size is the separator, so "@N10.2" groups with "," while "@N-16.`2" and "@N12`2" group
//       with "." and write "," before the decimals. A negative value always shows its sign ("-"
//       when the picture has none). Reading takes either convention of marks ("1.234,56" or
//       "1,234.56") but refuses more decimals than the picture holds: "1.234" typed in "@N10.2"
//       may mean 1234 or 1.234, and is never stored as 1.23.
//   @E  scientific: [size][separator indicator][places][B], "1.23e+003".
//   @D  dates, numbers 1 to 18 ("@d6" and "@d17" dd/mm/yyyy, "@D4" "Marzo 05,2025", "@D18" the
//       long date), then an optional "0", a separator indicator ("." "-" "_" blank "`" comma "!"
//       none), B, and the letters U, L, T that the string library applies itself (ignored here).
//   @T  times, numbers 1 to 8 ("@T4" hh:mm:ss, "@t7" hh:mm, "@t8" hh:mm:ss), "0" for a leading
//       zero, a separator indicator and B.
//   @S  text, at most n characters ("@s40"); "@S" alone has no limit. Reading refuses a longer
//       text, and characters outside Windows-1252 (here and in @K), instead of cutting them.
//   @P...P  digit patterns: "#" a digit, "<" a digit whose leading zeros show as blanks, any
//       other character as written; B leaves zero blank. "@P####-###PB".
//   @K...K  key-in patterns: "#" or "<" a digit, "@" a letter, "?" any character.
//
// Day number 0 and time value 0 show as blanks; a number that does not fit its width shows as
// "#" all over. Formatting never fails; reading reports failure with a Spanish message instead of
// guessing. Every formatted value reads back to itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "runtime/core/decimal.h"

namespace merix::core {

// A value to format or a value read back: whole numbers (also day numbers and time values),
// Decimals, REALs, and program text (UTF-8).
class PictureValue {
 public:
  using Variant = std::variant<std::int64_t, Decimal, double, std::string>;

  PictureValue() : value_(std::int64_t{0}) {}
  template <std::integral T>
  PictureValue(T v) : value_(static_cast<std::int64_t>(v)) {}   // NOLINT
  PictureValue(Decimal v) : value_(v) {}                        // NOLINT
  PictureValue(double v) : value_(v) {}                         // NOLINT
  PictureValue(std::string v) : value_(std::move(v)) {}         // NOLINT
  PictureValue(std::string_view v) : value_(std::string(v)) {}  // NOLINT
  PictureValue(const char* v) : value_(std::string(v)) {}       // NOLINT

  const Variant& Get() const { return value_; }
  // Holds the text `v`, in the room of the text it held (one value can serve many reads).
  void AssignText(std::string_view v);
  bool IsText() const { return std::holds_alternative<std::string>(value_); }
  // As a number: REALs through their shortest decimal form, text read as a plain number;
  // nullopt for text that is no number or a REAL that Decimal cannot hold.
  std::optional<Decimal> AsDecimal() const;
  // The whole part, cut toward zero (nullopt as AsDecimal, or beyond 64 bits).
  std::optional<std::int64_t> AsInteger() const;
  // Numbers in their plain form (PlainNumber), text as it is.
  std::string AsText() const;

  friend bool operator==(const PictureValue& a, const PictureValue& b) {
    return a.value_ == b.value_;
  }

 private:
  Variant value_;
};

std::string FormatPicture(const PictureValue& value, std::string_view picture);

struct Deformatted {
  // What the text reads as: a Decimal for @N, a double for @E, a day number for @D, a time value
  // for @T, a whole number for @P, text for @S and @K. A blank text reads as zero (no date, no
  // time, empty text). nullopt when the text does not read by the picture.
  std::optional<PictureValue> value;
  std::string error;  // why not, in Spanish
  explicit operator bool() const { return value.has_value(); }
};

Deformatted DeformatPicture(std::string_view text, std::string_view picture);

// The runtime's plain form of a REAL: up to 15 significant digits, no exponent below 10^15, no
// trailing zeros: 1234.5 gives "1234.5", 0.1 + 0.2 gives "0.3", 300001234.0 gives "300001234".
std::string PlainNumber(double value);

// What a picture is, for callers that align or size a control by it.
enum class PictureKind { kNone, kNumber, kScientific, kDate, kTime, kString, kPattern, kKeyIn };
PictureKind KindOfPicture(std::string_view picture);
// The width of the text the picture writes, 0 when it depends on the value (@S without a limit,
// @D4 and @D18, @N without a size).
int PictureWidth(std::string_view picture);
// The widest text a picture of digits writes ("@P##-########-#PB" writes "00-00000000-0"), ""
// for a picture whose text is letters or depends on the value: what a control showing it must
// hold.
std::string WidestPictureText(std::string_view picture);

}  // namespace merix::core
