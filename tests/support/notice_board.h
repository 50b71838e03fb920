// State that a procedure thread changes and the test thread waits on. `Note` changes it under the
// lock and wakes the waiters; `WaitFor` waits until a condition on it holds, at most the limit.
// Derive the record of what a test saw from it:
//   struct Seen : testing::NoticeBoard<10> { std::vector<long> errors; };
//   seen.Note([&] { seen.errors.push_back(code); });       // on the object's thread
//   ASSERT_TRUE(seen.WaitFor([&] { return !seen.errors.empty(); }));  // on the test thread
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace merix::testing {

// `kSeconds`: how long WaitFor waits when the test names no limit.
template <int kSeconds>
struct NoticeBoard {
  std::mutex mutex;
  std::condition_variable changed;

  // True when `done` held (read under the lock) before the limit passed.
  template <class Done>
  bool WaitFor(Done done, std::chrono::milliseconds limit = std::chrono::seconds(kSeconds)) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return done(); });
  }
  void Note(const std::function<void()>& change) {
    {
      std::lock_guard lock(mutex);
      change();
    }
    changed.notify_all();
  }
};

}  // namespace merix::testing
