// The picture classes checked against an independent calendar (Python's datetime and
// calendar.timegm, run from the test), and formatted texts read back and formatted again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "strings/pictures/picture_formatter.h"
#include "strings/pictures/picture_parser.h"

namespace merix::strings {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Runs a Python script and returns what it prints.
std::string RunPython(const std::string& script) {
  // The process id in the name keeps test processes that run side by side from overwriting each
  // other's script.
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("merix-pictures-" + std::to_string(getpid()) + ".py");
  // The stream is a temporary, destroyed at the end of this statement, so the script is flushed
  // and closed before Python opens it.
  std::ofstream(file) << script;
  std::string out;
  if (FILE* pipe = popen((std::string(kPython) + " " + file.string()).c_str(), "r")) {
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    // A script that exits with an error fails the test here, but the function goes on, so the file
    // is still removed. If the pipe cannot be opened the result is empty, which the callers notice
    // by their counts.
    EXPECT_EQ(pclose(pipe), 0) << script;
  }
  std::filesystem::remove(file);
  return out;
}

class AgainstPython : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a machine without Python reports a skip
    // and not a failure.
    if (access(kPython, X_OK) != 0) GTEST_SKIP() << kPython << " is not installed";
  }
};

TEST_F(AgainstPython, IsoWeekOfEveryDayFrom1801To2100) {
  const std::string out = RunPython(R"(
import datetime
day, last, one = datetime.date(1801, 1, 1), datetime.date(2100, 12, 31), datetime.timedelta(1)
lines = []
while day <= last:
    lines.append("%d %d %d" % day.isocalendar()[:3])
    day += one
print("\n".join(lines))
)");
  PictureFormatter f;
  PictureParser p;
  std::istringstream lines(out);
  // Date takes month, day, year. The day number steps in line with Python's calendar, one per line
  // read.
  long day = core::Date(1, 1, 1801), checked = 0;
  // y is the ISO year, which can differ from the calendar year around 1 January. It is the year
  // IsoWeekToDate needs to find the same day again.
  for (long y, w, wd; lines >> y >> w >> wd; ++day, ++checked) {
    long year = 0, week = 0, weekday = 0;
    f.IsoWeek(day, year, week, weekday);
    ASSERT_EQ(year, y) << day;
    ASSERT_EQ(week, w) << day;
    ASSERT_EQ(weekday, wd) << day;
    char text[8];
    std::snprintf(text, sizeof text, "W%02ld", w);
    ASSERT_EQ(p.IsoWeekToDate(text, y, wd), day) << text << " " << y << " " << wd;
  }
  EXPECT_EQ(day, core::Date(12, 31, 2100) + 1);
  // 300 years of 365 days are 109500, plus 73 leap days (75 multiples of four, less 1900 and
  // 2100). Without the count, empty output would pass with no day checked.
  EXPECT_EQ(checked, 109573);
}

