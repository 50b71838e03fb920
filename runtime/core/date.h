// Day numbers and time values, the runtime's forms of a date and a time of day.
//
// A day number counts days from 28 December 1800 (day 0), so 1 January 1801 is day 4 and
// 1 January 1970 is day 61730; 0 also means "no date". Day number mod 7 is the weekday, 0 Sunday
// to 6 Saturday. A time value is hundredths of a second since midnight plus 1: 1 is midnight,
// 8640000 the last hundredth of the day; 0 means "no time".
//
// The current date and time (TODAY, CLOCK) live in clock.h; formatting dates and times by the
// standard pictures lives in picture.h.
#pragma once

#include <cstdint>

namespace merix::core {

// The last day a day number can hold: 31 December 9999.
inline constexpr long kFirstDay = 4;       // 1 January 1801
inline constexpr long kLastDay = 2994626;  // 31 December 9999

struct CivilDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// DATE(month, day, year): the day number of a date. A month outside 1..12 carries into the
// neighbouring years (DATE(13,1,2024) is 1 January 2025, DATE(0,1,2025) is 1 December 2024), and
// a day outside its month carries into the neighbouring months (DATE(2,30,2024) is 1 March 2024,
// day 0 is the last day of the month before). A year from 0 to 99 is read in the window 1950 to
// 2049. A date before 1 January 1801 or after 31 December 9999 gives 0.
long Date(long month, long day, long year);

// The year, month and day of a day number; all zero for a day number outside 1 January 1801 to
// 31 December 9999.
CivilDate ToCivil(long day_number);
inline int Day(long day_number) {
  return ToCivil(day_number).day;
}
inline int Month(long day_number) {
  return ToCivil(day_number).month;
}
inline int Year(long day_number) {
  return ToCivil(day_number).year;
}
// 0 Sunday to 6 Saturday; 0 for day numbers below 1.
int Weekday(long day_number);
// Days in a month of a year (28 to 31), 0 when the month is outside 1..12.
int DaysInMonth(int year, int month);
bool IsLeapYear(int year);

// Time values.
inline constexpr long kMidnight = 1;
inline constexpr long kHundredthsPerDay = 8640000;

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// The time value of a time of day: hours * 360000 + minutes * 6000 + seconds * 100 +
// hundredths + 1. Parts are taken as they stand (25 hours gives a value past one day).
long TimeValue(int hours, int minutes, int seconds = 0, int hundredths = 0);
// The parts of a time value (0 reads as midnight). Values past one day keep their hours (25:00).
TimeOfDay ToTimeOfDay(long time_value);

}  // namespace merix::core
