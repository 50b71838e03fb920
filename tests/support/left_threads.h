// What a fixture's TearDown calls so that no procedure thread of a test outlives it: a test that
// failed half-way leaves its windows open, and their threads would make every later test of the
// program wait for them and fail in turn. Header only: the programs that use it link the threads
// and the windows already.
//
//   void TearDown() override { testing::EndProcedureThreads(); ... }
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "runtime/threads/procedures.h"

namespace merix::testing {

// Waits at most `limit` for the test's procedure threads to end (not at all when the test has
// already failed); whatever still runs then is ended as the program's end ends it, every window
// closing, after `before_end` (which sets the answers a closing window may ask for). A thread
// left running fails the test and is named.
inline void EndProcedureThreads(std::chrono::milliseconds limit = std::chrono::seconds(30),
                                const std::function<void()>& before_end = {}) {
  const bool failed = ::testing::Test::HasFailure();
  const std::vector<std::string> left =
      rt::JoinProcedureThreads(failed ? std::chrono::milliseconds(0) : limit);
  if (left.empty()) return;
  if (!failed)
    ADD_FAILURE() << "procedures still running at the test's end: "
                  << ::testing::PrintToString(left);
  if (before_end) before_end();
  rt::RequestProgramEnd();
  const std::vector<std::string> stuck = rt::JoinProcedureThreads(std::chrono::seconds(60));
  EXPECT_TRUE(stuck.empty()) << "procedures that did not end with the program: "
                             << ::testing::PrintToString(stuck);
  rt::ResetProgramEnd();
}

}  // namespace merix::testing
