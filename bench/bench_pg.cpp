// Record files on a database server against hand-written libpq, on a throwaway cluster started
// here (scripts/pg-cluster) whose settings are printed first. Each side has its own database of
// the cluster; the reference works on the very tables our driver created in its database (the
// same columns, sort keys and indexes), with prepared statements and binary results:
//   - insert: 10,000 customers a round in transactions of 1,000, one round trip per record
//     that gives back the new record's place, or no row for a duplicate key (which leaves the
//     transaction going), each round the next customers of the 1,000,000 (the rest are copied in
//     afterwards, not measured, for the other measures);
//   - scan: every customer in name order, in the keyset batches the store reads (64 rows, then
//     twice as many each time up to 2,048), one round trip per batch;
//   - get: customers by code, uniform at random, one round trip each;
//   - page: pages of 20 customers from a random name on, passing a filter of about 10 %
//     evaluated in C++, each with its day's exchange rate (a joined file): our view joins on
//     the server; the reference reads batches as the scan does, then the rates of the page's
//     rows in one more round trip;
//   - writes: one transaction of 1,000 updates (a balance changed) and 1,000 deletes of
//     customers read by code, each round on customers of its own; the reference reads each
//     customer by code and updates or deletes it by its place and version, statement by
//     statement as the driver must (each write may fail and must be told at once), each write
//     taking the record's hold lock (a record another station holds is not written) and a
//     deletion the record's priming mark with it. Measured last: the rows it deletes are gone
//     for the other measures.
// Every writing transaction takes the data set's writer lock first, on both sides.
// Each round of a measure runs both sides in turns piece by piece (Round), after a warm-up round
// of each that no figure reads, on the quietest processor at its start with the server processes
// of both databases; the server does no background work of its own meanwhile
// (ThrowawayCluster::Quiet), and the databases are settled once the customers are all in.
// MERIX_BENCH_PG_REGISTROS: fewer customers, for a quick run or a run under a profiler;
// --benchmark_filter=<regex>: only the measures whose "<name>/ours" it finds.
#include <benchmark/benchmark.h>
#include <endian.h>
#include <libpq-fe.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "bench/clientes_bench.h"
#include "bench/pg_cluster.h"
#include "runtime/core/locale.h"
#include "runtime/data/file.h"
#include "runtime/data/storage.h"
#include "runtime/data/view.h"

