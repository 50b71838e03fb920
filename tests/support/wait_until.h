// Waiting for a condition from a test thread, for conditions no driver call waits for (a global
// that a procedure sets, a message shown, a new window of a title already open). The bound only
// ends a wait for what will not come: a loaded machine may take seconds for what an idle one does
// at once.
//
//   ASSERT_TRUE(testing::WaitUntil([&] { return !rt::AnyWindowOtherThanFrame(); }));
#pragma once

#include <chrono>
#include <thread>

namespace merix::testing {

// Polls `done` every few milliseconds until it holds; false when `limit` passes first.
template <class Done>
bool WaitUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace merix::testing
