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
  static std::atomic<int> ended{0};
  static std::atomic<int> started{0};
  AddThreadStartHook([](ThreadContext& c) {
    ++started;
    c.Slot<Marker>().value = c.Number();
  });
  AddThreadEndHook([](ThreadContext&) { ++ended; });
  int main_number = ThreadNumber();
  CurrentThread().Slot<Marker>().value = 42;
  int other_number = 0, other_marker = 0;
  std::thread t([&] {
    other_number = ThreadNumber();
    other_marker = CurrentThread().Slot<Marker>().value;
  });
  t.join();
  EXPECT_GT(other_number, main_number);
  EXPECT_EQ(other_marker, other_number);  // built by the start hook on that thread
  EXPECT_EQ(CurrentThread().Slot<Marker>().value, 42);
  EXPECT_GE(started.load(), 1);
  EXPECT_EQ(ended.load(), 1);
}

TEST(DebugOutput, CaptureSeesLinesOfEveryThread) {
  DebugCapture capture;
  DebugOutput("uno");
  std::thread([] { DebugOutput("dos"); }).join();
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"uno", "dos"}));
}

}  // namespace
}  // namespace merix::rt
