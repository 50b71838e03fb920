// Record files against raw SQLite on the same schema, collation and transaction grouping:
// inserting 1,000,000 records in transactions of 1,000, reading them all in the order of a text
// key, GET by key, and pages of 20 records read from positions sought on the text key (what a
// view does). Each side has its own database in a temporary folder; the raw side uses
// the tables our driver created and the same connection settings.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "runtime/core/locale.h"
#include "runtime/data/file.h"
#include "runtime/data/storage.h"

namespace {

using namespace merix;

constexpr int kRecords = 1000000;
constexpr int kBatch = 1000;
constexpr int kGets = 200000;
constexpr int kPages = 20000;  // pages of 20 records a view reads from a sought position
constexpr int kPageRows = 20;

struct Cliente {
  std::uint32_t Codigo = 0;
  core::FixedString<30> Nombre;
  std::int64_t Saldo = 0;
  std::int32_t Fecha = 0;
  double Cuit = 0;
};

const rt::FileDecl& Decl() {
  static const rt::FileDecl d = rt::RecordDecl<Cliente>("Clientes", "CLI", "Clientes")
                                    .Field("CLI:Codigo", &Cliente::Codigo)
                                    .Field("CLI:Nombre", &Cliente::Nombre)
                                    .Decimal("CLI:Saldo", &Cliente::Saldo, 7, 2)
                                    .Date("CLI:Fecha", &Cliente::Fecha)
                                    .Field("CLI:Cuit", &Cliente::Cuit)
                                    .Key("CLI:CLI01", "Codigo", {"CLI:Codigo"}, rt::kPrimary)
                                    .Key("CLI:CLI02", "Nombre", {"CLI:Nombre"}, rt::kDuplicates)
                                    .Build();
  return d;
}

// The values of record i, the same on both sides.
void Fill(Cliente& c, int i) {
  static const char* kNames[] = {"Pérez",  "Núñez",  "Álvarez", "gómez",
                                 "Ibáñez", "Zapata", "Ñandú",   "ortiz"};
  c.Codigo = static_cast<std::uint32_t>((static_cast<std::uint64_t>(i) * 7919) % kRecords + 1);
  c.Nombre = std::string(kNames[i % 8]) + " " + std::to_string(i);
  c.Saldo = i * 37;
  c.Fecha = 80000 + i % 3650;
  c.Cuit = 20000000000.0 + i;
}

std::map<std::string, double> g_seconds;

sqlite3* g_raw = nullptr;

struct Folders {
  std::string ours, raw;
  Folders() {
    for (auto* s : {&ours, &raw}) {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "merix-bench-XXXXXX").string();
      if (!mkdtemp(pattern.data())) std::abort();
      *s = pattern;
    }
  }
  ~Folders() {
    rt::CloseThreadConnection();
    sqlite3_close(g_raw);
    std::filesystem::remove_all(ours);
    std::filesystem::remove_all(raw);
  }
};
Folders* g_folders = nullptr;

int Collate(void*, int n1, const void* s1, int n2, const void* s2) {
  return core::CompareText(
      std::string_view(static_cast<const char*>(s1), static_cast<std::size_t>(n1)),
      std::string_view(static_cast<const char*>(s2), static_cast<std::size_t>(n2)), true);
}

