// Blanks around names and values of the settings files, which often come from fixed-width
// fields. Internal to runtime/settings.
#pragma once

#include <string_view>

namespace merix::rt {

inline std::string_view TrimBlanksEnd(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return TrimBlanksEnd(s);
}

}  // namespace merix::rt
