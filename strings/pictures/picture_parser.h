// PictureParser: display text read back into a value by a picture of the string library, the
// inverse of PictureFormatter. It is lenient: other separators than the picture's, thousands
// and decimal marks of either convention, am/pm markers, signs, ISO date-times and free date
// text ('today+3', 'next friday', '2021 W05', "15 marzo 2021") are read. Texts are Windows-1252.
//
//   PictureParser p;
//   p.DeformatNumber("1.234,56", "@N10.2");              // "1234.56"
//   p.DeformatByPicture("10:30 pm", "@T1", false);       // "8100001", the time value of 22:30
//   p.DeformatDate("4/1", "@D6");                        // 4 January of this year
//
// Nothing is reported: text that does not read gives 0 (or an empty text), a part that is no
// number counts as 0. The date operations are in date_text.cpp.
#pragma once

#include <string>
#include <string_view>

#include "strings/pictures/picture_base.h"
#include "strings/pictures/picture_fields.h"

namespace merix::strings {

// The working area of one date text: up to three parts and what the steps found in them.
struct DateTextParts {
  std::string part[3];    // P1, P2, P3
  long count = 1;         // the number of parts, 1 to 3
  std::string separator;  // the separator last seen
  // The 1-based part that holds each, 0 for none, and its number.
  long year_part = 0, month_part = 0, week_part = 0, day_part = 0;
  long year = 0, month = 0, day = 0;
};

class PictureParser : public PictureBase {
 public:
  // The English words of the date text (today, next, monday, march...) pass through here before
  // they are compared, so that a derived parser can read another language. Returns the word.
  virtual std::string TranslateWord(std::string_view word);
  // The day of ISO week "W05" (or "5") of a year: weekday 1 is its Monday. 0 for an empty text;
  // a week above 53 counts as 53.
  virtual long IsoWeekToDate(std::string_view week, long year, long weekday);

  // The text read by the picture's kind, as text; the text itself with `raw`, for a picture
  // that is not one, and for string pictures.
  virtual std::string DeformatByPicture(std::string_view text, std::string_view picture, bool raw);
  virtual std::string DeformatScientific(std::string_view text, std::string_view picture);
  // "@L1": the colour number of the text; "@L2": its "#rrggbb" form cut or padded to 20.
  virtual std::string DeformatColour(std::string_view text, std::string_view picture);
  // The digits of the text, at most as many as the pattern has digit positions.
  virtual std::string DeformatPattern(std::string_view text, std::string_view picture);
  virtual std::string DeformatBytes(std::string_view text, std::string_view picture);
  // A number typed with either convention of marks, as digits, "." and "-".
  virtual std::string DeformatNumber(std::string_view text, std::string_view picture);
  // Decimal hours read as hundredths of a second.
  virtual double DeformatHours(std::string_view text, std::string_view picture);
  // A time value; seconds of the day with U, milliseconds of the day with M. With `no_picture`
  // only the text decides.
  virtual double DeformatTime(std::string_view text, std::string_view picture, bool no_picture);
  // A day number; Unix seconds or milliseconds with the U or M option.
  virtual double DeformatDate(std::string_view text, std::string_view picture);
  // Relative words: "today", 't+3', 'next friday', 'last quarter', 'week 10'. 0 when the words
  // are not recognised.
  virtual double RelativeDate(std::string_view p1, std::string_view p2, std::string_view p3,
                              std::string_view separator, long n);
  // A date and a time joined as the "@U" picture says, as Unix seconds or milliseconds.
  virtual double DeformatDateTime(std::string_view text, std::string_view picture);

  // ---- The steps of DeformatDate, in the order it runs them ----------------------------------
  // Cuts the text into at most three parts at separators and at changes between letters and
  // digits (those only until the first separator). With a "!" date picture, digits are also cut
  // by the widths of the picture's layout.
  void SplitDateParts(std::string_view text, const PictureSpec& picture, DateTextParts& parts);
  void FindYearPart(DateTextParts& parts);   // 1800 to 2100, or 32 to 99
  void FindMonthPart(DateTextParts& parts);  // a month name in one of several languages
  void FindWeekPart(DateTextParts& parts);   // "W" and 1 to 53, in part 1 or 2
  void FindDayPart(DateTextParts& parts);    // 13 to 31
};

}  // namespace merix::strings
