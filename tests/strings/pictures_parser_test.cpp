// Text read back by the string library's pictures: numbers in either convention, times, patterns,
// bytes, date-times and free date text, with the program's clock set to Wednesday 6 January 2021.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/core/picture.h"
#include "strings/pictures/picture_parser.h"
#include "strings/pictures/picture_text.h"

namespace merix::strings {
namespace {

// Day numbers and time values as the REALs the parser returns.
double Date(long month, long day, long year) {
  // A whole day is 1, so the relative cases below can add to a day number directly: today + 3 is 9
  // January 2021.
  return static_cast<double>(core::Date(month, day, year));
}
// The unit is a hundredth of a second and midnight itself is 1, which leaves 0 to mean that no
// time was read. Half past ten is 10 * 360000 + 30 * 6000 + 1 = 3780001.
double TimeValue(int hours, int minutes, int seconds = 0, int hundredths = 0) {
  return static_cast<double>(core::TimeValue(hours, minutes, seconds, hundredths));
}

class PictureRead : public ::testing::Test {
 protected:
  // The clock is declared before use_ because members are built in order and destroyed in reverse:
  // use_ takes a clock that already exists and is gone before it. Texts without a year take 2021
  // from here, so 4/1 under @D6 is 4 January 2021.
  core::ManualTimeSource clock_{core::Date(1, 6, 2021), core::TimeValue(10, 20)};
  core::ScopedTimeSource use_{clock_};
  PictureParser p_;
};

TEST_F(PictureRead, DeformatByPictureKinds) {
  struct Case {
    std::string text;
    const char* picture;
    std::string value;
  };
  // The letter after the @ chooses the reader, and the result comes back as text. Hours are scaled
  // by 360000, so 1.5 gives 540000. Colour numbers keep red in the lowest byte: #ff0000 is 255,
  // and Alice Blue is 16775408, or hexadecimal fff8f0. An unknown colour name gives -1, since 0
  // would be black.
  const Case cases[] = {
      {"4/1", "@D6", std::to_string(core::Date(1, 4, 2021))},
      {"1.235e+003", "@E12.3", "1235"},
      {"1.5", "@H5.2", "540000"},
      {"(011) 4567-8901", "@P(###) ####-####P", "01145678901"},
      {"abc-12", "@K@@@-##K", "12"},
      {"1.234,56", "@N10.2", "1234.56"},
      {"10:30", "@T1", std::to_string(core::TimeValue(10, 30))},
      {"2021-01-04T10:30:00", "@U2", "1609756200"},
      {"01-FF", "@X2-", "\x01\xff"},
      // Colours: the number, or the #rrggbb form in 20 characters.
      {"#ff0000", "@L1", "255"},
      {"Alice Blue", "@L1", "16775408"},
      {"nonsense", "@L1", "-1"},
      {"rgb(1,2,3)", "@L2", "#010203             "},
      // The text itself: string pictures, pictures that are none, other colour pictures.
      {"as typed ", "@S10", "as typed "},
      {"as typed", "@", "as typed"},
      {"as typed", "N2", "as typed"},
      {"as typed", "@Q", "as typed"},
      {"red", "@L3", "red"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(p_.DeformatByPicture(c.text, c.picture, false), c.value)
        << c.text << " " << c.picture;
  // With the last argument true the same text and picture give the text back unread, not the day
  // number that the first case expects.
  EXPECT_EQ(p_.DeformatByPicture("4/1", "@D6", true), "4/1");
}

TEST_F(PictureRead, Numbers) {
  struct Case {
    const char* text;
    const char* picture;
    const char* value;
  };
  // When both marks occur, the last one is the decimal mark: 1.234,56 and 1,234.56 both give
  // 1234.56. A lone comma is ambiguous, so the picture decides: 1,5 is 1.5 under @N10.2, but 15
  // under @N10 and @N10.0, which ask for no decimals. Parentheses make the number negative. Text
  // without digits gives an empty string, which a caller can tell from a zero.
  const Case cases[] = {
      {"1.234.567,89", "@N12.2", "1234567.89"},
      {"1,234,567.89", "@N12.2", "1234567.89"},
      {"1,234.56", "@N12.2", "1234.56"},
      {"1.234,56", "@N12.2", "1234.56"},
      {"1,5", "@N10", "15"},
      {"1,5", "@N10.2", "1.5"},
      {"1,5", "@N10.0", "15"},
      {"(123.45)", "@N10.2", "-123.45"},
      {"  (1,234.5)", "@N10.2", "-1234.5"},
      {"$ 12", "@N$10", "12"},
      {"-1.234,5 ", "", "-1234.5"},
      {"", "@N10", ""},
      {"abc", "@N10", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(p_.DeformatNumber(c.text, c.picture), c.value) << c.text << " " << c.picture;
  // Hours are a duration and not a time of day, so the extra 1 that time values carry is absent:
  // the result is exactly 540000, and empty text gives 0.
  EXPECT_EQ(p_.DeformatHours("1.5", "@H5.2"), 1.5 * 360000);
  EXPECT_EQ(p_.DeformatHours("", "@H5.2"), 0);
}

TEST_F(PictureRead, Patterns) {
  EXPECT_EQ(p_.DeformatPattern("(011) 4567-8901", "@P(###) ####-####P"), "01145678901");
  // Three places take three digits and the rest of the text is dropped. The opening parenthesis is
  // passed over although this picture has none.
  EXPECT_EQ(p_.DeformatPattern("(011) 4567-8901", "@P###P"), "011");
  // The signs < and > stand for digits just as # does, so three places again take 011.
  EXPECT_EQ(p_.DeformatPattern("(011) 4567-8901", "@P<#>P"), "011");
  // Without a pattern there is no limit on the places, and the digits of the whole text are kept.
  EXPECT_EQ(p_.DeformatPattern("(011) 4567-8901", ""), "01145678901");
  EXPECT_EQ(p_.DeformatPattern("", "@P###P"), "");
}

TEST_F(PictureRead, Times) {
  struct Case {
    const char* text;
    const char* picture;
    // A REAL is needed because a ninth digit counts as a tenth of a hundredth: 103015425 is
    // 10:30:15.42 plus 0.5.
    double value;
  };
  const double t1030 = TimeValue(10, 30);
  // Digits without marks are cut into pairs, and a missing leading digit belongs to the hour: 930
  // is 9:30 and 93015 is 9:30:15. The sign is applied after the 1 for midnight is added, so -1:00
  // gives -(360000 + 1). A trailing B turns midnight into 0, Z counts from 0 and so lowers 10:30
  // by one, U gives seconds (10.5 * 3600 = 37800) and M gives milliseconds.
  const Case cases[] = {
      {"10:30", "@T1", t1030},
      {"1030", "@T1", t1030},
      {"10.30", "@T1", t1030},
      {"10 30", "@T1", t1030},
      {"10-30", "@T1-", t1030},
      {"2021-01-04T10:30:00", "@T1", t1030},
      {"  +10:30  ", "@T1", t1030},
      {"10:30 pm", "@T1", TimeValue(22, 30)},
      {"10:30PM", "@T1", TimeValue(22, 30)},
      {"12:15 am", "@T1", TimeValue(0, 15)},
      {"12:15 pm", "@T1", TimeValue(12, 15)},
      {"-1:00", "@T1", -360001},
      {"25", "@T1", 25 * 360000 + 1},  // hours above 23 are not wrapped
      {"9", "@T1", TimeValue(9, 0)},
      {"930", "@T1", TimeValue(9, 30)},
      {"93015", "@T4", TimeValue(9, 30, 15)},
      {"103015", "@T4", TimeValue(10, 30, 15)},
      {"9301542", "@T91", TimeValue(9, 30, 15, 42)},
      {"10301542", "@T91", TimeValue(10, 30, 15, 42)},
      {"103015425", "@T91", TimeValue(10, 30, 15, 42) + 0.5},
      {"1030154250", "@T91", 0},  // too many digits
      {"10:30:15:42", "@T91", TimeValue(10, 30, 15, 42)},
      {"10:30:15:42:77", "@T91", TimeValue(10, 30, 15, 42)},  // past the fourth part: not read
      {"10:30 pM", "@T1", TimeValue(22, 30)},
      {"12:15 Am", "@T1", TimeValue(0, 15)},
      {"00:00", "@T1", 1},
      {"00:00", "@T1B", 0},
      {"00:00", "@T1Z", 0},
      {"10:30", "@T1Z", t1030 - 1},
      {"10:30", "@T1U", 37800},
      {"10:30", "@T1M", 37800000},
      {"", "@T1", 0},
      {"10:30", "@D6", t1030},  // not a time picture: the text alone decides
  };
  for (const Case& c : cases)
    EXPECT_EQ(p_.DeformatTime(c.text, c.picture, false), c.value) << c.text << " " << c.picture;
  // With the last argument true the U no longer converts to seconds: the result is the plain time
  // value of 10:30 and not 37800.
  EXPECT_EQ(p_.DeformatTime("1030", "@T1U", true), t1030);
  EXPECT_EQ(p_.DeformatTime("", "", true), 0);
}

// The numbers the readers give are written as the engine writes them, whole ones included.
TEST(PicturePlainNumber, AsTheEngineWritesThem) {
  // The whole values up to 1e16 are exact as doubles, so a mismatch there can come only from how
  // they are written. The list crosses from 15 digits to 16, has both zeros, and goes on to sizes
  // where plain digits would be very long.
  const double values[] = {0.0,  -0.0, 1,     -1,      8640001, 999999999999999, -999999999999999,
                           1e15, 1e16, 123.5, -2.5e-7, 0.1,     1e300,           -1e-300};
  for (double v : values) EXPECT_EQ(picture_detail::PlainNumber(v), core::PlainNumber(v)) << v;
}

TEST_F(PictureRead, DateTimes) {
  // Midnight of 4 January 2021 is 1609718400 in Unix seconds, and 10:30 adds 37800.
  EXPECT_EQ(p_.DeformatDateTime("2021-01-04T10:30:00", "@U2"), 1609756200);
  // Here the result is in milliseconds, so the fraction .250 survives as the last three digits.
  EXPECT_EQ(p_.DeformatDateTime("2021-01-04T10:30:00.250", "@U2Tm"), 1609756200250);
  // The picture gives the comma as the joiner and then one picture for each half: @D6 reads
  // 04/01/2021 day first, and @T1 reads 10:30. The blanks around the comma do no harm.
  EXPECT_EQ(p_.DeformatDateTime("04/01/2021 , 10:30", "@U1,@D6@T1"), 1609756200);
  // Both halves come from around the joiner: without it nothing is read.
  EXPECT_EQ(p_.DeformatDateTime("2021-01-04", "@U2"), 0);
  EXPECT_EQ(p_.DeformatDateTime("", "@U2"), 0);
}

TEST_F(PictureRead, Bytes) {
  EXPECT_EQ(p_.DeformatBytes("01-FF", "@X2-"), "\x01\xff");
  // A line break between two bytes parts them as the separator does and adds no byte of its own.
  EXPECT_EQ(p_.DeformatBytes("01-FF\r\n10", "@X2-"), "\x01\xff\x10");
  // The underscore in the picture stands for a blank between bytes. Lower-case digits and a
  // lower-case picture letter are accepted, and the blanks at the end give no further bytes.
  EXPECT_EQ(p_.DeformatBytes("01 ff  ", "@x4_"), "\x01\xff");
  // The base sets how many digits make a byte: eight in base 2, where 00000101 is 5, and three in
  // base 8, where 377 is 255 and 020 is 16.
  EXPECT_EQ(p_.DeformatBytes("00000101-10000000", "@X16-B2"), "\x05\x80");
  EXPECT_EQ(p_.DeformatBytes("377-020", "@X-B8"), "\xff\x10");
  EXPECT_EQ(p_.DeformatBytes("73", "@X-B36"), "");  // no width for base 36
  EXPECT_EQ(p_.DeformatBytes("", "@X2-"), "");
}

// ---- Date text ------------------------------------------------------------------------------

struct DateCase {
  const char* text;
  const char* picture;
  // Zero stands for text that gives no date. With U or M in the picture the value is Unix seconds
  // or milliseconds instead of a day number.
  double value;
};

// The parser is taken by reference so that a derived one keeps its own TranslateWord; a copy would
// be cut down to the base class.
void CheckDates(PictureParser& p, std::initializer_list<DateCase> cases) {
  for (const DateCase& c : cases)
    EXPECT_EQ(p.DeformatDate(c.text, c.picture), c.value) << "'" << c.text << "' " << c.picture;
}

TEST_F(PictureRead, RelativeWords) {
  // Today is a Wednesday, which makes the weekday cases strict: next wednesday is a full week
  // ahead, on the 13th, and last wednesday a full week back. Days and weeks count from today,
  // while months, quarters and years go to the first day of the neighbouring period, so next
  // quarter is 1 April. Week 10 is the Monday nine weeks after 4 January, 8 March.
  const double today = Date(1, 6, 2021);
  CheckDates(p_, {
                     {"today", "@D6", today},
                     {"TODAY", "@D6", today},
                     {"t", "@D6", today},
                     {"t+3", "@D6", today + 3},
                     {"today+3", "@D6", today + 3},
                     {"today-10", "@D6", today - 10},
                     {"tm", "@D6", today + 1},
                     {"tomorrow", "@D6", today + 1},
                     {"yd", "@D6", today - 1},
                     {"y", "@D6", today - 1},
                     {"yesterday", "@D6", today - 1},
                     {"next friday", "@D6", Date(1, 8, 2021)},
                     {"next wednesday", "@D6", Date(1, 13, 2021)},
                     {"nx thur", "@D6", Date(1, 7, 2021)},
                     {"last wednesday", "@D6", Date(12, 30, 2020)},
                     {"last sunday", "@D6", Date(1, 3, 2021)},
                     {"previous mon", "@D6", Date(1, 4, 2021)},
                     {"next day", "@D6", today + 1},
                     {"pv d", "@D6", today - 1},
                     {"next week", "@D6", today + 7},
                     {"ls w", "@D6", today - 7},
                     {"next month", "@D6", Date(2, 1, 2021)},
                     {"last month", "@D6", Date(12, 1, 2020)},
                     {"next quarter", "@D6", Date(4, 1, 2021)},
                     {"last quarter", "@D6", Date(10, 1, 2020)},
                     {"next year", "@D6", Date(1, 1, 2022)},
                     {"last year", "@D6", Date(1, 1, 2020)},
                     {"week 1", "@D6", Date(1, 4, 2021)},
                     {"w 10", "@D6", Date(3, 8, 2021)},
                     {"W05 2020", "@D6", Date(2, 1, 2021)},
                 });
}

TEST_F(PictureRead, DateForms) {
  // A single number is read by its size: 15 is a day of the month, 300 a day of the year, 2021 a
  // year, 80400 a day number, and 366 stops at 31 December in a year of 365 days. For two or three
  // parts the picture gives the order, unless a number cannot fit: 25/12 is Christmas even under
  // @D2, which reads the month first. Under @D10, 5/3 is year and month, but 5/13 has no such
  // month and becomes 13 May.
  CheckDates(p_, {
                     // One part: a day of this month, a day of the year, a day number.
                     {"15", "@D6", Date(1, 15, 2021)},
                     {"300", "@D6", Date(10, 27, 2021)},
                     {"366", "@D6", Date(12, 31, 2021)},
                     {"80400", "@D6", 80400},
                     {"2021", "@D6", Date(1, 1, 2021)},
                     {"marzo", "@D6", 0},  // a name alone reads as no number
                     {"210104", "@D11", Date(1, 4, 2021)},
                     {"20210104", "@D12", Date(1, 4, 2021)},
                     {"20210104", "@D6", 20210104},
                     // Two parts.
                     {"4/1", "@D6", Date(1, 4, 2021)},
                     {"4/1", "@D2", Date(4, 1, 2021)},
                     {"25/12", "@D6", Date(12, 25, 2021)},
                     {"25/12", "@D2", Date(12, 25, 2021)},
                     {"2021/3", "@D6", Date(3, 1, 2021)},
                     {"3/2021", "@D14", Date(3, 1, 2021)},
                     {"marzo 2021", "@D6", Date(3, 1, 2021)},
                     {"15 marzo", "@D6", Date(3, 15, 2021)},
                     {"2021 W05", "@D6", Date(2, 1, 2021)},
                     {"-W05-3", "@D6", Date(2, 3, 2021)},
                     {"5/13", "@D10", Date(5, 13, 2021)},
                     {"5/3", "@D10", Date(3, 1, 2005)},
                     {"0/3", "@D10", Date(3, 1, 2021)},
                     // Three parts.
                     {"1/2/2021", "@D6", Date(2, 1, 2021)},
                     {"1/2/2021", "@D2", Date(1, 2, 2021)},
                     {"13/2/2021", "@D2", Date(2, 13, 2021)},
                     {"2021-01-04", "@D10", Date(1, 4, 2021)},
                     {"2021-01-14", "@D6", Date(1, 14, 2021)},
                     {"1/4/99", "@D6", Date(4, 1, 1999)},
                     {"4/1/21", "@D2", Date(4, 1, 2021)},
                     {"13/13/21", "@D6", Date(1, 13, 2021)},
                     {"15 marzo 2021", "@D6", Date(3, 15, 2021)},
                     {"Mar\xE7o 15, 2021", "@D6", Date(3, 15, 2021)},
                     {"2021-W05-3", "@D6", Date(2, 3, 2021)},
                     {"-W05-2021-2", "@D6", Date(2, 2, 2021)},
                     // ISO date-times keep their date.
                     {"2021-01-04T10:30:00", "@D6", Date(1, 4, 2021)},
                     {"2021-01-04 T 10:30", "@D6", Date(1, 4, 2021)},
                     {"2021-01-04T10:30:00", "@D6U", 1609718400},
                     {"2021-01-04T10:30:00", "@D6M", 1609718400000},
                     // Nothing to read.
                     {"", "@D6", 0},
                     {"   ", "@D6", 0},
                     {"0/0", "@D6", 0},
                     {"abc", "@D6", 0},
                 });
}

// The ! at the end of the picture asks for the cut. Under @D6! the text 05032025 splits 2-2-4 into
// 5 March 2025; under @D10! the four digits of the year come first. Layouts without a day give the
// first of the month.
TEST_F(PictureRead, DigitsCutByTheLayoutWidths) {
  // A four-digit year stays whole wherever the layout puts it.
  CheckDates(p_, {
                     {"05032025", "@D6!", Date(3, 5, 2025)},
                     {"03052025", "@D2!", Date(3, 5, 2025)},
                     {"20250305", "@D10!", Date(3, 5, 2025)},
                     {"032025", "@D14!", Date(3, 1, 2025)},
                     {"202503", "@D16!", Date(3, 1, 2025)},
                     {"050325", "@D5!", Date(3, 5, 2025)},
                 });
}

TEST_F(PictureRead, NumbersTooLongForTheirField) {
  // Digits beyond what a LONG holds read as "does not fit", never as a wrapped number.
  CheckDates(p_, {
                     {"123456789012345678901234567890", "@D6", 0},
                     {"99999999999999999999/99999999999999999999", "@D6", 0},
                     {"today+99999999999999999999", "@D6", Date(1, 6, 2021)},
                     {"w 99999999999999999999", "@D6", Date(1, 4, 2021) - 7},
                     {"W99999999999999999999", "@D6", Date(1, 4, 2021) - 7},
                 });
  // A week number that does not fit counts as week 0, which lies seven days before the Monday of
  // week 1. The two w cases above come to the same day.
  EXPECT_EQ(p_.IsoWeekToDate("99999999999999999999", 2021, 1), Date(1, 4, 2021) - 7);
  // Week 54 is lowered to 53, and 52 weeks after 4 January 2021 is 3 January 2022.
  EXPECT_EQ(p_.IsoWeekToDate("W54", 2021, 1), Date(1, 3, 2022));  // 53 at most
  // A year or weekday at the limits of a long gives 0 instead of overflowing in the day
  // arithmetic.
  EXPECT_EQ(p_.IsoWeekToDate("W05", LONG_MAX, 1), 0);
  EXPECT_EQ(p_.IsoWeekToDate("W05", 2021, LONG_MIN), 0);
  // A week of a year far beyond the calendar, read as Unix time: large, no overflow.
  EXPECT_GT(p_.DeformatDate("2147483647-W05-2147483647", "@D6M"), 1e19);
  // The hours go into a REAL, so twenty digits are still counted and are not cut off at what a
  // LONG holds.
  EXPECT_GT(p_.DeformatTime("99999999999999999999:30", "@T1", false), 1e20);
  // The number stays text throughout: a double would keep only about 17 of the 300 digits.
  EXPECT_EQ(p_.DeformatNumber(std::string(300, '9'), "@N10"), std::string(300, '9'));
}

TEST_F(PictureRead, IsoWeekToDate) {
  // Week 1 of 2021 starts on Monday 4 January, so week 5 starts 28 days later, on 1 February.
  // Weekdays run from 1 for Monday to 7 for Sunday.
  EXPECT_EQ(p_.IsoWeekToDate("W05", 2021, 1), Date(2, 1, 2021));
  EXPECT_EQ(p_.IsoWeekToDate("w05", 2021, 3), Date(2, 3, 2021));
  EXPECT_EQ(p_.IsoWeekToDate("5", 2021, 7), Date(2, 7, 2021));
  // The first of January 1801 was a Thursday, so its week began on the Monday before, still in
  // 1800. That Monday is day number 1, just above the 0 that means failure.
  EXPECT_EQ(p_.IsoWeekToDate("W01", 1801, 1), 1);  // 29 December 1800
  EXPECT_EQ(p_.IsoWeekToDate("", 2021, 1), 0);
}

TEST_F(PictureRead, DateTextSteps) {
  struct MonthCase {
    const char* word;
    long month;
  };
  const MonthCase months[] = {
      {"Enero", 1}, {"M\xC4RZ", 3}, {"mar\xE7o", 3}, {"sept", 9},  {"sun", 9},  // by "s"
      {"dez", 0},   {"Dic", 12},    {"outubro", 10}, {"noon", 11}, {"mei", 5}, {"12", 0},
  };
  // The word goes into the second slot, index 1, but month_part counts from 1, so a find is
  // reported as 2 and 0 is left for no month. Case is ignored, and a single first letter can be
  // enough: noon is read as November.
  for (const MonthCase& c : months) {
    DateTextParts parts;
    parts.part[1] = c.word;
    p_.FindMonthPart(parts);
    EXPECT_EQ(parts.month, c.month) << c.word;
    EXPECT_EQ(parts.month_part, c.month == 0 ? 0 : 2) << c.word;
    // The name is overwritten by its number, so the steps that follow find digits there: Enero
    // becomes 1.
    if (c.month != 0) {
      EXPECT_EQ(parts.part[1], std::to_string(c.month));
    }
  }
  struct YearCase {
    const char* part;
    long year;
  };
  // Four-digit years count from 1800 to 2100, both included. A two-digit 31 could be a day and is
  // refused, while 99 cannot be one. It is stored as 99, without a century.
  for (const YearCase& c : {YearCase{"99", 99}, YearCase{"31", 0}, YearCase{"1799", 0},
                            YearCase{"2101", 0}, YearCase{"1800", 1800}, YearCase{"2100", 2100}}) {
    DateTextParts parts;
    parts.part[2] = c.part;
    p_.FindYearPart(parts);
    EXPECT_EQ(parts.year, c.year) << c.part;
  }
  for (const char* week : {"W07", "w07", "W7"}) {
    // Here too the slot is counted from 1 in the result and from 0 in the array. Only the first
    // two slots are searched, as the check after these loops shows.
    for (long at : {1, 2}) {
      DateTextParts parts;
      parts.part[at - 1] = week;
      p_.FindWeekPart(parts);
      EXPECT_EQ(parts.week_part, at) << week;
    }
  }
  // A week needs the letter W and a number from 1 to 53.
  for (const char* not_week : {"W54", "W00", "W", "X07"}) {
    DateTextParts parts;
    parts.part[0] = not_week;
    p_.FindWeekPart(parts);
    EXPECT_EQ(parts.week_part, 0) << not_week;
  }
  DateTextParts third;
  third.part[2] = "W07";
  p_.FindWeekPart(third);
  EXPECT_EQ(third.week_part, 0);
}

TEST_F(PictureRead, SplitDateParts) {
  struct Case {
    const char* text;
    const char* picture;
    const char* parts;  // joined by "|"
    long count;
    const char* separator;
  };
  // Parts end at a separator or where digits meet letters, so 15marzo2021 gives three parts and an
  // empty separator. Empty pieces are skipped, as in /5//2021, and a fourth part is dropped
  // without being counted. A W that opens the text is split from its number, but W05 after a year
  // stays whole.
  const Case cases[] = {
      {"2021 W05", "@D6", "2021|W05|", 2, " "},
      {"W05 2020", "@D6", "W|05|2020", 3, " "},
      {"today+3", "@D6", "today|3|", 2, "+"},
      {"/5//2021", "@D6", "5|2021|", 2, "/"},
      {"15marzo2021", "@D6", "15|marzo|2021", 3, ""},
      {"1.2.3.4", "@D6", "1|2|3", 3, "."},
      {"05032025", "@D6!", "05|03|2025", 3, ""},
      {"05032025", "@D6", "05032025||", 1, ""},
      {"#12#", "@D6", "12||", 1, ""},
  };
  for (const Case& c : cases) {
    PictureSpec spec;
    // The picture has to be parsed first, because its layout decides whether a run of digits is
    // cut: 05032025 gives three parts under @D6! and one under @D6.
    spec.ParsePicture(c.picture, false);
    DateTextParts parts;
    p_.SplitDateParts(c.text, spec, parts);
    EXPECT_EQ(parts.part[0] + "|" + parts.part[1] + "|" + parts.part[2], c.parts) << c.text;
    EXPECT_EQ(parts.count, c.count) << c.text;
    EXPECT_EQ(parts.separator, c.separator) << c.text;
  }
}

// A parser that reads Spanish words by translating the English ones it is asked about.
class SpanishParser : public PictureParser {
 public:
  // The parser passes in the English word and looks for the returned one in the text. A
  // translation therefore replaces the English word, and today is no longer understood. Words
  // without a translation must come back unchanged, or they would stop being recognised.
  std::string TranslateWord(std::string_view word) override {
    if (word == "today") return "hoy";
    if (word == "next") return "proximo";
    if (word == "friday") return "viernes";
    if (word == "week") return "semana";
    return std::string(word);
  }
};

TEST_F(PictureRead, TranslatedWords) {
  SpanishParser spanish;
  CheckDates(spanish, {
                          {"hoy", "@D6", Date(1, 6, 2021)},
                          {"Proximo viernes", "@D6", Date(1, 8, 2021)},
                          {"semana 10", "@D6", Date(3, 8, 2021)},
                          {"today", "@D6", 0},
                          {"t", "@D6", Date(1, 6, 2021)},  // short forms stay as they are
                      });
}

}  // namespace
}  // namespace merix::strings