namespace {

using namespace merix;
using namespace merix::bench;

constexpr int kBatch = 1000;
constexpr int kInserts = 10000;  // customers a round of the inserts adds
constexpr int kWrites = 1000;    // updates, and as many deletes, in one transaction
constexpr int kGets = 50000;
constexpr int kPages = 2000;
constexpr int kPageRows = 20;
constexpr int kFirstBatch = 64;  // the store's keyset batches: the first, and the largest
constexpr int kMostBatch = 2048;
constexpr int kDays = 3650;  // the exchange rates: one a day over the customers' dates
// Customers with a balance of at least 9,000.00 (balances run from 0 to 9,999.99): one in ten.
constexpr const char* kFilter = "CLI:Saldo >= 9000";
constexpr std::int64_t kLeastSaldo = 900000;

// The joined file: the exchange rate of each day, by date.
struct Cotizacion {
  std::int32_t Fecha = 0;
  std::int64_t Valor = 0;
};

const rt::FileDecl& CotizacionesDecl() {
  static const rt::FileDecl d = rt::RecordDecl<Cotizacion>("Cotizaciones", "COT", "Cotizaciones")
                                    .Date("COT:Fecha", &Cotizacion::Fecha)
                                    .Decimal("COT:Valor", &Cotizacion::Valor, 8, 4)
                                    .Key("COT:COT01", "Fecha", {"COT:Fecha"}, rt::kPrimary)
                                    .Build();
  return d;
}

constexpr const char* kOursDatabase = "merix_ours";
constexpr const char* kRawDatabase = "merix_raw";

struct Setup {
  int records = kClientes;
  std::string work;  // the work files' folder (none are used)
  std::string ours, raw;
  PGconn* conn = nullptr;            // the reference's
  std::vector<std::uint32_t> codes;  // the codes the gets read
  std::vector<std::string> names;    // the names the pages start from
  // "page/ours": what each side read, compared at the end. Kept here, the sums also keep the
  // compiler from dropping the reads (benchmark::DoNotOptimize on a local sum gave wrong sums
  // with GCC 12 at -O2 and -O3).
  std::map<std::string, std::int64_t> sums;
  int inserted = 0;  // the customers the inserts added: the first ones
};
Setup g;

void Configure(const std::string& server) {
  if (!rt::ConfigureStorage({g.work, g.work, 5000, server, {}}).empty()) std::abort();
}

// The same exchange rates on each side, through the driver (not measured).
void AddCotizaciones(rt::File<Cotizacion>& f) {
  if (!rt::Logout(5, {&f})) std::abort();
  for (int d = 0; d < kDays; ++d) {
    f.rec.Fecha = 80000 + d;
    f.rec.Valor = 1000000 + d * 37;
    if (!f.Add()) std::abort();
  }
  if (!rt::Commit()) std::abort();
}

// ---- hand-written libpq -----------------------------------------------------------------------

constexpr Oid kInt8 = 20, kText = 25, kFloat8 = 701, kBytea = 17;

// The customers' columns as the driver laid them out, and the name's sort key.
constexpr const char* kColumns =
    "\"_pos\", \"_ver\", \"Codigo\", \"Nombre\", \"Saldo\", \"Fecha\", \"Cuit\", \"Inactivo\"";
constexpr const char* kTable = "\"merix\".\"Clientes\"";

void Prepare(const char* name, const std::string& sql, std::vector<Oid> types) {
  PGresult* r = PQprepare(g.conn, name, sql.c_str(), static_cast<int>(types.size()), types.data());
  if (PQresultStatus(r) != PGRES_COMMAND_OK) {
    std::fprintf(stderr, "%s: %s", name, PQerrorMessage(g.conn));
    std::abort();
  }
  PQclear(r);
}

void PrepareReference() {
  const std::string select = std::string("SELECT ") + kColumns + ", \"_kc_Nombre\" FROM " + kTable;
  const std::string order = " ORDER BY \"_kc_Nombre\", \"_pos\" LIMIT $1";
  // A duplicate key gives no row back rather than an error that would end the transaction (a
  // program goes on after it), and the new record's place comes back for its later writes.
  Prepare("insert",
          std::string("INSERT INTO ") + kTable +
              "(\"Codigo\", \"Nombre\", \"Saldo\", \"Fecha\", \"Cuit\", \"Inactivo\", "
              "\"_kc_Nombre\") VALUES($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING "
              "RETURNING \"_pos\"",
          {kInt8, kText, kInt8, kInt8, kFloat8, kInt8, kBytea});
  Prepare("first", select + order, {kInt8});
  Prepare("after", select + " WHERE (\"_kc_Nombre\", \"_pos\") > ($2, $3)" + order,
          {kInt8, kBytea, kInt8});
  Prepare("from", select + " WHERE (\"_kc_Nombre\") >= ($2)" + order, {kInt8, kBytea});
  Prepare("get",
          std::string("SELECT ") + kColumns + " FROM " + kTable +
              " WHERE \"Codigo\" = $1 ORDER BY \"Codigo\", \"_pos\" LIMIT 1",
          {kInt8});
  // A record another station holds is not written: each write takes the record's hold lock for
  // its transaction. A deleted record's priming mark, if any, goes with it.
  const std::string held = " AND pg_try_advisory_xact_lock(1, $1::int4)";
  Prepare("update",
          std::string("UPDATE ") + kTable +
              " SET \"_ver\" = \"_ver\" + 1, \"Saldo\" = $3 WHERE \"_pos\" = $1 AND \"_ver\" = $2" +
              held + " RETURNING \"_ver\"",
          {kInt8, kInt8, kInt8});
  Prepare("delete",
          std::string("WITH x AS (DELETE FROM ") + kTable +
              " WHERE \"_pos\" = $1 AND \"_ver\" = $2" + held +
              " RETURNING \"_pos\"), m AS (DELETE FROM \"merix\".\"merix_primados\" WHERE tabla = "
              "'Clientes' AND fila = $1 AND EXISTS(SELECT FROM x)) SELECT count(*) FROM x",
          {kInt8, kInt8});
  Prepare("rates",
          "SELECT \"_pos\", \"_ver\", \"Fecha\", \"Valor\" FROM \"merix\".\"Cotizaciones\" "
          "WHERE \"Fecha\" = ANY($1::bigint[])",
          {});
}

// Parameters in binary form: integers and reals big-endian in a slot each, texts and byte
// strings pointed at.
struct Params {
  std::uint64_t slots[8];
  const char* values[8];
  int lengths[8];
  int formats[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  int n = 0;
  Params& Int(std::int64_t v) {
    slots[n] = htobe64(static_cast<std::uint64_t>(v));
    return Slot();
  }
  Params& Real(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    slots[n] = htobe64(bits);
    return Slot();
  }
  Params& Bytes(std::string_view v) {
    values[n] = v.data();
    lengths[n++] = static_cast<int>(v.size());
    return *this;
  }
  Params& Slot() {
    values[n] = reinterpret_cast<const char*>(&slots[n]);
    lengths[n++] = 8;
    return *this;
  }
};

PGresult* Run(const char* statement, const Params& p, ExecStatusType expect = PGRES_TUPLES_OK) {
  PGresult* r = PQexecPrepared(g.conn, statement, p.n, p.values, p.lengths, p.formats, 1);
  if (PQresultStatus(r) != expect) {
    std::fprintf(stderr, "%s: %s", statement, PQerrorMessage(g.conn));
    std::abort();
  }
  return r;
}

void Exec(const char* sql) {
  PGresult* r = PQexec(g.conn, sql);
  if (PQresultStatus(r) != PGRES_COMMAND_OK) std::abort();
  PQclear(r);
}

// A writing transaction: BEGIN and the data set's writer lock, which every writer takes so that
// writers follow one another, in one round trip, with a bounded wait for it.
void Begin() {
  Exec(
      "BEGIN; SET LOCAL lock_timeout = 5000; SELECT pg_advisory_xact_lock(0, -1); SET LOCAL "
      "lock_timeout = 5000");
}

std::int64_t Int(const PGresult* r, int row, int column) {
  std::uint64_t v;
  std::memcpy(&v, PQgetvalue(r, row, column), 8);
  return static_cast<std::int64_t>(be64toh(v));
}

double Real(const PGresult* r, int row, int column) {
  std::uint64_t bits = static_cast<std::uint64_t>(Int(r, row, column));
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

std::string_view Bytes(const PGresult* r, int row, int column) {
  return {PQgetvalue(r, row, column), static_cast<std::size_t>(PQgetlength(r, row, column))};
}

void ReadRow(const PGresult* r, int row, Cliente& c) {
  c.Codigo = static_cast<std::uint32_t>(Int(r, row, 2));
  c.Nombre = Bytes(r, row, 3);
  c.Saldo = Int(r, row, 4);
  c.Fecha = static_cast<std::int32_t>(Int(r, row, 5));
  c.Cuit = Real(r, row, 6);
  c.Inactivo = static_cast<std::uint8_t>(Int(r, row, 7));
}

// The batch after the last row of `r`, twice as large as it (up to the largest).
PGresult* NextBatch(PGresult* r, int& limit) {
  const int last = PQntuples(r) - 1;
  limit = std::min(limit * 2, kMostBatch);
  PGresult* next = Run("after", Params().Int(limit).Bytes(Bytes(r, last, 8)).Int(Int(r, last, 0)));
  PQclear(r);
  return next;
}

// ---- the measures -----------------------------------------------------------------------------

// The server processes that serve the two databases, which each round moves with the program to
// the quietest processor (MoveKeptProgramToQuietest): kept on the one the program drew at its
// start, the writes took 250-280 ms a round in two passes of a run and 150 ms in the third, and
// ours lost more on the slow processor (1.26-1.31 a round against 1.05-1.29), so that the figure
// followed the processors the passes drew (1.146, 1.297 and 1.255 in three runs).
std::vector<pid_t> ServerProcesses() {
  PGresult* r = PQexec(g.conn, ("SELECT pid FROM pg_stat_activity WHERE datname IN ('" +
                                std::string(kOursDatabase) + "', '" + kRawDatabase + "')")
                                   .c_str());
  if (PQresultStatus(r) != PGRES_TUPLES_OK) std::abort();
  std::vector<pid_t> pids;
  for (int i = 0; i < PQntuples(r); ++i)
    pids.push_back(static_cast<pid_t>(std::atol(PQgetvalue(r, i, 0))));
  PQclear(r);
  return pids;
}

// One round of `name` (turn `turn` of Turns(): the warm-ups are kept apart): the sides take turns
// piece by piece, each piece going on where that side's last one stopped, so that a busy moment of
// the machine falls on both sides of the round alike; rounds of one side after the other let it
// fall on one. The side that goes first changes piece by piece (ours, reference, reference, ours,
// ...): the second finds in the server's and the processor's caches what the first has just read.
// Records the sums under "<name>/ours" and "<name>/raw" and prints them.
template <class Ours, class Raw>
void Round(const std::string& name, int turn, int pieces, Ours&& ours, Raw&& raw) {
  MoveKeptProgramToQuietest(ServerProcesses());
  double a = 0, b = 0;
  for (int i = 0; i < pieces; ++i) {
    if (i % 2 == 0) a += Timed([&] { ours(i); });
    b += Timed([&] { raw(i); });
    if (i % 2 != 0) a += Timed([&] { ours(i); });
  }
  Record(KeptAs(name + "/ours", turn), a);
  Record(KeptAs(name + "/raw", turn), b);
  std::printf("%-10s %-8s ours %8.1f ms  raw %8.1f ms\n", name.c_str(),
              turn < kWarmupRounds ? "warm-up" : "", a * 1000, b * 1000);
  std::fflush(stdout);
}

// The customers round `turn` of the inserts adds: the next ones, the same on both sides.
struct Slice {
  int first, end;
};
Slice InsertsOfRound(int turn) {
  const int each = std::max(1, std::min(kInserts, g.records / Turns()));
  return {std::min(g.records, turn * each), std::min(g.records, (turn + 1) * each)};
}

// A piece: one transaction of (up to) 1,000 customers.
void Insert(int turn) {
  const Slice slice = InsertsOfRound(turn);
  const int pieces = (slice.end - slice.first + kBatch - 1) / kBatch;
  rt::File<Cliente> f(ClientesDecl());
  if (!f.Open()) std::abort();
  Cliente c;
  g.inserted = slice.end;
  Round(
      "pg-insert", turn, pieces,
      [&](int piece) {
        const int first = slice.first + piece * kBatch, end = std::min(slice.end, first + kBatch);
        if (!rt::Logout(5, {&f})) std::abort();
        for (int j = first; j < end; ++j) {
          FillCliente(f.rec, j);
          if (!f.Add()) std::abort();
        }
        if (!rt::Commit()) std::abort();
      },
      // An ADD must report a duplicate key when it is made, so a program cannot gather a
      // transaction's inserts into one statement: one round trip per record, as the driver does.
      [&](int piece) {
        const int first = slice.first + piece * kBatch, end = std::min(slice.end, first + kBatch);
        Begin();
        for (int j = first; j < end; ++j) {
          FillCliente(c, j);
          const std::string& name = c.Nombre.Text();
          const std::string key = core::SortKey(name, true);
          PGresult* r = Run("insert", Params()
                                          .Int(c.Codigo)
                                          .Bytes(name)
                                          .Int(c.Saldo)
                                          .Int(c.Fecha)
                                          .Real(c.Cuit)
                                          .Int(c.Inactivo)
                                          .Bytes(key));
          if (PQntuples(r) != 1 || Int(r, 0, 0) <= 0) std::abort();
          PQclear(r);
        }
        Exec("COMMIT");
      });
}

// One pass over every customer in name order on each side, read in pieces of 65,536 customers;
// the reference's batches go on from piece to piece as the store's do.
void Scan(int turn) {
  constexpr int kPiece = 65536;
  rt::File<Cliente> f(ClientesDecl());
  if (!f.Open()) std::abort();
  std::int64_t ours_n = 0, ours_sum = 0, raw_n = 0, raw_sum = 0;
  bool ours_more = true, raw_more = true;
  PGresult* r = nullptr;
  int limit = kFirstBatch, next = 0;
  Cliente c;
  Round(
      "pg-scan", turn, g.records / kPiece + 1,
      [&](int piece) {
        if (piece == 0) f.Set(1);
        for (int i = 0; i < kPiece && (ours_more = f.Next()); ++i) {
          ++ours_n;
          ours_sum += f.rec.Saldo + static_cast<std::int64_t>(f.rec.Nombre.Text().size());
        }
      },
      [&](int piece) {
        if (piece == 0) r = Run("first", Params().Int(limit));
        for (int i = 0; i < kPiece && raw_more; ++i) {
          if (next == PQntuples(r)) {
            if (PQntuples(r) < limit) {
              raw_more = false;
              break;
            }
            r = NextBatch(r, limit);
            next = 0;
            if (PQntuples(r) == 0) {
              raw_more = false;
              break;
            }
          }
          ReadRow(r, next++, c);
          ++raw_n;
          raw_sum += c.Saldo + static_cast<std::int64_t>(c.Nombre.Text().size());
        }
      });
  PQclear(r);
  if (ours_more || raw_more || ours_n != g.records || raw_n != g.records) std::abort();
  g.sums["scan/ours"] = ours_sum;
  g.sums["scan/raw"] = raw_sum;
}

// Customers by code, uniform at random, in pieces of 2,500.
void Get(int turn) {
  constexpr int kPiece = 2500;
  rt::File<Cliente> f(ClientesDecl());
  if (!f.Open()) std::abort();
  std::int64_t ours_sum = 0, raw_sum = 0;
  Cliente c;
  Round(
      "pg-get", turn, kGets / kPiece,
      [&](int piece) {
        for (int i = piece * kPiece; i < (piece + 1) * kPiece; ++i) {
          f.rec.Codigo = g.codes[static_cast<std::size_t>(i)];
          if (!f.Get(0)) std::abort();
          ours_sum += f.rec.Saldo;
        }
      },
      [&](int piece) {
        for (int i = piece * kPiece; i < (piece + 1) * kPiece; ++i) {
          PGresult* r = Run("get", Params().Int(g.codes[static_cast<std::size_t>(i)]));
          if (PQntuples(r) != 1) std::abort();
          ReadRow(r, 0, c);
          PQclear(r);
          raw_sum += c.Saldo;
        }
      });
  g.sums["get/ours"] = ours_sum;
  g.sums["get/raw"] = raw_sum;
}

// Pages in pieces of 100. The reference's page: the first rows from the name on that pass the
// filter, read in batches, then the exchange rates of their dates in one round trip.
void Page(int turn) {
  constexpr int kPiece = 100;
  rt::File<Cliente> f(ClientesDecl());
  rt::File<Cotizacion> cot(CotizacionesDecl());
  if (!f.Open() || !cot.Open()) std::abort();
  rt::View v(f);
  if (!v.Join(cot, 0, {"CLI:Fecha"}) || !v.SetOrder(1)) std::abort();
  v.SetFilter("Filtro_1", kFilter);
  if (!v.ApplyFilter()) std::abort();
  std::int64_t ours_sum = 0, raw_sum = 0;
  std::vector<Cliente> page;
  Round(
      "pg-page", turn, kPages / kPiece,
      [&](int piece) {
        for (int i = piece * kPiece; i < (piece + 1) * kPiece; ++i) {
          if (!v.Seek({g.names[static_cast<std::size_t>(i)]})) std::abort();
          v.ReadPage(kPageRows, false, [&] { ours_sum += f.rec.Saldo + cot.rec.Valor; });
        }
      },
      [&](int piece) {
        for (int i = piece * kPiece; i < (piece + 1) * kPiece; ++i) {
          page.clear();
          int limit = kFirstBatch;
          const std::string key = core::SortKey(g.names[static_cast<std::size_t>(i)], true);
          PGresult* r = Run("from", Params().Int(limit).Bytes(key));
          for (;;) {
            const int rows = PQntuples(r);
            for (int j = 0; j < rows && page.size() < kPageRows; ++j) {
              if (Int(r, j, 4) < kLeastSaldo) continue;
              page.emplace_back();
              ReadRow(r, j, page.back());
            }
            if (page.size() == kPageRows || rows < limit) break;
            r = NextBatch(r, limit);
          }
          PQclear(r);
          if (page.empty()) continue;
          std::string dates = "{";
          for (const Cliente& c : page) dates += std::to_string(c.Fecha) + ",";
          dates.back() = '}';
          const char* values[] = {dates.c_str()};
          PGresult* rates = PQexecPrepared(g.conn, "rates", 1, values, nullptr, nullptr, 1);
          if (PQresultStatus(rates) != PGRES_TUPLES_OK) std::abort();
          std::map<std::int32_t, std::int64_t> valor;
          for (int j = 0; j < PQntuples(rates); ++j)
            valor[static_cast<std::int32_t>(Int(rates, j, 2))] = Int(rates, j, 3);
          PQclear(rates);
          for (const Cliente& c : page) raw_sum += c.Saldo + valor[c.Fecha];
        }
      });
  g.sums["page/ours"] = ours_sum;
  g.sums["page/raw"] = raw_sum;
}

// The customers round `turn` of the writes updates and deletes: the last ones filled, 2,000 more
// each round.
struct Writes {
  std::vector<std::uint32_t> updates, deletes;
};
Writes WritesOfRound(int turn) {
  Writes w;
  Cliente c;
  const int first = g.records - 2 * kWrites * (turn + 1);
  if (first < 0) std::abort();
  for (int i = 0; i < kWrites; ++i) {
    FillCliente(c, first + i);
    w.updates.push_back(c.Codigo);
    FillCliente(c, first + kWrites + i);
    w.deletes.push_back(c.Codigo);
  }
  return w;
}

// One transaction on each side, in pieces of 100 writes: the updates, then the deletes. The
// reference reads each customer by code and updates or deletes it by its place and version,
// statement by statement as the driver must (each write may fail and must be told at once).
void Write(int turn) {
  constexpr int kPiece = 100;
  const Writes w = WritesOfRound(turn);
  const int pieces = 2 * kWrites / kPiece;
  const auto code = [&](int i) {
    return i < kWrites ? w.updates[static_cast<std::size_t>(i)]
                       : w.deletes[static_cast<std::size_t>(i - kWrites)];
  };
  rt::File<Cliente> f(ClientesDecl());
  if (!f.Open()) std::abort();
  Cliente c;
  Round(
      "pg-writes", turn, pieces,
      [&](int piece) {
        if (piece == 0 && !rt::Logout(5, {&f})) std::abort();
        for (int i = piece * kPiece; i < (piece + 1) * kPiece; ++i) {
          f.rec.Codigo = code(i);
          if (!f.Get(0)) std::abort();
          if (i < kWrites) {
            f.rec.Saldo += 1;
            if (!f.Put()) std::abort();
          } else if (!f.Delete()) {
            std::abort();
          }
        }
        if (piece == pieces - 1 && !rt::Commit()) std::abort();
      },
      [&](int piece) {
        if (piece == 0) Begin();
        for (int i = piece * kPiece; i < (piece + 1) * kPiece; ++i) {
          PGresult* r = Run("get", Params().Int(code(i)));
          if (PQntuples(r) != 1) std::abort();
          const std::int64_t pos = Int(r, 0, 0), ver = Int(r, 0, 1);
          ReadRow(r, 0, c);
          PQclear(r);
          if (i < kWrites) {
            r = Run("update", Params().Int(pos).Int(ver).Int(c.Saldo + 1));
            if (PQntuples(r) != 1) std::abort();
          } else {
            r = Run("delete", Params().Int(pos).Int(ver));
            if (Int(r, 0, 0) != 1) std::abort();
          }
          PQclear(r);
        }
        if (piece == pieces - 1) Exec("COMMIT");
      });
}

// ---- the run ----------------------------------------------------------------------------------

// Copies customers [first, g.records) into the database `server` in one COPY (not measured):
// the same columns and sort keys the inserts write, so that the reads work on every customer.
void CopyRest(const std::string& server, int first) {
  PGconn* conn = PQconnectdb(server.c_str());
  if (PQstatus(conn) != CONNECTION_OK || PQsetClientEncoding(conn, "UTF8") != 0) std::abort();
  PGresult* r = PQexec(conn,
                       "COPY \"merix\".\"Clientes\"(\"Codigo\", \"Nombre\", \"Saldo\", "
                       "\"Fecha\", \"Cuit\", \"Inactivo\", \"_kc_Nombre\") FROM STDIN");
  if (PQresultStatus(r) != PGRES_COPY_IN) std::abort();
  PQclear(r);
  static const char kHex[] = "0123456789abcdef";
  Cliente c;
  std::string lines;
  for (int i = first; i < g.records; ++i) {
    FillCliente(c, i);
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "%u\t%s\t%lld\t%d\t%.17g\t%d\t\\\\x", c.Codigo,
                  c.Nombre.Text().c_str(), static_cast<long long>(c.Saldo), c.Fecha, c.Cuit,
                  c.Inactivo);
    lines += numbers;
    for (unsigned char b : core::SortKey(c.Nombre.Text(), true)) {
      lines += kHex[b >> 4];
      lines += kHex[b & 15];
    }
    lines += '\n';
    if (lines.size() > (1 << 20) || i + 1 == g.records) {
      if (PQputCopyData(conn, lines.data(), static_cast<int>(lines.size())) != 1) std::abort();
      lines.clear();
    }
  }
  if (PQputCopyEnd(conn, nullptr) != 1) std::abort();
  r = PQgetResult(conn);
  if (PQresultStatus(r) != PGRES_COMMAND_OK) {
    std::fprintf(stderr, "COPY: %s", PQerrorMessage(conn));
    std::abort();
  }
  PQclear(r);
  PQfinish(conn);
}

// The customers the inserts did not add, on both sides, in one COPY each; then the databases are
// settled (vacuumed, analyzed and checkpointed), so that the measures find the same state on both
// sides and none pays for hint bits, statistics or a checkpoint of the other's rows.
void FillRest(ThrowawayCluster& cluster) {
  for (const std::string& server : {g.raw, g.ours}) CopyRest(server, g.inserted);
  cluster.Settle({g.raw, g.ours});
}

// The tables on each side, made by the driver, with the same exchange rates; the reference's
// connection with its statements; the codes and names the gets and pages read.
void Prepare(ThrowawayCluster& cluster) {
  g.ours = cluster.NewDatabase(kOursDatabase);
  g.raw = cluster.NewDatabase(kRawDatabase);
  for (const std::string& server : {g.raw, g.ours}) {
    Configure(server);
    rt::File<Cliente> f(ClientesDecl());
    rt::File<Cotizacion> cot(CotizacionesDecl());
    if (!f.Open() || !cot.Open()) std::abort();
    AddCotizaciones(cot);
  }
  g.conn = PQconnectdb(g.raw.c_str());
  if (PQstatus(g.conn) != CONNECTION_OK) std::abort();
  PrepareReference();
  std::mt19937 random(7);
  Cliente c;
  for (int i = 0; i < kGets; ++i) {
    FillCliente(c, static_cast<int>(random() % static_cast<unsigned>(g.records)));
    g.codes.push_back(c.Codigo);
  }
  for (int i = 0; i < kPages; ++i) {
    FillCliente(c, static_cast<int>(random() % static_cast<unsigned>(g.records)));
    g.names.push_back(c.Nombre.Text());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The program and the server's processes, which inherit it, on one processor: each round trip
  // then hands the processor over rather than waking an idle one, whose time moved with what the
  // host did and with where the scheduler put each side's server process, round by round. Each
  // round then moves them all to the quietest processor (Round).
  KeepToOneProcessor();
  ThrowawayCluster cluster(MERIX_PG_CLUSTER_SCRIPT);
  if (cluster.server().empty()) {
    std::printf("sin los programas del servidor PostgreSQL: se omite bench_pg\n");
    return 0;
  }
  cluster.Quiet();
  std::printf("servidor: %s\n", cluster.Settings().c_str());
  if (const char* records = std::getenv("MERIX_BENCH_PG_REGISTROS"))
    g.records = std::clamp(std::atoi(records), 1, kClientes);
  g.work = cluster.state() + "/trabajo";
  std::filesystem::create_directory(g.work);
  Prepare(cluster);
  const std::regex selected = BenchmarkFilter(argc, argv);
  const auto wanted = [&](const std::string& name) {
    return std::regex_search(name + "/ours", selected);
  };
  if (wanted("pg-insert"))
    for (int turn = 0; turn < Turns(); ++turn) Insert(turn);
  FillRest(cluster);
  using Measure = void (*)(int);
  const std::pair<const char*, Measure> reads[] = {
      {"pg-scan", Scan}, {"pg-get", Get}, {"pg-page", Page}};
  for (int turn = 0; turn < Turns(); ++turn)
    for (auto [name, measure] : reads)
      if (wanted(name)) measure(turn);
  // Every round writes customers of its own.
  if (wanted("pg-writes")) {
    if (g.records >= 2 * kWrites * Turns()) {
      for (int turn = 0; turn < Turns(); ++turn) Write(turn);
    } else {
      std::printf("pg-writes: too few customers for %d rounds, left out\n", Turns());
    }
  }
  rt::CloseThreadConnection();
  PQfinish(g.conn);
  PrintRatios({"pg-insert", "pg-scan", "pg-get", "pg-page", "pg-writes"});
  // Both sides must have read the same rows, or the figures compare different work.
  int status = 0;
  for (const char* op : {"scan", "get", "page"}) {
    const std::string o = std::string(op) + "/ours", r = std::string(op) + "/raw";
    if (g.sums.count(o) && g.sums.count(r) && g.sums[o] != g.sums[r]) {
      std::printf("pg-%s: ours read %lld, the reference %lld\n", op,
                  static_cast<long long>(g.sums[o]), static_cast<long long>(g.sums[r]));
      status = 1;
    }
  }
  return status;
}
