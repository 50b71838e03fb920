// Reading a fuzzer's bytes as the arguments of a call: texts, small choices and whole numbers
// that favour the values where off-by-one and overflow faults live (0, 1, -1, the length of a
// text, the ends of a LONG).
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace merix::fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : provider_(data, size) {}

  // A text of at most `max` bytes, cut from the input.
  std::string Text(std::size_t max = 64) { return provider_.ConsumeRandomLengthString(max); }
  // The rest of the input.
  std::string Rest() { return provider_.ConsumeRemainingBytesAsString(); }
  bool Flag() { return provider_.ConsumeBool(); }
  template <class T>
  T Pick(T low, T high) {
    return provider_.ConsumeIntegralInRange<T>(low, high);
  }
  // A position, length, count or step: mostly small, sometimes at the edges of the range.
  long Number(long length = 0) {
    static constexpr long kEdges[] = {LONG_MIN, LONG_MIN + 1, -2,      -1, 0, 1,
                                      2,        LONG_MAX - 1, LONG_MAX};
    switch (provider_.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        return kEdges[provider_.ConsumeIntegralInRange<std::size_t>(0, std::size(kEdges) - 1)];
      case 1:
        return length + provider_.ConsumeIntegralInRange<long>(-2, 2);
      case 2:  // not far beyond any length: a position past it makes a value that long
        return provider_.ConsumeIntegralInRange<long>(-(1L << 20), 1L << 20);
      default:
        return provider_.ConsumeIntegralInRange<long>(-4, 40);
    }
  }
  bool Empty() { return provider_.remaining_bytes() == 0; }

 private:
  FuzzedDataProvider provider_;
};

}  // namespace merix::fuzz
