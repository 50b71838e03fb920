// The fixed texts of the networking classes' error codes (0, 2, 3 and the negative codes).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace merix::net {

// The text of one of the classes' own codes; nothing for a socket or engine code.
std::optional<std::string> ObjectErrorText(long code, long winsock_error, long ssl_error);
// Every code that has a text of its own.
std::vector<long> ObjectErrorCodes();

}  // namespace merix::net
