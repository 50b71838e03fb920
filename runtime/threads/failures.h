// Failures that no handler caught: an exception that escapes a procedure thread or the UI server
// comes here, so that the user hears of it. The program installs one hook at start-up that shows
// the text in its message window and writes it to its logs; without a hook, and when the hook
// itself fails, the text goes to the debug output. What failed goes no further: a procedure
// thread ends in order, the UI server goes on.
//
//   SetFailureHook([](const Failure& f) { Show(f.Text()); });
//   ReportFailure({"ExaminarClientes", "disco lleno"});
//   // "El procedimiento ExaminarClientes terminó por un error: disco lleno"
#pragma once

#include <functional>
#include <string>

namespace merix::rt {

struct Failure {
  std::string procedure;  // the procedure whose thread failed; empty when the UI server failed
  std::string reason;     // what the exception said
  // What the user reads, in Spanish.
  std::string Text() const;
};

using FailureHook = std::function<void(const Failure&)>;
// Set once at start-up, before threads start; null takes the hook away.
void SetFailureHook(FailureHook hook);

// Runs the hook on the calling thread, which may wait there for the user.
void ReportFailure(const Failure& failure);
// For a thread that must not wait (the UI server): the hook runs on a procedure thread of its
// own, which the end of the program waits for as for any other.
void ReportFailureOnItsOwnThread(const Failure& failure);

// The text of the exception being handled; call it inside a catch block.
std::string CurrentExceptionText();

}  // namespace merix::rt
