// The Windows environment variables the program may ask for, with their meaning on this system:
//
//   TEMP, TMP                    the per-user temp folder (persistent; see paths.h)
//   LOCALAPPDATA                 the per-user data folder
//   APPDATA                      the config folder
//   USERPROFILE, HOMEPATH        the home folder
//   COMPUTERNAME, USERDOMAIN     the host name, without its domain
//   USERNAME                     the user's login name
//   PATH                         the process's PATH
//   NUMBER_OF_PROCESSORS         the processors this process may use
//   OS, PROCESSOR_ARCHITECTURE   the system's name and machine ("Linux", "x86_64")
//   PROCESSOR_IDENTIFIER, PROCESSOR_LEVEL, PROCESSOR_REVISION
//                                model name, family and model/stepping ("0a01"), where the
//                                processor tells them
//
// Every other name (drive letters, the Windows and program-files folders, the command
// interpreter's own names such as CD, DATE or RANDOM) has no meaning here and gives nullopt,
// as an unset variable does. Names compare case-free. Not here: the table of numbered names
// the program uses, which belongs to the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace merix::rt {

// `name` without percent signs ("TEMP").
std::optional<std::string> WindowsVariable(std::string_view name);

// The host name without its domain, and the user's login name ("" when unknown).
std::string ComputerName();
std::string UserName();

}  // namespace merix::rt
