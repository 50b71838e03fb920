// Decimal parsing: any text either reads as a number or is refused; a number read writes back as
// text that reads to the same value, and arithmetic on it either gives a value or a DecimalError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/core/decimal.h"
#include "tests/fuzz/fuzz_input.h"

using namespace merix::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  const std::string first = in.Text(80);
  const std::string second = in.Rest();
  const auto a = Decimal::Parse(first);
  const auto b = Decimal::Parse(second);
  for (const auto& value : {a, b}) {
    if (!value) continue;
    const auto back = Decimal::Parse(value->ToString());
    if (!back || *back != *value) std::abort();
  }
  if (!a || !b) return 0;
  const auto attempt = [](auto operation) {
    try {
      const Decimal result = operation();
      const auto back = Decimal::Parse(result.ToString());
      if (!back || *back != result) std::abort();
      (void)result.Stored(DecimalType{15, 2});
    } catch (const DecimalError&) {
    }
  };
  attempt([&] { return *a + *b; });
  attempt([&] { return *a - *b; });
  attempt([&] { return *a * *b; });
  attempt([&] { return *a / *b; });
  attempt([&] { return a->Rounded(b->Places()); });
  attempt([&] { return -*a; });
  return 0;
}