// The raw side's connection with the driver's settings, opened once and kept, as the driver
// keeps its thread's connection (and so its page cache) from one measurement to the next.
sqlite3* OpenRaw() {
  if (g_raw) return g_raw;
  sqlite3_open_v2((g_folders->raw + "/MERIX.db").c_str(), &g_raw,
                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_busy_timeout(g_raw, 5000);
  sqlite3_create_collation_v2(g_raw, "MERIX_ES", SQLITE_UTF8, nullptr, Collate, nullptr);
  sqlite3_exec(g_raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr,
               nullptr);
  return g_raw;
}

void Configure(const std::string& folder) {
  if (!rt::ConfigureStorage({folder, folder, 5000}).empty()) std::abort();
}

// ---- ours -----------------------------------------------------------------------------------

void OursInsert(benchmark::State& state) {
  for (auto _ : state) {
    Configure(g_folders->ours);
    rt::File<Cliente> f(Decl());
    if (!f.Open()) std::abort();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRecords; i += kBatch) {
      rt::Logout(5, {&f});
      for (int j = i; j < i + kBatch; ++j) {
        Fill(f.rec, j);
        if (!f.Add()) std::abort();
      }
      rt::Commit();
    }
    g_seconds["insert/ours"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
}

void OursScan(benchmark::State& state) {
  Configure(g_folders->ours);
  rt::File<Cliente> f(Decl());
  if (!f.Open()) std::abort();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::int64_t n = 0, sum = 0;
    f.Set(1);
    while (f.Next()) {
      ++n;
      sum += f.rec.Saldo + static_cast<std::int64_t>(f.rec.Nombre.Text().size());
    }
    if (n != kRecords) std::abort();
    benchmark::DoNotOptimize(sum);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto& best = g_seconds["scan/ours"];
    if (best == 0 || s < best) best = s;
  }
}

void OursGet(benchmark::State& state) {
  Configure(g_folders->ours);
  rt::File<Cliente> f(Decl());
  if (!f.Open()) std::abort();
  for (auto _ : state) {
    std::mt19937 random(7);
    auto start = std::chrono::steady_clock::now();
    std::int64_t sum = 0;
    for (int i = 0; i < kGets; ++i) {
      f.rec.Codigo = static_cast<std::uint32_t>(random() % kRecords + 1);
      if (!f.Get(0)) std::abort();
      sum += f.rec.Saldo;
    }
    benchmark::DoNotOptimize(sum);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto& best = g_seconds["get/ours"];
    if (best == 0 || s < best) best = s;
  }
}

// A name to seek: where record i's name lies in the text key.
std::string SeekName(std::mt19937& random) {
  Cliente c;
  Fill(c, static_cast<int>(random() % kRecords));
  return c.Nombre.Text();
}

void OursPage(benchmark::State& state) {
  Configure(g_folders->ours);
  rt::File<Cliente> f(Decl());
  if (!f.Open()) std::abort();
  for (auto _ : state) {
    std::mt19937 random(11);
    auto start = std::chrono::steady_clock::now();
    std::int64_t sum = 0;
    for (int i = 0; i < kPages; ++i) {
      f.rec.Nombre = SeekName(random);
      f.SetAt(1);
      for (int r = 0; r < kPageRows && f.Next(); ++r) sum += f.rec.Saldo;
    }
    benchmark::DoNotOptimize(sum);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto& best = g_seconds["page/ours"];
    if (best == 0 || s < best) best = s;
  }
}

// ---- raw SQLite -----------------------------------------------------------------------------

void RawInsert(benchmark::State& state) {
  for (auto _ : state) {
    {
      // The same tables, made by the driver.
      Configure(g_folders->raw);
      rt::File<Cliente> f(Decl());
      if (!f.Open()) std::abort();
      f.Close();
      rt::CloseThreadConnection();
    }
    sqlite3* db = OpenRaw();
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO \"main\".\"Clientes\"(\"Codigo\", \"Nombre\", \"Saldo\", "
                       "\"Fecha\", \"Cuit\") VALUES(?1, ?2, ?3, ?4, ?5)",
                       -1, &ins, nullptr);
    Cliente c;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRecords; i += kBatch) {
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      for (int j = i; j < i + kBatch; ++j) {
        Fill(c, j);
        sqlite3_bind_int64(ins, 1, c.Codigo);
        const std::string& name = c.Nombre.Text();
        sqlite3_bind_text(ins, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_bind_int64(ins, 3, c.Saldo);
        sqlite3_bind_int64(ins, 4, c.Fecha);
        sqlite3_bind_double(ins, 5, c.Cuit);
        if (sqlite3_step(ins) != SQLITE_DONE) std::abort();
        sqlite3_reset(ins);
      }
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    g_seconds["insert/raw"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sqlite3_finalize(ins);
  }
}

// Reads a row into the record the way a hand-written program would.
void ReadRow(sqlite3_stmt* s, Cliente& c) {
  c.Codigo = static_cast<std::uint32_t>(sqlite3_column_int64(s, 2));
  c.Nombre = std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)),
                              static_cast<std::size_t>(sqlite3_column_bytes(s, 3)));
  c.Saldo = sqlite3_column_int64(s, 4);
  c.Fecha = static_cast<std::int32_t>(sqlite3_column_int64(s, 5));
  c.Cuit = sqlite3_column_double(s, 6);
}

