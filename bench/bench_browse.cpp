// The browse's paging against raw SQLite over the same 1,000,000 customer rows: the list opens on
// the first page and pages down 10,000 pages (200,000 rows) and back up to the first, 20 rows a
// page (a round through all the rows lasted seconds; the same pages each round keep it short), each
// page read from the view by the saved place of the first or last row shown and each row's cells
// formatted through their pictures, on this thread with the headless back end. The reference
// reads the same pages with keyset queries ("after this name and rowid", "before ...", the name
// of the row at the edge looked up by its rowid) and formats the same cells with the same
// pictures. Each side opens before its rounds: ours the file, its view and the window, the
// reference its connection and statements.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/clientes_bench.h"
#include "runtime/core/decimal.h"
#include "runtime/core/picture.h"
#include "runtime/data/storage.h"
#include "runtime/data/view.h"
#include "runtime/threads/events.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/window.h"
#include "shell/services/record_browse.h"

namespace {

using namespace merix;
using namespace merix::bench;

constexpr int kBatch = 10000;
constexpr int kPageRows = 20;
constexpr int kPagesDown = 10000;  // pages down from the first, then as many back up
constexpr const char* kFormat =
    "40R(2)~Código~C(0)@n7@|M120L(2)~Nombre~C(0)@s30@|M60R(2)~Saldo~C(0)@n12.2@|M"
    "40R(2)~Fecha~C(0)@d6@|M";
const char* const kPictures[] = {"@n7", "@s30", "@n12.2", "@d6"};

std::string g_folder;
std::int64_t g_pages = 0;  // pages each way, as ours counted them; the reference must match

// ---- ours -----------------------------------------------------------------------------------

void Ours(benchmark::State& state) {
  rt::HeadlessDriver ui;
  rt::File<Cliente> f(ClientesDecl());
  if (!f.Open()) std::abort();
  rt::View v(f);
  if (!v.SetOrder(1)) std::abort();
  rt::Window w(rt::WindowKind::MdiChild, "Clientes");
  int list = w.Add(rt::ControlType::List, "?List");
  w.SetFormat(list, kFormat);
  const rt::FileDecl& d = ClientesDecl();
  std::vector<services::BrowseCell> cells;
  for (const char* label : {"CLI:Codigo", "CLI:Nombre", "CLI:Saldo", "CLI:Fecha"})
    cells.push_back({&d.fields[static_cast<std::size_t>(d.FieldIndex(label))], &f.rec});
  services::RecordBrowse browse(w, list, v, cells, {}, nullptr);
  browse.SetPageRows(kPageRows);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::int64_t pages = 0, chars = 0;
    browse.First();
    while (pages < kPagesDown) {
      std::int64_t last = browse.Rows().back().record;
      browse.Scroll(rt::ev::PageDown);
      if (browse.Rows().back().record == last) break;
      ++pages;
      for (const auto& r : browse.Rows())
        chars += static_cast<std::int64_t>(r.cells[1].text.size());
    }
    for (;;) {
      std::int64_t first = browse.Rows().front().record;
      browse.Scroll(rt::ev::PageUp);
      if (browse.Rows().front().record == first) break;
      ++pages;
      for (const auto& r : browse.Rows())
        chars += static_cast<std::int64_t>(r.cells[1].text.size());
    }
    benchmark::DoNotOptimize(chars);
    Keep("browse_paging/ours", start);
    g_pages = pages;
    state.counters["pages"] = static_cast<double>(pages);
  }
}

// ---- raw SQLite -------------------------------------------------------------------------------

struct RawRow {
  std::int64_t rowid = 0;
  std::string cells[4];
};

