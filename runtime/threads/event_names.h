// The runtime's names of window messages, as a debug viewer shows them. An event number travels
// as a window message number: the event plus kEventMessageBase.
//
//   NameMessage(kEventMessageBase + ev::Accepted)  // "EVENT:Accepted"
#pragma once

#include <string>

namespace merix::rt {

inline constexpr long kEventMessageBase = 40960;

// The name of a message number, at most 39 characters; "" for a number with no name.
std::string NameMessage(long message);

}  // namespace merix::rt
