// The VAT books of one month to PDF, in the same run:
//   - libro_iva_ventas_pdf: 10,000 closed sales vouchers of 2,000 customers in 24 provinces under
//     8 VAT categories, printed by LibroIVAVentas as the menu starts it (its run window driven
//     through the headless back end, mode "P"), against a reference that reads the book's rates
//     and then the month's vouchers with one raw SQLite query (each joined to its customer,
//     category, locality and province) and paints the same page with QPainter straight on a
//     QPdfWriter as it reads: A4 across, the header's company lines in Arial 7 cut at the title's
//     box, the title in Arial 12 bold, the captions and rates over the amounts; each voucher on
//     two rows of Arial 5 (date, voucher, name and its eleven amounts of 560 on the first, tax
//     number and category under them), the name and the category cut at their box by measuring
//     them (QFontMetricsF); a new page where the book starts one; then the period's totals and
//     the summaries by voucher type, VAT category and province. Both give the same pages (with
//     MERIX_BENCH_PDFS naming a folder, the last round's two files are copied there to compare).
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

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/clientes_bench.h"
#include "bench/pg_cluster.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "runtime/core/date.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/data/storage.h"
#include "runtime/report/page.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"
#include "runtime/ui/qt/fonts.h"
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

// ---- the reference of libro_iva_ventas_pdf ----------------------------------------------------
//
// The book's page, written plainly: A4 across, a 400 margin, a header of 1,100 from the top of the
// printing area, each voucher on two rows of Arial 5 (200 with its gap), eleven amount columns of
// 560 at the right edge, a new page when the next band would pass the printing area's bottom.

constexpr int kMargen = 400, kAncho = rep::kA4Height - 2 * kMargen,
              kAbajo = rep::kA4Width - kMargen;  // the printing area's width and bottom
constexpr int kAltoCabecera = 1100, kFila = 90, kLinea = 2 * kFila + 20, kImporte = 560;
constexpr int kXImportes = kAncho - static_cast<int>(vouchers::kColumnasVentas) * kImporte;
constexpr int kXComprobante = 400, kXNombre = 1180, kAnchoNombre = kXImportes - kXNombre - 40;

int XColumna(std::size_t i) {
  return kAncho - static_cast<int>(vouchers::kColumnasVentas - i) * kImporte;
}

// A font of the book at `puntos`, sized in thousandths of an inch.
QFont Fuente(int puntos, bool negrita = false) {
  QFont f(QString::fromStdString(rt::qt::SubstituteFamily("Arial")));
  f.setPixelSize(static_cast<int>(std::lround(puntos * rep::kInch / 72.0)));
  f.setHintingPreference(QFont::PreferNoHinting);
  if (negrita) f.setWeight(QFont::Bold);
  return f;
}

// The first characters of `t` that fit in `ancho`, measured, with no blanks at their end.
QString Cortado(const QFontMetricsF& m, QString t, int ancho) {
  if (m.horizontalAdvance(t) <= ancho) return t;
  qsizetype entra = 0, pasa = t.size();
  while (pasa - entra > 1) {
    const qsizetype medio = (entra + pasa) / 2;
    if (m.horizontalAdvance(t.left(medio)) <= ancho)
      entra = medio;
    else
      pasa = medio;
  }
  t.truncate(entra);
  while (!t.isEmpty() && t.back() == u' ') t.chop(1);
  return t;
}

// What the reference paints with: its painter, the book's fonts and the top of the band it paints.
struct Hoja {
  QPainter& p;
  QFont detalle = Fuente(5), membrete = Fuente(7), titulo = Fuente(12, true),
        resumen = Fuente(9, true);
  QFontMetricsF medida_detalle{detalle}, medida_membrete{membrete};
  int y = 0;

