// MD5 digests of the value or of a given text, as raw bytes, lower-case hexadecimal or Base64.
// The digest is OpenSSL's (EVP_Digest with EVP_md5); nothing here computes MD5 itself.
#include <openssl/evp.h>

#include <algorithm>
#include <string>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

// MD5(1, "abc") == "900150983cd24fb0d6963f7d28e17f72"; MD5(2, "abc") == "kAFQmDzST7DWlj99KOF/cg==".
std::string StringValue::MD5(long format, std::string_view text, long count) const {
  std::string_view bytes = GetValuePtr();
  const std::string_view clipped = detail::ClipView(text);
  if (count > 0 && !text.empty()) {
    bytes = text.substr(
        0, static_cast<std::size_t>(std::min<long>(count, static_cast<long>(text.size()))));
  } else if (!clipped.empty()) {
    bytes = clipped;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  static const unsigned char kNothing = 0;
  const void* data = bytes.empty() ? &kNothing : static_cast<const void*>(bytes.data());
  if (EVP_Digest(data, bytes.size(), digest, &size, EVP_md5(), nullptr) != 1 || size != 16)
    return {};
  const std::string_view raw(reinterpret_cast<const char*>(digest), size);
  if (format == 1) return BytesToHex(raw, 0, 16);
  if (format == 2) {
    StringValue work;
    work.SetValue(raw);
    work.Base64Encode(0);
    return work.GetValue();
  }
  return std::string(raw);
}

}  // namespace merix::strings
