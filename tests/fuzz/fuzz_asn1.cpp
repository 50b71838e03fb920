// ASN.1 reading: walking any value element by element, and into each element's content, reads
// nothing outside it and always moves forward.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/string_value.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::StringValue;

namespace {

void Walk(const StringValue& s, int depth) {
  long position = 1;
  StringValue content;
  char tag[2];
  while (position <= s.Length()) {
    const long before = position;
    if (s.AsnDecode(position, content, tag) != 0) break;
    if (position <= before || content.Length() > s.Length()) std::abort();
    if (depth < 4) Walk(content, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  const long start = in.Number();
  const std::string bytes = in.Rest();
  StringValue s;
  s.SetValue(bytes);
  Walk(s, 0);
  long position = start;
  StringValue content;
  s.AsnDecode(position, content);
  // What is written reads back.
  StringValue element;
  element.AsnEncode("\x04", bytes, false);
  position = 1;
  if (element.AsnDecode(position, content) != 0 || content.GetValue() != bytes ||
      position != element.Length() + 1)
    std::abort();
  return 0;
}
