// How every benchmark program turns its measurements into "ratio <operation> <value>" lines, so
// that one run of `make bench` gives a figure one can trust. Each side of an operation runs
// Rounds() times, the two sides taking turns (ours, reference, reference, ours, ...: the second
// of a pair finds in the processor's caches what the first read), and the figure is the
// median of the round-by-round ratios: the i-th time of ours over the i-th time of the reference.
// A moment the machine is busier then falls on one pair of neighbouring runs and moves one ratio
// out of many, not the figure; the fastest run of each side would instead compare two moments.
// The rounds of PairedRound and RegisterTurns run each on the processor that is quietest at its
// start (MoveToQuietestProcessor); a program kept to one processor moves there whole before each
// round (MoveKeptProgramToQuietest). `make bench` runs each program in three passes, spread over
// the whole run, and the last pass prints the figures of the rounds of all three (ThisPass).
//
// Times come in three ways, into the same store: RoundsReporter takes those Google Benchmark
// measures (register the sides with RegisterTurns, or in turns by hand), Keep records one a
// program timed itself, and PairedRound times a round of work in pieces, the sides taking turns
// piece by piece.
//
//   RegisterTurns("scan", OursScan, RawScan);  // "scan/ours", "scan/reference", Rounds() times
//   RoundsReporter reporter;
//   benchmark::RunSpecifiedBenchmarks(&reporter);
//   PrintRatios({"scan"});                      // "ratio scan 1.042"
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace merix::bench {

// The pass of the program's runs this run is: `make bench` runs every program three times, the
// programs one after the other in each pass (MERIX_BENCH_PASS="<pass>/<passes>"), and each pass
// takes its share of the rounds. The host a virtual machine runs on gives it more or less memory
// bandwidth and disk time for minutes at a time: a program whose rounds all ran within a minute or
// two took the figure of those minutes, and two runs of `make bench` differed by up to a third on
// a ratio whose sides wait on memory or the disk and the other not (searching 100 MB: 0.326 and
// 0.426). Spread over the whole run, the rounds take the figure of its twenty minutes. A run
// without MERIX_BENCH_PASS is one pass of all the rounds.
struct Pass {
  int number = 1;
  int count = 1;
};

inline Pass ThisPass() {
  static const Pass pass = [] {
    Pass p;
    int number = 0, count = 0;
    const char* text = std::getenv("MERIX_BENCH_PASS");
    if (text && std::sscanf(text, "%d/%d", &number, &count) == 2 && count >= 1 && number >= 1 &&
        number <= count)
      p = {number, count};
    return p;
  }();
  return pass;
}

// Whether the figures are printed in this run: the last pass prints those of every pass.
inline bool LastPass() {
  return ThisPass().number == ThisPass().count;
}

// Where a run is one pass of several, its first round of every measure is thrown away (Gathered):
// a process's first round of a measure came out apart from its later ones in a third of the
// measures, one way or the other (appending a byte at a time 0.46 against 0.93-0.99, streaming
// 1 KiB appends to 1 MB files 0.28-0.33 against 0.40-0.43), as the heap, the page cache or the
// file system had not yet settled. One such round of nine left the median among the others; one
// in every pass, three of nine, moved it.
inline int FirstRoundsDropped() {
  return ThisPass().count > 1 ? 1 : 0;
}

// Rounds each side runs in this pass: its share of 9, or of MERIX_BENCH_ROUNDS (at least 1), for
// a quick look or a profile, and the round a pass throws away.
inline int Rounds() {
  static const int rounds = [] {
    const char* text = std::getenv("MERIX_BENCH_ROUNDS");
    const int all = text ? std::max(1, std::atoi(text)) : 9;
    return std::max(1, (all + ThisPass().count - 1) / ThisPass().count) + FirstRoundsDropped();
  }();
  return rounds;
}

// Rounds a program may run first and throw away, on both sides alike: the first run of a side
// pays for what later runs find ready (pages read into the cache, statements prepared, memory
// touched for the first time), and where that is a large part of a round it moves the figure.
// Such a program runs Turns() rounds and keeps each time under KeptAs(name, turn).
inline constexpr int kWarmupRounds = 1;

inline int Turns() {
  return kWarmupRounds + Rounds();
}

// The measure a time of `turn` goes to: `name`, or for a warm-up "<name>/warmup", which no ratio
// reads.
inline std::string KeptAs(const std::string& name, int turn) {
  return turn < kWarmupRounds ? name + "/warmup" : name;
}

// Every time taken, in seconds, by measure ("scan/ours"), in the order taken.
inline std::map<std::string, std::vector<double>>& Samples() {
  static std::map<std::string, std::vector<double>> samples;
  return samples;
}

inline void Record(const std::string& name, double seconds) {
  Samples()[name].push_back(seconds);
}

// Every time of the program's passes so far, this one's last, by measure. The first call adds the
// times of this pass, less its first round of each measure (FirstRoundsDropped), to the program's
// file in the folder MERIX_BENCH_SAMPLES names (`make bench` empties it before the first pass) and
// reads the file back: call it after the last round. Without MERIX_BENCH_SAMPLES, the times of this
// pass. The i-th time of one measure and of the other still come from one round: every pass records
// as many times of each side.
inline const std::map<std::string, std::vector<double>>& Gathered() {
  static const std::map<std::string, std::vector<double>> gathered = [] {
    const char* folder = std::getenv("MERIX_BENCH_SAMPLES");
    if (!folder) return Samples();
    const std::string path = std::string(folder) + "/" + program_invocation_short_name;
    std::FILE* out = std::fopen(path.c_str(), "a");
    if (!out) {
      std::perror(path.c_str());
      std::exit(1);
    }
    for (const auto& [name, times] : Samples())
      for (std::size_t i = FirstRoundsDropped(); i < times.size(); ++i)
        std::fprintf(out, "%s\t%.17g\n", name.c_str(), times[i]);
    if (std::fclose(out) != 0) {
      std::perror(path.c_str());
      std::exit(1);
    }
    std::map<std::string, std::vector<double>> all;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t tab = line.rfind('\t');
      if (tab != std::string::npos)
        all[line.substr(0, tab)].push_back(std::strtod(line.c_str() + tab + 1, nullptr));
    }
    return all;
  }();
  return gathered;
}

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Records the time from `start` to now under `name`.
inline void Keep(const std::string& name, std::chrono::steady_clock::time_point start) {
  Record(name, SecondsSince(start));
}

