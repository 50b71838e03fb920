// Letter case of the texts the HTTP client puts in its headers, byte by byte in Windows-1252 (the
// networking classes' character set): verbs, cookie keys, NTLM names, URL schemes and hosts.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/locale.h"

namespace merix::net::http {

inline std::string UpperBytes(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(core::Cp1252UpperByte(static_cast<unsigned char>(c)));
  return out;
}

inline std::string LowerBytes(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(core::Cp1252LowerByte(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace merix::net::http
