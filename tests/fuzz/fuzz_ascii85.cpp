// Ascii85 decoding: a failure leaves the value as it was and names a position inside it; the
// encoding of any bytes, framed or not, decodes back to them.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/string_value.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::StringValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  const long options = in.Pick(0L, 15L) & 9;
  const std::string text = in.Rest();

  StringValue s;
  s.SetValue(text);
  const long result = s.Ascii85Decode();
  if (result < 0 || result > static_cast<long>(text.size())) std::abort();
  if (result != 0 && s.GetValue() != text) std::abort();
  if (result == 0 && s.Length() > static_cast<long>(text.size()) * 4 + 4) std::abort();

  s.SetValue(text);
  s.Ascii85Encode(options);
  if (s.Ascii85Decode() != 0 || s.GetValue() != text) std::abort();
  return 0;
}