  // `s` without its outer blanks in the box at (x, y + dy) of the printing area; with `m`, cut at
  // the box's right edge.
  void Texto(const QFont& f, int x, int dy, int ancho, int alto, const std::string& s,
             int align = Qt::AlignLeft, const QFontMetricsF* m = nullptr) {
    QString t = QString::fromStdString(std::string(core::TrimBlanks(s)));
    if (m) t = Cortado(*m, t, ancho);
    p.setFont(f);
    p.drawText(QRectF(kMargen + x, y + dy, ancho, alto), align | Qt::AlignTop | Qt::TextDontClip,
               t);
  }
  void Raya(int dy) { p.drawLine(QLineF(kMargen, y + dy, kMargen + kAncho, y + dy)); }
  void Importes(int dy, const vouchers::ImportesVentas& l) {
    for (std::size_t i = 0; i < vouchers::kColumnasVentas; ++i)
      Texto(detalle, XColumna(i), dy, kImporte, kFila, vouchers::ImporteVentas(l[i]),
            Qt::AlignRight);
  }
  // The captions over the amounts, from `dy`; `tasas` are the three rates as printed.
  void Rotulos(int dy, const std::array<std::string, 3>& tasas) {
    using namespace vouchers;
    Texto(detalle, XColumna(kNetoRI1), dy, 3 * kImporte, 100, "Operaciones con Resp. Inscr.",
          Qt::AlignHCenter);
    Texto(detalle, XColumna(kNetoCF1), dy, 3 * kImporte, 100, "Operaciones con C.F., Exentos",
          Qt::AlignHCenter);
    Texto(detalle, XColumna(kNetoCF1), dy + 100, 3 * kImporte, 100, "y/o no alcanzados",
          Qt::AlignHCenter);
    auto palabras = [&](std::size_t col, std::initializer_list<const char*> ws) {
      int yy = dy + 220;
      for (const char* w : ws) {
        Texto(detalle, XColumna(col), yy, kImporte, 100, w, Qt::AlignRight);
        yy += 100;
      }
    };
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t col : {kNetoRI1 + i, kNetoCF1 + i}) {
        palabras(col, {"Neto", "Gravado"});
        Texto(detalle, XColumna(col), dy + 420, kImporte, 100, tasas[i], Qt::AlignRight);
      }
    palabras(kOtrasAlicuotas, {"Otras", "alícuotas"});
    palabras(kExentoVentas, {"Exentos"});
    palabras(kIVAVentas, {"I.V.A.", "Débito", "Fiscal"});
    palabras(kRetenciones, {"Retenc."});
    palabras(kTotalVentas, {"Total"});
  }
};

// A summary of the book: its entries in the order their names first came.
using Resumen = std::vector<std::pair<std::string, vouchers::ImportesVentas>>;
void Suma(Resumen& r, const std::string& nombre, const vouchers::ImportesVentas& l) {
  const std::string clave(core::ClipBlanks(nombre));
  for (auto& [n, importes] : r)
    if (n == clave) {
      importes += l;
      return;
    }
  r.emplace_back(clave, l);
}

