// Running an outside program and waiting for it: an argument vector handed to exec (never a
// shell, so blanks and quotes in arguments stay what they are), the program named by its path or
// by a bare name looked up in PATH. Its standard input is /dev/null and its standard output and
// error go to a temporary file read once it ended, so a program that writes much never blocks on
// a full pipe. The program is killed when its caller's thread ends (the caller killed with it).
//
//   ProgramResult r = RunProgram({.program = "7zz", .arguments = {"t", "--", "/media/x/a.7z"}});
//   if (!r.started) ...        // r.error: "no se encontró el programa \"7zz\"" and the like
//   else if (r.exit_code != 0) ...  // r.output_tail: its last lines
//
// Not here: opening documents with the desktop (desktop.h).
#pragma once

#include <string>
#include <vector>

namespace merix::rt {

struct ProgramRun {
  std::string program;                 // a path (holds "/"), or a name looked up in PATH
  std::vector<std::string> arguments;  // without the program's own name
  int output_lines = 10;               // how many of its last output lines to keep
};

struct ProgramResult {
  bool started = false;  // false: it could not be run; `error` says why in Spanish
  std::string error;
  int exit_code = -1;       // its exit code; -1 when it ended by a signal
  int signal = 0;           // the signal that ended it, else 0
  std::string output_tail;  // its last output lines (standard output and error, as written)
  bool ok() const { return started && exit_code == 0; }
};

// Starts the program and waits until it ends. Thread-safe; the process's current folder and
// environment are not changed.
ProgramResult RunProgram(const ProgramRun& run);

// The last `lines` lines of `text` (a line end at its very end does not count as a line).
std::string LastLines(const std::string& text, int lines);

}  // namespace merix::rt