// Reads up to `rows` rows after (or before) the place (name, rowid) into `out`, formatted.
int RawPage(sqlite3_stmt* q, const std::string& name, std::int64_t rowid,
            std::vector<RawRow>& out) {
  sqlite3_bind_text(q, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
  sqlite3_bind_int64(q, 2, rowid);
  out.clear();
  while (sqlite3_step(q) == SQLITE_ROW) {
    RawRow r;
    r.rowid = sqlite3_column_int64(q, 0);
    r.cells[0] = core::FormatPicture(sqlite3_column_int64(q, 1), kPictures[0]);
    r.cells[1] = core::FormatPicture(
        std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(q, 2)),
                         static_cast<std::size_t>(sqlite3_column_bytes(q, 2))),
        kPictures[1]);
    r.cells[2] =
        core::FormatPicture(core::Decimal::FromUnits(sqlite3_column_int64(q, 3), 2), kPictures[2]);
    r.cells[3] = core::FormatPicture(sqlite3_column_int64(q, 4), kPictures[3]);
    out.push_back(std::move(r));
  }
  sqlite3_reset(q);
  return static_cast<int>(out.size());
}

void Reference(benchmark::State& state) {
  sqlite3* db = OpenRawConnection(g_folder);
  const char* cols =
      "SELECT rowid, \"Codigo\", \"Nombre\", \"Saldo\", \"Fecha\" FROM \"Clientes\" ";
  sqlite3_stmt *after = nullptr, *before = nullptr, *name_of = nullptr;
  sqlite3_prepare_v2(db,
                     (std::string(cols) +
                      "WHERE (\"Nombre\", rowid) > (?1, ?2) ORDER BY "
                      "\"Nombre\", rowid LIMIT " +
                      std::to_string(kPageRows))
                         .c_str(),
                     -1, &after, nullptr);
  sqlite3_prepare_v2(db,
                     (std::string(cols) +
                      "WHERE (\"Nombre\", rowid) < (?1, ?2) ORDER BY "
                      "\"Nombre\" DESC, rowid DESC LIMIT " +
                      std::to_string(kPageRows))
                         .c_str(),
                     -1, &before, nullptr);
  sqlite3_prepare_v2(db, "SELECT \"Nombre\" FROM \"Clientes\" WHERE rowid = ?1", -1, &name_of,
                     nullptr);
  if (!after || !before || !name_of) std::abort();
  auto name = [&](std::int64_t rowid) {
    sqlite3_bind_int64(name_of, 1, rowid);
    std::string n;
    if (sqlite3_step(name_of) == SQLITE_ROW)
      n.assign(reinterpret_cast<const char*>(sqlite3_column_text(name_of, 0)),
               static_cast<std::size_t>(sqlite3_column_bytes(name_of, 0)));
    sqlite3_reset(name_of);
    return n;
  };
  std::vector<RawRow> page, read;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::int64_t pages = 0, chars = 0;
    RawPage(after, "", -1, page);  // the first page
    while (pages < kPagesDown) {
      std::int64_t last = page.back().rowid;
      if (RawPage(after, name(last), last, read) == 0) break;
      page.insert(page.end(), read.begin(), read.end());
      page.erase(page.begin(), page.end() - kPageRows);
      ++pages;
      for (const auto& r : page) chars += static_cast<std::int64_t>(r.cells[1].size());
    }
    for (;;) {
      std::int64_t first = page.front().rowid;
      if (RawPage(before, name(first), first, read) == 0) break;
      page.insert(page.begin(), read.rbegin(), read.rend());
      page.resize(kPageRows);
      ++pages;
      for (const auto& r : page) chars += static_cast<std::int64_t>(r.cells[1].size());
    }
    benchmark::DoNotOptimize(chars);
    if (g_pages && pages != g_pages) std::abort();
    Keep("browse_paging/raw", start);
    state.counters["pages"] = static_cast<double>(pages);
  }
  sqlite3_finalize(after);
  sqlite3_finalize(before);
  sqlite3_finalize(name_of);
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  g_folder = MakeTempFolder();
  if (!rt::ConfigureStorage({g_folder, g_folder, 5000}).empty()) return 1;
  {
    rt::File<Cliente> f(ClientesDecl());
    if (!f.Open()) std::abort();
    // MERIX_BENCH_RECORDS: fewer records, for a run under a profiler.
    const char* records = std::getenv("MERIX_BENCH_RECORDS");
    AddClientes(f, kBatch, records ? std::atoi(records) : kClientes);
  }
  RegisterTurns("browse_paging", Ours, Reference);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rt::CloseThreadConnection();
  std::filesystem::remove_all(g_folder);
  PrintRatios({"browse_paging"});
  return 0;
}
