/*
 * Checks the conversions between calendar dates and day numbers, and between clock times and
 * counts of hundredths. Date and TimeValue build a number from its parts, and ToCivil and
 * ToTimeOfDay take it apart again, so the main tables run both ways. Zero means no date, and
 * midnight counts as 1.
 */
#include "runtime/core/date.h"

#include <gtest/gtest.h>

namespace merix::core {
namespace {

TEST(DayNumbers, CountFromTheTwentyEighthOfDecember1800) {
  struct Case {
    int month, day, year;
    long number;
  };
  const Case cases[] = {
      {1, 1, 1801, 4},          {1, 1, 1970, 61730}, {9, 29, 2025, 82090},
      {1, 1, 2021, 80358},      {3, 5, 2025, 81882}, {2, 29, 2024, 81512},
      {12, 31, 9999, kLastDay}, {3, 1, 1900, 36222},  // 1900 was not a leap year
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.day) + "/" + std::to_string(c.month) + "/" +
                 std::to_string(c.year));
    EXPECT_EQ(Date(c.month, c.day, c.year), c.number);
    EXPECT_EQ(ToCivil(c.number), (CivilDate{c.year, c.month, c.day}));
    EXPECT_EQ(Day(c.number), c.day);
    EXPECT_EQ(Month(c.number), c.month);
    EXPECT_EQ(Year(c.number), c.year);
  }
}

// Month 0 is December of the year before, and day 0 is the last day of the month before. Month 25
// of 2024 lies 24 months past January, in January 2026. Two-digit years gain a century: 49 gives
// 2049, 50 gives 1950.
TEST(DayNumbers, OutOfRangePartsCarry) {
  struct Case {
    long month, day, year;
    CivilDate expected;
  };
  const Case cases[] = {
      {13, 1, 2024, {2025, 1, 1}}, {0, 1, 2025, {2024, 12, 1}}, {-1, 15, 2025, {2024, 11, 15}},
      {25, 1, 2024, {2026, 1, 1}}, {2, 30, 2024, {2024, 3, 1}}, {3, 0, 2025, {2025, 2, 28}},
      {1, 32, 2025, {2025, 2, 1}}, {1, 1, 25, {2025, 1, 1}},    {12, 31, 70, {1970, 12, 31}},
      {1, 1, 49, {2049, 1, 1}},    {1, 1, 50, {1950, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "," + std::to_string(c.day) + "," +
                 std::to_string(c.year));
    EXPECT_EQ(ToCivil(Date(c.month, c.day, c.year)), c.expected);
  }
}

// The limits apply after carrying: month 13 of 9999 would be January 10000, so it gives 0.
TEST(DayNumbers, OutsideTheCalendarIsNoDate) {
  EXPECT_EQ(Date(12, 31, 1800), 0);
  EXPECT_EQ(Date(1, 1, 10000), 0);
  EXPECT_EQ(Date(13, 1, 9999), 0);
  EXPECT_EQ(Date(1, 1, -5), 0);
  EXPECT_EQ(Date(1000000000, 1, 2000), 0);
  EXPECT_EQ(ToCivil(0), CivilDate{});
  EXPECT_EQ(ToCivil(kLastDay + 1), CivilDate{});
  EXPECT_EQ(Year(-3), 0);
}

TEST(DayNumbers, WeekdayIsTheNumberModSeven) {
  EXPECT_EQ(Weekday(Date(1, 1, 2021)), 5);   // Friday
  EXPECT_EQ(Weekday(Date(1, 1, 1970)), 4);   // Thursday
  EXPECT_EQ(Weekday(Date(9, 28, 2025)), 0);  // Sunday
  EXPECT_EQ(Weekday(Date(9, 29, 2025)), 1);  // Monday
}

TEST(DayNumbers, MonthLengths) {
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2025, 2), 28);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2025, 4), 30);
  // An impossible month has 0 days here; it does not carry as it does in Date.
  EXPECT_EQ(DaysInMonth(2025, 13), 0);
}

// 10:30:15.07 is 37815 seconds, so 3781500 + 7 + 1 = 3781508.
TEST(TimeValues, HundredthsSinceMidnightPlusOne) {
  struct Case {
    TimeOfDay time;
    long value;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 1},          {{12, 30, 0, 0}, 4500001}, {{23, 59, 59, 99}, kHundredthsPerDay},
      {{10, 30, 15, 7}, 3781508}, {{25, 0, 0, 0}, 9000001},  // hours past a day are kept
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeValue(c.time.hours, c.time.minutes, c.time.seconds, c.time.hundredths), c.value);
    EXPECT_EQ(ToTimeOfDay(c.value), c.time);
  }
  EXPECT_EQ(ToTimeOfDay(0), TimeOfDay{});
}

}  // namespace
}  // namespace merix::core
