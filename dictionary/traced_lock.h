// `TracedLock`: the lock object every procedure creates when it is entered and destroys when it
// returns. Its destruction reports the procedure's exit to a tracer when one is attached (none is,
// in this program), so it costs one critical section per procedure call.
//
//   void ExaminarVentas() {
//     TracedLock lock;  // first thing
//     ...
//   }                   // gone on every way out
#pragma once

#include <memory>
#include <mutex>
#include <string_view>

namespace merix::dictionary {

class DebugTracer;

class TracedLock {
 public:
  TracedLock();
  virtual ~TracedLock();
  TracedLock(const TracedLock&) = delete;
  TracedLock& operator=(const TracedLock&) = delete;

  virtual void Wait(long id);
  virtual void Release(long id);
  virtual void Trace(std::string_view text);

  DebugTracer* UDREFERENCEOBJ = nullptr;  // the tracer to report the exit to
  long TRACEON = 0;
  long PROCEDUREID = 0;

  bool HasCriticalSection() const { return CRITICALSECTION != nullptr; }

 private:
  std::unique_ptr<std::recursive_mutex> CRITICALSECTION;
};

}  // namespace merix::dictionary
