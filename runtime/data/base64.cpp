// Base64 through EVP_EncodeBlock and EVP_DecodeBlock; the decoder gives whole blocks, so the
// padding is taken off here.
#include "runtime/data/base64.h"

#include <openssl/evp.h>

namespace merix::rt {

std::string ToBase64(std::string_view in) {
  // Four characters for every three bytes begun, plus one for the NUL that EVP_EncodeBlock
  // appends: 5 bytes need 8 + 1. The resize below drops the NUL.
  std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(in.data()),
                          static_cast<int>(in.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

bool FromBase64(std::string_view in, std::string& out) {
  if (in.size() % 4) return false;
  out.assign(3 * in.size() / 4 + 1, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(in.data()),
                          static_cast<int>(in.size()));
  // On this path `out` has already been overwritten, so callers must not use it after false.
  if (n < 0) return false;
  // Padding decodes as zero bytes that `n` includes: "TQ==" gives n = 3 and pad = 2, leaving one
  // byte.
  std::size_t pad = 0;
  if (!in.empty() && in.back() == '=') ++pad;
  if (in.size() > 1 && in[in.size() - 2] == '=') ++pad;
  out.resize(static_cast<std::size_t>(n) - pad);
  return true;
}

}  // namespace merix::rt
