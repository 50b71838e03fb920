// Base64 of the standard alphabet, with padding and without line breaks, over the crypto
// library's block encoder. For the texts the runtime stores itself (sealed records, password
// hashes); the string library and the networking classes keep encoders of their own.
//
//   ToBase64("ab")           // "YWI="
//   FromBase64("YWI=", out)  // true, out == "ab"
#pragma once

#include <string>
#include <string_view>

namespace merix::rt {

std::string ToBase64(std::string_view bytes);
// False, with `out` unspecified, when `text` is not whole Base64 blocks.
bool FromBase64(std::string_view text, std::string& out);

}  // namespace merix::rt
