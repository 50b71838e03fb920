// Replacing in and splitting large values, against straightforward std::string code that builds
// a new string or a new string per line, in the same run:
//   - replace growing: every LF of a text of 40-byte lines becomes CR LF;
//   - replace shrinking: every CR LF becomes LF again;
//   - split: 1,000,000 lines of 40 bytes cut at LF.
// Replacing runs at 1 MB and 100 MB, so that the cost per byte can be compared between sizes;
// every size handles 100 MB in all. Both sides start each replacement from a fresh copy of the
// text. The ratio compares the fastest of three repetitions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "strings/string_value.h"

using merix::strings::StringValue;

namespace {

constexpr long kTotal = 100'000'000;
constexpr long kLine = 40;

// Lines of 39 letters and an LF, `size` bytes in all.
std::string Text(long size, bool crlf) {
  std::string text;
  text.reserve(static_cast<std::size_t>(size + size / kLine));
  unsigned x = 99;
  for (long i = 0; i < size; ++i) {
    if (i % kLine == kLine - 1) {
      if (crlf) text += '\r';
      text += '\n';
    } else {
      x = x * 1103515245u + 12345u;
      text += static_cast<char>('a' + (x >> 16) % 26);
    }
  }
  return text;
}

std::string ReferenceReplace(const std::string& value, const std::string& from,
                             const std::string& to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t at; (at = value.find(from, start)) != std::string::npos;
       start = at + from.size()) {
    out.append(value, start, at - start);
    out += to;
  }
  out.append(value, start, std::string::npos);
  return out;
}

void OursReplace(benchmark::State& state, long size, bool grow) {
  const std::string text = Text(size, !grow);
  StringValue s;
  for (auto _ : state) {
    for (long done = 0; done < kTotal; done += size) {
      s.SetValue(text);
      benchmark::DoNotOptimize(grow ? s.Replace("\n", "\r\n", 0, 1, 0, false)
                                    : s.Replace("\r\n", "\n", 0, 1, 0, false));
    }
  }
}

void ReferenceReplaceBench(benchmark::State& state, long size, bool grow) {
  const std::string text = Text(size, !grow);
  for (auto _ : state) {
    for (long done = 0; done < kTotal; done += size) {
      const std::string value = text;
      std::string out =
          grow ? ReferenceReplace(value, "\n", "\r\n") : ReferenceReplace(value, "\r\n", "\n");
      benchmark::DoNotOptimize(out.data());
    }
  }
}

void OursSplit(benchmark::State& state) {
  StringValue s;
  s.SetValue(Text(1'000'000 * kLine, false));
  for (auto _ : state) {
    s.Split("\n", "", "", "", true, false, false, false, false, false, false);
    benchmark::DoNotOptimize(s.LineCount());
  }
}

void ReferenceSplit(benchmark::State& state) {
  const std::string text = Text(1'000'000 * kLine, false);
  for (auto _ : state) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
      lines.push_back(text.substr(start, at - start));
    lines.push_back(text.substr(start));
    benchmark::DoNotOptimize(lines.data());
  }
}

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

void Register(const std::string& name, std::function<void(benchmark::State&)> function) {
  benchmark::RegisterBenchmark(name.c_str(), std::move(function))
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(3);
}

}  // namespace

int main(int argc, char** argv) {
  const std::pair<const char*, long> sizes[] = {{"1MB", 1'000'000}, {"100MB", 100'000'000}};
  std::vector<std::string> operations;
  for (const auto& [label, size] : sizes) {
    for (bool grow : {true, false}) {
      const std::string name = std::string(grow ? "replace_grow_" : "replace_shrink_") + label;
      operations.push_back(name);
      const long n = size;
      Register(name + "/ours", [n, grow](benchmark::State& s) { OursReplace(s, n, grow); });
      Register(name + "/reference",
               [n, grow](benchmark::State& s) { ReferenceReplaceBench(s, n, grow); });
    }
  }
  operations.push_back("split_1M_lines");
  Register("split_1M_lines/ours", OursSplit);
  Register("split_1M_lines/reference", ReferenceSplit);

  benchmark::Initialize(&argc, argv);
  BestTimes reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const std::string& name : operations) {
    const double ours = reporter.best[name + "/ours"];
    const double reference = reporter.best[name + "/reference"];
    std::printf("ratio %s %.3f\n", name.c_str(), reference > 0 ? ours / reference : 0.0);
  }
  // How much dearer a byte is in one value of 100 MB than in a hundred values of 1 MB (a value of
  // 1 MB stays in the processor's cache, one of 100 MB does not), ours against the reference's:
  // 1 or less means that our cost per byte grows no more than that of plain linear code.
  for (const char* kind : {"replace_grow", "replace_shrink"}) {
    const auto growth = [&](const char* side) {
      const double large = reporter.best[std::string(kind) + "_100MB/" + side];
      const double small = reporter.best[std::string(kind) + "_1MB/" + side];
      return small > 0 ? large / small : 0.0;
    };
    const double reference = growth("reference");
    std::printf("ratio %s_per_byte_growth_1MB_to_100MB %.3f\n", kind,
                reference > 0 ? growth("ours") / reference : 0.0);
  }
  return 0;
}
