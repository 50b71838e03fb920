// PictureBase: what the picture formatter and the picture parser share. The trace line, the
// conversions between the runtime's day numbers and time values and Unix time, and the current
// UTC date and time, all read from the program's one clock (runtime/core/clock.h), so that a
// test that installs a ManualTimeSource sets them too.
//
//   DateFromUnix(kUnixSeconds, 86400)           // 61731, 2 January 1970
//   TimeFromUnix(kUnixSeconds, 43200)           // 4320001, noon
//   UnixFromDateTime(61731, 1, kUnixSeconds)    // 86400
//
// Unix time counts from 1 January 1970 00:00 UTC in seconds or milliseconds and travels as a
// REAL. Instants before 1970 count as 1 January 1970.
#pragma once

#include <string_view>

namespace merix::strings {

class PictureBase {
 public:
  // Units of a Unix time. Any other value reads the unit from the size of the value: below
  // 10^11 seconds (up to the year 5138), from there on milliseconds (from March 1973 on).
  static constexpr long kUnixSeconds = 0;
  static constexpr long kUnixMilliseconds = 1;
  static constexpr long kUnixAutomatic = -1;

  virtual ~PictureBase() = default;

  virtual void TraceText(std::string_view text);
  // The day number of a Unix time; a value before the second day of 1970 gives 61730.
  virtual long DateFromUnix(long unit, double value);
  // The time value (hundredths since midnight plus 1) of a Unix time; a negative value gives 0.
  virtual long TimeFromUnix(long unit, double value);
  // The Unix time of a day number and a time value, in milliseconds for unit 1, else seconds.
  // The time value counts as it stands, its +1 included: 10 milliseconds more, or in seconds
  // the next second for the last hundredth of one.
  virtual double UnixFromDateTime(long date, long time, long unit);
  virtual long TodayUtc();
  // Whole seconds: the hundredths of the clock are left out.
  virtual long ClockUtc();
  virtual double NowUnixMs();

 protected:
  PictureBase() = default;
  PictureBase(const PictureBase&) = default;
  PictureBase& operator=(const PictureBase&) = default;
};

}  // namespace merix::strings
