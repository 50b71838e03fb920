// Views against raw SQLite over the same 1,000,000 customer rows, each side's file, view,
// connection and statements opened before its rounds:
//   filtered_page  pages of 20 rows that pass a filter (active customers with a balance of at least
//                  9,900.00, about one row in 100), read in name order from the start, each page
//                  sought again from the last row's position as a browse does. The reference runs
//                  the same predicate in C++ over one raw scan of the same rows in the same order,
//                  reading the columns of the rows that pass.
//   filtered_count the rows that filter passes. Ours counts through the view; the reference runs
//                  the plain statement, "SELECT count(*) ... WHERE" with the same two conditions.
//   joined_filtered_page 100,000 sales, each joined to its customer and its zone, read a page of
//                  20 rows at a time in number order through a filter on the sale's own amount
//                  that passes about one sale in a hundred (some 1,000 rows, 50 pages). The
//                  reference runs the raw statements a hand-written program would: one scan of the
//                  sales in number order with the predicate in C++, and for each sale that passes,
//                  one lookup of its customer and one of its zone.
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

// ---- the sales with joins ---------------------------------------------------------------------

constexpr int kVentas = 100000;
constexpr int kZonas = 50;
constexpr int kClientesVendidos = 1000;  // the first customers are the ones sales name
// Sales of at least 9,900.00 (amounts run from 0 to 9,999.99): one in a hundred.
constexpr const char* kFiltroVentas = "VTA:Importe >= 9900";
constexpr std::int64_t kImporteMinimo = 990000;

struct Venta {
  std::uint32_t Numero = 0;
  std::uint32_t Cliente = 0;
  std::uint32_t Zona = 0;
  std::int64_t Importe = 0;
};

struct Zona {
  std::uint32_t Codigo = 0;
  core::FixedString<30> Nombre;
};

const rt::FileDecl& VentasDecl() {
  static const rt::FileDecl d = rt::RecordDecl<Venta>("Ventas", "VTA", "Ventas")
                                    .Field("VTA:Numero", &Venta::Numero)
                                    .Field("VTA:Cliente", &Venta::Cliente)
                                    .Field("VTA:Zona", &Venta::Zona)
                                    .Decimal("VTA:Importe", &Venta::Importe, 9, 2)
                                    .Key("VTA:VTA01", "Numero", {"VTA:Numero"}, rt::kPrimary)
                                    .Build();
  return d;
}

const rt::FileDecl& ZonasDecl() {
  static const rt::FileDecl d = rt::RecordDecl<Zona>("Zonas", "ZON", "Zonas")
                                    .Field("ZON:Codigo", &Zona::Codigo)
                                    .Field("ZON:Nombre", &Zona::Nombre)
                                    .Key("ZON:ZON01", "Codigo", {"ZON:Codigo"}, rt::kPrimary)
                                    .Build();
  return d;
}

std::int64_t g_pasan = 0;      // the sales the filter passes, counted as they are added
std::int64_t g_contados = -1;  // the customers the reference's count found, for ours to match

std::uint32_t CodigoDeCliente(int i) {
  Cliente c;
  FillCliente(c, i % kClientesVendidos);
  return c.Codigo;
}

void Populate() {
  rt::File<Cliente> f(ClientesDecl());
  if (!f.Open()) std::abort();
  AddClientes(f, kBatch);
  rt::File<Zona> z(ZonasDecl());
  rt::File<Venta> v(VentasDecl());
  if (!z.Open() || !v.Open()) std::abort();
  if (!rt::Logout(5, {&z, &v})) std::abort();
  for (int i = 0; i < kZonas; ++i) {
    z.rec.Codigo = static_cast<std::uint32_t>(i + 1);
    z.rec.Nombre = "Zona " + std::to_string(i + 1);
    if (!z.Add()) std::abort();
  }
  for (int i = 0; i < kVentas; ++i) {
    v.rec.Numero = static_cast<std::uint32_t>(i + 1);
    v.rec.Cliente = CodigoDeCliente(i);
    v.rec.Zona = static_cast<std::uint32_t>(i % kZonas + 1);
    v.rec.Importe = (static_cast<std::int64_t>(i) * 7727) % 1000000;
    if (v.rec.Importe >= kImporteMinimo) ++g_pasan;
    if (!v.Add()) std::abort();
  }
  if (!rt::Commit()) std::abort();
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
    if (g_contados >= 0 && n != g_contados) std::abort();
    state.counters["rows"] = static_cast<double>(n);
  }
}

