#include "runtime/threads/procedures.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "runtime/threads/context.h"
#include "runtime/threads/event_queue.h"
#include "runtime/threads/failures.h"

namespace merix::rt {
namespace {

std::mutex g_registry_mutex;
std::map<std::string, Procedure>& Registry() {
  static auto* registry = new std::map<std::string, Procedure>();
  return *registry;
}

std::string KeyOf(std::string_view name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

Procedure Find(std::string_view name) {
  std::lock_guard lock(g_registry_mutex);
  auto it = Registry().find(KeyOf(name));
  if (it == Registry().end()) throw UnknownProcedure(name);
  return it->second;
}

// Every thread started here, until it is joined. A thread marks itself ended as its last step;
// the waits join the ended ones, so no thread of ours outlives the program's end unseen.
struct Running {
  struct Entry {
    std::string procedure;
    std::thread thread;
    int number = 0;  // the thread's number, once it has one
    bool ended = false;
  };
  std::mutex mutex;
  std::condition_variable cv;
  std::map<long, Entry> threads;  // by start order
  long next = 1;
};
Running& running() {
  static auto* r = new Running();
  return *r;
}

// Takes the ended threads out of the list (never the calling one) for the caller to join.
std::vector<std::thread> TakeEnded(std::unique_lock<std::mutex>&) {
  std::vector<std::thread> ended;
  for (auto it = running().threads.begin(); it != running().threads.end();) {
    if (it->second.ended && it->second.thread.get_id() != std::this_thread::get_id()) {
      ended.push_back(std::move(it->second.thread));
      it = running().threads.erase(it);
    } else {
      ++it;
    }
  }
  return ended;
}

void JoinAll(std::vector<std::thread> threads) {
  for (auto& t : threads) t.join();
}

// Runs `body` on a new thread with its own context. What escapes `body` is reported as the failure
// of `procedure`. Returns the thread's number once its context is built, or 0 at once when the
// caller must not wait for that.
int StartThread(std::string procedure, std::function<void()> body, bool wait_for_number = true) {
  struct Started {
    std::mutex mutex;
    std::condition_variable cv;
    int number = 0;
  };
  auto started = std::make_shared<Started>();
  std::unique_lock lock(running().mutex);
  // Threads that ended since the last start are joined here, so that they do not pile up.
  std::vector<std::thread> ended = TakeEnded(lock);
  const long key = running().next++;
  Running::Entry& entry = running().threads[key];
  entry.procedure = procedure;
  // The new thread registers its number under the same lock, so it waits until this is done.
  entry.thread = std::thread([started, key, procedure, body = std::move(body)] {
    const int me = ThreadNumber();
    ThreadQueue();  // so that posts reach the thread from its first moment
    {
      std::lock_guard registered(running().mutex);
      running().threads[key].number = me;
    }
    {
      std::lock_guard guard(started->mutex);
      started->number = me;
    }
    started->cv.notify_all();
    try {
      body();
    } catch (...) {
      // The user hears of it on this thread, which then ends in order.
      ReportFailure({procedure, CurrentExceptionText()});
    }
    EndThreadContext();
    {
      std::lock_guard done(running().mutex);
      running().threads[key].ended = true;
    }
    running().cv.notify_all();
  });
  lock.unlock();
  JoinAll(std::move(ended));
  if (!wait_for_number) return 0;
  std::unique_lock wait(started->mutex);
  started->cv.wait(wait, [&] { return started->number != 0; });
  return started->number;
}

std::atomic<bool> g_ending{false};
std::atomic<bool> g_end_delivered{false};  // the hand-over done and every loop woken

}  // namespace

void RegisterProcedure(std::string_view name, Procedure procedure) {
  std::lock_guard lock(g_registry_mutex);
  Registry()[KeyOf(name)] = std::move(procedure);
}

void UnregisterProcedure(std::string_view name) {
  std::lock_guard lock(g_registry_mutex);
  Registry().erase(KeyOf(name));
}

bool HasProcedure(std::string_view name) {
  std::lock_guard lock(g_registry_mutex);
  return Registry().count(KeyOf(name)) > 0;
}

std::string CallProcedure(std::string_view name, const ProcedureArgs& args) {
  return Find(name)(args);
}

int StartProcedure(std::string_view name, const ProcedureArgs& args) {
  Procedure procedure = Find(name);
  return StartThread(std::string(name), [procedure, args] { procedure(args); });
}

void ReportFailureOnItsOwnThread(const Failure& failure) {
  StartThread(
      "", [failure] { ReportFailure(failure); }, false);
}

std::vector<int> RunningProcedureThreads() {
  std::lock_guard lock(running().mutex);
  std::vector<int> out;
  for (const auto& [key, entry] : running().threads)
    if (!entry.ended && entry.number != 0) out.push_back(entry.number);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> JoinProcedureThreads(std::chrono::milliseconds timeout) {
  std::unique_lock lock(running().mutex);
  const auto self = std::this_thread::get_id();
  running().cv.wait_for(lock, timeout, [&] {
    for (const auto& [key, entry] : running().threads)
      if (!entry.ended && entry.thread.get_id() != self) return false;
    return true;
  });
  std::vector<std::string> still_running;
  for (const auto& [key, entry] : running().threads)
    if (!entry.ended && entry.thread.get_id() != self) still_running.push_back(entry.procedure);
  std::vector<std::thread> ended = TakeEnded(lock);
  lock.unlock();
  JoinAll(std::move(ended));
  return still_running;
}

bool WaitForProcedureThreads(std::chrono::milliseconds timeout) {
  return JoinProcedureThreads(timeout).empty();
}

namespace {

std::mutex& HandOverMutex() {
  static std::mutex m;
  return m;
}
std::function<void()>& HandOver() {  // guarded by HandOverMutex
  static std::function<void()> f;
  return f;
}

}  // namespace

void SetProgramEndHandOver(std::function<void()> hand_over) {
  std::lock_guard lock(HandOverMutex());
  HandOver() = std::move(hand_over);
}

void RequestProgramEnd() {
  g_ending = true;
  std::function<void()> hand_over;
  {
    std::lock_guard lock(HandOverMutex());
    hand_over = HandOver();
  }
  if (hand_over) hand_over();
  // Wake every loop; each one sees the request and closes its window.
  for (int thread : ThreadsWithQueues()) PostToThread(thread, WindowEvent(ev::CloseDown));
  g_end_delivered = true;
}

bool ProgramEnding() {
  return g_ending;
}
bool ProgramEndDelivered() {
  return g_end_delivered;
}
void ResetProgramEnd() {
  g_ending = false;
  g_end_delivered = false;
}

}  // namespace merix::rt
