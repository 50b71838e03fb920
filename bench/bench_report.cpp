// A long report to PDF, in the same run:
//   - report_pdf: 50,000 detail lines with a break every 50 lines (group header, group footer
//     with sums) and a closing total, laid out by the report engine into spooled pages and
//     written by WritePdf, against the same lines drawn with QPainter straight on a QPdfWriter;
//   - report_memory_4x: the peak resident size of a child process printing 200,000 lines against
//     one printing 50,000 (1 means memory does not grow with the page count).
// Each runs Rounds() times, the sides taking turns; every ratio is the median of the round-by-round
// ratios (bench/rounds.h).
//
//   bench_report               the benchmarks and the ratios
//   bench_report --peak N      prints N lines to a PDF and then "peak <kilobytes>" (the child)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/rounds.h"
#include "runtime/core/picture.h"
#include "runtime/report/layout.h"
#include "runtime/report/output.h"

namespace {

namespace core = merix::core;
namespace rep = merix::rt::report;

constexpr int kLines = 50'000;
constexpr int kGroup = 50;
constexpr int kLineHeight = 180, kGroupHeader = 250, kGroupFooter = 250, kHeader = 400;

std::filesystem::path g_folder;

// The line `i` of the report: a voucher number, a name and two amounts.
struct Line {
  long number = 0;
  std::string name;
  double net = 0, vat = 0;
};
Line MakeLine(long i) {
  return {100000 + i, "Cliente número " + std::to_string(i % 997),
          static_cast<double>((i * 7919) % 1000000) / 100,
          static_cast<double>((i * 7919) % 1000000) / 100 * 0.21};
}
std::string GroupOf(long i) {
  return "Grupo " + std::to_string(i / kGroup + 1);
}

rep::Layout MakeLayout(const Line& line, const long& index) {
  rep::Layout l;
  l.header = {
      kHeader,
      {rep::Label({0, 0, 4000, 200}, "Listado de comprobantes"),
       rep::Label({5200, 0, 500, 200}, "Pag.:"), rep::PageNumber({5700, 0, 500, 200}, "@n-7"),
       rep::Label({6200, 0, 300, 200}, "de"), rep::PageTotal({6500, 0, 500, 200})}};
  l.details = {
      {kLineHeight,
       {rep::Field(
            {0, 0, 900, 180}, [&] { return line.number; }, "@n08"),
        rep::Field(
            {1000, 0, 3000, 180}, [&] { return line.name; }, "@s30"),
        rep::Field(
            {4200, 0, 1400, 180}, [&] { return line.net; }, "@n-14.2", rep::Align::kRight),
        rep::Field(
            {5700, 0, 1400, 180}, [&] { return line.vat; }, "@n-14.2", rep::Align::kRight)}}};
  rep::Break b;
  b.key = [&] { return GroupOf(index); };
  b.header = {kGroupHeader,
              {rep::Field(
                  {0, 0, 3000, 200}, [&] { return GroupOf(index); }, "@s20")}};
  b.footer = {kGroupFooter,
              {rep::Label({1000, 0, 2000, 200}, "Total del grupo:"),
               rep::Sum(
                   {4200, 0, 1400, 200}, [&] { return line.net; }, "@n-14.2"),
               rep::Sum(
                   {5700, 0, 1400, 200}, [&] { return line.vat; }, "@n-14.2")}};
  l.group = std::move(b);
  l.closing = {
      300,
      {rep::Label({1000, 0, 2000, 200}, "Total general:"), rep::Count({3000, 0, 1000, 200}, "@n7"),
       rep::Sum(
           {4200, 0, 1400, 200}, [&] { return line.net; }, "@n-14.2"),
       rep::Sum(
           {5700, 0, 1400, 200}, [&] { return line.vat; }, "@n-14.2")}};
  return l;
}

// Ours: the report engine, its spool and WritePdf.
void PrintOurs(long lines, const std::filesystem::path& pdf) {
  Line line;
  long index = 0;
  rep::Layout layout = MakeLayout(line, index);
  rep::PageSpool spool(g_folder);
  rep::ReportEngine engine(layout, spool);
  for (index = 0; index < lines; ++index) {
    line = MakeLine(index);
    engine.Detail();
  }
  engine.Finish();
  rep::PdfInfo info{"Listado de comprobantes", "MERIX", "bench", "bench"};
  if (!rep::WritePdf(spool, pdf, info)) std::abort();
}

// The reference: the same texts at the same places, painted as they are produced.
void PrintReference(long lines, const std::filesystem::path& pdf) {
  QPdfWriter writer(QString::fromStdString(pdf.string()));
  writer.setCreator("MERIX");
  writer.setResolution(600);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}));
  QPainter p(&writer);
  p.scale(600.0 / rep::kInch, 600.0 / rep::kInch);
  QFont font("Arial");
  font.setPixelSize(125);
  font.setHintingPreference(QFont::PreferNoHinting);
  p.setFont(font);
  const int top = 500, bottom = rep::kA4Height - 500;
  int y = 0, page = 0;
  auto text = [&](int x, int width, int height, const std::string& s, int align) {
    p.drawText(QRectF(500 + x, y, width, height), align | Qt::AlignTop | Qt::TextDontClip,
               QString::fromStdString(s));
  };
  auto room = [&](int height) {
    if (page > 0 && y + height <= bottom) return;
    if (page > 0) writer.newPage();
    ++page;
    y = top;
    text(0, 4000, 200, "Listado de comprobantes", Qt::AlignLeft);
    text(5200, 500, 200, "Pag.:", Qt::AlignLeft);
    text(5700, 500, 200, core::FormatPicture(page, "@n-7"), Qt::AlignLeft);
    text(6200, 300, 200, "de", Qt::AlignLeft);
    text(6500, 500, 200, "?", Qt::AlignLeft);  // the total is not known yet
    y += kHeader;
  };
  double group_net = 0, group_vat = 0, net = 0, vat = 0;
  auto footer = [&](const char* caption, int height) {
    room(height);
    text(1000, 2000, 200, caption, Qt::AlignLeft);
    text(4200, 1400, 200, core::FormatPicture(group_net, "@n-14.2"), Qt::AlignRight);
    text(5700, 1400, 200, core::FormatPicture(group_vat, "@n-14.2"), Qt::AlignRight);
    y += height;
  };
  for (long i = 0; i < lines; ++i) {
    Line l = MakeLine(i);
    if (i % kGroup == 0) {
      if (i > 0) footer("Total del grupo:", kGroupFooter);
      group_net = group_vat = 0;
      room(kGroupHeader);
      text(0, 3000, 200, core::FormatPicture(GroupOf(i), "@s20"), Qt::AlignLeft);
      y += kGroupHeader;
    }
    room(kLineHeight);
    text(0, 900, 180, core::FormatPicture(l.number, "@n08"), Qt::AlignLeft);
    text(1000, 3000, 180, core::FormatPicture(l.name, "@s30"), Qt::AlignLeft);
    text(4200, 1400, 180, core::FormatPicture(l.net, "@n-14.2"), Qt::AlignRight);
    text(5700, 1400, 180, core::FormatPicture(l.vat, "@n-14.2"), Qt::AlignRight);
    y += kLineHeight;
    group_net += l.net, group_vat += l.vat, net += l.net, vat += l.vat;
  }
  footer("Total del grupo:", kGroupFooter);
  group_net = net, group_vat = vat;
  footer("Total general:", 300);
}

