#include "runtime/threads/timers.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "runtime/core/clock.h"
#include "runtime/threads/event_queue.h"

namespace merix::rt {
namespace {

struct TimerEntry {
  int thread = 0;
  std::int64_t period_ms = 0;
  std::int64_t due_ms = 0;
};

struct Service {
  std::mutex mutex;
  std::condition_variable cv;
  std::map<int, TimerEntry> timers;  // by window
  bool thread_started = false;
};

Service& service() {
  static auto* s = new Service();
  return *s;
}

std::int64_t NowLocked(Service&) {
  using namespace std::chrono;
  return duration_cast<milliseconds>(core::SteadyNow().time_since_epoch()).count();
}

void ServiceLoop() {
  Service& s = service();
  for (;;) {
    PollTimers();
    std::unique_lock lock(s.mutex);
    // Without timers the clock is not read at all (a test's clock may be gone by then); with
    // them, a manual clock moves without telling, so poll now and then.
    if (s.timers.empty()) {
      s.cv.wait(lock, [&] { return !s.timers.empty(); });
      continue;
    }
    std::int64_t wait_ms = 100;
    std::int64_t now = NowLocked(s);
    for (const auto& [window, t] : s.timers) wait_ms = std::min(wait_ms, t.due_ms - now);
    if (wait_ms < 1) wait_ms = 1;
    s.cv.wait_for(lock, std::chrono::milliseconds(wait_ms));
  }
}

}  // namespace

void SetTimer(int thread, int window, int period_hundredths) {
  Service& s = service();
  {
    std::lock_guard lock(s.mutex);
    if (period_hundredths <= 0) {
      s.timers.erase(window);
      return;
    }
    TimerEntry& t = s.timers[window];
    t.thread = thread;
    t.period_ms = static_cast<std::int64_t>(period_hundredths) * 10;
    t.due_ms = NowLocked(s) + t.period_ms;
    if (!s.thread_started) {
      s.thread_started = true;
      std::thread(ServiceLoop).detach();
    }
  }
  s.cv.notify_all();
}

void RemoveTimer(int window) {
  SetTimer(0, window, 0);
}

std::int64_t TimerNow() {
  Service& s = service();
  std::lock_guard lock(s.mutex);
  return NowLocked(s);
}

void PollTimers() {
  Service& s = service();
  // Posted under the lock, so that every event due when a poll returns is in its queue, whichever
  // thread polled. The queues never call back into the timers.
  std::lock_guard lock(s.mutex);
  if (s.timers.empty()) return;
  std::int64_t now = NowLocked(s);
  for (auto& [window, t] : s.timers) {
    if (now < t.due_ms) continue;
    t.due_ms = now + t.period_ms;
    PostToThread(t.thread, WindowEvent(ev::Timer, window));  // at most one waits per window
  }
}

}  // namespace merix::rt
