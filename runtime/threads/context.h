// The per-thread context of every procedure thread: its number (the first thread to ask is 1) and
// the per-layer data that later layers attach through start and end hooks. It also holds the debug
// output sink, where every layer writes its trace lines.
//
// A thread's context is built the first time the thread asks for it; the start hooks run then, in
// the order they were added. When the thread ends (or calls EndThreadContext) the end hooks run in
// reverse order and the context's slots are destroyed, last built first.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace merix::rt {

class ThreadContext {
 public:
  explicit ThreadContext(int number) : number_(number) {}
  ThreadContext(const ThreadContext&) = delete;
  ThreadContext& operator=(const ThreadContext&) = delete;
  ~ThreadContext();

  int Number() const { return number_; }

  // The slot of type T for this thread, built with T's default constructor on first use.
  template <class T>
  T& Slot() {
    for (auto& s : slots_)
      if (s.type == typeid(T)) return *static_cast<T*>(s.object.get());
    slots_.push_back(
        {typeid(T), std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); })});
    return *static_cast<T*>(slots_.back().object.get());
  }

 private:
  struct SlotEntry {
    std::type_index type;
    std::shared_ptr<void> object;
  };
  int number_;
  std::vector<SlotEntry> slots_;
};

using ThreadHook = std::function<void(ThreadContext&)>;

// Hooks apply to contexts built after they are added. Add them at start-up, before threads start.
void AddThreadStartHook(ThreadHook hook);
void AddThreadEndHook(ThreadHook hook);

// The calling thread's context, built on first use.
ThreadContext& CurrentThread();
int ThreadNumber();

// Ends the calling thread's context now (end hooks, slots); a later call builds a new one with a
// new number. Threads that just return need not call it: thread exit does the same.
void EndThreadContext();

// What a thread does before it blocks waiting for events (the data layer ends its open reads
// there, so that no read snapshot outlives the work at hand). One hook for the process; set it
// at start-up.
void SetBeforeWaitHook(void (*hook)());
void BeforeWait();

// Debug output, the stand-in for the system's debug-string channel. Lines go to every capture
// that is alive and, when the environment variable MERIX_DEBUG is set, to standard error.
void DebugOutput(std::string_view line);

// Collects the debug lines written by any thread while it is alive (for tests).
class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;
  std::vector<std::string> Lines() const;
  void Clear();

  struct State;  // opaque; shared with the output routine

 private:
  std::unique_ptr<State> state_;
};

}  // namespace merix::rt
