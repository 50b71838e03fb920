// The string library's picture classes against the runtime's picture engine, in the same run:
//   - FormatByPicture of 1,000,000 values each by '@N-14.`2', '@D6' and '@T4' (the value given as
//     text, as the string class gives it) against core::FormatPicture of the same values;
//   - DeformatByPicture of the texts written against core::DeformatPicture of the same texts;
//   - DeformatByPicture of one text of 1 MB against a hundred of 10 KB of the same kind, to show
//     that the reading stays linear in the text's length (1 means the same cost per byte).
// Each operation runs Rounds() times, the two sides taking turns; every ratio is the median of
// the round-by-round ratios (bench/rounds.h).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/rounds.h"
#include "runtime/core/date.h"
#include "runtime/core/picture.h"
#include "strings/pictures/picture_formatter.h"
#include "strings/pictures/picture_parser.h"

namespace {

using merix::strings::PictureFormatter;
using merix::strings::PictureParser;
namespace core = merix::core;

constexpr int kCalls = 1'000'000;
constexpr int kRounds = 20;  // readings of a megabyte per run in the per-byte measures

// The values of one picture: as the engine takes them and as text for the picture classes, and
// the texts the engine writes for them.
struct Workload {
  const char* picture;
  std::vector<core::PictureValue> values;
  std::vector<std::string> value_texts;
  std::vector<std::string> written;
};

Workload Make(const char* picture, const std::function<core::PictureValue(std::mt19937&)>& pick) {
  Workload w{picture, {}, {}, {}};
  std::mt19937 rng(2021);
  for (int i = 0; i < kCalls; ++i) {
    w.values.push_back(pick(rng));
    w.value_texts.push_back(w.values.back().AsText());
    w.written.push_back(core::FormatPicture(w.values.back(), picture));
  }
  return w;
}

std::vector<Workload>& Workloads() {
  static std::vector<Workload> all = [] {
    std::vector<Workload> w;
    w.push_back(Make("@N-14.`2", [](std::mt19937& rng) {
      return core::PictureValue(
          static_cast<double>(std::uniform_int_distribution<long>(-99999999, 99999999)(rng)) / 100);
    }));
    w.push_back(Make("@D6", [](std::mt19937& rng) {
      return core::PictureValue(std::uniform_int_distribution<long>(core::Date(1, 1, 1900),
                                                                    core::Date(12, 31, 2100))(rng));
    }));
    w.push_back(Make("@T4", [](std::mt19937& rng) {
      return core::PictureValue(std::uniform_int_distribution<long>(1, 8640000)(rng));
    }));
    return w;
  }();
  return all;
}

// Every run is timed inside it, without the benchmark library's own work around it.
void Measure(const std::string& name, benchmark::State& state, const std::function<void()>& work) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    work();
    merix::bench::Keep(name, start);
  }
}

std::vector<std::string> operations;

void Register(const std::string& name, const std::function<void()>& ours,
              const std::function<void()>& reference) {
  operations.push_back(name);
  // Ours and the reference take turns, so that a moment the machine is busier falls on both sides
  // alike instead of on the runs of one of them.
  for (int turn = 0; turn < merix::bench::Rounds(); ++turn) {
    for (const auto& [side, work] : {std::pair{"/ours", ours}, {"/reference", reference}}) {
      const std::string full = name + side;
      benchmark::RegisterBenchmark(full.c_str(),
                                   [full, work](benchmark::State& s) { Measure(full, s, work); })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
    }
  }
}

// A long text of the kind a picture reads: the written texts one after another, with their
// separators, up to `size` bytes.
std::string LongText(const Workload& w, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; text.size() < size; ++i) text += w.written[i % w.written.size()];
  text.resize(size);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  for (const Workload& w : Workloads()) {
    const std::string kind = w.picture[1] == 'N' ? "number" : w.picture[1] == 'D' ? "date" : "time";
    Register(
        "format_" + kind,
        [&w] {
          PictureFormatter f;
          for (const std::string& v : w.value_texts)
            benchmark::DoNotOptimize(f.FormatByPicture(v, w.picture, false, 0));
        },
        [&w] {
          for (const core::PictureValue& v : w.values)
            benchmark::DoNotOptimize(core::FormatPicture(v, w.picture));
        });
    Register(
        "deformat_" + kind,
        [&w] {
          PictureParser p;
          for (const std::string& t : w.written)
            benchmark::DoNotOptimize(p.DeformatByPicture(t, w.picture, false));
        },
        [&w] {
          for (const std::string& t : w.written)
            benchmark::DoNotOptimize(core::DeformatPicture(t, w.picture));
        });
    const std::string big = LongText(w, 1'000'000), small = LongText(w, 10'000);
    // Each side reads its megabyte kRounds times: a date is read from 1 MB in some 50 us, too
    // short a run to tell the text's cost from the clock's and the scheduler's.
    Register(
        "deformat_" + kind + "_per_byte_1MB_vs_10KB",
        [&w, big] {
          PictureParser p;
          for (int round = 0; round < kRounds; ++round)
            benchmark::DoNotOptimize(p.DeformatByPicture(big, w.picture, false));
        },
        [&w, small] {
          PictureParser p;
          for (int i = 0; i < 100 * kRounds; ++i)
            benchmark::DoNotOptimize(p.DeformatByPicture(small, w.picture, false));
        });
  }

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const std::string& name : operations)
    merix::bench::PrintRatio(name, merix::bench::Ratio(name));
  return 0;
}
