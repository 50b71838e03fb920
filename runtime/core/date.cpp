#include "runtime/core/date.h"

namespace merix::core {
namespace {

// Day number of 1 January 1970, the origin of the civil-date arithmetic below.
constexpr long kUnixEpochDayNumber = 61730;

// Days since 1 January 1970 of a proleptic Gregorian date (month 1..12, day 1..31); the usual
// era-of-400-years arithmetic, valid for every year the program handles.
long DaysFromCivil(long y, long m, long d) {
  y -= m <= 2 ? 1 : 0;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp + (mp < 10 ? 3 : -9);
  const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

}  // namespace

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

long Date(long month, long day, long year) {
  if (year >= 0 && year < 100) year += year < 50 ? 2000 : 1900;
  // Carry the month into the year first, keeping it in 1..12.
  long months = year * 12 + (month - 1);
  if (months < 0 || months > 10001 * 12) return 0;  // far outside; keeps the sums in range
  year = months >= 0 ? months / 12 : (months - 11) / 12;
  month = months - year * 12 + 1;
  // The day carries through the day count itself: day 0 is the last day of the month before.
  if (day < -4000000 || day > 4000000) return 0;
  const long result = DaysFromCivil(year, month, 1) + (day - 1) + kUnixEpochDayNumber;
  return result < kFirstDay || result > kLastDay ? 0 : result;
}

CivilDate ToCivil(long day_number) {
  if (day_number < kFirstDay || day_number > kLastDay) return {};
  return CivilFromDays(day_number - kUnixEpochDayNumber);
}

int Weekday(long day_number) {
  return day_number < 1 ? 0 : static_cast<int>(day_number % 7);
}

long TimeValue(int hours, int minutes, int seconds, int hundredths) {
  return hours * 360000L + minutes * 6000L + seconds * 100L + hundredths + 1;
}

TimeOfDay ToTimeOfDay(long time_value) {
  long t = time_value > 0 ? time_value - 1 : 0;
  TimeOfDay r;
  r.hours = static_cast<int>(t / 360000);
  t %= 360000;
  r.minutes = static_cast<int>(t / 6000);
  t %= 6000;
  r.seconds = static_cast<int>(t / 100);
  r.hundredths = static_cast<int>(t % 100);
  return r;
}

}  // namespace merix::core
