// Base64 decoding, in place and into a buffer of any size: no read or write outside the buffers,
// never more bytes than fit, and encoding then decoding gives the bytes back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "strings/string_value.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::StringValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  const long options = in.Pick(0L, 7L);
  const std::size_t out_size = in.Pick<std::size_t>(0, 512);
  long count = in.Number();
  const std::string text = in.Rest();

  StringValue s;
  s.SetValue(text);
  std::vector<char> out(out_size);  // exactly this big, so that the sanitizer sees any overrun
  const long result = s.Base64Decode(std::span<char>(out.data(), out.size()), count);
  if (count < 0 || count > static_cast<long>(out_size) || (result != 0 && result != 1))
    std::abort();
  if (s.GetValue() != text) std::abort();  // the buffer form only reads the value

  s.Base64Decode();
  if (s.Length() > static_cast<long>(text.size()) * 3 / 4 + 3) std::abort();

  s.SetValue(text);
  s.Base64Encode(options & 5);  // with padding: option 2 drops it
  s.Base64Decode();
  if (s.GetValue() != text) std::abort();
  return 0;
}