// Every page of the sales that pass, 20 rows at a time, with their customer and zone.
void OursJoinedPage(benchmark::State& state) {
  rt::File<Venta> ven(VentasDecl());
  rt::File<Cliente> cli(ClientesDecl());
  rt::File<Zona> zon(ZonasDecl());
  if (!ven.Open() || !cli.Open() || !zon.Open()) std::abort();
  rt::View v(ven);
  if (!v.Join(cli, 0, {"VTA:Cliente"}) || !v.Join(zon, 0, {"VTA:Zona"}) || !v.SetOrder(0))
    std::abort();
  v.SetFilter("Filtro_1", kFiltroVentas);
  if (!v.ApplyFilter()) std::abort();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::int64_t sum = 0, rows = 0;
    std::string position;
    v.Restart();
    for (int read = kPageRows; read == kPageRows;) {
      if (!position.empty() && !v.ResetPast(position)) std::abort();
      read = v.ReadPage(kPageRows, false, [&] {
        sum += ven.rec.Importe + static_cast<std::int64_t>(cli.rec.Nombre.Text().size()) +
               static_cast<std::int64_t>(zon.rec.Nombre.Text().size());
        v.Position(position);
      });
      rows += read;
    }
    if (rows != g_pasan) std::abort();
    benchmark::DoNotOptimize(sum);
    Keep("joined_filtered_page/ours", start);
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
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db,
                     ("SELECT count(*) FROM \"main\".\"Clientes\" WHERE \"Inactivo\" = 0 AND "
                      "\"Saldo\" >= " +
                      std::to_string(kLeastSaldo))
                         .c_str(),
                     -1, &q, nullptr);
  if (!q) std::abort();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::int64_t n = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : -1;
    sqlite3_reset(q);
    benchmark::DoNotOptimize(n);
    Keep("filtered_count/raw", start);
    g_contados = n;
    state.counters["rows"] = static_cast<double>(n);
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
}

void RawJoinedPage(benchmark::State& state) {
  sqlite3* db = OpenRaw();
  sqlite3_stmt *ventas = nullptr, *cliente = nullptr, *zona = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT rowid, \"Numero\", \"Cliente\", \"Zona\", \"Importe\" FROM "
                     "\"main\".\"Ventas\" ORDER BY \"Numero\"",
                     -1, &ventas, nullptr);
  sqlite3_prepare_v2(db, "SELECT \"Nombre\" FROM \"main\".\"Clientes\" WHERE \"Codigo\" = ?1", -1,
                     &cliente, nullptr);
  sqlite3_prepare_v2(db, "SELECT \"Nombre\" FROM \"main\".\"Zonas\" WHERE \"Codigo\" = ?1", -1,
                     &zona, nullptr);
  if (!ventas || !cliente || !zona) std::abort();
  const auto nombre = [](sqlite3_stmt* q, std::int64_t codigo) {
    sqlite3_bind_int64(q, 1, codigo);
    std::size_t n = 0;
    if (sqlite3_step(q) == SQLITE_ROW)
      n = std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)),
                      static_cast<std::size_t>(sqlite3_column_bytes(q, 0)))
              .size();
    sqlite3_reset(q);
    return static_cast<std::int64_t>(n);
  };
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::int64_t sum = 0, rows = 0;
    while (sqlite3_step(ventas) == SQLITE_ROW) {
      const std::int64_t importe = sqlite3_column_int64(ventas, 4);
      if (importe < kImporteMinimo) continue;
      ++rows;
      sum += importe + nombre(cliente, sqlite3_column_int64(ventas, 2)) +
             nombre(zona, sqlite3_column_int64(ventas, 3));
    }
    sqlite3_reset(ventas);
    if (rows != g_pasan) std::abort();
    benchmark::DoNotOptimize(sum);
    Keep("joined_filtered_page/raw", start);
  }
  sqlite3_finalize(ventas);
  sqlite3_finalize(cliente);
  sqlite3_finalize(zona);
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  g_folder = MakeTempFolder();
  if (!rt::ConfigureStorage({g_folder, g_folder, 5000}).empty()) return 1;
  Populate();
  for (int round = 0; round < Rounds(); ++round) {
    RegisterTurn("filtered_page", round, OursPage, RawPage);
    RegisterTurn("filtered_count", round, OursCount, RawCount);
    RegisterTurn("joined_filtered_page", round, OursJoinedPage, RawJoinedPage);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rt::CloseThreadConnection();
  std::filesystem::remove_all(g_folder);
  PrintRatios({"filtered_page", "filtered_count", "joined_filtered_page"});
  return 0;
}
