/*
 * Keeps one event queue per thread and a process-wide map from thread number to queue, through
 * which other threads post. In a queue, one mutex guards the events and waiting_window_, and one
 * condition variable serves both the owner blocked in Take and drivers blocked in WaitIdle. A
 * thread can be posted to only after it has called ThreadQueue.
 */
#include "runtime/threads/event_queue.h"

#include <algorithm>
#include <map>
#include <vector>

#include "runtime/threads/context.h"

namespace merix::rt {

namespace {
bool IsFor(const Event& e, int window) {
  return e.window == window || e.window == 0;
}
}  // namespace

// The caller holds mutex_. A repeated timer is dropped and the waiting one keeps its place;
// windows are compared as posted, so a timer for window 0 and one for window 3 can both wait.
void EventQueue::PushLocked(Event event) {
  if (event.code == ev::Timer) {
    for (const Event& e : events_)
      if (e.code == ev::Timer && e.window == event.window) return;
  }
  events_.push_back(std::move(event));
}

void EventQueue::Post(Event event) {
  {
    std::lock_guard lock(mutex_);
    PushLocked(std::move(event));
  }
  // Wakes everyone, since a single wake-up could go to a driver in WaitIdle and leave the owner
  // asleep.
  cv_.notify_all();
}

void EventQueue::PostAll(std::vector<Event> events) {
  {
    // One lock for the whole batch, so the owner cannot take the first event before the last is
    // in.
    std::lock_guard lock(mutex_);
    for (Event& e : events) PushLocked(std::move(e));
  }
  cv_.notify_all();
}

bool EventQueue::HasEventForLocked(int window) const {
  return std::any_of(events_.begin(), events_.end(),
                     [&](const Event& e) { return IsFor(e, window); });
}

bool EventQueue::HasEventFor(int window) const {
  std::lock_guard lock(mutex_);
  return HasEventForLocked(window);
}

bool EventQueue::NextIs(int window, int code, int control) const {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(events_.begin(), events_.end(),
                         [&](const Event& e) { return IsFor(e, window); });
  return it != events_.end() && it->code == code && it->control == control;
}

std::optional<Event> EventQueue::TryTake(int window) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(events_.begin(), events_.end(),
                         [&](const Event& e) { return IsFor(e, window); });
  if (it == events_.end()) return std::nullopt;
  Event e = std::move(*it);
  events_.erase(it);
  // An event for the innermost window leaves with the number of the window that took it.
  if (e.window == 0) e.window = window;
  return e;
}

std::optional<Event> EventQueue::Take(int window, std::chrono::milliseconds timeout) {
  bool must_wait;
  {
    std::lock_guard lock(mutex_);
    must_wait = !HasEventForLocked(window);
  }
  // Called with the mutex free, because a hook that posts to this queue would deadlock. An event
  // may arrive meanwhile, so the queue is checked again below.
  if (must_wait) BeforeWait();
  std::unique_lock lock(mutex_);
  auto ready = [&] { return HasEventForLocked(window); };
  if (!ready()) {
    waiting_window_ = window;
    // Drivers waiting for the owner to be idle are woken with the lock let go, so that they do
    // not wake only to wait for it; an event posted meanwhile is seen by the wait below.
    lock.unlock();
    cv_.notify_all();
    lock.lock();
    // The unlimited wait has its own branch: wait_for would add this huge span to the current time
    // and overflow.
    if (timeout == std::chrono::milliseconds::max()) {
      cv_.wait(lock, ready);
    } else if (!cv_.wait_for(lock, timeout, ready)) {
      waiting_window_ = -1;
      return std::nullopt;
    }
    waiting_window_ = -1;
  }
  // The search must succeed: the lock has been held since ready() was last true.
  auto it = std::find_if(events_.begin(), events_.end(),
                         [&](const Event& e) { return IsFor(e, window); });
  Event e = std::move(*it);
  events_.erase(it);
  if (e.window == 0) e.window = window;
  return e;
}

void EventQueue::Discard(int window) {
  std::lock_guard lock(mutex_);
  // Events for window 0 stay for whichever window takes next, unless `window` is itself 0.
  std::erase_if(events_, [&](const Event& e) { return e.window == window; });
}

bool EventQueue::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, timeout,
                      [&] { return waiting_window_ >= 0 && !HasEventForLocked(waiting_window_); });
}

int EventQueue::WaitingWindow() const {
  std::lock_guard lock(mutex_);
  return waiting_window_;
}

// ---- the queues of all threads ---------------------------------------------------------------

namespace {

std::mutex g_mutex;
// The caller holds g_mutex. The map is never deleted, so thread holders that end during program
// exit still find it.
std::map<int, std::shared_ptr<EventQueue>>& Queues() {
  static auto* queues = new std::map<int, std::shared_ptr<EventQueue>>();
  return *queues;
}

struct QueueHolder {
  std::shared_ptr<EventQueue> queue;
  ~QueueHolder() { Drop(); }
  void Drop() {
    if (!queue) return;
    std::lock_guard lock(g_mutex);
    auto it = Queues().find(queue->Thread());
    // Erases the entry only if it is still this queue, not another one under the same number.
    if (it != Queues().end() && it->second == queue) Queues().erase(it);
    queue.reset();
  }
};
thread_local QueueHolder t_queue;

}  // namespace

EventQueue& ThreadQueue() {
  int number = ThreadNumber();
  // After EndThreadContext the thread has a new number, so its old queue is dropped with whatever
  // still waits in it.
  if (!t_queue.queue || t_queue.queue->Thread() != number) {
    t_queue.Drop();
    t_queue.queue = std::make_shared<EventQueue>(number);
    std::lock_guard lock(g_mutex);
    Queues()[number] = t_queue.queue;
  }
  return *t_queue.queue;
}

std::shared_ptr<EventQueue> FindThreadQueue(int thread) {
  std::lock_guard lock(g_mutex);
  auto it = Queues().find(thread);
  return it == Queues().end() ? nullptr : it->second;
}

bool PostToThread(int thread, Event event) {
  // The shared pointer keeps the queue alive during the post even if its thread ends; true
  // therefore does not mean that the event will be handled.
  auto queue = FindThreadQueue(thread);
  if (!queue) return false;
  queue->Post(std::move(event));
  return true;
}

bool PostToThread(int thread, std::vector<Event> events) {
  auto queue = FindThreadQueue(thread);
  if (!queue) return false;
  queue->PostAll(std::move(events));
  return true;
}

std::vector<int> ThreadsWithQueues() {
  std::lock_guard lock(g_mutex);
  std::vector<int> out;
  for (const auto& [number, queue] : Queues()) out.push_back(number);
  return out;
}

}  // namespace merix::rt
