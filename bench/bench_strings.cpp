// The string value against plain standard-library code doing the same work, in the same run:
//   - appending one byte 50,000,000 times and 1 KiB 200,000 times (std::string);
//   - searching a 100 MB value (memmem), ten copies a side, one for each search of a round;
//   - replacing in a text of 40-byte lines: every LF becomes CR LF (growing), and back (shrinking),
//     at 1 MB and 100 MB, against code that builds a new std::string; a round of every size
//     handles 300 MB in all and both sides start each replacement from a fresh copy of the text;
//   - splitting 1,000,000 lines of 40 bytes, against a vector of one std::string per line.
// Each runs Rounds() times (searching four times that, splitting twice), the sides taking turns
// (searching, replacing and splitting piece by piece); every ratio is the median of the
// round-by-round ratios (bench/rounds.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// The copies of the text each side searches, one per search of a round. How fast memory reads a
// block of 100 MB depends on where the block lies: one block read at 2.4 ms and another made the
// same way in the same process at 3.2 ms, each at its own speed for as long as it lived. Ours reads
// at the speed of memory and memmem does not, so a round that searched one block gave the ratio of
// that block; with one block a program, the three passes of a run drew three blocks and two runs
// gave 0.385 and 0.477. A round now reads ten. The copies stay for every round: a copy made
// afresh each round would also time the first touch of its pages.
constexpr int kSearchesPerRound = 10;

const std::vector<const StringValue*>& HaystackValues() {
  static const std::vector<const StringValue*> values = [] {
    std::vector<const StringValue*> made;
    for (int i = 0; i < kSearchesPerRound; ++i) {
      auto* value = new StringValue;  // never freed: it lives as long as the program
      value->SetValue(Haystack());
      made.push_back(value);
    }
    return made;
  }();
  return values;
}

const std::vector<std::string>& HaystackTexts() {
  static const std::vector<std::string> texts(kSearchesPerRound, Haystack());
  return texts;
}

