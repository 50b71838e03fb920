#include "runtime/core/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runtime/core/date.h"

namespace merix::core {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;

TEST(Clock, ReadsTheInstalledSource) {
  ManualTimeSource clock(Date(9, 29, 2025), TimeValue(12, 30));
  ScopedTimeSource use(clock);
  EXPECT_EQ(Today(), 82090);
  EXPECT_EQ(Clock(), TimeValue(12, 30));
  EXPECT_EQ(TodayUtc(), 82090);  // a zone at UTC
  EXPECT_EQ(NowUnixMs(), (82090LL - 61730) * 86400000 + (12 * 60 + 30) * 60000LL);

  const SteadyTime before = SteadyNow();
  clock.Advance(minutes(1) + milliseconds(250));
  EXPECT_EQ(Clock(), TimeValue(12, 31, 0, 25));
  EXPECT_EQ(SteadyNow() - before, minutes(1) + milliseconds(250));

  // Setting the date moves the wall clock only.
  clock.Set(Date(1, 1, 2021), TimeValue(8, 0));
  EXPECT_EQ(LocalNow(), (DateTime{Date(1, 1, 2021), TimeValue(8, 0)}));
  EXPECT_EQ(SteadyNow() - before, minutes(1) + milliseconds(250));
}

TEST(Clock, LocalAndUtcDifferByTheZone) {
  // Buenos Aires, three hours behind UTC: 22:00 local on 31 December is 01:00 UTC on 1 January.
  ManualTimeSource clock(Date(12, 31, 2024), TimeValue(22, 0), -hours(3));
  ScopedTimeSource use(clock);
  EXPECT_EQ(LocalNow(), (DateTime{Date(12, 31, 2024), TimeValue(22, 0)}));
  EXPECT_EQ(UtcNow(), (DateTime{Date(1, 1, 2025), TimeValue(1, 0)}));
  EXPECT_EQ(ClockUtc(), TimeValue(1, 0));
  clock.Advance(hours(2) + milliseconds(5));  // past local midnight
  EXPECT_EQ(Today(), Date(1, 1, 2025));
  EXPECT_EQ(Clock(), TimeValue(0, 0, 0, 0));  // the 5 ms are not a whole hundredth
}

TEST(Clock, ScopesRestoreTheSourceBefore) {
  ManualTimeSource outer(Date(1, 1, 2021), TimeValue(0, 0));
  ManualTimeSource inner(Date(1, 1, 1970), TimeValue(0, 0));
  {
    ScopedTimeSource a(outer);
    {
      ScopedTimeSource b(inner);
      EXPECT_EQ(Today(), 61730);
    }
    EXPECT_EQ(Today(), Date(1, 1, 2021));
  }
  EXPECT_GT(Today(), Date(1, 1, 2024));  // the system's clock again
}

// A thread goes on reading the clock while sources on the stack are installed and end: a scope
// ends only after the reading under way, so no reading calls a source already gone.
TEST(Clock, AScopeEndsOnlyOnceNoThreadReadsItsSource) {
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      SteadyNow();
      LocalNow();
    }
  });
  for (int i = 0; i < 2000; ++i) {
    ManualTimeSource clock(Date(1, 1, 2021) + i % 365, TimeValue(0, 0));
    ScopedTimeSource use(clock);
    EXPECT_EQ(Today(), Date(1, 1, 2021) + i % 365);
  }
  done = true;
  reader.join();
}

TEST(Clock, SystemSourceGivesAPlausibleNow) {
  const long today = Today();
  EXPECT_GT(today, Date(1, 1, 2024));
  EXPECT_GE(Clock(), 1);
  EXPECT_LE(Clock(), kHundredthsPerDay);
  const SteadyTime a = SteadyNow();
  std::this_thread::sleep_for(milliseconds(2));
  EXPECT_GT(SteadyNow(), a);
}

TEST(Clock, InstantsBefore1970FallOnTheirDay) {
  const DateTime dt{Date(12, 31, 1969), TimeValue(23, 59, 59, 99)};
  EXPECT_EQ(ToDateTime(FromDateTime(dt, {}), {}), dt);
  const DateTime first{Date(1, 1, 1801), 1};
  EXPECT_EQ(ToDateTime(FromDateTime(first, -hours(3)), -hours(3)), first);
}

}  // namespace
}  // namespace merix::core
