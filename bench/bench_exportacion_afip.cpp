// The tax authority's import files of a month of 100,000 vouchers (50,000 sales, 50,000
// purchases) against a reference that reads the same rows with raw SQLite, in the same key
// order, looks up each customer or supplier by its code, and writes the four files with plain
// snprintf. The reference does not apply the content rules: the amounts our builder computed
// (the concepts outside the taxed net with their rounding, the counts, the operation codes and
// the rate records) are kept in a table beforehand, so that it times reading and formatting.
// Ours runs as the menu's export does, every round: it opens the voucher and master files on the
// thread's connection (open for the whole run), reads the month and writes the files; the
// reference's connection is opened before the rounds and it prepares its statements every round.
// Both outputs are compared byte for byte before anything is timed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/clientes_bench.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/table_access.h"
#include "runtime/core/date.h"
#include "runtime/data/storage.h"
#include "runtime/data/transaction.h"
#include "runtime/settings/paths.h"
#include "vouchers/archivos_afip.h"
#include "vouchers/importes_compras.h"
#include "vouchers/importes_ventas.h"

namespace {

using namespace merix;
using namespace merix::bench;
namespace dic = dictionary;

// main stops unless the files hold exactly kVentas sales and kCompras purchases, so rows added in
// Poblar must all be ones the export accepts.
constexpr int kVentas = 50000, kCompras = 50000, kClientes = 1000, kProveedores = 200;
constexpr long kMes = 3, kAno = 2024;

// Set at the start of main, before Poblar, Escribir and Raw build on it.
std::string g_folder;

// ---- the month --------------------------------------------------------------------------------

template <class Rec, class Fill>
void Agregar(const rt::FileDecl& decl, int count, Fill fill) {
  dic::TableAccess& t = dic::Access(decl);
  if (!t.Open()) std::abort();
  for (int i = 1; i <= count;) {
    // One transaction takes up to 5000 rows, so 50,000 vouchers go in as ten commits and the 200
    // suppliers as one. The inner loop advances i, which is why the outer one has no step of its
    // own.
    rt::Transaction tr;
    for (int n = 0; n < 5000 && i <= count; ++n, ++i) {
      // A new record for each row, so no field that fill leaves alone carries over from the row
      // before.
      Rec r;
      fill(r, i);
      t.Buffer<Rec>() = r;
      if (!t.File().Add()) std::abort();
    }
    if (!tr.Commit()) std::abort();
  }
  t.Close();
}

void Poblar() {
  Agregar<dic::ClientesRecord>(dic::ClientesDecl(), kClientes, [](auto& c, int i) {
    c.Cod_Cliente = static_cast<std::uint16_t>(i);
    c.Nombre_Cliente = "Cliente numero " + std::to_string(i);
    c.IDTIPODOC = 80;
    c.CUIT_CLIENTE = 20000000000.0 + i;
  });
  Agregar<dic::ProveedoresRecord>(dic::ProveedoresDecl(), kProveedores, [](auto& p, int i) {
    p.Cod_Proveedor = static_cast<std::uint16_t>(i);
    p.Nombre_Proveedor = "Proveedor numero " + std::to_string(i);
    p.IDTIPODOC = 80;
    p.CUIT_PROVEEDOR = 30000000000.0 + i;
  });
  Agregar<dic::VentasRecord>(dic::VentasDecl(), kVentas, [](auto& v, int i) {
    v.Cod_CpteVenta = static_cast<std::uint32_t>(i);
    // Spreads the sales over days 1 to 28 without ever going back: sale 1786 gives 1 + 49980 /
    // 50000 = day 1, sale 1787 gives 1 + 50008 / 50000 = day 2, and sale 50000 falls on day 28.
    // Date order is therefore also code order.
    v.Fecha = core::Date(kMes, 1 + (i - 1) * 28 / kVentas, kAno);
    v.TipoComprobante = "FC";
    v.LetraComprobante = i % 3 == 0 ? "A" : "B";
    v.NroComprobante = vouchers::ComponeNumeroComprobante({1, static_cast<std::uint32_t>(i)});
    // Runs from 1 to kClientes and is never 0, a code that Referencia skips: sale 999 gets
    // customer 1000 and sale 1000 gets customer 1.
    v.Cod_Cliente = static_cast<std::uint16_t>(1 + i % kClientes);
    // Referencia passes over sales where this is 0, so without it no sale would be written on that
    // side.
    v.ComprobanteCerrado = 1;
    v.DiscriminaIVA = i % 3 == 0;
    // The product is taken before the remainder, so the units stay between 10000 and 99999: sale 1
    // gets 10007 units, or 100.07.
    v.MontoGravado_1 = core::Decimal::FromUnits(10000 + i * 7 % 90000, 2);
    v.Alicuota_Gravado_1 = core::Decimal(21);
    v.MontoGravado_2 = core::Decimal::FromUnits(i % 5 == 0 ? 3333 : 0, 2);
    v.Alicuota_Gravado_2 = core::Decimal::FromUnits(1050, 2);
    v.MontoExentos = core::Decimal::FromUnits(i % 7 == 0 ? 1500 : 0, 2);
    v.RetencionesIVA = core::Decimal::FromUnits(i % 11 == 0 ? 1234 : 0, 2);
    // Comes last because the totals are worked out from the amounts and rates set above.
    vouchers::CalculaTotales(v);
  });
  Agregar<dic::ComprasRecord>(dic::ComprasDecl(), kCompras, [](auto& c, int i) {
    c.Cod_Compra = static_cast<std::uint32_t>(i);
    c.Cod_Proveedor = static_cast<std::uint16_t>(1 + i % kProveedores);
    c.Fecha = c.Fecha_Contabilizacion = core::Date(kMes, 1 + (i - 1) * 28 / kCompras, kAno);
    c.TipoComprobante = "FC";
    c.LetraComprobante = i % 4 == 0 ? "B" : "A";
    c.NroComprobante = vouchers::ComponeNumeroComprobante({2, static_cast<std::uint32_t>(i)});
    // One purchase in ten gets 350.25 and the others 1.00; the reference's line carries the same
    // fixed currency text for both.
    c.Cotizacion = core::Decimal::FromUnits(i % 10 == 0 ? 35025 : 100, 2);
    c.MontoMedioCobroGravado21 = core::Decimal::FromUnits(5000 + i * 13 % 70000, 2);
    c.MontoMedioCobroGravado10 = core::Decimal::FromUnits(i % 3 == 0 ? 4321 : 0, 2);
    c.MontoExentosMedioCobro = core::Decimal::FromUnits(i % 6 == 0 ? 999 : 0, 2);
    c.MontoPercepIVAMedioCobro = core::Decimal::FromUnits(i % 9 == 0 ? 300 : 0, 2);
    // Needs the letter and the amounts in place; the second argument is true for the three
    // purchases in four with letter A.
    if (!vouchers::RecalculaImportesCompra(c, c.LetraComprobante.Text() == "A")) std::abort();
  });
}

// ---- ours -------------------------------------------------------------------------------------

std::vector<vouchers::ArchivoAfip> Nuestro() {
  vouchers::ContenidoAfip contenido;
  if (!vouchers::LeerPeriodo(kMes, kAno, contenido)) std::abort();
  return vouchers::EscribirArchivosAfip(contenido, "ACME SA", kMes, kAno);
}

// ---- the table of computed amounts ------------------------------------------------------------

struct Alicuota {
  long long neto, iva;
  int codigo;
};
// What the content rules give each voucher, in cents: the amount of the concepts outside the
// taxed net, the type code, the operation code and the rate records.
struct Calculado {
  long long fuera;
  // Three characters and a closing zero, since the reference prints it with %s.
  char tipo[4];
  char operacion;
  // Its size is printed as the count in the voucher line and read back by Tabla as one character,
  // so it has to stay below ten.
  std::vector<Alicuota> alicuotas;
};

// Turns a zero-padded field into cents: "-00000000001234" gives -1234. The sign is taken off first
// and applied to the number read from the rest.
long long Cifras(const std::string& s) {
  return s[0] == '-' ? -std::stoll(s.substr(1)) : std::stoll(s);
}

// Reads back our voucher and rate lines into the table (in the files' order).
std::vector<Calculado> Tabla(const std::string& cpte, const std::string& alic, std::size_t largo,
                             std::size_t pos_fuera, std::size_t pos_cantidad,
                             std::size_t pos_neto) {
  std::vector<Calculado> out;
  // Position in the rate file, kept from one voucher to the next: the rate lines are matched to
  // vouchers by order and count alone, not by their key.
  std::size_t a = 0;
  // Voucher lines have a fixed length, and the 2 is the line end "\r\n".
  for (std::size_t i = 0; i + largo <= cpte.size(); i += largo + 2) {
    std::string l = cpte.substr(i, largo);
    // The type code is the three characters after the eight of the date, and the operation code is
    // the character right after the count.
    Calculado c{Cifras(l.substr(pos_fuera, 15)), {l[8], l[9], l[10], 0}, l[pos_cantidad + 1], {}};
    for (int n = l[pos_cantidad] - '0'; n > 0; --n) {
      std::size_t fin = alic.find("\r\n", a);
      std::string r = alic.substr(a, fin - a);
      // A rate record is 15 characters of net, 4 of rate code and 15 of tax, hence the offsets 15
      // and 19. For a purchase, whose net starts at 50, they fall at 65 and 69.
      c.alicuotas.push_back({Cifras(r.substr(pos_neto, 15)), Cifras(r.substr(pos_neto + 19, 15)),
                             std::stoi(r.substr(pos_neto + 15, 4))});
      a = fin + 2;
    }
    out.push_back(std::move(c));
  }
  return out;
}

// Read by position in Referencia, so their order must be that of its queries. main fills them from
// our files before it first calls Referencia.
std::vector<Calculado> g_ventas, g_compras;

// ---- the reference ------------------------------------------------------------------------------

void Importe(char*& p, long long centavos) {
  // Both forms are 15 characters wide: 1234 gives "000000000001234" and -1234 gives
  // "-00000000001234". The size of 16 leaves room for the closing zero, which the next field
  // overwrites because p advances by 15.
  p += centavos < 0 ? std::snprintf(p, 16, "-%014lld", -centavos)
                    : std::snprintf(p, 16, "%015lld", centavos);
}
// Writes the amount with its sign turned round, so 1234 comes out as -1234. Zero keeps a minus
// sign too, "-00000000000000", which Importe(p, -centavos) would not give.
void Retencion(char*& p, long long centavos) {
  if (centavos >= 0)
    p += std::snprintf(p, 16, "-%014lld", centavos);
  else
    Importe(p, -centavos);
}
// Turns a day number into eight digits, as 20240301 for 1 March 2024.
void Fecha(char*& p, long dia) {
  core::CivilDate d = core::ToCivil(dia);
  p += std::snprintf(p, 9, "%04d%02d%02d", d.year, d.month, d.day);
}

struct Tercero {
  int doc;
  double cuit;
  std::string nombre;
};

// Runs a prepared lookup for one code; a code that is not found gives document type 0, number 0
// and an empty name.
Tercero Buscar(sqlite3_stmt* q, long long codigo) {
  sqlite3_bind_int64(q, 1, codigo);
  Tercero t{0, 0, ""};
  if (sqlite3_step(q) == SQLITE_ROW)
    t = {sqlite3_column_int(q, 0), sqlite3_column_double(q, 1),
         reinterpret_cast<const char*>(sqlite3_column_text(q, 2))};
  // The statement must be reset before it can be bound again for the next voucher. The name was
  // copied into t before this, as SQLite's text pointer does not outlive the reset.
  sqlite3_reset(q);
  return t;
}

// The caller owns the statement and must finalize it.
sqlite3_stmt* Preparar(sqlite3* db, const char* sql) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) != SQLITE_OK) std::abort();
  return q;
}