void Ours(benchmark::State& state) {
  for (auto _ : state) PrintOurs(kLines, g_folder / "ours.pdf");
}
void Reference(benchmark::State& state) {
  for (auto _ : state) PrintReference(kLines, g_folder / "reference.pdf");
}

long PeakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The peak resident size of a child printing `lines` lines; 0 when it failed.
long ChildPeak(long lines) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string command = "'" + self + "' --peak " + std::to_string(lines);
  FILE* f = ::popen(command.c_str(), "r");
  if (!f) return 0;
  long peak = 0;
  if (std::fscanf(f, "peak %ld", &peak) != 1) peak = 0;
  return ::pclose(f) == 0 ? peak : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int qt_argc = 1;
  QGuiApplication app(qt_argc, argv);
  g_folder = std::filesystem::temp_directory_path() / ("bench_report." + std::to_string(getpid()));
  std::filesystem::create_directories(g_folder);

  if (argc == 3 && std::string(argv[1]) == "--peak") {
    PrintOurs(std::atol(argv[2]), g_folder / "peak.pdf");
    std::filesystem::remove_all(g_folder);
    std::printf("peak %ld\n", PeakKilobytes());
    return 0;
  }

  merix::bench::RegisterTurns("report_pdf", Ours, Reference);
  merix::bench::RoundsReporter reporter;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::filesystem::remove_all(g_folder);

  long small = ChildPeak(kLines), large = ChildPeak(4L * kLines);
  std::printf("peak %d lines: %ld KB, %d lines: %ld KB\n", kLines, small, 4 * kLines, large);
  merix::bench::PrintRatios({"report_pdf"});
  merix::bench::PrintRatio(
      "report_memory_4x",
      small > 0 ? static_cast<double>(large) / static_cast<double>(small) : 0.0);
  return 0;
}
