// The program's one clock. TODAY, CLOCK, their UTC forms, Unix time and the steady reading that
// timers and idle times measure with all read the time source installed here, which is the
// system's clock unless a test installs a ManualTimeSource and advances it:
//
//   ManualTimeSource clock(Date(9, 29, 2025), TimeValue(12, 30));
//   ScopedTimeSource use(clock);
//   Today();                      // 82090
//   clock.Advance(std::chrono::minutes(1));
//   Clock();                      // TimeValue(12, 31)
//
// Day numbers and time values themselves are in date.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

namespace merix::core {

using WallTime = std::chrono::system_clock::time_point;
using SteadyTime = std::chrono::steady_clock::time_point;

// A date and a time of day read together, so that they belong to the same instant.
struct DateTime {
  long date = 0;  // day number
  long time = 0;  // time value
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

long Today();                           // TODAY: the local date
long Clock();                           // CLOCK: the local time of day, in hundredths
DateTime LocalNow();                    // both, from one reading
long TodayUtc();                        // the UTC date
long ClockUtc();                        // the UTC time of day, in hundredths
DateTime UtcNow();                      // both, from one reading
std::int64_t NowUnixMs();               // milliseconds since 1 January 1970 00:00 UTC
std::chrono::seconds LocalOffsetNow();  // local time minus UTC now
SteadyTime SteadyNow();                 // for intervals: never goes back, not tied to the date

// Where the time comes from. Implementations must be safe to read from any thread.
class TimeSource {
 public:
  virtual ~TimeSource() = default;
  virtual WallTime Now() const = 0;  // the current instant
  // Local time minus UTC at an instant (the time zone's offset, daylight saving included).
  virtual std::chrono::seconds LocalOffset(WallTime at) const = 0;
  virtual SteadyTime Steady() const = 0;
};

// The system's clocks and time zone.
class SystemTimeSource final : public TimeSource {
 public:
  WallTime Now() const override;
  std::chrono::seconds LocalOffset(WallTime at) const override;
  SteadyTime Steady() const override;
};

// A clock that stands still until it is set or advanced; the steady reading moves with Advance
// only (setting the date does not move it, as a user changing the system date would not).
class ManualTimeSource final : public TimeSource {
 public:
  // Starts at a local date and time value, in a zone `local_offset` from UTC.
  ManualTimeSource(long date, long time, std::chrono::seconds local_offset = {});
  void Set(long date, long time);  // local
  void SetUtcInstant(WallTime at);
  void Advance(std::chrono::milliseconds by);
  WallTime Now() const override;
  std::chrono::seconds LocalOffset(WallTime at) const override;
  SteadyTime Steady() const override;

 private:
  mutable std::mutex mutex_;
  WallTime now_;
  SteadyTime steady_;
  std::chrono::seconds offset_;
};

// Installs a time source for its lifetime and restores the one before when it ends (the system's
// when none is installed). The source must outlive the scope; the scope's end waits for any
// reading of the clock another thread has under way, so that threads may go on reading the clock
// while a test installs and removes its sources.
class ScopedTimeSource {
 public:
  explicit ScopedTimeSource(const TimeSource& source);
  ~ScopedTimeSource();
  ScopedTimeSource(const ScopedTimeSource&) = delete;
  ScopedTimeSource& operator=(const ScopedTimeSource&) = delete;

 private:
  const TimeSource* previous_;
};

// Conversions between instants and the runtime's values.
DateTime ToDateTime(WallTime at, std::chrono::seconds offset);
WallTime FromDateTime(DateTime local, std::chrono::seconds offset);

}  // namespace merix::core
