// A procedure thread with a window whose events go to one connection object of the program (a
// client of NetSimple, a mail sender), as the program's windows run theirs. The test thread asks
// it to run steps between two of its events, and waits for what it needs: the constructor returns
// once the object's set-up ran, so that what the set-up registered (an open's time-out, say) is in
// place before the test moves the clock.
//
//   OwnerThread<Cliente, Seen> client(seen, "Cliente de red", [&](Cliente& c) { c.Open(...); });
//   client.Do([](Cliente& c) { c.Close(); });
//
// A step outside the subject that does not end within kSetUpLimit fails the test, saying what was
// awaited; no step the test gave up on runs later.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "runtime/threads/event_queue.h"
#include "runtime/ui/window.h"

namespace merix::net::testing {

// How long the test thread waits for a step outside the subject (a peer's start, an object's
// set-up): long enough for a loaded machine, and a failure that says what was awaited after it.
inline constexpr std::chrono::seconds kSetUpLimit{60};

template <class Owner, class Record>
class OwnerThread {
 public:
  // `setup` runs on the thread once the window opened; it must not wait for the test thread.
  OwnerThread(Record& record, std::string title, std::function<void(Owner&)> setup)
      : record_(record) {
    thread_ = std::thread([this, t = std::move(title), s = std::move(setup)]() mutable {
      Run(std::move(t), std::move(s));
    });
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, kSetUpLimit, [&] { return ready_; }))
      ADD_FAILURE() << "the set-up of the thread's object did not end within "
                    << kSetUpLimit.count() << " s";
  }
  ~OwnerThread() { Stop(); }
  OwnerThread(const OwnerThread&) = delete;
  OwnerThread& operator=(const OwnerThread&) = delete;

  int Window() const { return window_.load(); }

  // Runs `action` on the thread, between two of its events, and returns at once.
  void Do(std::function<void(Owner&)> action) { Queue(std::move(action), nullptr); }

  // Runs `action` on the thread and waits for it to end. An action that has not started within
  // kSetUpLimit is taken back (it never runs) and the call is false.
  bool DoAndWait(std::function<void(Owner&)> action) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    const std::uint64_t number = Queue(std::move(action), done);
    if (ended.wait_for(kSetUpLimit) == std::future_status::ready) return true;
    {
      std::lock_guard lock(mutex_);
      for (auto it = actions_.begin(); it != actions_.end(); ++it) {
        if (it->number != number) continue;
        actions_.erase(it);
        ADD_FAILURE() << "the thread did not take the test's step within " << kSetUpLimit.count()
                      << " s";
        return false;
      }
    }
    ended.wait();  // it is under way: the test's values it reads must outlive it
    return true;
  }

  // Waits until the thread has handled every event queued for it before the call.
  bool Drain() {
    return DoAndWait([](Owner&) {});
  }

  // Ends the thread, whatever point it reached. The request is made before the window is read,
  // and Run reads it after making the window known: either the stop event reaches the window, or
  // Run sees the request itself.
  void Stop() {
    if (!thread_.joinable()) return;
    stop_asked_.store(true);
    if (const int window = window_.load(); window != 0) {
      rt::Event stop;
      stop.code = kStopCode;
      rt::PostToWindow(window, stop);
    }
    thread_.join();
  }

 private:
  static constexpr int kActionCode = rt::ev::User + 7;
  static constexpr int kStopCode = rt::ev::User + 8;
  struct Action {
    std::uint64_t number;
    std::function<void(Owner&)> run;
    std::shared_ptr<std::promise<void>> done;
  };

  std::uint64_t Queue(std::function<void(Owner&)> action,
                      std::shared_ptr<std::promise<void>> done) {
    std::uint64_t number;
    {
      std::lock_guard lock(mutex_);
      number = ++last_number_;
      actions_.push_back({number, std::move(action), std::move(done)});
    }
    rt::Event e;
    e.code = kActionCode;
    rt::PostToWindow(window_.load(), e);
    return number;
  }

  void Run(std::string title, std::function<void(Owner&)> setup) {
    rt::Window window(rt::WindowKind::Dialog, title);
    window.Open();
    Owner owner(record_);
    window_.store(window.Id());
    if (!stop_asked_.load()) setup(owner);
    {
      std::lock_guard lock(mutex_);
      ready_ = true;
    }
    changed_.notify_all();
    // A stop asked for before the window was known sent no event. Later stops come as an event,
    // after the steps the test asked for before them.
    const bool stopped_before = stop_asked_.load();
    while (!stopped_before) {
      auto e = window.Accept();
      if (!e || e->code == kStopCode) break;
      if (e->code != kActionCode) {
        owner.TakeEvent(*e);
        continue;
      }
      Action action;
      {
        std::lock_guard lock(mutex_);
        if (actions_.empty()) continue;
        action = std::move(actions_.front());
        actions_.pop_front();
      }
      action.run(owner);
      if (action.done) action.done->set_value();
    }
    owner.Kill();
    window.Close();
  }

  Record& record_;
  std::atomic<int> window_{0};
  std::atomic<bool> stop_asked_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  std::uint64_t last_number_ = 0;
  std::deque<Action> actions_;
  std::thread thread_;
};

}  // namespace merix::net::testing
