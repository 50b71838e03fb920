// Base32 decoding with detection, lenient reading and caller alphabets: a failure empties the
// value, success never gives more than five bytes per eight characters, and every alphabet
// decodes its own encoding back to the bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/string_value.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::StringValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  static constexpr long kOptions[] = {0, 1, 16, 17};
  const long options = kOptions[in.Pick(0, 3)];
  const std::string alphabet = in.Flag() ? in.Text(34) : std::string();
  const bool standard = in.Flag();
  const std::string text = in.Rest();

  StringValue s;
  s.SetValue(text);
  const long result = s.Base32Decode(options, alphabet, standard);
  if (result == 1 && s.Length() != 0) std::abort();
  if (result == 0 && s.Length() > static_cast<long>(text.size() + 8) / 8 * 5) std::abort();

  s.SetValue(text);
  if (s.Base32Encode(in.Pick(0L, 3L) & 1, alphabet, standard) == 0 &&
      s.Base32Decode(0, alphabet, standard) == 0 && s.GetValue() != text) {
    // A caller's alphabet may repeat a character; only a proper one must give the bytes back.
    const std::string abc = standard || alphabet.empty() ? std::string() : alphabet.substr(0, 32);
    bool repeats = false;
    for (std::size_t i = 0; i < abc.size(); ++i)
      repeats = repeats || abc.find(abc[i], i + 1) != std::string::npos;
    if (!repeats) std::abort();
  }
  return 0;
}
