// Blanks around names and values of the settings files, which often come from fixed-width
// fields: spaces and tabs. Internal to runtime/settings.
#pragma once

#include <string_view>

#include "runtime/core/text.h"

namespace merix::rt {

inline std::string_view TrimBlanksEnd(std::string_view s) {
  return core::ClipBlanks(s, " \t");
}

inline std::string_view TrimBlanks(std::string_view s) {
  return core::TrimBlanks(s, " \t");
}

}  // namespace merix::rt
