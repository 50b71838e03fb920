// Shared by the record-file and view benchmarks: the customer file they fill with 1,000,000
// rows, the raw SQLite connection of the reference side (same collation and settings as the
// driver's) and temporary folders; the figures come from bench/rounds.h.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>

#include "bench/rounds.h"
#include "runtime/core/locale.h"
#include "runtime/data/declaration.h"
#include "runtime/data/file.h"
#include "runtime/settings/identity.h"

namespace merix::bench {

inline constexpr int kClientes = 1000000;

struct Cliente {
  std::uint32_t Codigo = 0;
  core::FixedString<30> Nombre;
  std::int64_t Saldo = 0;
  std::int32_t Fecha = 0;
  double Cuit = 0;
  std::uint8_t Inactivo = 0;
};

inline const rt::FileDecl& ClientesDecl() {
  static const rt::FileDecl d = rt::RecordDecl<Cliente>("Clientes", "CLI", "Clientes")
                                    .Field("CLI:Codigo", &Cliente::Codigo)
                                    .Field("CLI:Nombre", &Cliente::Nombre)
                                    .Decimal("CLI:Saldo", &Cliente::Saldo, 7, 2)
                                    .Date("CLI:Fecha", &Cliente::Fecha)
                                    .Field("CLI:Cuit", &Cliente::Cuit)
                                    .Field("CLI:Inactivo", &Cliente::Inactivo)
                                    .Key("CLI:CLI01", "Codigo", {"CLI:Codigo"}, rt::kPrimary)
                                    .Key("CLI:CLI02", "Nombre", {"CLI:Nombre"}, rt::kDuplicates)
                                    .Build();
  return d;
}

// The values of customer i, the same on both sides: codes spread over the whole range, names in
// the Spanish order's hard cases, balances from 0 to 9,999.99, one customer in five inactive.
inline void FillCliente(Cliente& c, int i) {
  static const char* kNames[] = {"Pérez",  "Núñez",  "Álvarez", "gómez",
                                 "Ibáñez", "Zapata", "Ñandú",   "ortiz"};
  c.Codigo = static_cast<std::uint32_t>((static_cast<std::uint64_t>(i) * 7919) % kClientes + 1);
  c.Nombre = std::string(kNames[i % 8]) + " " + std::to_string(i);
  c.Saldo = (static_cast<std::int64_t>(i) * 7727) % 1000000;
  c.Fecha = 80000 + i % 3650;
  c.Cuit = 20000000000.0 + i;
  c.Inactivo = i % 5 == 0 ? 1 : 0;
}

// Adds the first `count` of the 1,000,000 customers through the driver, `batch` to a transaction.
inline void AddClientes(rt::File<Cliente>& f, int batch, int count = kClientes) {
  for (int i = 0; i < count; i += batch) {
    if (!rt::Logout(5, {&f})) std::abort();
    for (int j = i; j < i + batch && j < count; ++j) {
      FillCliente(f.rec, j);
      if (!f.Add()) std::abort();
    }
    if (!rt::Commit()) std::abort();
  }
}

// Reads every customer in the order of the name key through the driver; returns the sum of their
// balances and name lengths (so that nothing read goes unused) and aborts unless `expected`
// customers were read.
inline std::int64_t ScanClientes(rt::File<Cliente>& f, std::int64_t expected) {
  std::int64_t n = 0, sum = 0;
  f.Set(1);
  while (f.Next()) {
    ++n;
    sum += f.rec.Saldo + static_cast<std::int64_t>(f.rec.Nombre.Text().size());
  }
  if (n != expected) std::abort();
  return sum;
}

inline int Collate(void*, int n1, const void* s1, int n2, const void* s2) {
  return core::CompareText(
      std::string_view(static_cast<const char*>(s1), static_cast<std::size_t>(n1)),
      std::string_view(static_cast<const char*>(s2), static_cast<std::size_t>(n2)), true);
}

// A raw connection to the database of `folder` with the driver's settings and collation.
inline sqlite3* OpenRawConnection(const std::string& folder) {
  sqlite3* db = nullptr;
  sqlite3_open_v2((folder + "/" + rt::Identity().database).c_str(), &db,
                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_busy_timeout(db, 5000);
  sqlite3_create_collation_v2(db, "MERIX_ES", SQLITE_UTF8, nullptr, Collate, nullptr);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  return db;
}

inline std::string MakeTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "merix-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

}  // namespace merix::bench
