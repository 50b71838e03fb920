// What happens when Qt cannot reach the desktop it was pointed at (an X display that does not
// answer, a Wayland socket without a compositor, no platform plugin at all): Qt ends the process
// with its own English message and an abort. This installs a handler for that one failure that
// writes the program's own line to standard error and ends with the status given instead; every
// other message goes on to the handler that was there before.
#pragma once

#include <string>

namespace merix::rt::qt {

// Before the application object is made. `line` is written as it is, with a line end after it.
void ExitWhenNoPlatform(std::string line, int status);

}  // namespace merix::rt::qt
