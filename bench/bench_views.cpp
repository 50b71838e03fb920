// Views against raw SQLite over the same 1,000,000 customer rows: a filtered page (pages of 20
// rows that pass a filter, read in name order from the start, each page sought again from the
// last row's position as a browse does) and a filtered count. The reference runs the same
// predicate in C++ over one raw scan of the same rows in the same order, reading the columns of
// the rows that pass.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/clientes_bench.h"
#include "runtime/core/locale.h"
#include "runtime/data/file.h"
#include "runtime/data/storage.h"
#include "runtime/data/view.h"

namespace {

using namespace merix;
using namespace merix::bench;

constexpr int kBatch = 10000;
constexpr int kPages = 100;  // pages of 20 passing rows; about one row in 100 passes
constexpr int kPageRows = 20;
// Active customers with a balance of at least 9,900.00 (balances run from 0 to 9,999.99).
constexpr const char* kFilter = "CLI:Inactivo = 0 AND CLI:Saldo >= 9900";
constexpr std::int64_t kLeastSaldo = 990000;

std::string g_folder;

void Populate() {
  rt::File<Cliente> f(ClientesDecl());
  if (!f.Open()) std::abort();
  AddClientes(f, kBatch);
}

// ---- ours -----------------------------------------------------------------------------------

// A view of the customers in name order with the filter applied.
struct FilteredView {
  rt::File<Cliente> f{ClientesDecl()};
  std::unique_ptr<rt::View> v;
  FilteredView() {
    if (!f.Open()) std::abort();
    v = std::make_unique<rt::View>(f);
    if (!v->SetOrder(1)) std::abort();
    v->SetFilter("Filtro_1", kFilter);
    if (!v->ApplyFilter()) std::abort();
  }
};

void OursPage(benchmark::State& state) {
  FilteredView view;
  auto& f = view.f;
  auto& v = *view.v;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::int64_t sum = 0, rows = 0;
    std::string position;
    v.Restart();
    for (int p = 0; p < kPages; ++p) {
      if (!position.empty() && (!v.Reset(position) || !v.Next())) std::abort();
      rows += v.ReadPage(kPageRows, false, [&] {
        sum += f.rec.Saldo + static_cast<std::int64_t>(f.rec.Nombre.Text().size());
        position = v.Position();
      });
    }
    if (rows != kPages * kPageRows) std::abort();
    benchmark::DoNotOptimize(sum);
    Keep("filtered_page/ours", start);
  }
}

void OursCount(benchmark::State& state) {
  FilteredView view;
  auto& v = *view.v;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::int64_t n = v.Count();
    benchmark::DoNotOptimize(n);
    Keep("filtered_count/ours", start);
    state.counters["rows"] = static_cast<double>(n);
  }
}

// ---- raw SQLite -------------------------------------------------------------------------------

sqlite3* OpenRaw() {
  return OpenRawConnection(g_folder);
}

sqlite3_stmt* ScanInNameOrder(sqlite3* db) {
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT rowid, \"_ver\", \"Codigo\", \"Nombre\", \"Saldo\", \"Fecha\", "
                     "\"Cuit\", \"Inactivo\" FROM \"main\".\"Clientes\" ORDER BY \"Nombre\", rowid",
                     -1, &q, nullptr);
  return q;
}

bool RawPasses(sqlite3_stmt* q) {
  return sqlite3_column_int64(q, 7) == 0 && sqlite3_column_int64(q, 4) >= kLeastSaldo;
}

void RawPage(benchmark::State& state) {
  sqlite3* db = OpenRaw();
  sqlite3_stmt* q = ScanInNameOrder(db);
  Cliente c;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::int64_t sum = 0, rows = 0;
    while (rows < kPages * kPageRows && sqlite3_step(q) == SQLITE_ROW) {
      if (!RawPasses(q)) continue;
      ++rows;
      c.Codigo = static_cast<std::uint32_t>(sqlite3_column_int64(q, 2));
      c.Nombre = std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(q, 3)),
                                  static_cast<std::size_t>(sqlite3_column_bytes(q, 3)));
      c.Saldo = sqlite3_column_int64(q, 4);
      c.Fecha = static_cast<std::int32_t>(sqlite3_column_int64(q, 5));
      c.Cuit = sqlite3_column_double(q, 6);
      c.Inactivo = static_cast<std::uint8_t>(sqlite3_column_int64(q, 7));
      sum += c.Saldo + static_cast<std::int64_t>(c.Nombre.Text().size());
    }
    sqlite3_reset(q);
    if (rows != kPages * kPageRows) std::abort();
    benchmark::DoNotOptimize(sum);
    Keep("filtered_page/raw", start);
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
}

void RawCount(benchmark::State& state) {
  sqlite3* db = OpenRaw();
  sqlite3_stmt* q = ScanInNameOrder(db);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::int64_t n = 0;
    while (sqlite3_step(q) == SQLITE_ROW)
      if (RawPasses(q)) ++n;
    sqlite3_reset(q);
    benchmark::DoNotOptimize(n);
    Keep("filtered_count/raw", start);
    state.counters["rows"] = static_cast<double>(n);
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  g_folder = MakeTempFolder();
  if (!rt::ConfigureStorage({g_folder, g_folder, 5000}).empty()) return 1;
  Populate();
  for (int round = 0; round < 3; ++round) {
    benchmark::RegisterBenchmark("filtered_page/raw", RawPage)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("filtered_page/ours", OursPage)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("filtered_count/raw", RawCount)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("filtered_count/ours", OursCount)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rt::CloseThreadConnection();
  std::filesystem::remove_all(g_folder);
  PrintRatios({"filtered_page", "filtered_count"});
  return 0;
}
