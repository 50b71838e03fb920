// Gunzip of hostile gzip and zlib data, with and without kept leading bytes: no read or write
// outside the buffers, the output never past its limit, a failure leaves the value as it was,
// and what GZip writes comes back whole.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/string_value.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::StringValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::int64_t kLimit = 1 << 20;
  StringValue::SetGunzipLimit(kLimit);
  merix::fuzz::Input in(data, size);
  const long offset = in.Pick(0L, 8L);
  const long level = in.Pick(-1L, 9L);
  const std::string text = in.Rest();

  StringValue s;
  s.SetValue(text);
  const long result = s.Gunzip(offset);
  if (result != 0 && s.GetValue() != text) std::abort();
  if (result == 0 && offset < static_cast<long>(text.size())) {
    if (s.Length() > offset + kLimit) std::abort();
    if (s.GetValue().substr(0, static_cast<std::size_t>(offset)) !=
        text.substr(0, static_cast<std::size_t>(offset)))
      std::abort();
  }

  s.SetValue(text);
  s.GZIPPED = 0;
  if (s.GZip(level) != 0 || s.Gunzip(0) != 0 || s.GetValue() != text) std::abort();
  return 0;
}
