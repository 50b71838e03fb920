// Colour texts: any text reads as no colour or as a colour (a system colour resolved, never a
// negative number), and the HTML form of any text is at most seven characters.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/string_value.h"

using merix::strings::StringValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::int32_t colour = StringValue::ColourFromText(text);
  if (colour < -1) std::abort();
  if (StringValue::ColourToHtml(text, true).size() > 7) std::abort();
  if (StringValue::ColourToHtml(text, false).size() > 6) std::abort();
  StringValue::ColourFromHex(text);
  StringValue::ColourFromRgb(text);
  StringValue s;
  s.SetValue(text);
  s.ColourToHex(true);
  if (s.Length() > 7) std::abort();
  return 0;
}
