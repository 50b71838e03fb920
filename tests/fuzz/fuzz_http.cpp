// The HTTP client's readers of what a server or a URL gives: chunked decoding never lengthens
// the response, keeps its header and ends (a size that reads as negative or runs past the end
// stops it); URL clean-up and the MIME type of a name take any bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/http/net_http_client.h"
#include "net/mail/mime_types.h"
#include "strings/string_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  merix::net::NetHttpClient http;
  merix::strings::StringValue response;
  response.SetValue(text);
  http.Dechunk(response);
  const std::string decoded = response.GetValue();
  if (decoded.size() > text.size()) std::abort();
  const std::size_t blank_line = text.find("\r\n\r\n");
  if (blank_line == std::string::npos ? decoded != text
                                      : decoded.compare(0, blank_line + 2, text, 0, blank_line + 2))
    std::abort();

  std::string buffer = text;
  long length = -1;
  http.DechunkBuffer(buffer.data(), static_cast<long>(buffer.size()), length);
  if (buffer.compare(0, static_cast<std::size_t>(length), decoded) != 0) std::abort();

  const std::string url = http.NormalizeUrlText(text);
  if (url.find('?') != url.rfind('?')) std::abort();  // one "?" at the most
  (void)merix::net::MimeTypeOf(text);
  return 0;
}
