// The percent codec and the URL parts: decoding never lengthens the text, encoding with any
// flags and keep list then decoding gives the bytes back, and the parts of any text are pieces
// of it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/string_value.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::StringValue;

namespace {

void MustBeIn(const std::string& part, const std::string& text) {
  if (!part.empty() && text.find(part) == std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  const long flags = in.Pick<long>(0, 255);
  const std::string keep = in.Text(8);
  const std::string name = in.Text(8);
  const std::string text = in.Rest();

  StringValue s;
  s.SetValue(text);
  s.UrlDecode();
  if (s.Length() > static_cast<long>(text.size())) std::abort();
  s.SetValue(text);
  s.UrlDecode("=", "_");

  s.SetValue(text);
  s.UrlEncode(flags, "", "", keep);
  s.UrlDecode();
  if (s.GetValue() != text) std::abort();

  StringValue url;
  for (const std::string& part :
       {url.UrlParameters(text), url.UrlProtocol(text), url.UrlHost(text), url.UrlHost(text, true),
        url.UrlPath(text), url.UrlPath(text, true), url.UrlFileName(text), url.PathPart(text),
        url.FileNamePart(text), url.FileNamePart(text, true)})
    MustBeIn(part, text);
  url.UrlParameter(name, text);
  if (url.UrlPort(text) < 0) std::abort();
  return 0;
}
