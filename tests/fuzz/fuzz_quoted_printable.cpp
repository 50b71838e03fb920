// Quoted-printable: decoding never lengthens the text, and encoding then decoding gives the
// bytes back with no line of more than 76 characters between.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/string_value.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::StringValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  StringValue s;
  s.SetValue(text);
  s.QuotedPrintableDecode();
  if (s.Length() > static_cast<long>(text.size())) std::abort();

  s.SetValue(text);
  s.QuotedPrintableEncode();
  const std::string encoded = s.GetValue();
  std::size_t line = 0;
  for (char c : encoded) {
    line = c == '\n' ? 0 : line + 1;
    if (line > 77) std::abort();  // 76 characters and the CR of the line end
  }
  s.QuotedPrintableDecode();
  if (s.GetValue() != text) std::abort();
  return 0;
}
