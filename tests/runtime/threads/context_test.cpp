/*
 * Checks that each thread gets a context of its own, with a number and typed slots, and that the
 * start and end hooks run around a thread's life. It also checks that a debug capture gathers
 * lines from more than one thread.
 */
#include "runtime/threads/context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace merix::rt {
namespace {

struct Marker {
  int value = 0;
};

TEST(ThreadContext, SecondThreadHasItsOwnNumberedContextAndEndHook) {
  int main_number = ThreadNumber();
  static std::atomic<int> ended{0};
  static std::atomic<int> started{0};
  // The hooks stay for the rest of the process; adding them again on a repeated run would count
  // each thread twice.
  static const bool hooks_added = [] {  // once per process, however often the test runs
    AddThreadStartHook([](ThreadContext& c) {
      ++started;
      c.Slot<Marker>().value = c.Number();
    });
    AddThreadEndHook([](ThreadContext&) { ++ended; });
    return true;
  }();
  ASSERT_TRUE(hooks_added);
  // Other threads may have been counted already, so the test compares differences.
  const int started_before = started.load(), ended_before = ended.load();
  CurrentThread().Slot<Marker>().value = 42;
  int other_number = 0, other_marker = 0;
  std::thread t([&] {
    other_number = ThreadNumber();
    other_marker = CurrentThread().Slot<Marker>().value;
  });
  // The end hook runs as the thread finishes, so its count is read after the join.
  t.join();
  EXPECT_GT(other_number, main_number);
  EXPECT_EQ(other_marker, other_number);  // built by the start hook on that thread
  EXPECT_EQ(CurrentThread().Slot<Marker>().value, 42);
  EXPECT_EQ(started.load(), started_before + 1);
  EXPECT_EQ(ended.load(), ended_before + 1);
}

TEST(DebugOutput, CaptureSeesLinesOfEveryThread) {
  DebugCapture capture;
  DebugOutput("uno");
  std::thread([] { DebugOutput("dos"); }).join();
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"uno", "dos"}));
}

}  // namespace
}  // namespace merix::rt
