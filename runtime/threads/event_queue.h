// The event queue of every procedure thread, and posting to another thread's queue. Timers,
// alerted keys, user input, network events and posts between threads all arrive here.
//
// Only the innermost ACCEPT loop of a thread takes events: it takes the first event for its own
// window (or for "the innermost window", window 0); events for the thread's outer windows stay in
// order until their loop runs again. A timer never has more than one event waiting per window.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "runtime/threads/events.h"

namespace merix::rt {

class EventQueue {
 public:
  explicit EventQueue(int thread) : thread_(thread) {}
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  int Thread() const { return thread_; }

  // Adds the event at the end. A timer event is dropped while one for the same window waits.
  void Post(Event event);
  // Adds the events at the end together: the owner finds them all waiting when it wakes, as keys
  // typed faster than it takes them.
  void PostAll(std::vector<Event> events);
  // Takes the first event for `window` (window-0 events count for it), waiting for one. Returns
  // nothing when `timeout` passes first.
  std::optional<Event> Take(int window,
                            std::chrono::milliseconds timeout = std::chrono::milliseconds::max());
  std::optional<Event> TryTake(int window);
  // Drops every event for `window` (it has closed).
  void Discard(int window);
  // True while an event for `window` waits.
  bool HasEventFor(int window) const;
  // True when the first event waiting for `window` has this code and control.
  bool NextIs(int window, int code, int control) const;

  // For drivers and tests: waits until the owner thread is blocked in Take with nothing to take.
  bool WaitIdle(std::chrono::milliseconds timeout);
  // The window the owner waits for now, -1 while it is not waiting.
  int WaitingWindow() const;

 private:
  bool HasEventForLocked(int window) const;
  void PushLocked(Event event);
  int thread_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Event> events_;
  int waiting_window_ = -1;  // the window the owner waits for, -1 while it runs
};

// The calling thread's queue, made on first use and dropped when the thread ends.
EventQueue& ThreadQueue();
// The queue of thread `thread`, or null when that thread has none (it never took events or ended).
std::shared_ptr<EventQueue> FindThreadQueue(int thread);
// Posts `event` to thread `thread`; false when that thread has no queue.
bool PostToThread(int thread, Event event);
// Posts `events` to thread `thread` together (EventQueue::PostAll).
bool PostToThread(int thread, std::vector<Event> events);
// Every thread that has a queue, lowest number first.
std::vector<int> ThreadsWithQueues();

}  // namespace merix::rt
