// The string library's picture classes against the runtime's picture engine, in the same run:
//   - FormatByPicture of 1,000,000 values each by '@N-14.`2', '@D6' and '@T4' (the value given as
//     text, as the string class gives it) against core::FormatPicture of the same values;
//   - DeformatByPicture of the texts written against core::DeformatPicture of the same texts;
//   - DeformatByPicture of one text of 1 MB against a hundred of 10 KB of the same kind, to show
//     that the reading stays linear in the text's length (1 means the same cost per byte).
// Each operation runs Rounds() rounds, a round cut into pieces (a twentieth of the values each)
// that the two sides do in turns, and the operations take turns round by round; every ratio is
// the median of the round-by-round ratios (bench/rounds.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <regex>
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

// The pieces a round of an operation is cut into, the sides taking turns piece by piece.
constexpr long kPieces = 20;

// The calls of one side: `first` to `last` of the workload's values or texts.
using Piece = std::function<void(const Workload&, std::size_t first, std::size_t last)>;

struct Operation {
  std::string name;
  const Workload* workload;
  Piece ours, reference;
};

std::vector<Operation> operations;

// "number", "date" or "time": what the workload's picture writes.
std::string Kind(const Workload& w) {
  return w.picture[1] == 'N' ? "number" : w.picture[1] == 'D' ? "date" : "time";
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
  // Reading a text copies it, and a copy of 1 MB came from a mapping of its own and a 10 KB one
  // from the heap, whose top went back to the system; until the allocator raised its limits on
  // its own, at a moment of the run that differed from run to run, after which the same readings
  // cost a third less on one side only.
  merix::bench::KeepMemory();
  for (const Workload& w : Workloads()) {
    const std::string kind = Kind(w);
    operations.push_back({"format_" + kind, &w,
                          [](const Workload& l, std::size_t first, std::size_t last) {
                            PictureFormatter f;
                            for (std::size_t i = first; i < last; ++i)
                              benchmark::DoNotOptimize(
                                  f.FormatByPicture(l.value_texts[i], l.picture, false, 0));
                          },
                          [](const Workload& l, std::size_t first, std::size_t last) {
                            for (std::size_t i = first; i < last; ++i)
                              benchmark::DoNotOptimize(core::FormatPicture(l.values[i], l.picture));
                          }});
    operations.push_back(
        {"deformat_" + kind, &w,
         [](const Workload& l, std::size_t first, std::size_t last) {
           PictureParser p;
           for (std::size_t i = first; i < last; ++i)
             benchmark::DoNotOptimize(p.DeformatByPicture(l.written[i], l.picture, false));
         },
         [](const Workload& l, std::size_t first, std::size_t last) {
           for (std::size_t i = first; i < last; ++i)
             benchmark::DoNotOptimize(core::DeformatPicture(l.written[i], l.picture));
         }});
  }
  const std::regex selected = merix::bench::BenchmarkFilter(argc, argv);
  // The per-byte measures: a megabyte read `readings` times against a hundred times as many
  // readings of 10 KB. A date picture reads the first date of a text and stops, some 0.2 us
  // whatever the length, so a piece reads as many times as last 2 ms: a round of a few readings
  // was shorter than a millisecond, and its time was the clock's and the scheduler's.
  struct PerByte {
    std::string name;
    const Workload* workload;
    std::string big, small;
    long readings = 1;
  };
  std::vector<PerByte> per_byte;
  for (const Workload& w : Workloads()) {
    const std::string kind = Kind(w);
    PerByte m{"deformat_" + kind + "_per_byte_1MB_vs_10KB", &w, LongText(w, 1'000'000),
              LongText(w, 10'000)};
    PictureParser p;
    double once = 1;  // the fastest of a few readings: a busy moment would make a piece short
    for (int i = 0; i < 5; ++i)
      once = std::min(once, merix::bench::Timed([&] {
                        benchmark::DoNotOptimize(p.DeformatByPicture(m.big, w.picture, false));
                      }));
    m.readings = std::max(1L, static_cast<long>(0.002 / std::max(once, 1e-9)));
    per_byte.push_back(std::move(m));
  }

  // The operations take turns round by round, so that each one's rounds are spread over the whole
  // run and a slower stretch of the machine moves a few rounds of every operation, not all of one.
  for (int turn = 0; turn < merix::bench::Rounds(); ++turn) {
    for (const Operation& op : operations) {
      if (!std::regex_search(op.name + "/ours", selected)) continue;
      const Workload& w = *op.workload;
      const std::size_t step = w.values.size() / kPieces;
      std::size_t at = 0;  // the piece the sides do next; the warm-up piece is the first
      const auto next = [&] { return at = at + step >= w.values.size() ? 0 : at + step; };
      merix::bench::PairedRound(
          op.name, turn, kPieces,
          [&] { return merix::bench::Timed([&] { op.ours(w, at, at + step); }); },
          [&] {
            const double seconds = merix::bench::Timed([&] { op.reference(w, at, at + step); });
            next();
            return seconds;
          });
    }
    for (const PerByte& m : per_byte) {
      if (!std::regex_search(m.name + "/ours", selected)) continue;
      const char* picture = m.workload->picture;
      merix::bench::PairedRound(
          m.name, turn, kPieces,
          [&] {
            PictureParser p;
            return merix::bench::Timed([&] {
              for (long i = 0; i < m.readings; ++i)
                benchmark::DoNotOptimize(p.DeformatByPicture(m.big, picture, false));
            });
          },
          [&] {
            PictureParser p;
            return merix::bench::Timed([&] {
              for (long i = 0; i < 100 * m.readings; ++i)
                benchmark::DoNotOptimize(p.DeformatByPicture(m.small, picture, false));
            });
          });
    }
  }
  for (std::size_t kind = 0; kind < per_byte.size(); ++kind)
    for (const std::string& name :
         {operations[2 * kind].name, operations[2 * kind + 1].name, per_byte[kind].name})
      merix::bench::PrintRatio(name, merix::bench::Ratio(name));
  return 0;
}
