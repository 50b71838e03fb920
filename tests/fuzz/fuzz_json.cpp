// JSON escapes: decoding returns 0 or the position of a backslash, leaves the value as it was on
// a bad escape and never lengthens it; encoding then decoding gives the bytes back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/string_value.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::StringValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  const auto encoding = in.Pick<std::uint8_t>(0, 2);
  const std::string text = in.Rest();
  StringValue s;
  s.SetValue(text);
  s.ENCODING = encoding;
  const long bad = s.JsonDecode();
  if (bad != 0) {
    if (bad < 1 || bad > static_cast<long>(text.size()) ||
        text[static_cast<std::size_t>(bad - 1)] != '\\' || s.GetValue() != text)
      std::abort();
  } else if (s.Length() > static_cast<long>(text.size())) {
    std::abort();
  }

  s.SetValue(text);
  s.ENCODING = 0;
  s.JsonEncode(4);
  if (s.JsonDecode() != 0 || s.GetValue() != text) std::abort();
  return 0;
}
