// `ProcedureScope`: what every procedure creates first and drops on every way out. It names the
// procedure on the calling thread's stack of procedure names, which the error messages read
// (%Procedure), and holds the procedure's `TracedLock`, whose destruction reports the exit to a
// tracer when one is attached (none is, in this program). Nested calls nest their scopes, so
// the innermost procedure is always the one named.
//
//   void ExaminarVentas() {
//     ProcedureScope scope("ExaminarVentas");  // first thing
//     ...
//   }                                          // name removed and lock gone on every way out
#pragma once

#include <memory>
#include <mutex>
#include <string_view>

namespace merix::dictionary {

class DebugTracer;

// The lock of one procedure call: one critical section of its own, released when it ends.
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

class ProcedureScope {
 public:
  explicit ProcedureScope(std::string_view procedure);
  ~ProcedureScope();
  ProcedureScope(const ProcedureScope&) = delete;
  ProcedureScope& operator=(const ProcedureScope&) = delete;

 private:
  TracedLock lock_;
};

}  // namespace merix::dictionary
