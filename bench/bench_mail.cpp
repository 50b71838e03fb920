// Received mail with many attachments of one name against the same message whose attachments
// all have names of their own, parsed by the same object in the same run: each name that is
// taken costs a search for a free "Copy (n)" name, which must not grow with the number of names
// listed before it. Messages of 1,000 and of 10,000 parts; nothing is written (the do-not-save
// option is on). Each runs Rounds() times, taking turns; every ratio is the median of the
// round-by-round ratios, and the last line tells how much dearer a part is in the large message
// than in the small one, ours against the reference's (about 1: the search costs the same whatever
// came before).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/rounds.h"
#include "net/mail/net_email.h"

using merix::bench::RoundsReporter;

namespace {

class Lector : public merix::net::NetEmail {
 public:
  Lector() {
    SUPPRESSERRORMSG = 1;
    OPTIONSDONTSAVEATTACHMENTS = 1;
    ATTACHMENTLISTQ = &attachments_;
    EMBEDLISTQ = &embeds_;
  }
  std::size_t Parse(const std::string& message) {
    merix::strings::StringValue m;
    m.SetValue(message);
    ProcessMessageString(m);
    return attachments_.size();
  }

 private:
  merix::net::AttachmentQueue attachments_, embeds_;
};

// A mixed message of `parts` small Base64 attachments, all named "informe.pdf" or each its own.
std::string Message(int parts, bool same_name) {
  std::string m = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n";
  for (int i = 0; i < parts; ++i) {
    const std::string name = same_name ? "informe.pdf" : "informe " + std::to_string(i) + ".pdf";
    m += "--B\r\nContent-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n"
         "Content-Disposition: attachment; filename=\"" +
         name + "\"\r\n\r\nJVBERi0xLjQK\r\n";
  }
  return m + "--B--\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::pair<std::string, int>> sizes = {{"_1000", 1000}, {"_10000", 10000}};
  std::vector<std::string> messages;
  messages.reserve(2 * sizes.size());  // the benchmarks keep pointers into it
  for (const auto& [label, parts] : sizes) {
    const std::string name = "parse_attachments_of_one_name" + label;
    messages.push_back(Message(parts, true));
    messages.push_back(Message(parts, false));
    const std::string& same = messages[messages.size() - 2];
    const std::string& distinct = messages.back();
    // The two sides take turns, so that a moment the machine is busier falls on both alike.
    const auto parse = [](const std::string* message) {
      return [message](benchmark::State& state) {
        for (auto _ : state) {
          Lector mail;
          benchmark::DoNotOptimize(mail.Parse(*message));
        }
      };
    };
    merix::bench::RegisterTurns(name, parse(&same), parse(&distinct));
  }
  benchmark::Initialize(&argc, argv);
  RoundsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const std::string op = "parse_attachments_of_one_name";
  using merix::bench::Ratio;
  for (const auto& [label, parts] : sizes) merix::bench::PrintRatio(op + label, Ratio(op + label));
  const double small = Ratio(op + "_1000");
  merix::bench::PrintRatio(op + "_per_part_growth_1000_to_10000",
                           small > 0 ? Ratio(op + "_10000") / small : 0.0);
  return 0;
}
