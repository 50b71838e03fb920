// The program's command line, kept once for the whole process: main stores it, and whatever
// reads a switch (the main procedure, the networking classes) asks here.
#pragma once

#include <string>
#include <vector>

namespace merix::rt {

// The arguments after the program's name. Thread-safe.
void SetCommandLine(std::vector<std::string> arguments);
std::vector<std::string> CommandLine();

}  // namespace merix::rt
