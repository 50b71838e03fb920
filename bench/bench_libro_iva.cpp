// The VAT books of one month to PDF, in the same run:
//   - libro_iva_ventas_pdf: 10,000 closed sales vouchers of 2,000 customers in 24 provinces under
//     8 VAT categories, printed by LibroIVAVentas as the menu starts it (its run window driven
//     through the headless back end, mode "P"), against a reference that reads the same rows
//     with one raw SQLite query (the voucher joined to its customer and category) and draws the
//     same lines, landscape, with QPainter straight on a QPdfWriter.
//   - libro_iva_{ventas,compras}_mes_{sqlite,pg}: the sales and the purchases book of March 2024
//     (500 vouchers), each run as the menu starts it from "Comenzar" to its PDF, on a data set of
//     24 months (January 2023 to December 2024, 1,500 vouchers in each other month: 35,000 in each
//     file) against the same book of the same month on a data set that holds that month alone
//     (the same 500 vouchers, customers and suppliers), on SQLite and on a throwaway PostgreSQL
//     cluster. Both sides print the same lines: what the other months add is only what the book
//     reads to find its month, which should be next to nothing.
// Each runs Rounds() times, the sides taking turns; every ratio is the median of the round-by-round
// ratios (bench/rounds.h).
#include <sqlite3.h>

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "bench/clientes_bench.h"
#include "bench/pg_cluster.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "runtime/core/date.h"
#include "runtime/core/picture.h"
#include "runtime/data/storage.h"
#include "runtime/report/page.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"
#include "vouchers/libro_iva.h"

