// Record files against raw SQLite on the same schema, collation and transaction grouping:
// inserting 100,000 records into an empty file in transactions of 1,000 (twice as many rounds
// as the other measures, as each is short), then, on 1,000,000 records, reading them all in the
// order of a text key, 50,000 GETs by key at random, and 20,000 pages of 20 records read from
// positions sought on the text key (what a view does). Each side has its own database in a
// temporary folder; the raw side uses the tables our driver created and the same connection
// settings. Each side opens its file or connection before the clock starts (the raw side keeps
// one connection for every round, as the driver keeps its thread's); the raw inserts prepare
// their statement inside the timed part, the reads before it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "bench/clientes_bench.h"
#include "runtime/core/locale.h"
#include "runtime/data/file.h"
#include "runtime/data/storage.h"

namespace {

using namespace merix;
using namespace merix::bench;

constexpr int kRecords = kClientes;
constexpr int kInserts = 100000;  // records a round of the inserts adds
constexpr int kBatch = 1000;
constexpr int kGets = 50000;
constexpr int kPages = 20000;  // pages of 20 records a view reads from a sought position
constexpr int kPageRows = 20;

sqlite3* g_raw = nullptr;

struct Folders {
  std::string ours = MakeTempFolder(), raw = MakeTempFolder();
  ~Folders() {
    rt::CloseThreadConnection();
    sqlite3_close(g_raw);
    std::filesystem::remove_all(ours);
    std::filesystem::remove_all(raw);
  }
};
Folders* g_folders = nullptr;

// The raw side's connection with the driver's settings, opened once and kept, as the driver
// keeps its thread's connection (and so its page cache) from one measurement to the next.
sqlite3* OpenRaw() {
  if (!g_raw) g_raw = OpenRawConnection(g_folders->raw);
  return g_raw;
}

void Configure(const std::string& folder) {
  if (!rt::ConfigureStorage({folder, folder, 5000}).empty()) std::abort();
}

// Every round of the inserts starts from an empty table (not measured).
void Empty(sqlite3* db) {
  sqlite3_exec(db, "DELETE FROM \"main\".\"Clientes\"", nullptr, nullptr, nullptr);
}

void FillBoth();

// ---- ours -----------------------------------------------------------------------------------

void OursInsert(benchmark::State& state) {
  for (auto _ : state) {
    Configure(g_folders->ours);
    rt::File<Cliente> f(ClientesDecl());
    if (!f.Open()) std::abort();
    sqlite3* db = OpenRawConnection(g_folders->ours);
    Empty(db);
    sqlite3_close(db);
    auto start = std::chrono::steady_clock::now();
    AddClientes(f, kBatch, kInserts);
    Keep("insert/ours", start);
  }
}

void OursScan(benchmark::State& state) {
  FillBoth();
  Configure(g_folders->ours);
  rt::File<Cliente> f(ClientesDecl());
  if (!f.Open()) std::abort();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ScanClientes(f, kRecords));
    Keep("scan/ours", start);
  }
}

void OursGet(benchmark::State& state) {
  Configure(g_folders->ours);
  rt::File<Cliente> f(ClientesDecl());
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
    Keep("get/ours", start);
  }
}

// A name to seek: where record i's name lies in the text key.
std::string SeekName(std::mt19937& random) {
  Cliente c;
  FillCliente(c, static_cast<int>(random() % kRecords));
  return c.Nombre.Text();
}

void OursPage(benchmark::State& state) {
  Configure(g_folders->ours);
  rt::File<Cliente> f(ClientesDecl());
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
    Keep("page/ours", start);
  }
}

// ---- raw SQLite -----------------------------------------------------------------------------

// Adds records [first, end) through a raw connection, `batch` to a transaction.
void InsertRaw(sqlite3* db, int first, int end, int batch) {
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO \"main\".\"Clientes\"(\"Codigo\", \"Nombre\", \"Saldo\", "
                     "\"Fecha\", \"Cuit\") VALUES(?1, ?2, ?3, ?4, ?5)",
                     -1, &ins, nullptr);
  Cliente c;
  for (int i = first; i < end; i += batch) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int j = i; j < i + batch && j < end; ++j) {
      FillCliente(c, j);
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
  sqlite3_finalize(ins);
}

void RawInsert(benchmark::State& state) {
  for (auto _ : state) {
    {
      // The same tables, made by the driver.
      Configure(g_folders->raw);
      rt::File<Cliente> f(ClientesDecl());
      if (!f.Open()) std::abort();
      f.Close();
      rt::CloseThreadConnection();
    }
    sqlite3* db = OpenRaw();
    Empty(db);
    auto start = std::chrono::steady_clock::now();
    InsertRaw(db, 0, kInserts, kBatch);
    Keep("insert/raw", start);
  }
}

// The rest of the 1,000,000 records the reads work on, on each side, after the inserts' last
// round: the same raw inserts into the tables each side's driver made, in large transactions,
// once, before the first read measure's clock starts.
void FillBoth() {
  static bool filled = false;
  if (filled) return;
  filled = true;
  rt::CloseThreadConnection();
  for (const std::string& folder : {g_folders->ours, g_folders->raw}) {
    sqlite3* db = folder == g_folders->raw ? OpenRaw() : OpenRawConnection(folder);
    InsertRaw(db, kInserts, kRecords, 50000);
    if (db != g_raw) sqlite3_close(db);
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
  FillBoth();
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
    Keep("scan/raw", start);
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
    Keep("get/raw", start);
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
    Keep("page/raw", start);
  }
  sqlite3_finalize(q);
}

}  // namespace

int main(int argc, char** argv) {
  Folders folders;
  g_folders = &folders;
  for (int round = 0; round < 2 * Rounds(); ++round)
    RegisterTurn("insert", round, OursInsert, RawInsert);
  for (int round = 0; round < Rounds(); ++round) {
    RegisterTurn("scan", round, OursScan, RawScan);
    RegisterTurn("get", round, OursGet, RawGet);
    RegisterTurn("page", round, OursPage, RawPage);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios({"insert", "scan", "get", "page"});
  return 0;
}
