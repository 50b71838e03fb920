// Formatting and reading the value (or a text) through a picture in one call: each call builds
// its own picture formatter or parser and keeps none between calls.
#include <string>

#include "strings/pictures/picture_formatter.h"
#include "strings/pictures/picture_parser.h"
#include "strings/pictures/picture_text.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

std::string Format(std::string_view text, std::string_view picture) {
  PictureFormatter formatter;
  return formatter.FormatByPicture(text, picture, false, 0);
}

std::string Deformat(std::string_view text, std::string_view picture) {
  PictureParser parser;
  return parser.DeformatByPicture(text, picture, false);
}

// The time value a text gives with no picture, as a number text.
std::string TimeOfText(std::string_view text) {
  PictureParser parser;
  return picture_detail::PlainNumber(parser.DeformatTime(text, {}, true));
}

}  // namespace

std::string StringValue::FormatPicture(std::string_view text, std::string_view picture) const {
  return Format(text, picture);
}
std::string StringValue::FormatPicture(std::string_view picture) const {
  return Format(GetValue(), picture);
}
void StringValue::SetFormatPicture(std::string_view text, std::string_view picture) {
  SetValue(Format(text, picture));
}
void StringValue::SetFormatPicture(std::string_view picture) {
  SetValue(Format(GetValue(), picture));
}
void StringValue::FormatInPlace(std::string_view picture) {
  if (length_ > 0) SetValue(Format(GetValue(), picture));
}

std::string StringValue::DeformatPicture(std::string_view text, std::string_view picture) const {
  return Deformat(text, picture);
}
std::string StringValue::DeformatPicture(std::string_view picture) const {
  return Deformat(GetValue(), picture);
}
void StringValue::SetDeformatPicture(std::string_view text, std::string_view picture) {
  SetValue(Deformat(text, picture));
}
void StringValue::SetDeformatPicture(std::string_view picture) {
  SetValue(Deformat(GetValue(), picture));
}

std::string StringValue::FormatTimeValue(std::string_view time, std::string_view picture) const {
  PictureFormatter formatter;
  return formatter.FormatTime(picture, picture_detail::ReadReal(time));
}
std::string StringValue::DeformatTimeText(std::string_view text) const {
  return TimeOfText(text);
}
void StringValue::SetDeformatTime() {
  if (length_ > 0) SetValue(TimeOfText(GetValue()));
}

}  // namespace merix::strings
