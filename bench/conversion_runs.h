// The runs of the benchmark programs that compare a conversion of a string value with a
// reference doing the same work: every operation works through 100 MB in all, as values of 1 MB
// and as one value of 100 MB, both sides starting each conversion from a fresh copy of the input,
// Rounds() times each, the sides taking turns conversion by conversion and the sizes round by
// round. The copy is not timed: it is the same on both
// sides and is no part of the conversion, and at 100 MB it runs at the speed of memory, not of
// the caches, so timing it would show the copy's growth per byte, not the conversion's.
// RunConversions runs them and prints the "ratio" lines: one per operation and
// size, and one per operation for the growth of the cost per byte.
//
// The process keeps the memory it once had (KeepMemory in bench/rounds.h), and every conversion
// runs untimed until the heap stops growing (WarmUpUntilHeapSettles) before the first round.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "bench/rounds.h"
#include "strings/string_value.h"

namespace merix::bench {

struct Conversion {
  std::string name;
  std::function<std::string(long)> input;  // the input of one conversion, of a given size
  std::function<void(strings::StringValue&)> ours;
  std::function<std::string(const std::string&)> reference;
  std::uint8_t encoding = 0;
};

inline constexpr long kConversionTotal = 100'000'000;

// The input of `op` at `size`, made once for all the rounds: a round of 100 MB would otherwise
// spend more time making its input than converting it.
inline const std::string& InputOf(const Conversion& op, long size) {
  static std::map<std::pair<std::string, long>, std::string> made;
  auto [at, added] = made.try_emplace({op.name, size});
  if (added) at->second = op.input(size);
  return at->second;
}

inline int RunConversions(int argc, char** argv, const std::vector<Conversion>& operations) {
  KeepMemory();
  const std::regex selected = BenchmarkFilter(argc, argv);
  // Round `turn` of every selected operation at both sizes; with `turn` < 0 two untimed pieces a
  // side, as a round has them: the second value of ours replaces the first, and each value stays
  // alive while the reference runs.
  const auto rounds = [&](int turn) {
    for (const Conversion& op : operations) {
      for (const auto& [label, size] :
           {std::pair{"_1MB", 1'000'000L}, {"_100MB", kConversionTotal}}) {
        const std::string name = op.name + label;
        if (!std::regex_search(name + "/ours", selected)) continue;
        const std::string& text = InputOf(op, size);
        strings::StringValue s;
        const auto ours = [&] {
          s.SetValue(text);
          s.ENCODING = op.encoding;
          return Timed([&] {
            op.ours(s);
            benchmark::DoNotOptimize(s.ValueAddress());
          });
        };
        const auto reference = [&] {
          const std::string value = text;
          return Timed([&] {
            std::string out = op.reference(value);
            benchmark::DoNotOptimize(out.data());
          });
        };
        if (turn < 0) {
          for (int piece = 0; piece < 2; ++piece) {
            ours();
            reference();
          }
        } else {
          PairedRound(name, turn, kConversionTotal / size, ours, reference);
        }
      }
    }
  };
  WarmUpUntilHeapSettles([&] { rounds(-1); });
  // Ours and the reference take turns conversion by conversion, and the two sizes round by round,
  // so that a moment the machine is busier falls on all four measures of an operation alike
  // instead of on the runs of one of them: the growth per byte divides one size's ratio by the
  // other's, and a busy stretch over the runs of one size alone would show as growth. The
  // operations take turns round by round too, so that each one's rounds are spread over the whole
  // run and a slower stretch of a minute moves a few rounds of every operation, not all of one.
  for (int turn = 0; turn < Rounds(); ++turn) rounds(turn);
  std::vector<std::string> measured;
  for (const Conversion& op : operations) measured.push_back(op.name);
  PrintSizeRatios(measured);
  return 0;
}

}  // namespace merix::bench
