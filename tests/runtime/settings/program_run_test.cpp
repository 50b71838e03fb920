/*
 * Runs real programs through RunProgram and checks what comes back: whether it started, the exit
 * code or signal, and the tail of its output. Arguments travel as a list with no shell between, so
 * the shell appears only where a row names it. LastLines, which cuts a text to its final lines, is
 * also checked by itself.
 */
#include "runtime/settings/program_run.h"

#include <gtest/gtest.h>

namespace merix::rt {
namespace {

TEST(ProgramRunTest, ArgumentsExitCodeAndOutput) {
  // The optional third value in a run is the number of output lines to keep: with 2, "a b c d" on
  // four lines leaves "c\nd".
  struct Case {
    const char* what;
    ProgramRun run;
    int exit_code;
    std::string tail;
  } cases[] = {
      {"a bare name is found in PATH; blanks and quotes stay inside their argument",
       {"printf", {"%s|", "a b", "\"c\" *", "$HOME"}},
       0,
       "a b|\"c\" *|$HOME|"},
      {"the exit code and both output streams, in order",
       {"/bin/sh", {"-c", "echo uno; echo dos >&2; exit 3"}},
       3,
       "uno\ndos"},
      {"standard input is empty, never the caller's", {"/bin/sh", {"-c", "wc -c"}}, 0, "0"},
      {"only the last lines are kept",
       {"/bin/sh", {"-c", "printf 'a\\nb\\nc\\nd\\n'"}, 2},
       0,
       "c\nd"},
      {"much output does not block the program", {"seq", {"1", "300000"}, 1}, 0, "300000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramResult r = RunProgram(c.run);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.ok(), c.exit_code == 0);
    EXPECT_EQ(r.output_tail, c.tail);
  }
}

TEST(ProgramRunTest, WhatCannotRunIsToldNotRun) {
  // The last name is a file that normally exists but has no execute permission, so finding a file
  // is not enough to start it.
  for (const char* program : {"no-existe-este-programa", "/no/existe/7zz", "/etc/hostname"}) {
    ProgramResult r = RunProgram({program, {}});
    EXPECT_FALSE(r.started) << program;
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find(program), std::string::npos) << r.error;
  }
  // The shell kills itself: it did start, so the failure shows in the signal and not in started.
  ProgramResult killed = RunProgram({"/bin/sh", {"-c", "kill -9 $$"}});
  ASSERT_TRUE(killed.started);
  EXPECT_EQ(killed.signal, 9);
  EXPECT_FALSE(killed.ok());
}

TEST(ProgramRunTest, LastLines) {
  struct Case {
    const char* text;
    int lines;
    const char* expected;
  } cases[] = {
      {"", 3, ""},
      {"uno", 3, "uno"},
      {"uno\n", 1, "uno"},
      {"a\nb\nc", 2, "b\nc"},
      {"a\n\nb\n", 2, "\nb"},
      {"a\nb", 0, ""},
  };
  // A closing newline ends the last line and opens no new one, but an empty line counts:
  // "a\n\nb\n" cut to 2 gives "\nb".
  for (const Case& c : cases) EXPECT_EQ(LastLines(c.text, c.lines), c.expected) << c.text;
}

}  // namespace
}  // namespace merix::rt