// The reference: the book's rates, then one query for the month's vouchers with their customer,
// category and province, each voucher painted as it is read; the totals and the three summaries
// after the last.
void Referencia() {
  using namespace vouchers;
  auto inicio = std::chrono::steady_clock::now();
  sqlite3* db = OpenRawConnection(g_folder);
  auto col = [](sqlite3_stmt* s, int i) {
    const unsigned char* t = sqlite3_column_text(s, i);
    return std::string(t ? reinterpret_cast<const char*>(t) : "");
  };
  auto importe = [](sqlite3_stmt* s, int i) { return Centavos(sqlite3_column_int64(s, i)); };
  // The rates over the net columns: the first three article categories that are not exempt.
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT Alicuota1 FROM CatIVA WHERE SoloArticulos <> 0 AND IVAEXENTO = 0 "
                         "ORDER BY Cod_Iva LIMIT 3",
                         -1, &q, nullptr) != SQLITE_OK)
    Falla(sqlite3_errmsg(db));
  TasasLibro tasas{};
  for (std::size_t n = 0; n < tasas.size() && sqlite3_step(q) == SQLITE_ROW; ++n)
    tasas[n] = importe(q, 0);
  sqlite3_finalize(q);
  std::array<std::string, 3> tasas_impresas;
  for (std::size_t i = 0; i < 3; ++i) tasas_impresas[i] = TasaImpresa(tasas[i]);
  rt::IniFile ini(dic::ArchivoINISistema.Get());
  const std::string razon_social = ini.Fetch("LibrosIVA", "RazonSocial", "");
  const std::string cuit_empresa = ini.Fetch("LibrosIVA", "CUIT", "");
  const int primera = std::atoi(ini.Fetch("LibrosIva", "Ventas", "0").c_str()) + 1;

  const char* sql =
      "SELECT v.Fecha, v.TipoComprobante, v.LetraComprobante, v.NroComprobante, v.Cod_Cliente, "
      "c.Nombre_Cliente, c.CUIT_CLIENTE, i.Descripcion, i.RESPONSABLEINSCRIPTO, v.DiscriminaIVA, "
      "v.MontoSubtotalGravado_1, v.MontoSubtotalGravado_2, v.MontoSubtotalGravado_3, "
      "v.MontoSubtotalGravado_4, v.Alicuota_Gravado_1, v.Alicuota_Gravado_2, "
      "v.Alicuota_Gravado_3, v.Alicuota_Gravado_4, v.MontoSubtotalExento, v.MontoIVAInscripto, "
      "v.MontoIVANoInscripto, v.MontoTotal, v.RetencionesImpuestosMunicipales, "
      "v.RetencionesIngresosBrutos, v.RetencionesImpuestosNacionales, v.RetencionesGanancias, "
      "v.RetencionesIVA, p.Provincia FROM Ventas v "
      "LEFT JOIN Clientes c ON c.Cod_Cliente = v.Cod_Cliente "
      "LEFT JOIN CatIVA i ON i.Cod_Iva = v.Cod_Iva AND c.Cod_Cliente IS NOT NULL "
      "LEFT JOIN Locali l ON l.Cod_Postal = c.COD_POSTAL "
      "LEFT JOIN Provin p ON p.Cod_Provincia = CAST(l.COD_PROVINCIA AS INTEGER) "
      "WHERE v.Fecha BETWEEN ?1 AND ?2 AND v.ComprobanteCerrado <> 0 AND v.Presupuesto = 0 "
      "ORDER BY v.Fecha";
  if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) != SQLITE_OK) Falla(sqlite3_errmsg(db));
  sqlite3_bind_int64(q, 1, core::Date(3, 1, 2025));
  sqlite3_bind_int64(q, 2, core::Date(3, 31, 2025));

  const std::string pdf = (std::filesystem::path(g_folder) / "referencia.pdf").string();
  QPdfWriter writer(QString::fromStdString(pdf));
  writer.setCreator("MERIX");
  writer.setTitle("Libro de IVA Ventas");
  writer.setResolution(600);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, {}));
  QPainter p(&writer);
  p.scale(600.0 / rep::kInch, 600.0 / rep::kInch);
  p.setPen(QPen(Qt::black, 10));
  Hoja h{p};
  int pagina = 0;
  // Room for a band of `alto`: a new page, with its header, when it would pass the bottom.
  auto lugar = [&](int alto) {
    if (pagina > 0 && h.y + alto <= kAbajo) return;
    if (pagina > 0) writer.newPage();
    ++pagina;
    h.y = kMargen;
    const int empresa = kAncho / 2 - 2040;
    h.Texto(h.membrete, 0, 0, empresa, 160, dic::NombreEmpresa.Get(), Qt::AlignLeft,
            &h.medida_membrete);
    h.Texto(h.membrete, 0, 170, empresa, 160, razon_social, Qt::AlignLeft, &h.medida_membrete);
    h.Texto(h.titulo, kAncho / 2 - 2000, 60, 4000, 260, "Libro de IVA Ventas", Qt::AlignHCenter);
    h.Texto(h.membrete, 0, 340, 440, 160, "C.U.I.T.:");
    h.Texto(h.membrete, 480, 340, kAncho / 2 - 2520, 160, cuit_empresa, Qt::AlignLeft,
            &h.medida_membrete);
    h.Texto(h.membrete, kAncho - 2400, 0, 600, 160, "Periodo:");
    h.Texto(h.membrete, kAncho - 1800, 0, 600, 160, "03/2025");
    h.Texto(h.membrete, kAncho - 1000, 0, 400, 160, "Pag.:");
    h.Texto(h.membrete, kAncho - 600, 0, 600, 160,
            core::FormatPicture(primera + pagina - 1, "@n-7"));
    h.Rotulos(520, tasas_impresas);
    h.Texto(h.detalle, 0, 840, kXComprobante - 40, 100, "Fecha:");
    h.Texto(h.detalle, kXComprobante, 840, kXNombre - kXComprobante - 40, 100, "Comprobante");
    h.Texto(h.detalle, kXNombre, 840, kAnchoNombre, 100, "Razón Social");
    h.Texto(h.detalle, kXComprobante, 940, kXNombre - kXComprobante - 40, 100, "C.U.I.T.");
    h.Texto(h.detalle, kXNombre, 940, kAnchoNombre, 100, "Cond. I.V.A.");
    h.Raya(1060);
    h.y += kAltoCabecera;
  };
  ImportesVentas totales;
  Resumen por_tipo, por_categoria, por_provincia;
  while (sqlite3_step(q) == SQLITE_ROW) {
    // The voucher's amounts in the book's columns.
    ImportesVentas l, categoria;
    const bool inscripto = sqlite3_column_int(q, 8) != 0;
    const bool discrimina = sqlite3_column_int(q, 9) == 1;
    core::Decimal iva_neto;
    for (int k = 0; k < 4; ++k) {
      const core::Decimal g = importe(q, 10 + k), tasa = importe(q, 14 + k);
      if (g.IsZero()) continue;
      std::size_t c = kOtrasAlicuotas;
      for (std::size_t i = 0; i < tasas.size(); ++i)
        if (tasas[i] == tasa) {
          c = (inscripto ? kNetoRI1 : kNetoCF1) + i;
          break;
        }
      const core::Decimal neto = inscripto || discrimina ? g : NetoDeImporteConIVA(g, tasa);
      l[c] = (l[c] + neto).Stored(kImporteLibro);
      categoria[c] = (categoria[c] + g).Stored(kImporteLibro);
      iva_neto = (iva_neto + (g - neto)).Stored(kImporteLibro);
    }
    l[kIVAVentas] = inscripto || discrimina
                        ? (importe(q, 19) + importe(q, 20)).Stored(kImporteLibro)
                        : iva_neto;
    l[kExentoVentas] = importe(q, 18);
    l[kTotalVentas] = importe(q, 21);
    core::Decimal retenciones;
    for (int k = 22; k < 27; ++k) retenciones = (retenciones + importe(q, k)).Stored(kImporteLibro);
    l[kRetenciones] = -retenciones;
    for (std::size_t c : {kIVAVentas, kExentoVentas, kTotalVentas, kRetenciones})
      categoria[c] = l[c];
    const std::string tipo = col(q, 1);
    if (core::ClipBlanks(tipo) == "NC") {
      l = l.Negados();
      categoria = categoria.Negados();
    }
    totales += l;
    const std::string descripcion = col(q, 7);
    Suma(por_tipo, TipoComprobanteVentas(tipo), l);
    Suma(por_categoria, descripcion, categoria);
    Suma(por_provincia, col(q, 27), l);
    // Its two rows.
    lugar(kLinea);
    const bool anulado = sqlite3_column_int(q, 4) == 0;
    h.Texto(h.detalle, 0, 0, kXComprobante - 40, kFila,
            core::FormatPicture(sqlite3_column_int64(q, 0), "@d6"));
    h.Texto(h.detalle, kXComprobante, 0, kXNombre - kXComprobante - 40, kFila,
            tipo + " " + col(q, 2) + " " +
                core::FormatPicture(sqlite3_column_double(q, 3), "@P####-########P"));
    h.Texto(h.detalle, kXNombre, 0, kAnchoNombre, kFila,
            anulado ? std::string("Comprobante Anulado") : col(q, 5), Qt::AlignLeft,
            &h.medida_detalle);
    h.Texto(h.detalle, kXComprobante, kFila, kXNombre - kXComprobante - 40, kFila,
            CuitImpreso(sqlite3_column_double(q, 6)));
    h.Texto(h.detalle, kXNombre, kFila, kAnchoNombre, kFila, core::Sub(descripcion, 1, 30),
            Qt::AlignLeft, &h.medida_detalle);
    h.Importes(0, l);
    h.y += kLinea;
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  // The period's totals and the three summaries, unless the period adds to nothing.
  if (!totales[kTotalVentas].IsZero()) {
    lugar(300);
    h.Raya(20);
    h.Texto(h.detalle, 0, 60, 3000, 150, "Totales para el Período:");
    h.Importes(60, totales);
    h.y += 300;
    for (auto [titulo, resumen] : {std::pair{"Resumen por Tipo de Comprobante", &por_tipo},
                                   {"Resumen por Categoria de IVA del Cliente", &por_categoria},
                                   {"Resumen por Provincia", &por_provincia}}) {
      lugar(900);
      h.Texto(h.resumen, 0, 150, 6000, 200, titulo);
      h.Rotulos(300, tasas_impresas);
      h.Texto(h.detalle, 0, 720, 3000, 100, "Tipo de Comprobante");
      h.Raya(850);
      h.y += 900;
      ImportesVentas sumas;
      for (const auto& [nombre, importes] : *resumen) {
        sumas += importes;
        lugar(kFila + 10);
        h.Texto(h.detalle, 0, 0, kXImportes - 40, kFila, nombre, Qt::AlignLeft, &h.medida_detalle);
        h.Importes(0, importes);
        h.y += kFila + 10;
      }
      lugar(300);
      h.Raya(20);
      h.Texto(h.detalle, 0, 60, 3000, 150, "Totales:");
      h.Importes(60, sumas);
      h.y += 300;
    }
  }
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
      std::uintmax_t tamano_meses = 0, tamano_mes = 0;
      const auto meses = [&] {
        Configura(c.meses);
        CorreLibro(ui, libro, kMesLibro, kAnoLibro, pdf, KeptAs(nombre + "/ours", turn));
        tamano_meses = std::filesystem::file_size(pdf);
      };
      const auto mes = [&] {
        Configura(c.mes);
        CorreLibro(ui, libro, kMesLibro, kAnoLibro, pdf, KeptAs(nombre + "/reference", turn));
        tamano_mes = std::filesystem::file_size(pdf);
      };
      // The side that goes first changes turn by turn.
      if (turn % 2 == 0) meses();
      mes();
      if (turn % 2 != 0) meses();
      // The same lines on both sides: the same PDF but for its dates of creation.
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
    // The side that goes first changes round by round: the second finds in the system's caches
    // what the first has just read.
    for (int r = 0; r < Rounds(); ++r) {
      if (r % 2 == 0) Nuestro(ui);
      Referencia();
      if (r % 2 != 0) Nuestro(ui);
    }
    if (const char* copia = std::getenv("MERIX_BENCH_PDFS"); copia && *copia) {
      const auto opciones = std::filesystem::copy_options::overwrite_existing;
      std::filesystem::copy_file(PdfLibro(), std::filesystem::path(copia) / "nuestro.pdf",
                                 opciones);
      std::filesystem::copy_file(std::filesystem::path(g_folder) / "referencia.pdf",
                                 std::filesystem::path(copia) / "referencia.pdf", opciones);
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
