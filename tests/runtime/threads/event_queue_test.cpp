/*
 * Checks the queues that carry window events between threads, the timers that post into them and
 * the procedures that run on threads. A loop takes events for its window from its own thread's
 * queue, while other threads reach that queue by thread number. Timers post when PollTimers is
 * called, so a test with a manual clock decides exactly when they fire.
 */
#include "runtime/threads/event_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/clock.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "runtime/threads/timers.h"

namespace merix::rt {
namespace {

using namespace std::chrono_literals;

Event UserEvent(int window, int n) {
  Event e = WindowEvent(ev::User + n, window);
  return e;
}

// The innermost loop takes only its own events (and those for "the innermost window"); the outer
// window's events keep their order until its loop runs again.
TEST(EventQueue, InnerWindowTakesItsOwnEventsOuterOnesWaitInOrder) {
  EventQueue q(1);
  q.Post(UserEvent(10, 1));
  q.Post(UserEvent(20, 2));
  q.Post(UserEvent(10, 3));
  q.Post(UserEvent(0, 4));
  // Window 20 receives 2 and then 4, which was posted for window 0; events 1 and 3 stay behind for
  // window 10.
  std::vector<int> inner;
  while (auto e = q.TryTake(20)) inner.push_back(e->code - ev::User);
  EXPECT_EQ(inner, (std::vector<int>{2, 4}));
  std::vector<int> outer;
  while (auto e = q.TryTake(10)) outer.push_back(e->code - ev::User);
  EXPECT_EQ(outer, (std::vector<int>{1, 3}));
}

TEST(EventQueue, ATimerHasAtMostOneEventWaitingPerWindow) {
  EventQueue q(1);
  for (int i = 0; i < 3; ++i) q.Post(WindowEvent(ev::Timer, 10));
  q.Post(WindowEvent(ev::Timer, 20));
  // Each comparison adds 1 for a matching event, so three posts for window 10 must still count as
  // 1.
  int for10 = 0, for20 = 0;
  while (auto e = q.TryTake(10)) for10 += e->window == 10;
  while (auto e = q.TryTake(20)) for20 += e->window == 20;
  EXPECT_EQ(for10, 1);
  EXPECT_EQ(for20, 1);
  q.Post(WindowEvent(ev::Timer, 10));  // taken, so a new one may wait again
  EXPECT_TRUE(q.TryTake(10));
}

TEST(EventQueue, PostFromAnotherThreadWakesTheOwner) {
  std::atomic<int> owner{0};
  std::atomic<int> got{0};
  std::thread t([&] {
    EventQueue& q = ThreadQueue();
    // The number is published after the queue exists, so once the main thread sees a nonzero owner
    // it can look the queue up.
    owner = q.Thread();
    auto e = q.Take(7, 5000ms);
    if (e) got = e->code;
  });
  while (owner == 0) std::this_thread::yield();
  auto q = FindThreadQueue(owner);
  ASSERT_TRUE(q);
  // Posting waits until the owner is blocked in Take; otherwise the event could already be there
  // and no wake-up would be tested.
  ASSERT_TRUE(q->WaitIdle(5000ms));
  EXPECT_TRUE(PostToThread(owner, UserEvent(7, 5)));
  t.join();
  EXPECT_EQ(got, ev::User + 5);
  EXPECT_FALSE(FindThreadQueue(owner));  // dropped with its thread
  EXPECT_FALSE(PostToThread(owner, UserEvent(7, 6)));
}

TEST(Timers, FireOnTheOwnersQueueByTheInjectedClock) {
  core::ManualTimeSource clock(80000, 1);
  core::ScopedTimeSource use(clock);
  EventQueue& q = ThreadQueue();
  SetTimer(q.Thread(), 42, 50);  // half a second
  // 499 ms is one short of the period, and the next 1 ms reaches it exactly, which pins the limit.
  clock.Advance(499ms);
  PollTimers();
  EXPECT_FALSE(q.TryTake(42));
  clock.Advance(1ms);
  PollTimers();
  EXPECT_TRUE(q.TryTake(42));
  clock.Advance(5000ms);  // ten periods late: still one event
  PollTimers();
  // A second poll at the same clock time must add nothing, as the two takes below show.
  PollTimers();
  EXPECT_TRUE(q.TryTake(42));
  EXPECT_FALSE(q.TryTake(42));
  RemoveTimer(42);
  clock.Advance(5000ms);
  PollTimers();
  EXPECT_FALSE(q.TryTake(42));
}

TEST(Procedures, StartRunsOnANewThreadAndTheCallerGoesOn) {
  // The procedure captures these locals by reference, so its thread must end before the test
  // returns.
  std::atomic<bool> release{false};
  std::atomic<int> ran_on{0};
  RegisterProcedure("ProcesoDePrueba", [&](const ProcedureArgs& args) {
    ran_on = ThreadNumber();
    while (!release) std::this_thread::sleep_for(1ms);
    return args.empty() ? std::string() : args[0];
  });
  int thread = StartProcedure("procesodeprueba", {"x"});  // names compare without case
  EXPECT_NE(thread, ThreadNumber());
  // The procedure is held until release is set, so it is certain to be still running when the list
  // is read.
  auto running = RunningProcedureThreads();
  EXPECT_NE(std::find(running.begin(), running.end(), thread), running.end());
  release = true;
  EXPECT_TRUE(WaitForProcedureThreads(5000ms));
  EXPECT_EQ(ran_on, thread);
  // CallProcedure runs the body on the caller's thread and returns its text; release is already
  // true, so it does not block.
  EXPECT_EQ(CallProcedure("ProcesoDePrueba", {"en el lugar"}), "en el lugar");
  EXPECT_EQ(ran_on, ThreadNumber());
  EXPECT_THROW(StartProcedure("NoExiste"), UnknownProcedure);
  EXPECT_THROW(CallProcedure("NoExiste"), UnknownProcedure);
  // The registered body refers to this test's locals and must not stay callable after them.
  UnregisterProcedure("ProcesoDePrueba");
}

}  // namespace
}  // namespace merix::rt
