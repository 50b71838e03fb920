// Character entities: named to numeric references and back to characters, in every encoding;
// the count of references replaced never exceeds the "&#" in the text, and a value never grows
// by turning references into characters.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/string_value.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::StringValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  const auto encoding = in.Pick<std::uint8_t>(0, 4);
  const std::string tag = in.Text(8);
  const long count = in.Number();
  const std::string text = in.Rest();
  StringValue s;
  s.SetValue(text);
  s.ENCODING = encoding;
  s.NamedToNumericEntities();
  const std::string numeric = s.GetValue();
  long references = 0;
  for (std::size_t at = numeric.find("&#"); at != std::string::npos;
       at = numeric.find("&#", at + 1))
    ++references;
  const long replaced = s.DecEntityToChar();
  if (replaced < 0 || replaced > references || s.Length() > static_cast<long>(numeric.size()))
    std::abort();

  s.SetValue(text);
  s.EncodeCharsAsEntities(in.Pick<long>(-1, 256), 255);
  s.RemoveXmlPrefixes();
  s.RemoveAttributes(tag, count);
  return 0;
}
