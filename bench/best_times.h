// The console reporter of the benchmark programs: it keeps the fastest time of every benchmark,
// from which each program prints its "ratio" lines. Colours only on a terminal: in a file or a
// pipe the colour codes would stand in front of the lines that follow, "ratio" lines included.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace merix::bench {

class BestTimes : public benchmark::ConsoleReporter {
 public:
  BestTimes() : ConsoleReporter(isatty(fileno(stdout)) != 0 ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const double t = run.GetAdjustedRealTime();
      const std::string name = run.run_name.function_name;
      if (!best.count(name) || t < best[name]) best[name] = t;
    }
  }
  // Ours divided by the reference, of the benchmarks "<name>/ours" and "<name>/reference"; 0 when
  // the reference did not run.
  double Ratio(const std::string& name) {
    const double reference = best[name + "/reference"];
    return reference > 0 ? best[name + "/ours"] / reference : 0.0;
  }
  // The "ratio" lines of operations measured as "<op>_1MB" and "<op>_100MB": one per measure,
  // then how much dearer a byte is in one piece of 100 MB than in a hundred of 1 MB, ours against
  // the reference's (1 or less: our cost per byte grows no more than theirs).
  void PrintSizeRatios(const std::vector<std::string>& operations) {
    for (const std::string& op : operations) {
      for (const char* size : {"_1MB", "_100MB"})
        std::printf("ratio %s%s %.3f\n", op.c_str(), size, Ratio(op + size));
    }
    for (const std::string& op : operations) {
      const double small = Ratio(op + "_1MB");
      std::printf("ratio %s_per_byte_growth_1MB_to_100MB %.3f\n", op.c_str(),
                  small > 0 ? Ratio(op + "_100MB") / small : 0.0);
    }
  }
  std::map<std::string, double> best;
};

}  // namespace merix::bench
