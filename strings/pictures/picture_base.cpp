// Unix time and the UTC clock for the picture classes. Day 61730 is 1 January 1970; a time value
// is hundredths since midnight plus 1. REAL values are cut toward zero; a value too large for a
// day number gives 0 instead of overflowing.
#include "strings/pictures/picture_base.h"

#include <cmath>
#include <cstdint>

#include "runtime/core/clock.h"
#include "strings/pictures/picture_text.h"

namespace merix::strings {

using namespace picture_detail;

namespace {

constexpr long kEpochDay = 61730;
constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int64_t kSecondsPerDay = 86400;
// From here on an automatic Unix time is taken as milliseconds: 10^11 seconds are in the year
// 5138, 10^11 milliseconds in March 1973.
constexpr double kAutomaticMilliseconds = 1e11;

bool InMilliseconds(long unit, double value) {
  if (unit == PictureBase::kUnixMilliseconds) return true;
  if (unit == PictureBase::kUnixSeconds) return false;
  return value >= kAutomaticMilliseconds;
}

}  // namespace

void PictureBase::TraceText(std::string_view text) {
  TraceLine(text);
}

long PictureBase::DateFromUnix(long unit, double value) {
  double days = 0;
  if (InMilliseconds(unit, value)) {
    days = std::trunc(value / static_cast<double>(kMsPerDay));
  } else if (value >= static_cast<double>(kSecondsPerDay)) {
    days = std::trunc(value / static_cast<double>(kSecondsPerDay));
  }
  // A day beyond what a day number can hold (or no number at all) is no date.
  if (!(days >= -kEpochDay && days <= INT32_MAX - kEpochDay)) return 0;
  return static_cast<long>(days) + kEpochDay;
}

long PictureBase::TimeFromUnix(long unit, double value) {
  if (!(value >= 0) || !std::isfinite(value)) return 0;
  if (InMilliseconds(unit, value))
    return static_cast<long>(Whole(RealMod(value, static_cast<double>(kMsPerDay)) / 10 + 1));
  return static_cast<long>(Whole(RealMod(value, static_cast<double>(kSecondsPerDay)) * 100 + 1));
}

double PictureBase::UnixFromDateTime(long date, long time, long unit) {
  // In REALs: a day number or time value of any size gives a (large) time, never an overflow.
  const double days = date > kEpochDay ? static_cast<double>(date) - kEpochDay : 0;
  const double t = static_cast<double>(time);
  if (unit == kUnixMilliseconds) return std::trunc(t * 10 + days * static_cast<double>(kMsPerDay));
  return std::trunc(t / 100 + days * static_cast<double>(kSecondsPerDay));
}

long PictureBase::TodayUtc() {
  return core::TodayUtc();
}

long PictureBase::ClockUtc() {
  const long clock = core::ClockUtc();
  return clock < 1 ? clock : (clock - 1) / 100 * 100 + 1;
}

double PictureBase::NowUnixMs() {
  return static_cast<double>(core::NowUnixMs());
}

}  // namespace merix::strings
