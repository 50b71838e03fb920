// The procedure registry: every procedure that another subsystem calls or starts is registered
// here by name (app/ fills it at start-up), so no subsystem includes another's procedures.
// A procedure runs in place (CallProcedure: the caller waits for its result) or on a new thread
// of its own (StartProcedure: the caller goes on at once). Names compare without regard to case.
// An exception that escapes a procedure on its own thread is reported through the failure hook
// (failures.h) and ends that thread in order.
//
// Also here: the orderly end of the program, which any thread may ask for (a fatal message does);
// every ACCEPT loop closes its window when it sees the request, and main joins the threads.
//
//   RegisterProcedure("ExaminarClientes", [](const ProcedureArgs&) { ...; return ""; });
//   StartProcedure("ExaminarClientes");  // the browse runs on a new thread
#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace merix::rt {

// Arguments and result travel as texts, as the runtime passes them by value.
using ProcedureArgs = std::vector<std::string>;
using Procedure = std::function<std::string(const ProcedureArgs&)>;

class UnknownProcedure : public std::runtime_error {
 public:
  explicit UnknownProcedure(std::string_view name)
      : std::runtime_error("No existe el procedimiento \"" + std::string(name) + "\"") {}
};

// Registers (or replaces) a procedure.
void RegisterProcedure(std::string_view name, Procedure procedure);

// Registers a procedure that takes no arguments and answers nothing under `name`.
template <void (*Body)()>
void RegisterPlainProcedure(std::string_view name) {
  RegisterProcedure(name, [](const ProcedureArgs&) {
    Body();
    return std::string();
  });
}
void UnregisterProcedure(std::string_view name);
bool HasProcedure(std::string_view name);

// Runs the procedure on the calling thread and returns its result. Throws UnknownProcedure.
std::string CallProcedure(std::string_view name, const ProcedureArgs& args = {});

// Starts the procedure on a new thread and returns that thread's number at once (the new thread's
// context is built before the call returns). Throws UnknownProcedure.
int StartProcedure(std::string_view name, const ProcedureArgs& args = {});

// The procedure threads started and not yet ended, lowest number first.
std::vector<int> RunningProcedureThreads();
// Waits until every started procedure thread other than the caller has ended, at most `timeout`,
// and joins those that have. Returns the procedures of the threads still running (empty: all
// have ended).
std::vector<std::string> JoinProcedureThreads(std::chrono::milliseconds timeout);
// JoinProcedureThreads, true when every thread has ended.
[[nodiscard]] bool WaitForProcedureThreads(std::chrono::milliseconds timeout);

// Asks for the orderly end of the program, from any thread: every ACCEPT loop closes its window.
// The window layer's hand-over (SetProgramEndHandOver) runs first, so that what the user typed
// into a window reaches its owner before the close.
void RequestProgramEnd();
// What RequestProgramEnd runs before it wakes every loop; null for nothing. The window layer
// installs its own.
void SetProgramEndHandOver(std::function<void()> hand_over);
bool ProgramEnding();
// True once RequestProgramEnd has handed over the typed text and posted its close requests: a
// loop that finds nothing waiting for it after that has seen all of them.
bool ProgramEndDelivered();
// For tests: forgets a finished end request.
void ResetProgramEnd();

}  // namespace merix::rt