namespace {

using namespace merix;
using namespace merix::bench;
namespace dic = dictionary;
namespace rep = rt::report;

constexpr int kVentas = 10'000, kClientesLibro = 2'000, kProvincias = 24, kLote = 5'000;
std::string g_folder;

core::Decimal Centavos(std::int64_t n) {
  return core::Decimal::FromUnits(n, 2);
}

[[noreturn]] void Falla(const char* paso) {
  std::fprintf(stderr, "bench_libro_iva: falla en %s\n", paso);
  std::abort();
}

// The reference tables of a data set: 8 categories (three of them for articles), 24 provinces
// with a locality each, `clientes` customers and as many suppliers.
void LlenarMaestros(int clientes) {
  rt::File<dic::CategIVARecord> iva(dic::CategIVADecl());
  rt::File<dic::ProvinciasRecord> prv(dic::ProvinciasDecl());
  rt::File<dic::LocalidadesRecord> loc(dic::LocalidadesDecl());
  rt::File<dic::ClientesRecord> cli(dic::ClientesDecl());
  rt::File<dic::ProveedoresRecord> pro(dic::ProveedoresDecl());
  if (!iva.Open() || !prv.Open() || !loc.Open() || !cli.Open() || !pro.Open()) Falla("abrir");
  if (!rt::Logout(5, {&iva, &prv, &loc, &cli, &pro})) Falla("logout");
  // Three rates for articles, five categories of customers.
  const struct {
    const char* nombre;
    int inscripto, discrimina, articulos;
    std::int64_t tasa;
  } categorias[] = {{"Alicuota General", 0, 1, 1, 2100},
                    {"Alicuota Reducida", 0, 1, 1, 1050},
                    {"Alicuota Diferencial", 0, 1, 1, 2700},
                    {"Responsable Inscripto", 1, 1, 0, 0},
                    {"Monotributo", 0, 1, 0, 0},
                    {"Consumidor Final", 0, 0, 0, 0},
                    {"Exento", 0, 0, 0, 0},
                    {"No Categorizado", 0, 0, 0, 0}};
  for (int i = 0; i < 8; ++i) {
    iva.rec = {};
    iva.rec.Cod_Iva = static_cast<std::int16_t>(i + 1);
    iva.rec.Descripcion = categorias[i].nombre;
    iva.rec.RESPONSABLEINSCRIPTO = static_cast<std::uint8_t>(categorias[i].inscripto);
    iva.rec.DiscriminaIVA = static_cast<std::uint8_t>(categorias[i].discrimina);
    iva.rec.SoloArticulos = static_cast<std::uint8_t>(categorias[i].articulos);
    iva.rec.Alicuota1 = Centavos(categorias[i].tasa);
    if (!iva.Add()) Falla("categorias");
  }
  for (int i = 0; i < kProvincias; ++i) {
    prv.rec = {};
    prv.rec.Cod_Provincia = static_cast<std::int16_t>(i + 1);
    prv.rec.Provincia = "Provincia " + std::to_string(i + 1);
    if (!prv.Add()) Falla("provincias");
    loc.rec = {};
    loc.rec.Cod_Postal = static_cast<std::uint32_t>(1000 + i);
    loc.rec.NombreLocalidad = "Localidad " + std::to_string(i + 1);
    loc.rec.COD_PROVINCIA = std::to_string(i + 1);
    if (!loc.Add()) Falla("localidades");
  }
  for (int i = 0; i < clientes; ++i) {
    cli.rec = {};
    cli.rec.Cod_Cliente = static_cast<std::uint16_t>(i + 1);
    cli.rec.Nombre_Cliente = "Cliente número " + std::to_string(i + 1);
    cli.rec.COD_IVA = static_cast<std::int16_t>(4 + i % 5);
    cli.rec.COD_POSTAL = static_cast<std::uint32_t>(1000 + i % kProvincias);
    cli.rec.CUIT_CLIENTE = 20000000000.0 + i;
    if (!cli.Add()) Falla("clientes");
    pro.rec = {};
    pro.rec.Cod_Proveedor = static_cast<std::uint16_t>(i + 1);
    pro.rec.Nombre_Proveedor = "Proveedor número " + std::to_string(i + 1);
    pro.rec.COD_IVA = static_cast<std::int16_t>(4 + i % 5);
    pro.rec.COD_POSTAL = static_cast<std::uint32_t>(1000 + i % kProvincias);
    pro.rec.CUIT_PROVEEDOR = 30000000000.0 + i;
    if (!pro.Add()) Falla("proveedores");
  }
  if (!rt::Commit()) Falla("commit");
}

// Sales voucher `j` (from 0) of `clientes` customers, dated `fecha`.
void Venta(dic::VentasRecord& v, int j, long fecha, int clientes) {
  v = {};
  v.Cod_CpteVenta = static_cast<std::uint32_t>(j + 1);
  v.Fecha = fecha;
  v.TipoComprobante = j % 20 == 0 ? "NC" : "FC";
  v.Cod_Cliente = static_cast<std::uint16_t>(j % clientes + 1);
  v.Cod_Iva = static_cast<std::int16_t>(4 + j % clientes % 5);
  v.LetraComprobante = v.Cod_Iva == 4 ? "A" : "B";
  v.DiscriminaIVA = v.Cod_Iva <= 5 ? 1 : 0;
  v.NroComprobante = 100000000.0 + j;
  const std::int64_t g = 10000 + (j * 7919LL) % 1000000;
  v.MontoSubtotalGravado_1 = Centavos(g);
  v.Alicuota_Gravado_1 = Centavos(2100);
  v.MontoIVAInscripto = v.DiscriminaIVA ? Centavos(g * 21 / 100) : Centavos(0);
  v.MontoTotal = Centavos(v.DiscriminaIVA ? g + g * 21 / 100 : g);
  v.ComprobanteCerrado = 1;
}

// Purchase voucher `j` (from 0) of `proveedores` suppliers, accounted on `fecha`.
void Compra(dic::ComprasRecord& c, int j, long fecha, int proveedores) {
  c = {};
  c.Cod_Compra = static_cast<std::uint32_t>(j + 1);
  c.Cod_Proveedor = static_cast<std::uint16_t>(j % proveedores + 1);
  c.Fecha = c.Fecha_Contabilizacion = fecha;
  c.TipoComprobante = j % 20 == 0 ? "NC" : "FC";
  c.LetraComprobante = j % 3 == 0 ? "B" : "A";
  c.NroComprobante = 100000000.0 + j;
  const std::int64_t g = 10000 + (j * 7919LL) % 1000000;
  c.MontoGravado21 = Centavos(g);
  c.MontoIVA = Centavos(g * 21 / 100);
  c.Monto = Centavos(g + g * 21 / 100);
}

void Llenar() {
  LlenarMaestros(kClientesLibro);
  rt::File<dic::VentasRecord> ven(dic::VentasDecl());
  if (!ven.Open()) Falla("abrir");
  for (int i = 0; i < kVentas; i += kLote) {
    if (!rt::Logout(5, {&ven})) Falla("logout");
    for (int j = i; j < i + kLote && j < kVentas; ++j) {
      Venta(ven.rec, j, core::Date(3, 1 + j % 28, 2025), kClientesLibro);
      if (!ven.Add()) Falla("ventas");
    }
    if (!rt::Commit()) Falla("commit");
  }
}

// ---- a month among 24 --------------------------------------------------------------------------

constexpr int kMesLibro = 3, kAnoLibro = 2024, kDelMes = 500, kPorOtroMes = 1'500,
              kClientesMes = 300;

// The vouchers of a data set, sales and purchases alike: the book's month first (numbered from 0
// in both data sets), then with `todos` the 23 other months of 2023 and 2024.
void LlenarMeses(bool todos) {
  LlenarMaestros(kClientesMes);
  rt::File<dic::VentasRecord> ven(dic::VentasDecl());
  rt::File<dic::ComprasRecord> cmp(dic::ComprasDecl());
  if (!ven.Open() || !cmp.Open()) Falla("abrir");
  int j = 0;
  auto mes = [&](int m, int a, int n) {
    if (!rt::Logout(5, {&ven, &cmp})) Falla("logout");
    for (int k = 0; k < n; ++k, ++j) {
      const long fecha = core::Date(m, 1 + k % core::DaysInMonth(a, m), a);
      Venta(ven.rec, j, fecha, kClientesMes);
      Compra(cmp.rec, j, fecha, kClientesMes);
      if (!ven.Add() || !cmp.Add()) Falla("comprobantes");
    }
    if (!rt::Commit()) Falla("commit");
  };
  mes(kMesLibro, kAnoLibro, kDelMes);
  if (!todos) return;
  for (int a : {2023, 2024})
    for (int m = 1; m <= 12; ++m)
      if (m != kMesLibro || a != kAnoLibro) mes(m, a, kPorOtroMes);
}

std::filesystem::path PdfLibro() {
  return std::filesystem::path(g_folder) / "PDF" / "Libro de IVA Ventas.PDF";
}

// A book as the menu runs it, from "Comenzar" to its PDF; the time goes to `medida`.
void CorreLibro(rt::HeadlessDriver& ui, const char* libro, int mes, int ano,
                const std::filesystem::path& pdf, const std::string& medida) {
  std::filesystem::remove(pdf);
  dic::ModoListado.Set("P");
  rt::StartProcedure(libro);
  int w = ui.WaitWindow("Generating Report", std::chrono::seconds(60));
  if (w == 0 || !ui.Settle(w, std::chrono::seconds(60))) Falla("ventana");
  ui.Type(w, "?MES", std::to_string(mes));
  ui.Type(w, "?ANO", std::to_string(ano));
  if (!ui.Settle(w, std::chrono::seconds(60))) Falla("campos");
  auto inicio = std::chrono::steady_clock::now();
  ui.Press(w, "?PAUSE");
  if (!rt::WaitForProcedureThreads(std::chrono::seconds(600))) Falla("libro");
  Keep(medida, inicio);
  if (!std::filesystem::exists(pdf)) Falla("pdf");
}

// Ours: the book as the menu runs it, from "Comenzar" to its PDF.
void Nuestro(rt::HeadlessDriver& ui) {
  CorreLibro(ui, "LibroIVAVentas", 3, 2025, PdfLibro(), "libro_iva_ventas_pdf/ours");
}

// The reference: one query, the same lines at the same places, painted as they are read.
void Referencia() {
  auto inicio = std::chrono::steady_clock::now();
  sqlite3* db = OpenRawConnection(g_folder);
  sqlite3_stmt* q = nullptr;
  const char* sql =
      "SELECT v.Fecha, v.TipoComprobante, v.LetraComprobante, v.NroComprobante, "
      "c.Nombre_Cliente, c.CUIT_CLIENTE, i.Descripcion, i.RESPONSABLEINSCRIPTO, "
      "v.MontoSubtotalGravado_1, v.MontoSubtotalExento, v.MontoIVAInscripto, "
      "v.MontoIVANoInscripto, v.MontoTotal FROM Ventas v "
      "LEFT JOIN Clientes c ON c.Cod_Cliente = v.Cod_Cliente "
      "LEFT JOIN CatIVA i ON i.Cod_Iva = v.Cod_Iva "
      "WHERE v.Fecha BETWEEN ?1 AND ?2 AND v.ComprobanteCerrado <> 0 AND v.Presupuesto = 0 "
      "ORDER BY v.Fecha";
  if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) != SQLITE_OK) Falla(sqlite3_errmsg(db));
  sqlite3_bind_int64(q, 1, core::Date(3, 1, 2025));
  sqlite3_bind_int64(q, 2, core::Date(3, 31, 2025));

  const std::string pdf = (std::filesystem::path(g_folder) / "referencia.pdf").string();
  QPdfWriter writer(QString::fromStdString(pdf));
  writer.setCreator("MERIX");
  writer.setResolution(600);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, {}));
  QPainter p(&writer);
  p.scale(600.0 / rep::kInch, 600.0 / rep::kInch);
  QFont font("Arial");
  font.setPixelSize(83);
  font.setHintingPreference(QFont::PreferNoHinting);
  p.setFont(font);
  const int ancho = rep::kA4Height - 800, abajo = rep::kA4Width - 400;
  int y = 0, pagina = 0;
  auto texto = [&](int x, int w, const std::string& s, int align) {
    p.drawText(QRectF(400 + x, y, w, 150), align | Qt::AlignTop | Qt::TextDontClip,
               QString::fromStdString(s));
  };
  auto lugar = [&] {
    if (pagina > 0 && y + 150 <= abajo) return;
    if (pagina > 0) writer.newPage();
    ++pagina;
    y = 400;
    texto(ancho / 2 - 2000, 4000, "Libro de IVA Ventas", Qt::AlignHCenter);
    texto(ancho - 1000, 400, "Pag.:", Qt::AlignLeft);
    texto(ancho - 600, 600, core::FormatPicture(pagina, "@n-7"), Qt::AlignLeft);
    y += 1100;
  };
  auto col = [](sqlite3_stmt* s, int i) {
    const unsigned char* t = sqlite3_column_text(s, i);
    return std::string(t ? reinterpret_cast<const char*>(t) : "");
  };
  vouchers::ImportesVentas totales;
  while (sqlite3_step(q) == SQLITE_ROW) {
    lugar();
    vouchers::ImportesVentas l;
    const bool nc = col(q, 1) == "NC";
    const bool inscripto = sqlite3_column_int(q, 7) != 0;
    l[inscripto ? vouchers::kNetoRI1 : vouchers::kNetoCF1] = Centavos(sqlite3_column_int64(q, 8));
    l[vouchers::kExentoVentas] = Centavos(sqlite3_column_int64(q, 9));
    l[vouchers::kIVAVentas] = Centavos(sqlite3_column_int64(q, 10) + sqlite3_column_int64(q, 11));
    l[vouchers::kTotalVentas] = Centavos(sqlite3_column_int64(q, 12));
    if (nc) l = l.Negados();
    totales += l;
    texto(0, 440, core::FormatPicture(sqlite3_column_int64(q, 0), "@d6"), Qt::AlignLeft);
    texto(450, 890,
          col(q, 1) + " " + col(q, 2) + " " +
              core::FormatPicture(sqlite3_column_double(q, 3), "@P####-########P"),
          Qt::AlignLeft);
    texto(1350, 1290, col(q, 4), Qt::AlignLeft);
    texto(2650, 590, vouchers::CuitImpreso(sqlite3_column_double(q, 5)), Qt::AlignLeft);
    texto(3250, 1000, col(q, 6), Qt::AlignLeft);
    for (std::size_t i = 0; i < vouchers::kColumnasVentas; ++i)
      texto(ancho - static_cast<int>(vouchers::kColumnasVentas - i) * 600, 600,
            vouchers::ImporteVentas(l[i]), Qt::AlignRight);
    y += 150;
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  p.end();
  Keep("libro_iva_ventas_pdf/raw", inicio);
}

