// "\x" and "\u" escapes: one pass never lengthens the text, whatever the encoding and code page.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/string_value.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::StringValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  static constexpr long kCodePages[] = {0, 1252, 1251, 950, 65001, 20127, 850, 4242};
  // The bounds match the eight entries above, so adding or removing a code page means changing the
  // 7 too.
  const long code_page = kCodePages[in.Pick(0, 7)];
  const long encoding = in.Pick(-1L, 3L);
  const bool one_prefix = in.Flag();
  const std::string prefix = in.Text(3);
  const long digits = in.Pick(0L, 5L);
  const std::string text = in.Rest();

  StringValue s;
  s.SetValue(text);
  s.ENCODING = static_cast<std::uint8_t>(in.Pick(0, 2));
  // The prefix and digit count are drawn even when this branch ignores them, so the flag does not
  // shift where the text starts.
  if (one_prefix) {
    s.DecodeHexEscapes(prefix, digits, code_page, encoding);
  } else {
    s.DecodeHexEscapes(code_page, encoding);
  }
  // Equal length passes, and empty input must stay empty.
  if (s.Length() > static_cast<long>(text.size())) std::abort();
  return 0;
}
