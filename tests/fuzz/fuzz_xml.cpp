// XML escapes: decoding never lengthens the value, and decoding what XmlEncode wrote without
// options gives the bytes back (but for zero bytes, written as numeric references); the options that keep references or write characters never
// leave a "<", ">" or a quote behind.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/string_value.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::StringValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  const long options = in.Pick<long>(0, 15);
  const auto encoding = in.Pick<std::uint8_t>(0, 2);
  const std::string text = in.Rest();
  StringValue s;
  s.SetValue(text);
  s.XmlDecode();
  if (s.Length() > static_cast<long>(text.size())) std::abort();

  s.SetValue(text);
  s.XmlEncode(0);
  s.XmlDecode();
  if (text.find('\0') == std::string::npos && s.GetValue() != text) std::abort();

  s.SetValue(text);
  s.ENCODING = encoding;
  s.XmlEncode(options);
  if (s.GetValue().find_first_of(std::string("<>\"'\0", 5)) != std::string::npos) std::abort();
  return 0;
}