// The two data sets of a backend: the 24 months and the month alone.
struct Conjuntos {
  rt::StorageConfig meses, mes;
};

Conjuntos ConjuntosSqlite() {
  Conjuntos c;
  for (auto [config, nombre] : {std::pair{&c.meses, "meses"}, {&c.mes, "mes"}}) {
    const std::string carpeta = g_folder + "/" + nombre;
    std::filesystem::create_directories(carpeta);
    *config = {carpeta, carpeta, 5000, "", ""};
  }
  return c;
}

Conjuntos ConjuntosPg(ThrowawayCluster& cluster) {
  const std::string trabajo = g_folder + "/trabajo-pg";
  std::filesystem::create_directories(trabajo);
  return {{trabajo, trabajo, 5000, cluster.NewDatabase("merix_meses"), ""},
          {trabajo, trabajo, 5000, cluster.NewDatabase("merix_mes"), ""}};
}

void Configura(const rt::StorageConfig& config) {
  rt::CloseThreadConnection();
  if (!rt::ConfigureStorage(config).empty()) Falla("almacenamiento");
}

void LlenaConjuntos(const Conjuntos& c) {
  Configura(c.meses);
  LlenarMeses(true);
  Configura(c.mes);
  LlenarMeses(false);
  rt::CloseThreadConnection();
}

