// Inside the picture engine: a picture text split into its parts, and the per-kind formatters and
// readers that picture.cpp dispatches to. Not for use outside runtime/core's picture files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/picture.h"

namespace merix::core::picture_detail {

struct ParsedPicture {
  PictureKind kind = PictureKind::kNone;
  // @N and @E
  std::string currency_before, currency_after;
  char sign_before = 0;  // '-' or '('
  char sign_after = 0;   // '-' or ')'
  char fill = 0;         // '0', '_', '*' or none
  int size = 0;          // whole width, 0 when none is given
  char grouping = 0;     // the grouping character, 0 for none
  char decimal = '.';    // the decimal separator written, 0 for none ("v")
  int places = 0;
  bool blank_zero = false;
  // @D and @T
  int number = 0;
  bool leading_zero = false;
  char separator = 0;  // 0: the default of the kind; 1: none
  // @S: -1 when unlimited
  int length = -1;
  // @P and @K
  std::string pattern;
};

std::optional<ParsedPicture> Parse(std::string_view picture);

// Without leading and trailing blanks.
std::string_view Trim(std::string_view s);
// Blanks (or "#") of a width counted in characters.
std::string Repeat(char c, int count);
// Left-pads with blanks to `width` characters; "#" all over when longer (width 0: as it is).
std::string FitRight(const std::string& text, int width);

std::string FormatNumber(const Decimal& value, const ParsedPicture& p);
Deformatted ReadNumber(std::string_view text, const ParsedPicture& p);
std::string FormatScientific(double value, const ParsedPicture& p);
Deformatted ReadScientific(std::string_view text, const ParsedPicture& p);

std::string FormatDate(std::int64_t day_number, const ParsedPicture& p);
Deformatted ReadDate(std::string_view text, const ParsedPicture& p);
std::string FormatTime(std::int64_t time_value, const ParsedPicture& p);
Deformatted ReadTime(std::string_view text, const ParsedPicture& p);

std::string FormatPattern(const PictureValue& value, const ParsedPicture& p);
Deformatted ReadPattern(std::string_view text, const ParsedPicture& p);

Deformatted Fail(std::string message);

}  // namespace merix::core::picture_detail