void RawScan(benchmark::State& state) {
  sqlite3* db = OpenRaw();
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT rowid, \"_ver\", \"Codigo\", \"Nombre\", \"Saldo\", \"Fecha\", "
                     "\"Cuit\" FROM \"main\".\"Clientes\" "
                     "ORDER BY \"Nombre\" COLLATE MERIX_ES, rowid",
                     -1, &q, nullptr);
  Cliente c;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::int64_t n = 0, sum = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
      ReadRow(q, c);
      ++n;
      sum += c.Saldo + static_cast<std::int64_t>(c.Nombre.Text().size());
    }
    sqlite3_reset(q);
    if (n != kRecords) std::abort();
    benchmark::DoNotOptimize(sum);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto& best = g_seconds["scan/raw"];
    if (best == 0 || s < best) best = s;
  }
  sqlite3_finalize(q);
}

void RawGet(benchmark::State& state) {
  sqlite3* db = OpenRaw();
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT rowid, \"_ver\", \"Codigo\", \"Nombre\", \"Saldo\", \"Fecha\", "
                     "\"Cuit\" FROM \"main\".\"Clientes\" "
                     "WHERE \"Codigo\" = ?1 ORDER BY \"Codigo\", rowid LIMIT 1",
                     -1, &q, nullptr);
  Cliente c;
  for (auto _ : state) {
    std::mt19937 random(7);
    auto start = std::chrono::steady_clock::now();
    std::int64_t sum = 0;
    for (int i = 0; i < kGets; ++i) {
      sqlite3_bind_int64(q, 1, static_cast<std::int64_t>(random() % kRecords + 1));
      if (sqlite3_step(q) != SQLITE_ROW) std::abort();
      ReadRow(q, c);
      sum += c.Saldo;
      sqlite3_reset(q);
    }
    benchmark::DoNotOptimize(sum);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto& best = g_seconds["get/raw"];
    if (best == 0 || s < best) best = s;
  }
  sqlite3_finalize(q);
}

void RawPage(benchmark::State& state) {
  sqlite3* db = OpenRaw();
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(
      db,
      "SELECT rowid, \"_ver\", \"Codigo\", \"Nombre\", \"Saldo\", \"Fecha\", \"Cuit\" FROM "
      "\"main\".\"Clientes\" WHERE (\"Nombre\") >= (?1) ORDER BY \"Nombre\", rowid",
      -1, &q, nullptr);
  Cliente c;
  for (auto _ : state) {
    std::mt19937 random(11);
    auto start = std::chrono::steady_clock::now();
    std::int64_t sum = 0;
    for (int i = 0; i < kPages; ++i) {
      std::string name = SeekName(random);
      sqlite3_bind_text(q, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
      for (int r = 0; r < kPageRows && sqlite3_step(q) == SQLITE_ROW; ++r) {
        ReadRow(q, c);
        sum += c.Saldo;
      }
      sqlite3_reset(q);
    }
    benchmark::DoNotOptimize(sum);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto& best = g_seconds["page/raw"];
    if (best == 0 || s < best) best = s;
  }
  sqlite3_finalize(q);
}

}  // namespace

int main(int argc, char** argv) {
  Folders folders;
  g_folders = &folders;
  benchmark::RegisterBenchmark("insert/raw", RawInsert)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("insert/ours", OursInsert)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  for (int round = 0; round < 3; ++round) {
    benchmark::RegisterBenchmark("scan/raw", RawScan)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("scan/ours", OursScan)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("get/raw", RawGet)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("get/ours", OursGet)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("page/raw", RawPage)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("page/ours", OursPage)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const char* op : {"insert", "scan", "get", "page"}) {
    double ours = g_seconds[std::string(op) + "/ours"], raw = g_seconds[std::string(op) + "/raw"];
    std::printf("ratio %s %.3f\n", op, raw > 0 ? ours / raw : 0.0);
  }
  return 0;
}