// Each book of the month on the 24 months (ours) and on the month alone (the reference), taking
// turns; `sufijo` names the backend.
void MesEntreMeses(rt::HeadlessDriver& ui, const Conjuntos& c, const std::string& sufijo) {
  const std::pair<const char*, const char*> libros[] = {
      {"LibroIVAVentas", "libro_iva_ventas_mes_"}, {"LibroIVACompras", "libro_iva_compras_mes_"}};
  const std::filesystem::path pdf_ventas = PdfLibro();
  const std::filesystem::path pdf_compras =
      std::filesystem::path(g_folder) / "PDF" / "Libro de IVA Compras.PDF";
  for (int turn = 0; turn < Turns(); ++turn) {
    for (auto [libro, medida] : libros) {
      const auto& pdf = std::string(libro) == "LibroIVAVentas" ? pdf_ventas : pdf_compras;
      const std::string nombre = std::string(medida) + sufijo;
      Configura(c.meses);
      CorreLibro(ui, libro, kMesLibro, kAnoLibro, pdf, KeptAs(nombre + "/ours", turn));
      const auto tamano_meses = std::filesystem::file_size(pdf);
      Configura(c.mes);
      CorreLibro(ui, libro, kMesLibro, kAnoLibro, pdf, KeptAs(nombre + "/reference", turn));
      // The same lines on both sides: the same PDF but for its dates of creation.
      const auto tamano_mes = std::filesystem::file_size(pdf);
      if (tamano_meses + 64 < tamano_mes || tamano_mes + 64 < tamano_meses) Falla("mismo libro");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int qt_argc = 1;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(qt_argc, argv);
  (void)argc;
  g_folder = MakeTempFolder();
  std::filesystem::create_directories(std::filesystem::path(g_folder) / "PDF");
  rt::SetDataFolder(g_folder);
  if (!rt::ConfigureStorage({g_folder, g_folder, 5000}).empty()) return 1;
  dic::InstallThreadSetup();
  dic::ArchivoINISistema.Set(g_folder + "/plovix.ini");
  rt::RegisterProcedure("LibroIVAVentas", [](const rt::ProcedureArgs&) {
    vouchers::LibroIVAVentas();
    return std::string();
  });
  rt::RegisterProcedure("LibroIVACompras", [](const rt::ProcedureArgs&) {
    vouchers::LibroIVACompras();
    return std::string();
  });
  rt::SetMessageHook([](const rt::MessageArgs& a) {
    std::fprintf(stderr, "%s: %s\n", a.caption.value_or("").c_str(), a.text.c_str());
    return 1u;
  });
  Llenar();
  rt::CloseThreadConnection();
  const Conjuntos sqlite = ConjuntosSqlite();
  LlenaConjuntos(sqlite);
  ThrowawayCluster cluster(MERIX_PG_CLUSTER_SCRIPT);
  std::optional<Conjuntos> pg;
  if (!cluster.server().empty()) {
    cluster.Quiet();
    pg = ConjuntosPg(cluster);
    LlenaConjuntos(*pg);
    cluster.Settle({pg->meses.server, pg->mes.server});
  } else {
    std::printf("sin los programas del servidor PostgreSQL: se omite la mitad en el servidor\n");
  }
  {
    rt::HeadlessDriver ui;
    Configura({g_folder, g_folder, 5000, "", ""});
    for (int r = 0; r < Rounds(); ++r) {
      Nuestro(ui);
      Referencia();
    }
    MesEntreMeses(ui, sqlite, "sqlite");
    if (pg) MesEntreMeses(ui, *pg, "pg");
    rt::CloseThreadConnection();
  }
  std::printf("%d vouchers, %d customers, %d provinces, %d rounds\n", kVentas, kClientesLibro,
              kProvincias, Rounds());
  std::printf("a month of %d vouchers among 24 months of %d more each, sales and purchases\n",
              kDelMes, kPorOtroMes);
  std::filesystem::remove_all(g_folder);
  PrintRatios(
      {"libro_iva_ventas_pdf", "libro_iva_ventas_mes_sqlite", "libro_iva_compras_mes_sqlite"});
  if (pg) PrintRatios({"libro_iva_ventas_mes_pg", "libro_iva_compras_mes_pg"});
  return 0;
}
