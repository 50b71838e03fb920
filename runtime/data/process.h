// Who this process is, for the open and hold registrations that other processes read: the
// process id with its start time, so that a reused process id is not taken for a live holder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace merix::rt {

// "pid:start", stable for the life of the process.
const std::string& ProcessIdentity();
// True while the process named by an identity runs (a zombie counts as ended).
bool ProcessAlive(std::string_view identity);
// Wall-clock milliseconds since the epoch.
std::int64_t NowMillis();

}  // namespace merix::rt
