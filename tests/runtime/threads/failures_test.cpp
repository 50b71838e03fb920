// What becomes of an exception that escapes a procedure on its own thread, and of threads that do
// not end when the program waits for them.
#include "runtime/threads/failures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"

namespace merix::rt {
namespace {

using namespace std::chrono_literals;

bool HasLine(const DebugCapture& capture, const std::string& line) {
  const auto lines = capture.Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The failure of a procedure thread reaches the hook on that thread, or the debug output when
// there is no hook or the hook fails; either way the thread ends in order and the next starts.
TEST(ProcedureFailures, AnExceptionEndsItsThreadAndIsReported) {
  struct Case {
    const char* what;
    bool hook;
    bool hook_throws;
  };
  const Case cases[] = {
      {"with a hook", true, false},
      {"without a hook", false, false},
      {"with a hook that fails", true, true},
  };
  const std::string text = "El procedimiento ExaminarFallas terminó por un error: disco lleno";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mutex mutex;
    std::vector<Failure> seen;
    std::atomic<int> hook_thread{0};
    if (c.hook) {
      SetFailureHook([&, throws = c.hook_throws](const Failure& f) {
        {
          std::lock_guard lock(mutex);
          seen.push_back(f);
        }
        hook_thread = ThreadNumber();
        if (throws) throw std::runtime_error("sin ventana");
      });
    }
    DebugCapture capture;
    RegisterProcedure("ExaminarFallas", [](const ProcedureArgs&) -> std::string {
      throw std::runtime_error("disco lleno");
    });
    const int thread = StartProcedure("ExaminarFallas");
    ASSERT_TRUE(WaitForProcedureThreads(5s));
    if (c.hook) {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].procedure, "ExaminarFallas");
      EXPECT_EQ(seen[0].reason, "disco lleno");
      EXPECT_EQ(seen[0].Text(), text);
      EXPECT_EQ(hook_thread, thread);  // where the user may be asked
    }
    EXPECT_EQ(HasLine(capture, text), !c.hook || c.hook_throws);
    EXPECT_EQ(HasLine(capture, "No se pudo informar un error (sin ventana)"), c.hook_throws);

    std::atomic<bool> ran{false};
    RegisterProcedure("Siguiente", [&](const ProcedureArgs&) {
      ran = true;
      return std::string();
    });
    StartProcedure("Siguiente");
    ASSERT_TRUE(WaitForProcedureThreads(5s));
    EXPECT_TRUE(ran);
    SetFailureHook(nullptr);
    UnregisterProcedure("ExaminarFallas");
    UnregisterProcedure("Siguiente");
  }
}

TEST(ProcedureFailures, AReportFromAThreadThatMustNotWaitRunsOnAThreadOfItsOwn) {
  std::atomic<int> hook_thread{0};
  std::atomic<bool> release{false};
  SetFailureHook([&](const Failure& f) {
    EXPECT_EQ(f.Text(), "Error en el manejo de las ventanas: fuente rota");
    hook_thread = ThreadNumber();
    while (!release) std::this_thread::sleep_for(1ms);  // the user reads the message
  });
  ReportFailureOnItsOwnThread({"", "fuente rota"});  // returns while the hook waits
  release = true;
  ASSERT_TRUE(WaitForProcedureThreads(5s));
  EXPECT_NE(hook_thread, 0);
  EXPECT_NE(hook_thread, ThreadNumber());
  SetFailureHook(nullptr);
}

// The wait at the program's end names what did not end in time, and joins it once it does.
TEST(ProcedureThreads, JoiningNamesTheThreadsThatHaveNotEnded) {
  std::atomic<bool> release{false};
  RegisterProcedure("Lento", [&](const ProcedureArgs&) {
    while (!release) std::this_thread::sleep_for(1ms);
    return std::string();
  });
  RegisterProcedure("Rapido", [](const ProcedureArgs&) { return std::string(); });
  StartProcedure("Lento");
  StartProcedure("Rapido");
  EXPECT_EQ(JoinProcedureThreads(50ms), std::vector<std::string>{"Lento"});
  EXPECT_EQ(RunningProcedureThreads().size(), 1u);
  release = true;
  EXPECT_EQ(JoinProcedureThreads(5s), std::vector<std::string>{});
  EXPECT_TRUE(RunningProcedureThreads().empty());
  UnregisterProcedure("Lento");
  UnregisterProcedure("Rapido");
}

}  // namespace
}  // namespace merix::rt
