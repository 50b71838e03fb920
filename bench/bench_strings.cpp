// The string value against plain standard-library code doing the same work, in the same run:
//   - appending one byte 50,000,000 times and 1 KiB 200,000 times (std::string);
//   - searching a 100 MB value (memmem);
//   - replacing in a text of 40-byte lines: every LF becomes CR LF (growing), and back (shrinking),
//     at 1 MB and 100 MB, against code that builds a new std::string; every size handles 100 MB
//     in all and both sides start each replacement from a fresh copy of the text;
//   - splitting 1,000,000 lines of 40 bytes, against a vector of one std::string per line.
// Each runs Rounds() times (searching four times that, splitting twice), the sides taking turns;
// every ratio is the median of the round-by-round ratios (bench/rounds.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/rounds.h"
#include "strings/string_value.h"

using merix::bench::RoundsReporter;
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

// One value for every round, as the reference searches one text for every round: a value made
// afresh each round was copied into fresh memory in every round, whose pages (large or not,
// where the system has large pages) could differ from round to round.
const StringValue& HaystackValue() {
  static StringValue* const value = [] {
    auto* made = new StringValue;  // never freed: it lives as long as the program
    made->SetValue(Haystack());
    return made;
  }();
  return *value;
}

void OursSearch(benchmark::State& state) {
  const StringValue& s = HaystackValue();
  for (auto _ : state)
    for (int i = 0; i < 10; ++i) benchmark::DoNotOptimize(s.Instring(kNeedle));
}

void ReferenceSearch(benchmark::State& state) {
  const std::string& text = Haystack();
  for (auto _ : state)
    for (int i = 0; i < 10; ++i)
      benchmark::DoNotOptimize(memmem(text.data(), text.size(), kNeedle.data(), kNeedle.size()));
}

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

void SplitLines(StringValue& s) {
  s.Split("\n", "", "", "", true, false, false, false, false, false, false);
}

void OursSplit(benchmark::State& state) {
  StringValue s;
  s.SetValue(Text(1'000'000 * kLine, false));
  // The first split of the program grows the heap by its million lines, and its first round paid
  // for the fresh pages alone (twice the time of the others). One split beforehand, untimed,
  // leaves both sides a heap that holds them already.
  static const bool heap_grown = [&s] {
    StringValue first;
    first.SetValue(s.GetValuePtr());
    SplitLines(first);
    return true;
  }();
  (void)heap_grown;
  for (auto _ : state) {
    SplitLines(s);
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

std::vector<std::string> operations;

// `sets` times Rounds() rounds a side, still in turns. A measure registered again adds rounds to
// the same figure.
void Register(const std::string& name, std::function<void(benchmark::State&)> ours,
              std::function<void(benchmark::State&)> reference, int sets = 1) {
  if (std::find(operations.begin(), operations.end(), name) == operations.end())
    operations.push_back(name);
  for (int set = 0; set < sets; ++set) merix::bench::RegisterTurns(name, ours, reference);
}

}  // namespace

int main(int argc, char** argv) {
  // A round of searching takes 40 to 100 ms, short enough that a moment the machine is busy moves
  // its time by a tenth or more: four times the rounds for a steady median. The reference reads
  // the 100 MB at the speed of memory and ours does not, so a stretch in which a neighbour on the
  // host takes the memory's bandwidth moves the ratio: the four sets of rounds stand apart, before
  // and between the other measures, so that such a stretch falls on one set, not on all of them.
  // Searching allocates nothing, so the others' rounds change nothing of what it finds.
  const auto search = [] { Register("search_100MB", OursSearch, ReferenceSearch); };
  search();
  Register("append_1_byte_x50M", OursAppendByte, ReferenceAppendByte);
  Register("append_1KiB_x200k", OursAppendBlock, ReferenceAppendBlock);
  search();
  for (const auto& [label, size] : {std::pair{"1MB", 1'000'000L}, {"100MB", 100'000'000L}}) {
    for (bool grow : {true, false}) {
      const long n = size;
      Register(
          std::string(grow ? "replace_grow_" : "replace_shrink_") + label,
          [n, grow](benchmark::State& s) { OursReplace(s, n, grow); },
          [n, grow](benchmark::State& s) { ReferenceReplaceBench(s, n, grow); });
    }
    search();
  }
  // A round of splitting is long already (half a second and more), but its time hangs on the
  // state of the allocator's heap that the rounds before left: twice the rounds for a steady
  // median.
  Register("split_1M_lines", OursSplit, ReferenceSplit, 2);

  benchmark::Initialize(&argc, argv);
  RoundsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  using merix::bench::Ratio;
  for (const std::string& name : operations) merix::bench::PrintRatio(name, Ratio(name));
  // How much dearer a byte is in one value of 100 MB than in a hundred values of 1 MB (a value of
  // 1 MB stays in the processor's cache, one of 100 MB does not), ours against the reference's:
  // 1 or less means that our cost per byte grows no more than that of plain linear code.
  for (const std::string kind : {"replace_grow", "replace_shrink"}) {
    const double growth = Ratio(kind + "_1MB");
    merix::bench::PrintRatio(kind + "_per_byte_growth_1MB_to_100MB",
                             growth > 0 ? Ratio(kind + "_100MB") / growth : 0.0);
  }
  return 0;
}
