// The failure hook and the texts of failures. Starting the thread that reports a failure of the
// UI server belongs with the other procedure threads, in procedures.cpp.
#include "runtime/threads/failures.h"

#include <exception>
#include <mutex>

#include "runtime/threads/context.h"

namespace merix::rt {
namespace {

std::mutex g_hook_mutex;
FailureHook& Hook() {
  static auto* hook = new FailureHook();
  return *hook;
}

}  // namespace

std::string Failure::Text() const {
  if (procedure.empty()) return "Error en el manejo de las ventanas: " + reason;
  return "El procedimiento " + procedure + " terminó por un error: " + reason;
}

void SetFailureHook(FailureHook hook) {
  std::lock_guard lock(g_hook_mutex);
  Hook() = std::move(hook);
}

void ReportFailure(const Failure& failure) {
  FailureHook hook;
  {
    std::lock_guard lock(g_hook_mutex);
    hook = Hook();
  }
  if (hook) {
    try {
      hook(failure);
      return;
    } catch (...) {
      DebugOutput("No se pudo informar un error (" + CurrentExceptionText() + ")");
    }
  }
  DebugOutput(failure.Text());
}

std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "error desconocido";
  }
}

}  // namespace merix::rt
