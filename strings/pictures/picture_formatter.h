// PictureFormatter: a value, given as text, written as display text by a picture of the string
// library (picture_fields.h). Dates by ISO week, times part by part, strings, bytes and date-times
// are written here; standard numbers, dates, scientific and pattern pictures go to the runtime's
// picture engine (runtime/core/picture.h) and come back adjusted. Texts are Windows-1252.
//
//   PictureFormatter f;
//   f.FormatByPicture("80358", "@D6", false, 0);          // "01/01/2021"
//   f.FormatByPicture("4500001", "@T3", false, 0);        // "12:30 pm"
//   f.FormatByPicture("-1234.5", "@N-14.`2", false, 0);   // "-1.234,50"
//   f.FormatByPicture("\x01\xff", "@X2-", false, 0);      // "01-FF\r\n"
//
// Nothing is reported: a picture of no known kind goes to the engine as it stands, a time
// picture number outside the table gives an empty text.
#pragma once

#include <string>
#include <string_view>

#include "strings/pictures/picture_base.h"
#include "strings/pictures/picture_fields.h"

namespace merix::strings {

class PictureFormatter : public PictureBase {
 public:
  // Flag bit 1 keeps the value: a string picture never cuts it, and a number (or engine) text
  // without any digit is replaced by the value.
  static constexpr long kKeepValue = 1;

  // With `raw` set, or an empty picture, the value without trailing spaces.
  virtual std::string FormatByPicture(std::string_view value, std::string_view picture, bool raw,
                                      long flags);
  // A day number (or Unix time, with the U and M options) by a date picture.
  virtual std::string FormatDate(std::string_view picture, double value);
  virtual std::string FormatDateSpec(const PictureSpec& picture, double value);
  // The ISO 8601 week date of a day number: the week's year, week 1 to 53, weekday 1 Monday to
  // 7 Sunday.
  virtual void IsoWeek(long day_number, long& year, long& week, long& weekday);
  // A time value (or hundredths from 0 with Z, milliseconds of the day with M).
  virtual std::string FormatTime(std::string_view picture, double value);
  virtual std::string FormatTimeSpec(const PictureSpec& picture, long flags, double value);
  // Hundredths of a second written as hours by an "@H" (or "@N") picture.
  virtual std::string FormatHours(std::string_view picture, long flags, double value);
  virtual std::string FormatNumber(std::string_view picture, long flags, double value);
  virtual std::string FormatDateTime(const PictureSpec& picture, long flags, double value);
  virtual std::string FormatBytes(std::string_view value, const PictureSpec& picture);
  virtual std::string FormatPattern(std::string_view value, const PictureSpec& picture);

 private:
  // FormatDateSpec with the picture the runtime formats already built.
  std::string FormatDateBy(const PictureSpec& picture, std::string_view runtime_picture,
                           double value);
};

}  // namespace merix::strings