TEST_F(AgainstPython, UnixTimeAgreesWithTimegm) {
  // Random instants from March 1973 (where automatic milliseconds begin) to the end of 2100.
  const std::string out = RunPython(R"(
import calendar, datetime, random
rng = random.Random(1973)
first = datetime.date(1973, 3, 4).toordinal()
last = datetime.date(2100, 12, 31).toordinal()
for _ in range(5000):
    d = datetime.date.fromordinal(rng.randint(first, last))
    h, m, s, ms = rng.randrange(24), rng.randrange(60), rng.randrange(60), rng.randrange(1000)
    print(d.year, d.month, d.day, h, m, s, ms, calendar.timegm((d.year, d.month, d.day, h, m, s)))
)");
  PictureFormatter f;
  std::istringstream lines(out);
  int checked = 0;
  for (long y, mo, d, h, mi, s, ms, unix; lines >> y >> mo >> d >> h >> mi >> s >> ms >> unix;
       ++checked) {
    const long date = core::Date(mo, d, y);
    const long time =
        core::TimeValue(static_cast<int>(h), static_cast<int>(mi), static_cast<int>(s));
    // Time values count hundredths, so the last digit of the milliseconds is dropped: 987 ms adds
    // 98.
    const long time_ms = time + ms / 10;
    const double seconds = static_cast<double>(unix);
    const double millis = seconds * 1000 + static_cast<double>(ms);
    const auto at = [&] { return std::to_string(unix) + " ms " + std::to_string(ms); };
    // Automatic has to tell the units apart by size. Seconds up to 2100 stay near 4.1e9, while
    // milliseconds from 4 March 1973 on are above 1e11.
    for (long unit : {PictureBase::kUnixSeconds, PictureBase::kUnixAutomatic}) {
      ASSERT_EQ(f.DateFromUnix(unit, seconds), date) << at();
      ASSERT_EQ(f.TimeFromUnix(unit, seconds), time) << at();
    }
    for (long unit : {PictureBase::kUnixMilliseconds, PictureBase::kUnixAutomatic}) {
      ASSERT_EQ(f.DateFromUnix(unit, millis), date) << at();
      ASSERT_EQ(f.TimeFromUnix(unit, millis), time_ms) << at();
    }
    // The time value's +1 is counted: 10 milliseconds more, which in whole seconds shows only
    // in the last hundredth of a second.
    const double with_ten = seconds * 1000 + static_cast<double>(ms / 10 * 10) + 10;
    // With ms = 987 the expected value ends in 980 + 10 = 990. With ms = 995 it is 990 + 10 =
    // 1000, so the floor below gives the next whole second.
    ASSERT_EQ(f.UnixFromDateTime(date, time_ms, PictureBase::kUnixMilliseconds), with_ten) << at();
    ASSERT_EQ(f.UnixFromDateTime(date, time_ms, PictureBase::kUnixSeconds),
              std::floor(with_ten / 1000))
        << at();
  }
  EXPECT_EQ(checked, 5000);
}

// ---- Read back what was written -----------------------------------------------------------------

class ReadBack : public ::testing::Test {
 protected:
  // clock_ is declared before use_, which refers to it: members are built in this order and
  // destroyed in reverse, so the clock outlives its use.
  core::ManualTimeSource clock_{core::Date(1, 6, 2021), core::TimeValue(10, 20)};
  core::ScopedTimeSource use_{clock_};
  PictureFormatter f_;
  PictureParser p_;
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937 rng_{20210106};
};

TEST_F(ReadBack, DatesWithFourDigitYears) {
  std::uniform_int_distribution<long> days(core::Date(1, 1, 1801), core::Date(12, 31, 2100));
  for (const char* number : {"2", "4", "6", "8", "10", "12", "14", "16"}) {
    for (const char* separator : {"", ".", "`", "-", "_", "!"}) {
      const std::string picture = std::string("@D") + number + separator;
      for (int i = 0; i < 300; ++i) {
        const std::string text = f_.FormatByPicture(std::to_string(days(rng_)), picture, false, 0);
        const std::string read = p_.DeformatByPicture(text, picture, false);
        // Texts are compared, not day numbers: what must hold is that the text read back is
        // written the same way again.
        ASSERT_EQ(f_.FormatByPicture(read, picture, false, 0), text) << picture << " " << text;
      }
    }
  }
}

TEST_F(ReadBack, Times) {
  std::uniform_int_distribution<long> times(1, core::kHundredthsPerDay);
  for (const char* number : {"1", "2", "3", "4", "5", "6"}) {
    for (const char* options : {"", "0", ".", "`", "-", "_"}) {
      // The fill "0" goes before the number (@T04) and a separator after it (@T4.). The comparison
      // goes through std::string because == on two char pointers would compare addresses.
      const std::string picture = std::string("@T") + (options == std::string("0") ? "0" : "") +
                                  number + (options == std::string("0") ? "" : options);
      for (int i = 0; i < 300; ++i) {
        const std::string text = f_.FormatByPicture(std::to_string(times(rng_)), picture, false, 0);
        const std::string read = p_.DeformatByPicture(text, picture, false);
        // A picture may drop part of the time, so the value itself need not come back: 3784501
        // (10:30:45) is written by @T1 as 10:30, which reads as 3780001. The second text must
        // still equal the first.
        ASSERT_EQ(f_.FormatByPicture(read, picture, false, 0), text) << picture << " " << text;
      }
    }
  }
}

}  // namespace
}  // namespace merix::strings
