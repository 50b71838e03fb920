// Windows-1252 and UTF-8 both ways: every byte string converts to UTF-8 and back unchanged, and
// any input read as UTF-8 decodes, counts and converts without reading past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/core/cp1252.h"

using namespace merix::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string utf8 = Cp1252ToUtf8(bytes);
  if (!IsValidUtf8(utf8) || Utf8ToCp1252(utf8) != bytes || CharCount(utf8) != size) std::abort();

  const std::string line = TextLineToUtf8(bytes);
  if (!IsValidUtf8(line)) std::abort();
  if (IsValidUtf8(bytes) && line != bytes) std::abort();

  const std::u32string wide = ToU32(bytes);
  if (wide.size() != CharCount(bytes)) std::abort();
  const std::string again = ToUtf8(wide);
  if (!IsValidUtf8(again)) std::abort();
  if (IsValidUtf8(bytes) && again != bytes) std::abort();

  for (std::size_t i = 0; i <= wide.size() + 1; i += 1 + wide.size() / 8) {
    if (CharOffset(bytes, i) > size) std::abort();
  }
  const std::string narrow = Utf8ToCp1252(bytes);
  if (narrow.size() > size) std::abort();
  return 0;
}
