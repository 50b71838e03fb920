/*
 * Answers what time it is from one installed source and converts between instants and pairs of day
 * number and time value. The readings go through ReadSource, which calls the source under a shared
 * lock, while ScopedTimeSource swaps the source pointer under the exclusive one. Each scope
 * remembers the source it replaced, so nested scopes must end in the reverse order of their start.
 */
#include "runtime/core/clock.h"

#include <ctime>
#include <shared_mutex>
#include <utility>

namespace merix::core {
namespace {

// Must equal the epoch day number in date.cpp, or Today() and Date() would disagree about the same
// day.
constexpr long kUnixEpochDay = 61730;
constexpr std::int64_t kMsPerDay = 86400000;

const SystemTimeSource kSystemSource;

// Every reading holds `installing` shared for as long as it calls the source, and a scope takes it
// whole to install or remove one: a scope's end waits for a reading another thread has under way,
// so a source is never destroyed while a thread is inside it.
std::shared_mutex installing;
const TimeSource* installed = &kSystemSource;

// `read` runs with the lock held, so it must not call a clock function or open a scope: a thread
// may not lock this mutex again while it holds it. The result is returned by value and outlives
// the lock.
template <class Read>
auto ReadSource(Read read) {
  std::shared_lock lock(installing);
  return read(*installed);
}

std::int64_t UnixMs(WallTime at) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

// Floor division, so that instants before 1970 fall on the right day.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  // For b above 0. With a = -1 and b = 86400000 the quotient is 0 with a remainder, so the result
  // is -1, the day before.
  return a / b - (a % b != 0 && a < 0);
}

}  // namespace

DateTime ToDateTime(WallTime at, std::chrono::seconds offset) {
  const std::int64_t ms = UnixMs(at) + offset.count() * 1000;
  const std::int64_t days = FloorDiv(ms, kMsPerDay);
  // Lies in 0..86399999 even before 1970, so the time value stays in 1..8640000. The epoch at
  // offset -3 h gives ms = -10800000, day -1 and 75600000 here: day number 61729, time 7560001
  // (21:00).
  const std::int64_t in_day = ms - days * kMsPerDay;
  return {static_cast<long>(days + kUnixEpochDay), static_cast<long>(in_day / 10 + 1)};
}

WallTime FromDateTime(DateTime local, std::chrono::seconds offset) {
  // 0 (no time) and 1 (midnight) both give the start of the day.
  const std::int64_t time = local.time > 0 ? local.time - 1 : 0;
  const std::int64_t ms = (local.date - kUnixEpochDay) * kMsPerDay + time * 10;
  return WallTime(std::chrono::milliseconds(ms - offset.count() * 1000));
}

WallTime SystemTimeSource::Now() const {
  return std::chrono::system_clock::now();
}

std::chrono::seconds SystemTimeSource::LocalOffset(WallTime at) const {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  // Fills the caller's own struct; localtime would share one buffer between threads.
  localtime_r(&t, &local);
  return std::chrono::seconds(local.tm_gmtoff);
}

SteadyTime SystemTimeSource::Steady() const {
  return std::chrono::steady_clock::now();
}

// now_ is initialised before offset_, following the order in the class, so it has to use the
// parameter and not the member.
ManualTimeSource::ManualTimeSource(long date, long time, std::chrono::seconds local_offset)
    : now_(FromDateTime({date, time}, local_offset)), steady_(), offset_(local_offset) {}

void ManualTimeSource::Set(long date, long time) {
  std::lock_guard lock(mutex_);
  now_ = FromDateTime({date, time}, offset_);
}

void ManualTimeSource::SetUtcInstant(WallTime at) {
  std::lock_guard lock(mutex_);
  now_ = at;
}

void ManualTimeSource::Advance(std::chrono::milliseconds by) {
  std::lock_guard lock(mutex_);
  now_ += by;
  steady_ += by;
}

WallTime ManualTimeSource::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::chrono::seconds ManualTimeSource::LocalOffset(WallTime) const {
  // Needs no lock: offset_ is set in the constructor and no method changes it.
  return offset_;
}

SteadyTime ManualTimeSource::Steady() const {
  std::lock_guard lock(mutex_);
  return steady_;
}

ScopedTimeSource::ScopedTimeSource(const TimeSource& source) {
  std::lock_guard lock(installing);
  previous_ = std::exchange(installed, &source);
}

ScopedTimeSource::~ScopedTimeSource() {
  std::lock_guard lock(installing);
  installed = previous_;
}

DateTime LocalNow() {
  return ReadSource([](const TimeSource& source) {
    // The offset is asked for this same instant and under the same lock, so date, time and offset
    // agree even around a daylight saving change.
    const WallTime now = source.Now();
    return ToDateTime(now, source.LocalOffset(now));
  });
}

DateTime UtcNow() {
  return ToDateTime(ReadSource([](const TimeSource& source) { return source.Now(); }),
                    std::chrono::seconds(0));
}

std::chrono::seconds LocalOffsetNow() {
  return ReadSource([](const TimeSource& source) { return source.LocalOffset(source.Now()); });
}

// Today() and Clock() are separate readings and can fall on either side of midnight; code that
// needs both takes LocalNow().
long Today() {
  return LocalNow().date;
}
long Clock() {
  return LocalNow().time;
}
long TodayUtc() {
  return UtcNow().date;
}
long ClockUtc() {
  return UtcNow().time;
}
std::int64_t NowUnixMs() {
  return UnixMs(ReadSource([](const TimeSource& source) { return source.Now(); }));
}
SteadyTime SteadyNow() {
  return ReadSource([](const TimeSource& source) { return source.Steady(); });
}

}  // namespace merix::core
