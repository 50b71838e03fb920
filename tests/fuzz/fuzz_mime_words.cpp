// MIME encoded words: decoding any header text stays within its buffers, and UTF-8 text encoded
// in either form decodes back to itself, in words of at most 75 characters.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/core/cp1252.h"
#include "strings/string_value.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::StringValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  const long form = in.Pick(0L, 1L);
  const std::uint8_t encoding = in.Pick<std::uint8_t>(0, 2);
  const std::string text = in.Rest();

  StringValue s;
  s.SetValue(text);
  s.ENCODING = encoding;
  s.MimeWordDecode();

  if (text.empty() || !merix::core::IsValidUtf8(text) ||
      (text.starts_with("=?") && text.ends_with("?=")))
    return 0;
  s.SetValue(text);
  s.ENCODING = 1;
  s.MimeWordEncode(false, form, "utf-8");
  const std::string encoded = s.GetValue();
  for (std::size_t start = 0; start < encoded.size();) {
    std::size_t end = encoded.find("\r\n ", start);
    if (end == std::string::npos) end = encoded.size();
    if (end - start > 75) std::abort();
    start = end + 3;
  }
  s.MimeWordDecode();
  if (s.GetValue() != text) std::abort();
  return 0;
}
