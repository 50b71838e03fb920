/*
 * Enters a procedure's name with the error reporter when its scope is built and removes it when
 * the scope ends. The scope's lock is built before the name is entered and destroyed after it is
 * removed, so an attached tracer hears of the exit last.
 */
#include "dictionary/traced_lock.h"

#include <string>

#include "dictionary/debug_tracer.h"
#include "dictionary/error_reporter.h"

namespace merix::dictionary {

TracedLock::TracedLock() : CRITICALSECTION(std::make_unique<std::recursive_mutex>()) {}

TracedLock::~TracedLock() {
  if (UDREFERENCEOBJ) UDREFERENCEOBJ->LeaveProcedure(PROCEDUREID);
  CRITICALSECTION.reset();
}

// The mutex is recursive: a thread may wait again while holding it, and owes one Release for each
// Wait.
void TracedLock::Wait(long id) {
  Trace("wait " + std::to_string(id));
  CRITICALSECTION->lock();
}

void TracedLock::Release(long id) {
  Trace("release " + std::to_string(id));
  CRITICALSECTION->unlock();
}

void TracedLock::Trace(std::string_view text) {
  if (TRACEON == 0) return;
  std::string composed = "TracedLock " + std::string(text);  // composed, written nowhere
  (void)composed;
}

ProcedureScope::ProcedureScope(std::string_view procedure) {
  ErroresGlobales().EnterProcedure(procedure);
}

ProcedureScope::~ProcedureScope() {
  ErroresGlobales().LeaveProcedure();
}

}  // namespace merix::dictionary
