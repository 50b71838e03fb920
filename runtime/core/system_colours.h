// The system colours: the colour of each of the system's colour indexes (0 scroll bar, 5 window
// background, 8 window text, 15 button face, ...), as the windows and the string library read
// them where a colour number names one. A colour number is 0x00BBGGRR; -1 is no colour, and any
// other negative number names the system colour of index number + 2147483648.
//
//   SystemColour(15) == 0xF0F0F0;  ResolveColour(-2147483648 + 5) == 0xFFFFFF
#pragma once

#include <cstdint>

namespace merix::core {

inline constexpr std::int32_t kNoColour = -1;

// The colour of a system colour index; black for an index the system does not have.
std::int32_t SystemColour(std::int64_t index);

// A colour number with a system colour replaced by its colour; others (and -1) as they are.
std::int32_t ResolveColour(std::int32_t colour);

}  // namespace merix::core
