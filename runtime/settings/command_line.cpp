/*
 * Holds one argument list for the process behind a mutex; readers get their own copy, which a
 * later store cannot change.
 */
#include "runtime/settings/command_line.h"

#include <mutex>

namespace merix::rt {

namespace {
std::mutex g_mutex;
std::vector<std::string>& Arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}
}  // namespace

void SetCommandLine(std::vector<std::string> arguments) {
  std::lock_guard lock(g_mutex);
  Arguments() = std::move(arguments);
}

std::vector<std::string> CommandLine() {
  std::lock_guard lock(g_mutex);
  return Arguments();
}

}  // namespace merix::rt