// The seconds `work` takes.
template <class Work>
double Timed(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return SecondsSince(start);
}

// The measures a program run with --benchmark_filter=<regex> takes: those whose "<name>/ours"
// the expression finds (all, without the option), for a quick look at a few.
inline std::regex BenchmarkFilter(int argc, char** argv) {
  std::regex selected(".*");
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--benchmark_filter=")) selected = std::string(arg.substr(19));
  }
  return selected;
}

// The processors the calling thread may use now.
inline std::vector<int> AllowedProcessors() {
  std::vector<int> allowed;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &set)) allowed.push_back(cpu);
  }
  return allowed;
}

// The processors the program may use: those it had at the first call.
inline const std::vector<int>& Processors() {
  static const std::vector<int> processors = AllowedProcessors();
  return processors;
}

// Keeps the calling thread, and the threads it starts afterwards, on processor `cpu`.
inline void MoveTo(int cpu) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  (void)sched_setaffinity(0, sizeof one, &one);
}

// The processors of `processors`, quietest first: the one that runs a short fixed piece of work
// fastest now first. A processor of a virtual machine runs at a speed of its own for minutes at a
// time, as the host's core under it is shared with other work or not: the same conversion took
// 43 ms on some processors and 60 ms on others, whichever process ran it, and code that waits on
// memory slows apart from code that computes, so the ratio of the two sides moved too (0.114 on
// the first, 0.140 on the second). A program left where the system first put it gave the figure
// of that processor, and rounds spread over all of them the figure of how many were slow at the
// time; both moved by a fifth from one run to the next. The fastest processor at the start of a
// round is the one a quiet machine would give: it ran the conversion at the fast speed in 95
// rounds of 100 over four minutes, where one processor kept ran it at the slow speed in 54.
// The calling thread runs the piece on each in turn, and is left on the last.
inline std::vector<int> ByQuietness(const std::vector<int>& processors) {
  // 64 KB, so that the work stays in the processor's caches. The piece keeps several of the
  // processor's units busy at once (four streams of multiplications, loads and stores): a piece
  // that waits on one chain of multiplications ran as fast on a shared core as on a free one.
  static std::vector<std::uint32_t> block(16384);
  auto piece = [] {
    const std::size_t n = block.size();
    std::uint32_t a = 1, b = 2, c = 3, d = 4;
    for (int pass = 0; pass < 8; ++pass) {
      for (std::size_t i = 0; i < n; i += 4) {
        a = a * 1103515245u + block[(a >> 18) & (n - 1)];
        b = b * 1103515245u + block[(b >> 18) & (n - 1)];
        c = c * 1103515245u + block[i];
        d ^= block[i + 1] + (c >> 3);
        block[i + 2] += a ^ b;
      }
    }
    benchmark::DoNotOptimize(a + b + c + d);
  };
  std::vector<std::pair<double, int>> times;
  for (int cpu : processors) {
    MoveTo(cpu);
    const double fastest = std::min(Timed(piece), Timed(piece));
    times.emplace_back(fastest, cpu);
  }
  std::stable_sort(times.begin(), times.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<int> ordered;
  for (const auto& [seconds, cpu] : times) ordered.push_back(cpu);
  return ordered;
}

// Moves the calling thread to the quietest processor of `processors` (ByQuietness). Nothing moves
// where there is no choice.
inline void MoveToQuietestOf(const std::vector<int>& processors) {
  if (processors.size() < 2) return;
  MoveTo(ByQuietness(processors).front());
}

// Keeps the whole program, every thread it has and the processes `others` names, and whatever
// they start afterwards, on the `n` quietest now of `processors` (ByQuietness). Nothing moves
// where there is no choice.
inline void MoveProgramToQuietest(const std::vector<int>& processors, std::size_t n,
                                  const std::vector<pid_t>& others = {}) {
  if (processors.size() <= n) return;
  const std::vector<int> ordered = ByQuietness(processors);
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  for (std::size_t i = 0; i < n; ++i) CPU_SET(ordered[i], &chosen);
  std::vector<pid_t> all = others;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
    all.push_back(static_cast<pid_t>(std::atol(task.path().filename().c_str())));
  for (pid_t id : all) (void)sched_setaffinity(id, sizeof chosen, &chosen);
}

// Moves the calling thread to the quietest of the processors the program may use. Nothing moves
// where the program is kept to one processor (KeepToOneProcessor): it moves whole, with
// MoveKeptProgramToQuietest.
inline void MoveToQuietestProcessor() {
  MoveToQuietestOf(Processors());
}

// One round of `pieces` pieces of work on each side, the sides taking turns piece by piece:
// `ours` and `reference` each do one piece and return the seconds it took (what a piece needs
// beforehand is theirs to leave out). A busy moment of the machine then falls on both sides of
// the round alike, where turns of whole rounds of a few hundred milliseconds would let it fall on
// one. Before the first round (turn 0) each side does one piece untimed, so that no round pays
// for memory touched the first time or a file read the first time. Records the sums under
// "<name>/ours" and "<name>/reference" and prints them. The round runs on the quietest processor
// (MoveToQuietestProcessor).
template <class Ours, class Reference>
void PairedRound(const std::string& name, int turn, long pieces, Ours&& ours,
                 Reference&& reference) {
  MoveToQuietestProcessor();
  if (turn == 0) {
    ours();
    reference();
  }
  // The side that goes first changes piece by piece: the second finds in the processor's caches
  // what the first has just read of the same input.
  double a = 0, b = 0;
  for (long i = 0; i < pieces; ++i) {
    if (i % 2 == 0) {
      a += ours();
      b += reference();
    } else {
      b += reference();
      a += ours();
    }
  }
  Record(name + "/ours", a);
  Record(name + "/reference", b);
  std::printf("%-44s %9.1f ms %9.1f ms\n", name.c_str(), a * 1000, b * 1000);
  std::fflush(stdout);
}

// The processors the program had before KeepToOneProcessor kept it to one.
inline std::vector<int>& KeptFrom() {
  static std::vector<int> processors;
  return processors;
}

// Keeps the program on the one processor it runs on now: the calling thread, and every thread and
// process it starts afterwards, which inherit it (call it first in main). Where ours hands each
// action to a thread of its own and waits for it, the time of waking another processor is the
// host's, not the program's: a virtual machine's idle processor wakes in a time that moves with
// what the host does, and the figure moved with it from one run to the next. On one processor the
// threads take turns as they do anyway (the waiting side does nothing meanwhile). The one kept is
// the quietest at the call (MoveToQuietestOf): the one the system happened to start it on was
// as likely a processor whose core the host shared with other work at the time.
inline void KeepToOneProcessor() {
  KeptFrom() = AllowedProcessors();
  MoveToQuietestOf(KeptFrom());
}

// Moves a program kept to one processor (KeepToOneProcessor) whole, every thread it has and the
// processes `others` names (the server processes that serve it), to the processor that is
// quietest now of those it had before (ByQuietness); call it before each round, outside its
// time. Kept on the one chosen at its start, a pass took the figure of the processor it drew for
// as long as it ran: typing a name on the customers browse took 6.3 ms a round against the
// reference's 7.0 in two passes of a run and 3.5 against 4.5 in the third (a round 0.86-0.97 and
// 0.75-0.80), and two runs gave 0.800 and 0.888.
inline void MoveKeptProgramToQuietest(const std::vector<pid_t>& others = {}) {
  MoveProgramToQuietest(KeptFrom(), 1, others);
}

// Makes the process keep the memory it once had: no block goes back to the system and none is
// mapped apart (call it before the first round). After the first round both sides then write to
// pages already touched, whatever their sizes. Otherwise the figures show when the allocator hands
// a block back and takes it again, not the work: where the first touch of a page is dear (a virtual
// machine can take tens of microseconds a page, 2 s for 100 MB against 20 ms to write them
// again), a side whose blocks outgrow the allocator's limit for blocks it keeps pays that at every
// call and the other not; and the allocator moves that limit by itself as blocks come and go, so
// that the same work cost one price early in a run and another later, at a moment that differed
// from one run to the next.
inline void KeepMemory() {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

// Runs `pass`, which runs every measure of a program once on both sides untimed, until a pass
// leaves the heap as large as it found it (at most `limit` passes; call it after KeepMemory). The
// heap grows for a pass or two after the inputs are made, as blocks of different sizes come and
// go: the round that grew it wrote to never-touched pages, and the reference's 133 MB of base64
// took 497, 312, 92, 89 and 86 ms in the first five rounds of a run and 48 ms in the others.
inline void WarmUpUntilHeapSettles(const std::function<void()>& pass, int limit = 6) {
  for (int run = 0; run < limit; ++run) {
    const std::size_t before = mallinfo2().arena;
    pass();
    if (mallinfo2().arena == before) return;
  }
}

// The gathered times of `measure` (Gathered); none when it has none.
inline const std::vector<double>& GatheredTimes(const std::string& measure) {
  static const std::vector<double> none;
  const auto& all = Gathered();
  const auto it = all.find(measure);
  return it == all.end() ? none : it->second;
}

// The median of `values`; 0 when there are none.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of the round-by-round ratios of two measures; 0 when either has no time.
inline double MedianRatio(const std::string& ours, const std::string& reference) {
  const std::vector<double>& a = GatheredTimes(ours);
  const std::vector<double>& b = GatheredTimes(reference);
  std::vector<double> ratios;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (b[i] > 0) ratios.push_back(a[i] / b[i]);
  return Median(std::move(ratios));
}

// The figure of `operation`: "<operation>/ours" over its reference, recorded as
// "<operation>/reference" or "<operation>/raw".
inline double Ratio(const std::string& operation) {
  const std::string reference = Gathered().count(operation + "/reference") ? "/reference" : "/raw";
  return MedianRatio(operation + "/ours", operation + reference);
}

// Prints "ratio <name> <value>" in the last pass.
inline void PrintRatio(const std::string& name, double value) {
  if (LastPass()) std::printf("ratio %s %.3f\n", name.c_str(), value);
}

inline void PrintRatios(std::initializer_list<std::string> operations) {
  for (const std::string& op : operations) PrintRatio(op, Ratio(op));
}

// The "ratio" lines of operations measured as "<op>_1MB" and "<op>_100MB": one per measure,
// then how much dearer a byte is in one piece of 100 MB than in a hundred of 1 MB, ours against
// the reference's (1 or less: our cost per byte grows no more than theirs).
inline void PrintSizeRatios(const std::vector<std::string>& operations) {
  for (const std::string& op : operations) {
    for (const char* size : {"_1MB", "_100MB"}) PrintRatio(op + size, Ratio(op + size));
  }
  for (const std::string& op : operations) {
    const double small = Ratio(op + "_1MB");
    PrintRatio(op + "_per_byte_growth_1MB_to_100MB", small > 0 ? Ratio(op + "_100MB") / small : 0);
  }
}

// Registers round `round` of "<name>/ours" and "<name>/reference", one run each, the round on the
// quietest processor at its start (MoveToQuietestProcessor). The side that goes first changes round
// by round (ours in the even ones), as in PairedRound: the second finds in the processor's caches,
// and in the system's, what the first has just read, and a side that always went second was always
// helped. A program whose sides time themselves (Keep) may name them as it likes in the store;
// these names are only those Google Benchmark prints, and those RoundsReporter records.
inline void RegisterTurn(const std::string& name, int round,
                         const std::function<void(benchmark::State&)>& ours,
                         const std::function<void(benchmark::State&)>& reference) {
  const bool ours_first = round % 2 == 0;
  auto side = [](const std::string& side_name, bool first,
                 const std::function<void(benchmark::State&)>& run) {
    benchmark::RegisterBenchmark(side_name.c_str(),
                                 [first, run](benchmark::State& state) {
                                   if (first) MoveToQuietestProcessor();
                                   run(state);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  };
  if (ours_first) side(name + "/ours", true, ours);
  side(name + "/reference", !ours_first, reference);
  if (!ours_first) side(name + "/ours", false, ours);
}

// Registers Rounds() rounds of `name` in turns (RegisterTurn).
inline void RegisterTurns(const std::string& name,
                          const std::function<void(benchmark::State&)>& ours,
                          const std::function<void(benchmark::State&)>& reference) {
  for (int round = 0; round < Rounds(); ++round) RegisterTurn(name, round, ours, reference);
}

// The console reporter of the benchmark programs: it records every run's time. Colours only on a
// terminal: in a file or a pipe the colour codes would stand in front of the lines that follow,
// "ratio" lines included.
class RoundsReporter : public benchmark::ConsoleReporter {
 public:
  RoundsReporter() : ConsoleReporter(isatty(fileno(stdout)) != 0 ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const double per_iteration =
          run.iterations > 0 ? run.real_accumulated_time / static_cast<double>(run.iterations)
                             : 0.0;
      Record(run.run_name.function_name, per_iteration);
    }
  }
};

}  // namespace merix::bench
