// The string value against the standard library on the same work: appending one byte 50,000,000
// times, appending 1 KiB 200,000 times, and searching a 100 MB value (memmem as the reference).
// Each operation runs five times; the ratio compares the fastest runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "strings/string_value.h"

using merix::strings::StringValue;

namespace {

constexpr long kSmallAppends = 50'000'000;
constexpr long kBlockAppends = 200'000;
constexpr std::size_t kSearchSize = 100'000'000;

const std::string& Haystack() {
  static const std::string text = [] {
    std::string t(kSearchSize, ' ');
    unsigned x = 12345;
    for (char& c : t) {
      x = x * 1103515245u + 12345u;
      c = static_cast<char>('a' + (x >> 16) % 26);
    }
    t.replace(t.size() - 16, 16, "NEEDLE-AT-THEEND");
    return t;
  }();
  return text;
}
constexpr std::string_view kNeedle = "NEEDLE-AT-THEEND";

void OursAppendByte(benchmark::State& state) {
  for (auto _ : state) {
    StringValue s;
    for (long i = 0; i < kSmallAppends; ++i) s.Append(std::string_view("x", 1));
    benchmark::DoNotOptimize(s.Length());
  }
}

void ReferenceAppendByte(benchmark::State& state) {
  for (auto _ : state) {
    std::string s;
    for (long i = 0; i < kSmallAppends; ++i) s.append(std::string_view("x", 1));
    benchmark::DoNotOptimize(s.size());
  }
}

void OursAppendBlock(benchmark::State& state) {
  const std::string block(1024, 'k');
  for (auto _ : state) {
    StringValue s;
    for (long i = 0; i < kBlockAppends; ++i) s.Append(block);
    benchmark::DoNotOptimize(s.Length());
  }
}

void ReferenceAppendBlock(benchmark::State& state) {
  const std::string block(1024, 'k');
  for (auto _ : state) {
    std::string s;
    for (long i = 0; i < kBlockAppends; ++i) s.append(block);
    benchmark::DoNotOptimize(s.size());
  }
}

void OursSearch(benchmark::State& state) {
  StringValue s;
  s.SetValue(Haystack());
  for (auto _ : state)
    for (int i = 0; i < 10; ++i) benchmark::DoNotOptimize(s.Instring(kNeedle));
}

void ReferenceSearch(benchmark::State& state) {
  const std::string& text = Haystack();
  for (auto _ : state)
    for (int i = 0; i < 10; ++i)
      benchmark::DoNotOptimize(memmem(text.data(), text.size(), kNeedle.data(), kNeedle.size()));
}

// Keeps the fastest time per iteration of every benchmark.
class BestTimes : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const double t = run.GetAdjustedRealTime();
      const std::string name = run.run_name.function_name;
      if (!best.count(name) || t < best[name]) best[name] = t;
    }
  }
  std::map<std::string, double> best;
};

}  // namespace

int main(int argc, char** argv) {
  const std::pair<const char*, std::pair<void (*)(benchmark::State&), void (*)(benchmark::State&)>>
      operations[] = {{"append_1_byte_x50M", {OursAppendByte, ReferenceAppendByte}},
                      {"append_1KiB_x200k", {OursAppendBlock, ReferenceAppendBlock}},
                      {"search_100MB", {OursSearch, ReferenceSearch}}};
  for (const auto& [name, functions] : operations) {
    benchmark::RegisterBenchmark((std::string(name) + "/ours").c_str(), functions.first)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5);
    benchmark::RegisterBenchmark((std::string(name) + "/reference").c_str(), functions.second)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5);
  }
  benchmark::Initialize(&argc, argv);
  BestTimes reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const auto& [name, functions] : operations) {
    const double ours = reporter.best[std::string(name) + "/ours"];
    const double reference = reporter.best[std::string(name) + "/reference"];
    std::printf("ratio %s %.3f\n", name, reference > 0 ? ours / reference : 0.0);
  }
  return 0;
}