// A set of Rounds() rounds of searching, run as one benchmark so that the sets stand where they
// are registered. A round is ten searches a side, the sides taking turns search by search (one
// search is some 4 ms against 9 ms), so that a busy moment of the machine falls on both sides of
// a round alike, not on ten searches of one side; each search of a side reads the next copy.
void SearchRounds(benchmark::State& state) {
  static int turn = 0;
  static std::size_t ours_next = 0, reference_next = 0;
  const auto& values = HaystackValues();
  const auto& texts = HaystackTexts();
  for (auto _ : state) {
    for (int round = 0; round < merix::bench::Rounds(); ++round, ++turn)
      merix::bench::PairedRound(
          "search_100MB", turn, kSearchesPerRound,
          [&] {
            const StringValue& s = *values[ours_next++ % values.size()];
            return merix::bench::Timed([&] { benchmark::DoNotOptimize(s.Instring(kNeedle)); });
          },
          [&] {
            const std::string& text = texts[reference_next++ % texts.size()];
            return merix::bench::Timed([&] {
              benchmark::DoNotOptimize(
                  memmem(text.data(), text.size(), kNeedle.data(), kNeedle.size()));
            });
          });
  }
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

// Rounds() rounds of replacing in `size`-byte texts, 300 MB a round in all, the sides taking turns
// text by text: with the memory kept (below), a round of 100 MB lasts some 40 ms, short enough
// that a busy moment of the machine decided the ratio of whole rounds. Both sides copy the text
// first, in the timed part: ours into the value it keeps, the reference into a new string.
void ReplaceRounds(benchmark::State& state, const std::string& name, long size, bool grow) {
  // The process keeps the memory it once had from here on (bench/rounds.h). The reference's
  // result of 100 MB grows by doubling, and every block of it was mapped anew and its pages
  // touched for the first time, in every round, while ours writes into the value it keeps: the
  // page faults, whose cost moves with what the host does, were nine tenths of the reference's
  // time and made the ratio wander. The appends before keep the allocator as it comes: both
  // sides of theirs grow into fresh memory alike, and their rounds last long enough for that.
  static const bool kept = (merix::bench::KeepMemory(), true);
  (void)kept;
  const std::string text = Text(size, !grow);
  const std::string from = grow ? "\n" : "\r\n", to = grow ? "\r\n" : "\n";
  StringValue s;
  for (auto _ : state) {
    for (int turn = 0; turn < merix::bench::Rounds(); ++turn)
      merix::bench::PairedRound(
          name, turn, 3 * kTotal / size,
          [&] {
            return merix::bench::Timed([&] {
              s.SetValue(text);
              benchmark::DoNotOptimize(s.Replace(from, to, 0, 1, 0, false));
            });
          },
          [&] {
            return merix::bench::Timed([&] {
              const std::string value = text;
              std::string out = ReferenceReplace(value, from, to);
              benchmark::DoNotOptimize(out.data());
            });
          });
  }
}

void SplitLines(StringValue& s) {
  s.Split("\n", "", "", "", true, false, false, false, false, false, false);
}

// Twice Rounds() rounds of splitting, five splits a side a round, the sides taking turns split by
// split. With the memory kept a split lasts some 50 ms; without, the allocator handed its blocks
// back and took them again, at moments that depended on what the rounds before had left, and one
// side's split cost 50 ms in one round and 300 ms in the next. Ours splits a value that holds the
// text and no lines yet, as a value does the first time it is split, and the value goes away
// outside the timed part; the reference's lines go away inside it, as they always did.
void SplitRounds(benchmark::State& state) {
  const std::string text = Text(1'000'000 * kLine, false);
  for (auto _ : state) {
    for (int turn = 0; turn < 2 * merix::bench::Rounds(); ++turn)
      merix::bench::PairedRound(
          "split_1M_lines", turn, 5,
          [&] {
            StringValue s;
            s.SetValue(text);
            return merix::bench::Timed([&] {
              SplitLines(s);
              benchmark::DoNotOptimize(s.LineCount());
            });
          },
          [&] {
            return merix::bench::Timed([&] {
              std::vector<std::string> lines;
              std::size_t start = 0;
              for (std::size_t at; (at = text.find('\n', start)) != std::string::npos;
                   start = at + 1)
                lines.push_back(text.substr(start, at - start));
              lines.push_back(text.substr(start));
              benchmark::DoNotOptimize(lines.data());
            });
          });
  }
}

std::vector<std::string> operations;

}  // namespace

int main(int argc, char** argv) {
  // A round of searching takes 40 to 100 ms, short enough that a moment the machine is busy moves
  // its time by a tenth or more: four times the rounds for a steady median. Ours reads the 100 MB
  // at the speed of memory (memchr finds no first byte of the text) and memmem does not, so the
  // two answer a slower stretch of the host differently: the four sets of rounds stand apart,
  // before and between the other measures, so that such a stretch falls on one set, not on all.
  // Searching allocates nothing, so the others' rounds change nothing of what it finds.
  const auto search = [] {
    benchmark::RegisterBenchmark("search_100MB/set", SearchRounds)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  };
  operations = {"search_100MB",         "append_1_byte_x50M", "append_1KiB_x200k",
                "replace_grow_1MB",     "replace_shrink_1MB", "replace_grow_100MB",
                "replace_shrink_100MB", "split_1M_lines"};
  search();
  merix::bench::RegisterTurns("append_1_byte_x50M", OursAppendByte, ReferenceAppendByte);
  merix::bench::RegisterTurns("append_1KiB_x200k", OursAppendBlock, ReferenceAppendBlock);
  search();
  for (const auto& [label, size] : {std::pair{"1MB", 1'000'000L}, {"100MB", 100'000'000L}}) {
    for (bool grow : {true, false}) {
      const std::string name = std::string(grow ? "replace_grow_" : "replace_shrink_") + label;
      const long n = size;
      benchmark::RegisterBenchmark(
          (name + "/set").c_str(),
          [name, n, grow](benchmark::State& s) { ReplaceRounds(s, name, n, grow); })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
    }
    search();
  }
  benchmark::RegisterBenchmark("split_1M_lines/set", SplitRounds)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);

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
