/*
 * Names a process by its id and its start time from /proc, and tells whether a process so named
 * still runs. The identity is built once and kept; a liveness test splits it at the colon, reads
 * /proc again with the same function and compares the start times as text.
 */
#include "runtime/data/process.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace merix::rt {
namespace {

// The state letter and start time of a process from /proc; false when it does not exist.
bool ReadProcStat(long pid, char& state, std::string& start) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!in || !std::getline(in, line)) return false;
  // The command name stands in parentheses and may itself hold blanks or ')', so fields are
  // counted from the last one: in "7 (a) b) S 1" field 3 is S.
  auto close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  // Fields after the command: 3 state, ..., 22 start time.
  for (int n = 3; n <= 22 && rest >> field; ++n) {
    if (n == 3) state = field.empty() ? '?' : field[0];
    if (n == 22) {
      start = field;
      return true;
    }
  }
  return false;
}

}  // namespace

const std::string& ProcessIdentity() {
  static const std::string identity = [] {
    long pid = static_cast<long>(getpid());
    char state = '?';
    // Stays when /proc gives no start time, so that the identity keeps its two parts.
    std::string start = "0";
    ReadProcStat(pid, state, start);
    return std::to_string(pid) + ":" + start;
  }();
  return identity;
}

bool ProcessAlive(std::string_view identity) {
  auto colon = identity.find(':');
  if (colon == std::string_view::npos) return false;
  long pid = 0;
  try {
    pid = std::stol(std::string(identity.substr(0, colon)));
  } catch (...) {
    return false;
  }
  char state = '?';
  std::string start;
  if (!ReadProcStat(pid, state, start)) return false;
  if (state == 'Z' || state == 'X') return false;
  return start == identity.substr(colon + 1);
}

std::int64_t NowMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace merix::rt
