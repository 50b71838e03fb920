// ToUnicode and ToAnsi on any bytes in any code page: they stay within their buffers, and
// Windows-1252 text goes to UTF-8 and UTF-16 and back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/string_value.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::StringValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  static constexpr long kCodePages[] = {0,     1252,  1250,  1258,  874, 950,
                                        28605, 20127, 65000, 65001, 850, 4242};
  const long code_page = kCodePages[in.Pick(0, 11)];
  const std::uint8_t encoding = in.Pick<std::uint8_t>(0, 3);
  const long target = in.Pick(0L, 3L);
  const bool chunked = in.Flag();
  const std::string text = in.Rest();

  StringValue s;
  s.SetValue(text);
  s.ENCODING = encoding;
  s.ENDIAN = static_cast<std::uint8_t>(text.size() % 2);
  s.ToUnicode(target, code_page);
  if (chunked) {
    s.ToAnsi(s.ENCODING, code_page, 1);
  } else {
    s.ToAnsi(0, code_page);
  }
  s.Normalize(static_cast<long>(text.size() % 7), text.size() % 3 == 0);

  s.SetValue(text);
  s.ENCODING = 0;
  s.ToUnicode(1 + static_cast<long>(text.size() % 2), 1252);
  s.ToAnsi(0, 1252);
  if (!text.empty() && s.GetValue() != text) std::abort();
  return 0;
}
