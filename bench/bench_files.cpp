// The string value's files, digest and compression against the libraries and system calls doing
// the same work, in the same run:
//   - MD5 against OpenSSL's EVP_Digest;
//   - GZip (level 6) and Gunzip against zlib's deflate and inflate with the gzip wrapper;
//   - LoadFile against open + read, SaveFile against write + fsync + rename of a new file;
//   - streaming in appends of 1 KiB against fwrite to a FILE*, both starting a new file.
// Every operation works through 100 MB in all, as pieces of 1 MB and as one of 100 MB (the quick
// LoadFile works through 1 GB in either, the slow GZip through 20 MB in pieces of 1 MB, SaveFile
// through fifteen pieces of 100 MB and streaming through 500 MB in either, so that every round
// lasts long enough to time steadily and not much longer); GZip and Gunzip work in place, so both
// sides start them from a fresh copy of the input. Each runs Rounds() times, taking turns piece
// by piece; every ratio is the median of the round-by-round ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "bench/rounds.h"
#include "strings/string_value.h"

using merix::strings::StringValue;

namespace {

constexpr long kTotal = 100'000'000;
constexpr std::size_t kAppend = 1024;

// Text of invoice lines, which compresses about as the program's exports do.
std::string InvoiceText(long size) {
  std::string text;
  text.reserve(static_cast<std::size_t>(size) + 128);
  unsigned x = 17;
  while (static_cast<long>(text.size()) < size) {
    x = x * 1103515245u + 12345u;
    text += "Factura A 0001-" + std::to_string(10000000 + (x >> 8) % 9000000) + ";CUIT 30-" +
            std::to_string(10000000 + (x >> 4) % 80000000) + "-1;importe " +
            std::to_string((x >> 12) % 1000000) + "," + std::to_string(x % 100) + "\r\n";
  }
  text.resize(static_cast<std::size_t>(size));
  return text;
}

std::string ReferenceGzip(const std::string& value) {
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, value.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(value.data()));
  zs.avail_in = static_cast<uInt>(value.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

std::string ReferenceGunzip(const std::string& value, std::size_t expanded) {
  z_stream zs{};
  inflateInit2(&zs, 31);
  std::string out(expanded, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(value.data()));
  zs.avail_in = static_cast<uInt>(value.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  inflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  inflateEnd(&zs);
  return out;
}

std::string ReferenceRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  ::fstat(fd, &info);
  std::string out(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return out;
}

void ReferenceReplace(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  ::rename(temp.c_str(), path.c_str());
}

// The inputs of one size: the text (also as a value), its gzip form and a file holding it.
struct Inputs {
  std::string text;
  StringValue value;
  std::string gzipped;
  std::string file;
};

struct Operation {
  std::string name;
  // One piece of work on inputs of the size; the program runs it kTotal / size times.
  std::function<void(const Inputs&, const std::string& out)> ours;
  std::function<void(const Inputs&, const std::string& out)> reference;
  // What a round of the 1 MB pieces works through: 100 MB, more for an operation whose round would
  // last a few milliseconds (a moment the machine is busy then moves its ratio less), less for one
  // whose round would last seconds.
  long total_1MB = kTotal;
  // The same for the piece of 100 MB.
  long total_100MB = kTotal;
  bool writes = false;  // writes the file `out`
};

}  // namespace

int main(int argc, char** argv) {
  // A value of 100 MB would otherwise be mapped anew at every load, and the first touch of its
  // pages, whose cost depends on what else the machine does, would be most of the round on both
  // sides.
  merix::bench::KeepMemory();
  char folder_name[] = "/tmp/merix-bench-files-XXXXXX";
  const std::string folder = ::mkdtemp(folder_name);
  std::map<long, Inputs> inputs;
  for (const long size : {1'000'000L, kTotal}) {
    Inputs& in = inputs[size];
    in.text = InvoiceText(size);
    in.value.SetValue(in.text);
    in.gzipped = ReferenceGzip(in.text);
    in.file = folder + "/in-" + std::to_string(size);
    ReferenceReplace(in.file, in.text);
  }

  const std::vector<Operation> operations = {
      {"md5",
       [](const Inputs& in, const std::string&) {
         benchmark::DoNotOptimize(StringValue().MD5(0, in.text, static_cast<long>(in.text.size())));
       },
       [](const Inputs& in, const std::string&) {
         unsigned char digest[EVP_MAX_MD_SIZE];
         unsigned size = 0;
         EVP_Digest(in.text.data(), in.text.size(), digest, &size, EVP_md5(), nullptr);
         benchmark::DoNotOptimize(digest);
       }},
      {"gzip",
       [](const Inputs& in, const std::string&) {
         StringValue s;
         s.SetValue(in.text);
         s.GZip(6);
         benchmark::DoNotOptimize(s.Length());
       },
       [](const Inputs& in, const std::string&) {
         const std::string copy = in.text;  // like ours, from a fresh copy of the input
         benchmark::DoNotOptimize(ReferenceGzip(copy).size());
       },
       kTotal / 5},
      {"gunzip",
       [](const Inputs& in, const std::string&) {
         StringValue s;
         s.SetValue(in.gzipped);
         s.Gunzip(0);
         benchmark::DoNotOptimize(s.Length());
       },
       [](const Inputs& in, const std::string&) {
         const std::string copy = in.gzipped;
         benchmark::DoNotOptimize(ReferenceGunzip(copy, in.text.size()).size());
       }},
      {"load_file",
       [](const Inputs& in, const std::string&) {
         StringValue s;
         s.LoadFile(in.file, 0, 0, false);
         benchmark::DoNotOptimize(s.Length());
       },
       [](const Inputs& in, const std::string&) {
         benchmark::DoNotOptimize(ReferenceRead(in.file).size());
       },
       10 * kTotal, 10 * kTotal},
      // Saving writes the file out to the disk, whose time for the same 100 MB moves by a third
      // from one write to the next: a round of one piece of 100 MB a side let one slow write
      // decide its ratio. With five pieces the ratios of rounds still spread from 0.78 to 1.10,
      // and the median of nine moved by a tenth from one run to the next (0.846 and 0.948).
      // Fifteen pieces.
      {"save_file",
       [](const Inputs& in, const std::string& out) {
         const_cast<StringValue&>(in.value).SaveFile(out, false);  // the value, not a copy
       },
       [](const Inputs& in, const std::string& out) { ReferenceReplace(out, in.text); }, kTotal,
       15 * kTotal, true},
      {"stream_1KiB_appends",
       [](const Inputs& in, const std::string& out) {
         StringValue s;
         s.Stream(out, 1, false);
         for (std::size_t at = 0; at < in.text.size(); at += kAppend)
           s.Append(std::string_view(in.text).substr(at, kAppend));
         s.Flush();
       },
       [](const Inputs& in, const std::string& out) {
         // A new file, as Stream starts one: truncating the old one in place would also time
         // the file system writing it out at close (ext4 does so for a file rewritten from 0).
         ::unlink(out.c_str());
         FILE* file = std::fopen(out.c_str(), "w");
         for (std::size_t at = 0; at < in.text.size(); at += kAppend)
           std::fwrite(in.text.data() + at, 1, std::min(kAppend, in.text.size() - at), file);
         std::fclose(file);
       },
       // In rounds of 100 MB (some 20 ms against 90 ms) the first round of a process came out
       // apart from the others (0.29 against 0.40 for the pieces of 1 MB, 0.29 against 0.20 for
       // the piece of 100 MB), and the others moved by a tenth from one run to the next. Rounds
       // of 500 MB come out alike from the first (0.29-0.32 and 0.27-0.30).
       5 * kTotal, 5 * kTotal, true},
  };
  const std::string out = folder + "/out";
  const std::regex selected = merix::bench::BenchmarkFilter(argc, argv);
  // Ours and the reference take turns piece by piece, and the two sizes round by round, so that a
  // moment the machine is busier (or the system writes files out) falls on all four measures of an
  // operation alike instead of on the runs of one of them.
  const auto round = [&](const Operation& op, int turn) {
    for (const auto& [label, size] : {std::pair{"_1MB", 1'000'000L}, {"_100MB", kTotal}}) {
      if (!std::regex_search(op.name + label + "/ours", selected)) continue;
      const Inputs& in = inputs[size];
      const long total = size == kTotal ? op.total_100MB : op.total_1MB;
      merix::bench::PairedRound(
          op.name + label, turn, total / size,
          [&] { return merix::bench::Timed([&] { op.ours(in, out); }); },
          [&] { return merix::bench::Timed([&] { op.reference(in, out); }); });
    }
  };
  // Those that write no file work on the heap alone: each runs untimed until it stops growing.
  merix::bench::WarmUpUntilHeapSettles([&] {
    for (const Operation& op : operations) {
      for (const auto& [label, size] : {std::pair{"_1MB", 1'000'000L}, {"_100MB", kTotal}}) {
        if (op.writes || !std::regex_search(op.name + label + "/ours", selected)) continue;
        for (int piece = 0; piece < 2; ++piece) {  // two, as a round has at least
          op.ours(inputs[size], out);
          op.reference(inputs[size], out);
        }
      }
    }
  });
  // The operations that write no file also take turns round by round, so that each one's rounds
  // are spread over their whole stretch and a minute in which the host's memory is slower moves a
  // few rounds of each, not every round of one (reading 100 MB from the page cache came out fast
  // and slow in runs of a few seconds each). Those that write files run one after another, so that
  // none of them has its rounds share the disk with the write-back of another's files.
  for (int turn = 0; turn < merix::bench::Rounds(); ++turn)
    for (const Operation& op : operations)
      if (!op.writes) round(op, turn);
  for (const Operation& op : operations)
    if (op.writes)
      for (int turn = 0; turn < merix::bench::Rounds(); ++turn) round(op, turn);

  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::vector<std::string> measured;
  for (const Operation& op : operations) measured.push_back(op.name);
  merix::bench::PrintSizeRatios(measured);
  return 0;
}
