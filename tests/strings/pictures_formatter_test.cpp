// Values written by the string library's pictures: each kind and option, with the program's clock
// set to Wednesday 6 January 2021, 10:20:30.45 local time, three hours behind UTC.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "strings/pictures/picture_formatter.h"

namespace merix::strings {
namespace {

using core::Date;
using core::TimeValue;

std::string N(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.0f", value);
  return buffer;
}

class PictureFormat : public ::testing::Test {
 protected:
  core::ManualTimeSource clock_{Date(1, 6, 2021), TimeValue(10, 20, 30, 45),
                                -std::chrono::hours(3)};
  core::ScopedTimeSource use_{clock_};
  PictureFormatter f_;
};

struct FormatterCase {
  std::string value;
  const char* picture;
  std::string text;
  long flags = 0;
};

void Check(PictureFormatter& f, const FormatterCase& c) {
  EXPECT_EQ(f.FormatByPicture(c.value, c.picture, false, c.flags), c.text)
      << "value '" << c.value << "' picture " << c.picture << " flags " << c.flags;
}

TEST_F(PictureFormat, RawAndEmptyPictures) {
  EXPECT_EQ(f_.FormatByPicture("abc   ", "", false, 0), "abc");
  EXPECT_EQ(f_.FormatByPicture("abc   ", "   ", false, 0), "abc");
  EXPECT_EQ(f_.FormatByPicture("80358  ", "@D6", true, 0), "80358");
}

TEST_F(PictureFormat, Strings) {
  const FormatterCase cases[] = {
      {"abcdefgh", "@S5", "abcde"},   {"abcdefgh", "@S5", "abcdefgh", PictureFormatter::kKeepValue},
      {"abc  ", "@S10", "abc  "},  // the value keeps its trailing spaces
      {"abcdefgh", "@S", "abcdefgh"}, {"abcdefgh", "@Sx", ""},
      {"abcdefgh", "@S0", ""},
  };
  for (const FormatterCase& c : cases) Check(f_, c);
}

TEST_F(PictureFormat, Dates) {
  const std::string jan1 = std::to_string(Date(1, 1, 2021));
  const std::string jan4 = std::to_string(Date(1, 4, 2021));
  const std::string jan6 = std::to_string(Date(1, 6, 2021));
  const FormatterCase cases[] = {
      {jan1, "@D6", "01/01/2021"},
      {jan1, "@D6.", "01.01.2021"},
      {jan1, "@D6!", "01012021"},
      {jan1, "@D2", "01/01/2021"},
      {jan4, "@D2-", "01-04-2021"},
      {jan4, "@D10_", "2021 01 04"},
      {jan4, "@D12", "20210104"},
      {jan4, "@D3", "Ene 04,2021"},
      {jan4 + ".7", "@D6", "04/01/2021"},
      // Windows-1252 comes back from the engine's UTF-8.
      {jan6, "@D18", "Mi\xE9rcoles, 6 de Enero de 2021"},
      // Day 0: blank, or zeros with the fill; the clock with L or T.
      {"0", "@D6", ""},
      {"", "@D6", ""},
      {"0", "@D6B", ""},
      {"0", "@D3", ""},
      {"0", "@D06", "0000000000"},
      {"0", "@D6L", "06/01/2021"},
      {"0", "@D6T", "06/01/2021"},
      {"0", "@D6UL", "06/01/2021"},
      // ISO weeks.
      {jan1, "@D91", "2020/W53"},
      {jan1, "@D92-", "W53-2020"},
      {jan4, "@D93-", "2021-W01-1"},
      {jan6, "@D93!", "2021W013"},
      // No date has no week (not a week of the year 1800); a day no date can have does not fit.
      {"0", "@D91", ""},
      {"0", "@D93-", ""},
      {"-5", "@D91", "########"},
      {"99999999999999999999", "@D93", "##########"},
      // Unix time in seconds and milliseconds.
      {"1609459200", "@D6U", "01/01/2021"},
      {"1609459200000", "@D6M", "01/01/2021"},
      {"1609459200000", "@D6U", "01/01/2021"},
      {"1609459200", "@D91U", "2020/W53"},
      // Seconds after 19 January 2038 are still seconds.
      {"2208988800", "@D6U", "01/01/2040"},
  };
  for (const FormatterCase& c : cases) Check(f_, c);
}

// A picture used call after call, as a list column uses it, writes every value as the first time:
// day numbers of digits alone and every other value, with and without "/".
TEST_F(PictureFormat, DatesByTheSamePictureCallAfterCall) {
  const std::string jan1 = std::to_string(Date(1, 1, 2021));
  const std::string jan6 = std::to_string(Date(1, 6, 2021));
  const FormatterCase cases[] = {
      {jan1, "@D6", "01/01/2021"},
      {jan6, "@D6", "06/01/2021"},
      {jan1 + ".7", "@D6", "01/01/2021"},
      {" " + jan6, "@D6", "06/01/2021"},
      {"0", "@D6", ""},
      {"000" + jan6, "@D6", "06/01/2021"},
      {"-5", "@D6", "##########"},
      {"1234567890123456", "@D6", "##########"},
      {jan6, "@D6", "06/01/2021"},
      {jan1, "@D6!", "01012021"},
      {jan6, "@D6!", "06012021"},
      {jan6, "@D18", "Mi\xE9rcoles, 6 de Enero de 2021"},
      {jan6, "@D18", "Mi\xE9rcoles, 6 de Enero de 2021"},
      {"1609459200", "@D6U", "01/01/2021"},
      {"1609459200", "@D6U", "01/01/2021"},
      {jan6, "@D6", "06/01/2021"},
  };
  for (const FormatterCase& c : cases) Check(f_, c);
}

// A value of digits reads as its number at every length; a character next to the digits ("/",
// ":", or a byte with the high bit) anywhere in it makes it no number, read as 0.
TEST_F(PictureFormat, ValuesOfDigitsAtEveryLength) {
  const std::string digits = "987654321098765";
  for (std::size_t length = 1; length <= digits.size(); ++length) {
    const std::string value = digits.substr(0, length);
    EXPECT_EQ(f_.FormatByPicture(value, "@N020", false, 0), std::string(20 - length, '0') + value);
    for (std::size_t at = 0; at < length; ++at) {
      for (char other : {'/', ':', '\xFA'}) {
        std::string spoilt = value;
        spoilt[at] = other;
        EXPECT_EQ(f_.FormatByPicture(spoilt, "@N020", false, 0), std::string(20, '0')) << spoilt;
      }
    }
  }
}

TEST_F(PictureFormat, IsoWeekAroundTheTurnOfTheYear) {
  struct Week {
    long day;
    long year, week, weekday;
  };
  const Week weeks[] = {
      {Date(12, 31, 2018), 2019, 1, 1},  // Monday in the next year's first week
      {Date(1, 3, 2010), 2009, 53, 7},   // Sunday in the last year's 53rd week
      {Date(12, 28, 2020), 2020, 53, 1},
      {1, 1801, 1, 1},  // 29 December 1800, before the first runtime date
      {Date(12, 31, 2100), 2100, 52, 5},
  };
  long far_year = 1, far_week = 1, far_weekday = 1;
  f_.IsoWeek(LONG_MAX, far_year, far_week, far_weekday);
  EXPECT_EQ(far_year + far_week + far_weekday, 0);
  for (const Week& w : weeks) {
    long year = 0, week = 0, weekday = 0;
    f_.IsoWeek(w.day, year, week, weekday);
    EXPECT_EQ(year, w.year) << w.day;
    EXPECT_EQ(week, w.week) << w.day;
    EXPECT_EQ(weekday, w.weekday) << w.day;
  }
}

TEST_F(PictureFormat, Times) {
  const std::string t1230 = std::to_string(TimeValue(12, 30));
  const std::string exact = std::to_string(TimeValue(12, 30, 15, 42));
  const FormatterCase cases[] = {
      {t1230, "@T1", "12:30"},
      {t1230, "@T2", "1230"},
      {t1230, "@T3", "12:30 pm"},
      {t1230, "@T4", "12:30:00"},
      {t1230, "@T5", "123000"},
      {t1230, "@T6", "12:30:00 pm"},
      {t1230, "@T4.", "12.30.00"},
      {t1230, "@T1_", "12 30"},
      {t1230, "@T7", "12:30"},
      {t1230, "@T8", "12:30:00"},
      {exact, "@T91", "12:30:15:42"},
      {exact, "@T92", "12:30:15:42 pm"},
      {exact, "@T93", "12:30:15.420"},
      {exact, "@T94", "12:30:15.420 pm"},
      {std::to_string(TimeValue(9, 5)), "@T04", "09:05:00"},
      {std::to_string(TimeValue(9, 5)), "@T3", "9:05 am"},
      {std::to_string(TimeValue(9, 5)), "@T01@N3", "9:05"},
      // Midnight, as the twelve-hour pictures show it.
      {"1", "@T3", "0:00 am"},
      {"1", "@T03", "00:00 am"},
      {"1", "@T4", "0:00:00"},
      {"1", "@T4B", ""},
      {"0", "@T4Z", "0:00:00"},
      {"0", "@T4", "0:00:00"},
      {std::to_string(TimeValue(1, 2, 3) - 1), "@T4Z", "1:02:03"},
      // Hours that do not fit their picture: every digit becomes "#".
      {std::to_string(TimeValue(100, 0)), "@T01", "##:##"},
      {std::to_string(TimeValue(25, 0)), "@T1", "25:00"},
      {"-360001", "@T1", "-1:00"},
      // The clock now, for a zero value.
      {"0", "@T4L", "10:20:30"},
      {"0", "@T91L", "10:20:30:45"},
      {"0", "@T4T", "13:20:30"},
      {"0", "@T91T", "13:20:30:00"},  // the UTC clock in whole seconds
      // Unix time: seconds, and milliseconds taken as the milliseconds of the day.
      {"1609502400", "@T4U", "12:00:00"},
      {"1609502400123", "@T93M", "12:00:00.123"},
      {"1609502400123", "@T4M", "12:00:00"},
      {"99", "@T99", ""},
  };
  for (const FormatterCase& c : cases) Check(f_, c);
  EXPECT_EQ(f_.FormatTime("@T4M", 43200000), "12:00:00");
  EXPECT_EQ(f_.FormatTime("@T93M", 45296789), "12:34:56.789");
}

TEST_F(PictureFormat, NumbersAndHours) {
  const FormatterCase cases[] = {
      {"-1234.5", "@N-14.`2", "-1.234,50"},
      {"1234.5", "@N10.2", "1,234.50"},
      {"  1234.5 ", "@N10.2", "1,234.50"},
      {"1234.5", "@N~\x80~10.2",
       "\x80"
       "1,234.50"},
      {"12345", "@N3", "###"},
      {"12345", "@N3", "12345", PictureFormatter::kKeepValue},
      {"abc", "@N6.2", "0.00"},
      {"0", "@N6.2B", ""},
      {N(1.5 * 360000), "@H5.2", "1.50"},
      {N(36000000), "@h-7", "100"},
  };
  for (const FormatterCase& c : cases) Check(f_, c);
  EXPECT_EQ(f_.FormatNumber("", 0, 1234.5), "1234.5");
  EXPECT_EQ(f_.FormatHours("@H4.1", 0, 90000), "0.3");
}

TEST_F(PictureFormat, EngineAndPatternPictures) {
  const std::string jan1 = std::to_string(Date(1, 1, 2021));
  const FormatterCase cases[] = {
      {"1234.56", "@E12.3", "1.235e+003"},
      {jan1, "D6", "01/01/2021"},  // no "@": the engine decides
      {"abc", "@Q1", "abc"},
      {"12345", "@P###-##P", "123-45"},
      {"5", "@P<#>P", " 005"},  // ">" hands "<<" to the engine
      {"1145678901", "@P(###) ####-####P", "(011) 4567-8901"},
  };
  for (const FormatterCase& c : cases) Check(f_, c);
}

TEST_F(PictureFormat, Bytes) {
  const FormatterCase cases[] = {
      {"\x01\xff", "@X2-", "01-FF\r\n"},
      {"\x01\xff", "@x4_", "01 ff"},
      {"\x01\xff", "@X", "01FF"},
      {"\x01\x02\x03", "@X1", "01\r\n02\r\n03\r\n"},
      {"\x01\x02\x03", "@X2:", "01:02\r\n03"},
      {"\x05\x80", "@X16-B2", "00000101-10000000"},
      {"\xff", "@X-B36", "73"},
      {"\xff\x10", "@X-B8", "377-020"},
      {"\xff", "@X-B1", "0"},
      {"", "@X2-", ""},
  };
  for (const FormatterCase& c : cases) Check(f_, c);
}

TEST_F(PictureFormat, DateTimes) {
  const std::string jan1 = std::to_string(Date(1, 1, 2021));
  const FormatterCase cases[] = {
      {"1609502400000", "@U2Tm", "2021/01/01T12:00:00"},
      {"1609502400", "@U", "2021/01/01 T 12:00:00"},
      {"1609502400", "@U2_@D6@T1", "01/01/2021 12:00"},
      {"1609502400", "@U3", "2021/01/0112:00:00"},
      {jan1, "@U2,d", "2021/01/01,00:00:00"},
      // Seconds after 2038 stay seconds.
      {"2208988800", "@U2", "2040/01/01T00:00:00"},
  };
  for (const FormatterCase& c : cases) Check(f_, c);
}

}  // namespace
}  // namespace merix::strings