// In the order of the files Nuestro returns, since main compares the two sides by index.
const char* const kNombresReferencia[] = {"ComprasCpte.txt", "ComprasAlic.txt", "VentasCpte.txt",
                                          "VentasAlic.txt"};

void Escribir(const std::string& nombre, const std::string& bytes) {
  // fopen creates no folders, so ComprasVentas must exist by now.
  std::FILE* f = std::fopen((g_folder + "/ComprasVentas/ref-" + nombre).c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

std::vector<std::string> Referencia(sqlite3* db) {
  // The month is taken as first day included, first day of the next month excluded.
  const long primero = core::Date(kMes, 1, kAno), siguiente = core::Date(kMes + 1, 1, kAno);
  std::string compras_cpte, compras_alic, ventas_cpte, ventas_alic;
  // Enough for the longest line, a purchase voucher of 325 characters, with its closing zero.
  char linea[400];
  sqlite3_stmt* pro = Preparar(
      db, "SELECT IDTIPODOC, CUIT_PROVEEDOR, Nombre_Proveedor FROM Proveed WHERE Cod_Proveedor=?");
  // rowid settles the order within a day; without it the rows could fall out of step with
  // g_compras.
  sqlite3_stmt* cmp =
      Preparar(db,
               "SELECT Fecha_Contabilizacion, NroComprobante, Cod_Proveedor, Monto, MontoExentos, "
               "MontoMonotributistas, MontoPercepIVA, MontoPercepGanan, MontoPercIngBrut, "
               "MontoIInternos, MontoIVA, LetraComprobante FROM Compras WHERE "
               "Fecha_Contabilizacion >= ? AND Fecha_Contabilizacion < ? "
               "ORDER BY Fecha_Contabilizacion, rowid");
  sqlite3_bind_int64(cmp, 1, primero);
  sqlite3_bind_int64(cmp, 2, siguiente);
  std::size_t n = 0;
  while (sqlite3_step(cmp) == SQLITE_ROW) {
    const Calculado& k = g_compras[n++];
    Tercero t = Buscar(pro, sqlite3_column_int64(cmp, 2));
    // The number is read as a double and made an integer so that it can be split: 200000007 /
    // 100000000 gives point of sale 2, and the remainder gives number 7.
    auto numero = static_cast<long long>(sqlite3_column_double(cmp, 1));
    const bool sin_iva = sqlite3_column_text(cmp, 11)[0] == 'B';
    char* p = linea;
    Fecha(p, static_cast<long>(sqlite3_column_int64(cmp, 0)));
    char clave[40];
    // These 28 characters (3 of type, 5 of point of sale, 20 of number) open the voucher's rate
    // lines as well, so they are built once.
    std::snprintf(clave, sizeof clave, "%s%05lld%020lld", k.tipo, numero / 100000000,
                  numero % 100000000);
    char documento[24];
    // Two digits of type and twenty of number: 80 and 30000000001 give "80" followed by
    // "00000000030000000001".
    std::snprintf(documento, sizeof documento, "%02d%020.0f", t.doc, t.cuit);
    // Printing "" as %16s leaves 16 blanks, and %-30.30s both pads and cuts the name to 30 bytes,
    // so the fields after it keep their places.
    p += std::snprintf(p, 120, "%s%16s%s%-30.30s", clave, "", documento, t.nombre.c_str());
    Importe(p, sqlite3_column_int64(cmp, 3));
    Importe(p, k.fuera);
    // Purchases with letter B carry zero here even when the row holds an exempt amount.
    Importe(p, sin_iva ? 0 : sqlite3_column_int64(cmp, 4) + sqlite3_column_int64(cmp, 5));
    for (int c : {6, 7, 8}) Importe(p, sqlite3_column_int64(cmp, c));
    Importe(p, 0);
    Importe(p, sqlite3_column_int64(cmp, 9));
    // The thirteen fixed characters start at 224, which puts the count at 237, where main tells
    // Tabla to look for it.
    p += std::snprintf(p, 20, "PES0001000000%zu%c", k.alicuotas.size(), k.operacion);
    Importe(p, sqlite3_column_int64(cmp, 10));
    Importe(p, 0);
    p += std::snprintf(p, 50, "%011d%30s", 0, "");
    Importe(p, 0);
    compras_cpte.append(linea, static_cast<std::size_t>(p - linea)).append("\r\n");
    for (const Alicuota& a : k.alicuotas) {
      // The buffer can be used again because the voucher line has already been copied into
      // compras_cpte.
      p = linea;
      p += std::snprintf(p, 60, "%s%s", clave, documento);
      Importe(p, a.neto);
      p += std::snprintf(p, 5, "%04d", a.codigo);
      Importe(p, a.iva);
      compras_alic.append(linea, static_cast<std::size_t>(p - linea)).append("\r\n");
    }
  }
  // Statements left open would make sqlite3_close refuse to close the connection.
  sqlite3_finalize(cmp);
  sqlite3_finalize(pro);

  sqlite3_stmt* cli = Preparar(
      db, "SELECT IDTIPODOC, CUIT_CLIENTE, Nombre_Cliente FROM Clientes WHERE Cod_Cliente=?");
  // The three withholdings added up in the query share one field of the line.
  sqlite3_stmt* ven = Preparar(
      db,
      "SELECT Fecha, NroComprobante, Cod_Cliente, MontoTotal, MontoIVANoInscripto, "
      "RetencionesImpuestosNacionales + RetencionesIVA + RetencionesGanancias, "
      "RetencionesIngresosBrutos, RetencionesImpuestosMunicipales, Presupuesto, "
      "ComprobanteCerrado FROM Ventas WHERE Fecha >= ? AND Fecha < ? ORDER BY Fecha, rowid");
  sqlite3_bind_int64(ven, 1, primero);
  sqlite3_bind_int64(ven, 2, siguiente);
  // Counting starts again because the sales have their own table.
  n = 0;
  while (sqlite3_step(ven) == SQLITE_ROW) {
    // Quotes, sales not closed and sales without a customer are passed over before n advances, so
    // g_ventas stays in step with the rows that are written.
    if (sqlite3_column_int(ven, 8) == 1 || sqlite3_column_int(ven, 9) == 0 ||
        sqlite3_column_int(ven, 2) == 0)
      continue;
    const Calculado& k = g_ventas[n++];
    Tercero t = Buscar(cli, sqlite3_column_int64(ven, 2));
    auto numero = static_cast<long long>(sqlite3_column_double(ven, 1));
    char* p = linea;
    Fecha(p, static_cast<long>(sqlite3_column_int64(ven, 0)));
    char clave[40];
    std::snprintf(clave, sizeof clave, "%s%05lld%020lld", k.tipo, numero / 100000000,
                  numero % 100000000);
    // The voucher number is written a second time right after the key, which already ends with it.
    p += std::snprintf(p, 120, "%s%020lld%02d%020.0f%-30.30s", clave, numero % 100000000, t.doc,
                       t.cuit, t.nombre.c_str());
    Importe(p, sqlite3_column_int64(ven, 3));
    Importe(p, k.fuera);
    Importe(p, sqlite3_column_int64(ven, 4));
    Importe(p, 0);
    for (int c : {5, 6, 7}) Retencion(p, sqlite3_column_int64(ven, c));
    Importe(p, 0);
    p += std::snprintf(p, 20, "PES0001000000%zu%c", k.alicuotas.size(), k.operacion);
    Importe(p, 0);
    p += std::snprintf(p, 9, "%08d", 0);
    ventas_cpte.append(linea, static_cast<std::size_t>(p - linea)).append("\r\n");
    for (const Alicuota& a : k.alicuotas) {
      p = linea;
      // Unlike a purchase's, a sale's rate line has no document after the key, so its net amount
      // starts at 28 instead of 50.
      p += std::snprintf(p, 30, "%s", clave);
      Importe(p, a.neto);
      p += std::snprintf(p, 5, "%04d", a.codigo);
      Importe(p, a.iva);
      ventas_alic.append(linea, static_cast<std::size_t>(p - linea)).append("\r\n");
    }
  }
  sqlite3_finalize(ven);
  sqlite3_finalize(cli);
  std::vector<std::string> out = {compras_cpte, compras_alic, ventas_cpte, ventas_alic};
  // Writing the files belongs to the timed work, as it does on our side.
  for (int i = 0; i < 4; ++i) Escribir(kNombresReferencia[i], out[static_cast<std::size_t>(i)]);
  return out;
}

std::string LeerArchivo(const std::filesystem::path& ruta) {
  std::string out;
  std::FILE* f = std::fopen(ruta.c_str(), "rb");
  if (!f) std::abort();
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
  std::fclose(f);
  return out;
}

// The files both sides wrote in the comparison: each round starts with them removed, so that
// each side writes new files. Over an old file the file system writes the new one out as it is
// closed (when it is cut to nothing and written again, as the reference does) or renamed into
// place, and how long that takes depends on the disk's other work, not on the export.
std::vector<std::filesystem::path> g_salidas;

void QuitarSalidas() {
  // With an error code, a file that is not there or cannot be removed does not throw.
  std::error_code ec;
  for (const std::filesystem::path& ruta : g_salidas) std::filesystem::remove(ruta, ec);
}

void Ours(benchmark::State& state) {
  for (auto _ : state) {
    QuitarSalidas();
    // The clock starts after the old files are gone, so removing them is not timed.
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Nuestro());
    Keep("exportacion_afip/ours", start);
  }
}

void Raw(benchmark::State& state) {
  // Opened once, outside the rounds; Referencia prepares and finalizes its own statements on it.
  sqlite3* db = OpenRawConnection(g_folder);
  for (auto _ : state) {
    QuitarSalidas();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Referencia(db));
    Keep("exportacion_afip/raw", start);
  }
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  g_folder = MakeTempFolder();
  rt::SetDataFolder(g_folder);
  // The call returns a text that is empty when all went well. Storage has to be set up before
  // Poblar opens the first file.
  if (!rt::ConfigureStorage({g_folder, g_folder, 5000}).empty()) return 1;
  Poblar();

  // Ours once, the table taken from it, then both outputs compared byte for byte.
  std::vector<vouchers::ArchivoAfip> archivos = Nuestro();
  std::vector<std::string> nuestros;
  for (const auto& a : archivos) {
    if (!a.error.empty()) return 1;
    // Read back from disk, so the comparison covers what was really written.
    nuestros.push_back(LeerArchivo(a.ruta));
    g_salidas.push_back(a.ruta);
  }
  for (const char* nombre : kNombresReferencia)
    g_salidas.push_back(std::filesystem::path(g_folder) / "ComprasVentas" /
                        ("ref-" + std::string(nombre)));
  // Places in the purchase line: 8 of date, 28 of key, 16 blanks, 22 of document, 30 of name and
  // 15 of total come to 119. In the rate line, key and document come to 50.
  g_compras = Tabla(nuestros[0], nuestros[1], vouchers::kLargoCompraCpte, 119, 237, 50);
  // For a sale, 8 of date, 28 of key, 20 of repeated number, 22 of document, 30 of name and 15 of
  // total come to 123.
  g_ventas = Tabla(nuestros[2], nuestros[3], vouchers::kLargoVentaCpte, 123, 241, 28);
  // With a voucher missing, Referencia would index past the end of the table, and the benchmark
  // would time less than a full month.
  if (g_compras.size() != kCompras || g_ventas.size() != kVentas) {
    std::fprintf(stderr, "vouchers left out: %zu purchases, %zu sales written\n", g_compras.size(),
                 g_ventas.size());
    return 1;
  }
  {
    sqlite3* db = OpenRawConnection(g_folder);
    std::vector<std::string> referencia = Referencia(db);
    sqlite3_close(db);
    // The computed amounts come from our own files, so a match vouches for the rows, their order,
    // the lookups and the formatting, not for those amounts.
    for (std::size_t i = 0; i < 4; ++i)
      if (referencia[i] != nuestros[i]) {
        std::fprintf(stderr, "the outputs differ: %s\n", archivos[i].nombre.c_str());
        return 1;
      }
  }

  RegisterTurns("exportacion_afip", Ours, Raw);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The thread's files and connection are let go before the folder that holds them is deleted.
  dic::ReleaseThreadAccess();
  rt::CloseThreadConnection();
  std::filesystem::remove_all(g_folder);
  PrintRatios({"exportacion_afip"});
  return 0;
}
