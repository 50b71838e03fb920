// Arguments at the far ends of their range: lengths that no memory can hold, counts and steps
// near the limits of a LONG. None of them may crash; a length that cannot be had is reported.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "strings/string_value.h"

namespace merix::strings {
namespace {

// Calls StringValue with extreme positions, lengths, counts and steps, and checks the result
// together with LASTERROR. Every table case is a small function run on a fresh object, so one
// table can cover calls with different arguments. A length that cannot be had must produce exactly
// the text built here, with the size asked for; otherwise LASTERROR is a single blank. The last
// test needs a real shortage of memory and makes one with a limit on its own process.
std::string NoMemory(long size) {
  return "Memory allocation failed trying to get " + std::to_string(size) + " bytes.";
}

// Adding a step of LONG_MAX to a start of 2 would overflow, so only the start itself can match:
// "a" is found at 2, "n" not at all. LONG_MIN is the harder negative step, as its opposite does
// not fit in a long.
TEST(StringLimits, HugeLengthsCountsAndSteps) {
  // Far below LONG_MAX, so no sum near it overflows, yet still more than any memory can give.
  const long huge = 1L << 60;
  struct Case {
    const char* what;
    // Returns text so that values and numbers fit one table; numeric results go through the text
    // helper below.
    std::function<std::string(StringValue&)> run;
    std::string result;
    std::string error;  // LASTERROR afterwards
  };
  using S = StringValue&;
  const auto text = [](long n) { return std::to_string(n); };
  const Case cases[] = {
      {"Left LONG_MAX", [](S s) { return s.Left(LONG_MAX, 0); }, "", NoMemory(LONG_MAX)},
      {"Right 2^60", [&](S s) { return s.Right(huge, 1, "*"); }, "", NoMemory(huge)},
      {"All LONG_MAX", [](S s) { return s.All(LONG_MAX); }, "", NoMemory(LONG_MAX)},
      {"All 2^60", [&](S s) { return s.All(huge); }, "", NoMemory(huge)},
      {"SetLeft keeps the value",
       [](S s) {
         // The calls that return a new string give an empty one when memory fails, but those that
         // set the value must leave "banana" in place.
         s.SetLeft(LONG_MAX, 0);
         return s.GetValue();
       },
       "banana", NoMemory(LONG_MAX)},
      {"SetRight keeps the value",
       [&](S s) {
         s.SetRight(huge, 0);
         return s.GetValue();
       },
       "banana", NoMemory(huge)},
      {"SetAll keeps the value",
       [](S s) {
         s.SetAll(LONG_MAX);
         return s.GetValue();
       },
       "banana", NoMemory(LONG_MAX)},
      {"Left still pads", [](S s) { return s.Left(8, 0, "*"); }, "banana**", " "},

      {"FindNth LONG_MIN", [&](S s) { return text(s.FindNth("a", LONG_MIN, 1, 0, false)); }, "0",
       " "},
      {"FindNth LONG_MAX", [&](S s) { return text(s.FindNth("a", LONG_MAX, 1, 0, true)); }, "0",
       " "},
      {"FindNth -3", [&](S s) { return text(s.FindNth("a", -3, 1, 0, false)); }, "2", " "},

      {"Instring step LONG_MAX, found at start",
       [&](S s) { return text(s.Instring("a", LONG_MAX, 2, 0)); }, "2", " "},
      {"Instring step LONG_MAX, not found",
       [&](S s) { return text(s.Instring("n", LONG_MAX, 2, 0)); }, "0", " "},
      {"Instring step LONG_MAX - 1, no case",
       [&](S s) { return text(s.Instring("N", LONG_MAX - 1, 3, 0, false, true)); }, "3", " "},
      {"Instring step LONG_MAX, not a whole word",
       [&](S s) { return text(s.Instring("a", LONG_MAX, 2, 0, true, false)); }, "0", " "},
      {"Instring step LONG_MIN",
       [&](S s) { return text(s.Instring("a", LONG_MIN, 1, 0, true, false)); }, "0", " "},

      {"Count step LONG_MAX",
       [&](S s) { return text(s.Count("an", LONG_MAX, 2, 0, false, false, false)); }, "1", " "},
      {"Count step LONG_MAX, one byte",
       [&](S s) { return text(s.Count("a", LONG_MAX, 2, 0, true, false, false)); }, "1", " "},
      {"Count step LONG_MAX, nothing at the start",
       [&](S s) { return text(s.Count("an", LONG_MAX, 1, 0, false, false, true)); }, "0", " "},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue("banana");
    EXPECT_EQ(c.run(s), c.result) << c.what;
    EXPECT_EQ(s.LASTERROR(), c.error) << c.what;
  }
}

// Positions and lengths at the far ends of a LONG: each call does its work on what lies inside
// the value, does nothing, or reports that the memory cannot be had; it never throws, never
// reads outside the value and never empties it.
TEST(StringLimits, PositionsNearTheEndsOfALong) {
  struct Case {
    const char* what;
    // Insert, SetSlice and ReplaceSlice are run for their effect on the value, so their cases
    // return a plain 0.
    std::function<long(StringValue&)> run;
    long result;
    std::string value;  // the value afterwards
    std::string error;  // LASTERROR afterwards
  };
  using S = StringValue&;
  // Makes the two lines "a" and "b" for the FindLine cases. The reference return type matters:
  // without it the lambda would return a copy, not the object that is checked afterwards.
  const auto lines = [](S s) -> S {
    s.SetValue("a,b");
    s.Split(",", "", "", "", false, false, false, false, false, false, false);
    return s;
  };
  // RemoveAt counts positions before the first as part of its length: from -1 for 4 covers -1, 0,
  // 1 and 2, so only "ab" goes and the result is 2.
  const Case cases[] = {
      {"FindLine backwards from past the lines",
       [&](S s) { return lines(s).FindLine("zz", -1, 5, 0, false, 0, false, false); }, 0, "a,b",
       " "},
      {"FindLine backwards from past the lines finds the last",
       [&](S s) { return lines(s).FindLine("b", -1, 5, 0, false, 0, false, false); }, 2, "a,b",
       " "},
      {"FindLine forwards with step LONG_MAX",
       [&](S s) { return lines(s).FindLine("b", LONG_MAX, 1, 0, false, 0, false, false); }, 0,
       "a,b", " "},
      {"FindLine backwards with step LONG_MIN",
       [&](S s) { return lines(s).FindLine("b", LONG_MIN, LONG_MAX, 0, false, 0, false, false); },
       2, "a,b", " "},
      {"Replace from LONG_MAX", [](S s) { return s.Replace("cd", "X", 0, LONG_MAX, 0, false); }, 0,
       "abcdef", " "},
      {"Replace from LONG_MAX, no case",
       [](S s) { return s.Replace("CD", "X", 0, LONG_MAX - 1, 0, true); }, 0, "abcdef", " "},
      {"Replace repeated from LONG_MAX",
       [](S s) { return s.Replace("cd", "", 0, LONG_MAX, 0, true, false); }, 0, "abcdef", " "},
      {"ReplaceBetween to LONG_MAX",
       [](S s) {
         // An end far past the value acts as its last position, so the "cd" between "b" and "e" is
         // still replaced.
         return s.ReplaceBetween("b", "e", "cd", "X", false, 0, 1, false, false, LONG_MAX);
       },
       1, "abXef", " "},
      {"ReplaceOutside to LONG_MAX",
       [](S s) { return s.ReplaceOutside("b", "e", "a", "Z", false, 0, 1, false, LONG_MAX); }, 1,
       "Zbcdef", " "},
      {"RemoveAt LONG_MIN", [](S s) { return s.RemoveAt(LONG_MIN, 3); }, 0, "abcdef", " "},
      {"RemoveAt -1 counts the positions before the first", [](S s) { return s.RemoveAt(-1, 4); },
       2, "cdef", " "},
      {"RemoveAt 3, LONG_MAX", [](S s) { return s.RemoveAt(3, LONG_MAX); }, 4, "ab", " "},
      {"RemoveAt LONG_MIN, LONG_MAX", [](S s) { return s.RemoveAt(LONG_MIN, LONG_MAX); }, 0,
       "abcdef", " "},
      {"RemoveAt LONG_MAX", [](S s) { return s.RemoveAt(LONG_MAX, LONG_MAX); }, 0, "abcdef", " "},
      {"Insert at LONG_MAX - 1",
       [](S s) {
         // The value would first have to be filled up to the position, and three more bytes would
         // pass LONG_MAX; the size reported stops at LONG_MAX.
         s.Insert(LONG_MAX - 1, "xyz");
         return 0L;
       },
       0, "abcdef", NoMemory(LONG_MAX)},
      {"AddLength LONG_MAX", [](S s) { return s.AddLength(LONG_MAX); }, 6, "abcdef",
       NoMemory(LONG_MAX)},
      {"AddLength LONG_MIN empties", [](S s) { return s.AddLength(LONG_MIN); }, 0, "", " "},
      {"Insert at LONG_MIN",
       [](S s) {
         // A position before the first inserts at the front.
         s.Insert(LONG_MIN, "xyz");
         return 0L;
       },
       0, "xyzabcdef", " "},
      {"SetSlice at LONG_MAX",
       [](S s) {
         s.SetSlice(LONG_MAX, 0, "xyz");
         return 0L;
       },
       0, "abcdef", NoMemory(LONG_MAX)},
      {"ReplaceSlice at LONG_MAX",
       [](S s) {
         s.ReplaceSlice(LONG_MAX, 0, "xyz");
         return 0L;
       },
       0, "abcdef", NoMemory(LONG_MAX)},
      {"ReplaceSlice LONG_MAX - 1 to LONG_MAX",
       [](S s) {
         // With no text to put in, only the filling before the start is needed, which is one byte
         // less than LONG_MAX - 1.
         s.ReplaceSlice(LONG_MAX - 1, LONG_MAX, "");
         return 0L;
       },
       0, "abcdef", NoMemory(LONG_MAX - 2)},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue("abcdef");
    // No case expects -99, so a call that throws also fails the result check below.
    long result = -99;
    EXPECT_NO_THROW(result = c.run(s)) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(s.GetValue(), c.value) << c.what;
    EXPECT_EQ(s.LASTERROR(), c.error) << c.what;
  }
}

// The lines of SplitEvery need memory of their own; under a cap on the address space the last
// ones cannot be had. The split then leaves no lines and says why. Runs in a child process.
[[noreturn]] void SplitEveryUnderACap() {
  StringValue s;
  // 4,194,304 bytes, allocated before the cap is set so that only the split runs short.
  s.SetValue(std::string(1 << 22, 'x'));
  long pages = 0;
  // The first number in statm is the size of the whole address space in pages, the same thing that
  // RLIMIT_AS limits.
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  if (pages == 0) std::_Exit(2);
  // What is in use now, at 4096 bytes a page, plus 16 MiB. That leaves about 4 bytes for each of
  // the 4,194,304 lines.
  const rlim_t cap = static_cast<rlim_t>(pages) * 4096 + (16u << 20);
  const rlimit limit{cap, cap};
  // Exit codes 2 and 3 mean the setup failed, and 1 that the split did not report as expected, so
  // a failed run tells which it was.
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
  s.SplitEvery(1);  // four million lines: far more than 16 MiB
  // Both are needed: no partly built lines may remain, and the error must name the failed add.
  const bool reported = s.LineCount() == 0 && s.LASTERROR() == "Add to Lines queue failed: err8";
  std::_Exit(reported ? 0 : 1);
}

TEST(StringLimits, SplitEveryReportsALineItCannotAdd) {
  // The statement runs in a child process, so the cap, which the function never lifts, does not
  // reach the other tests.
  EXPECT_EXIT(SplitEveryUnderACap(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace merix::strings
