// The string value's markup and URL texts against straightforward std::string versions of the
// same steps, in the same run. Every operation works through 100 MB in all, as values of 1 MB
// and as one value of 100 MB, and both sides start each run from a fresh copy of the input. Each
// runs five times; every ratio compares the fastest runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/best_times.h"
#include "strings/string_value.h"

using merix::bench::BestTimes;
using merix::strings::StringValue;

namespace {

constexpr long kTotal = 100'000'000;

// Text of a query string: words, blanks, marks and accented letters in Windows-1252.
std::string QueryText(long size) {
  static const char* const kWords[] = {"factura", "a\xF1o",  "IVA 21%", "n\xBA 0001-",
                                       "caf\xE9", "x=1&y=2", "ruta/a",  "p\xE1gina?"};
  std::string text;
  text.reserve(static_cast<std::size_t>(size) + 16);
  unsigned x = 17;
  while (static_cast<long>(text.size()) < size) {
    x = x * 1103515245u + 12345u;
    text += kWords[(x >> 16) % std::size(kWords)];
    text += ' ';
  }
  text.resize(static_cast<std::size_t>(size));
  return text;
}

// ---- References -------------------------------------------------------------------------------

std::string ReferenceUrlEncode(const std::string& value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
      out += c;
    } else if (b == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    }
  }
  return out;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string ReferenceUrlDecode(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i] == '+' ? ' ' : value[i];
    if (c == '%' && i + 2 < value.size()) {
      const int high = Hex(value[i + 1]), low = Hex(value[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// ---- The runs ---------------------------------------------------------------------------------

struct Operation {
  std::string name;
  std::function<std::string(long)> input;  // the input of one run, of a given size
  std::function<void(StringValue&)> ours;
  std::function<std::string(const std::string&)> reference;
};

void RunOurs(benchmark::State& state, const Operation& op, long size) {
  const std::string text = op.input(size);
  StringValue s;
  for (auto _ : state) {
    for (long done = 0; done < kTotal; done += size) {
      s.SetValue(text);
      op.ours(s);
      benchmark::DoNotOptimize(s.ValueAddress());
    }
  }
}

void RunReference(benchmark::State& state, const Operation& op, long size) {
  const std::string text = op.input(size);
  for (auto _ : state) {
    for (long done = 0; done < kTotal; done += size) {
      const std::string value = text;
      std::string out = op.reference(value);
      benchmark::DoNotOptimize(out.data());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Operation> operations = {
      {"url_encode", QueryText, [](StringValue& s) { s.UrlEncode(0); }, ReferenceUrlEncode},
      {"url_decode", [](long n) { return ReferenceUrlEncode(QueryText(n / 2)); },
       [](StringValue& s) { s.UrlDecode(); }, ReferenceUrlDecode},
  };
  std::vector<std::string> names;
  for (const Operation& op : operations) {
    for (const auto& [label, size] : {std::pair{"_1MB", 1'000'000L}, {"_100MB", kTotal}}) {
      const std::string name = op.name + label;
      names.push_back(name);
      const long n = size;
      benchmark::RegisterBenchmark((name + "/ours").c_str(),
                                   [&op, n](benchmark::State& s) { RunOurs(s, op, n); })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1)
          ->Repetitions(5);
      benchmark::RegisterBenchmark((name + "/reference").c_str(),
                                   [&op, n](benchmark::State& s) { RunReference(s, op, n); })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1)
          ->Repetitions(5);
    }
  }

  benchmark::Initialize(&argc, argv);
  BestTimes reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const std::string& name : names)
    std::printf("ratio %s %.3f\n", name.c_str(), reporter.Ratio(name));
  // How much dearer a byte is in one value of 100 MB than in a hundred values of 1 MB, ours
  // against the reference's: 1 or less means our cost per byte grows no more than theirs.
  for (const Operation& op : operations) {
    const double small = reporter.Ratio(op.name + "_1MB");
    std::printf("ratio %s_per_byte_growth_1MB_to_100MB %.3f\n", op.name.c_str(),
                small > 0 ? reporter.Ratio(op.name + "_100MB") / small : 0.0);
  }
  return 0;
}
