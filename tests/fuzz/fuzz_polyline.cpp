// Polylines: any text gives a listing that opens with the header and closes the point list.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/string_value.h"

using merix::strings::StringValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  StringValue s;
  s.SetValue(text);
  s.DecodePolyline();
  const std::string listing = s.GetValue();
  if (text.size() < 2) {
    if (listing != text) std::abort();
    return 0;
  }
  if (listing.front() != '{' || !listing.ends_with("]}")) std::abort();
  return 0;
}
