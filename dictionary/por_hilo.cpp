/*
 * Ties per-thread values and the data dictionary to the life of a thread, through a start hook and
 * an end hook that InstallThreadSetup registers. The request values live in a slot of the thread's
 * own context, so they need no lock. The list of end routines is shared by all threads and is
 * guarded by a mutex.
 */
#include "dictionary/por_hilo.h"

#include <mutex>
#include <vector>

#include "dictionary/archivos.h"
#include "dictionary/error_reporter.h"
#include "dictionary/table_access.h"
#include "dictionary/table_relations.h"
#include "runtime/threads/context.h"

namespace merix::dictionary {
namespace {

struct ThreadValues {
  std::uint8_t solicitud = 0;
  std::uint8_t respuesta = 0;
  std::int32_t navegacion = 0;
};

ThreadValues& Values() {
  return rt::CurrentThread().Slot<ThreadValues>();
}

struct EndRoutines {
  std::mutex mutex;
  std::vector<std::function<void()>> routines;
};

EndRoutines& Routines() {
  static EndRoutines r;
  return r;
}

void ThreadStart(rt::ThreadContext& thread) {
  ErroresGlobales().ClearPending();  // the thread's error status, empty
  Values() = ThreadValues{};
  if (thread.Number() != 1) BuildDictionary();
}

void ThreadEnd(rt::ThreadContext&) {
  std::vector<std::function<void()>> routines;
  {
    // The list is copied under the lock and run after it is released, so a slow routine does not
    // hold up other ending threads, and one that calls AddThreadEndRoutine does not lock the same
    // mutex twice.
    std::lock_guard lock(Routines().mutex);
    routines = Routines().routines;
  }
  for (auto& routine : routines) routine();
  ReleaseDictionary();
}

}  // namespace

std::uint8_t& SolicitudGlobal() {
  return Values().solicitud;
}

std::uint8_t& RespuestaGlobal() {
  return Values().respuesta;
}

std::int32_t& SolicitudNavegacion() {
  return Values().navegacion;
}

void InstallThreadSetup() {
  static std::once_flag once;
  std::call_once(once, [] {
    rt::AddThreadStartHook(ThreadStart);
    rt::AddThreadEndHook(ThreadEnd);
  });
}

void BuildDictionary() {
  // The outer loop builds every indexed file of group 1 before the first of group 2, whatever
  // their order in DataFiles().
  for (int group : {1, 2})
    for (const DataFileEntry& f : DataFiles())
      if (f.group == group && f.decl->driver == rt::DriverKind::kIndexed) Relations(*f.decl);
}

void ReleaseDictionary() {
  ReleaseThreadRelations();
  ReleaseThreadAccess();
}

void AddThreadEndRoutine(std::function<void()> routine) {
  std::lock_guard lock(Routines().mutex);
  Routines().routines.push_back(std::move(routine));
}

}  // namespace merix::dictionary
