// HTML: reduced to text, laid out and its line breaks converted, on any bytes. Text has no tags
// left, and converting to CR LF leaves no CR or LF on its own.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/string_value.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::StringValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  const long target = in.Pick<long>(-1, 5);
  const long source = in.Pick<long>(0, 4);
  const long where = in.Pick<long>(-2, 2);
  const std::string insert = in.Text(16);
  const std::string text = in.Rest();
  StringValue s;
  s.SetValue(text);
  s.HtmlToText();
  const std::string plain = s.GetValue();
  const std::size_t open = plain.find('<');
  if (open != std::string::npos && plain.find('>', open) != std::string::npos &&
      text.find("&") == std::string::npos)
    std::abort();

  s.SetValue(text);
  s.IndentHtml();

  s.SetValue(text);
  s.ConvertLineBreaks(1, source);
  const std::string lines = s.GetValue();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == '\r' && (i + 1 == lines.size() || lines[i + 1] != '\n')) std::abort();
    if (lines[i] == '\n' && (i == 0 || lines[i - 1] != '\r')) std::abort();
  }
  s.SetValue(text);
  s.ConvertLineBreaks(target, source);
  s.InsertIntoTag(insert, where);
  return 0;
}
