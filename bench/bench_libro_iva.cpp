// The sales VAT book of one month to PDF, in the same run:
//   - libro_iva_ventas_pdf: 10,000 closed sales vouchers of 2,000 customers in 24 provinces under
//     8 VAT categories, printed by LibroIVAVentas as the menu starts it (its run window driven
//     through the headless back end, mode "P"), against a reference that reads the same rows
//     with one raw SQLite query (the voucher joined to its customer and category) and draws the
//     same lines, landscape, with QPainter straight on a QPdfWriter.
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
#include <string>

#include "bench/clientes_bench.h"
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

void Llenar() {
  rt::File<dic::CategIVARecord> iva(dic::CategIVADecl());
  rt::File<dic::ProvinciasRecord> prv(dic::ProvinciasDecl());
  rt::File<dic::LocalidadesRecord> loc(dic::LocalidadesDecl());
  rt::File<dic::ClientesRecord> cli(dic::ClientesDecl());
  rt::File<dic::VentasRecord> ven(dic::VentasDecl());
  if (!iva.Open() || !prv.Open() || !loc.Open() || !cli.Open() || !ven.Open()) Falla("abrir");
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
  for (int i = 0; i < kClientesLibro; ++i) {
    cli.rec = {};
    cli.rec.Cod_Cliente = static_cast<std::uint16_t>(i + 1);
    cli.rec.Nombre_Cliente = "Cliente número " + std::to_string(i + 1);
    cli.rec.COD_IVA = static_cast<std::int16_t>(4 + i % 5);
    cli.rec.COD_POSTAL = static_cast<std::uint32_t>(1000 + i % kProvincias);
    cli.rec.CUIT_CLIENTE = 20000000000.0 + i;
    if (!cli.Add()) Falla("clientes");
  }
  for (int i = 0; i < kVentas; i += kLote) {
    if (!rt::Logout(5, {&ven})) Falla("logout");
    for (int j = i; j < i + kLote && j < kVentas; ++j) {
      dic::VentasRecord& v = ven.rec;
      v = {};
      v.Cod_CpteVenta = static_cast<std::uint32_t>(j + 1);
      v.Fecha = core::Date(3, 1 + j % 28, 2025);
      v.TipoComprobante = j % 20 == 0 ? "NC" : "FC";
      v.Cod_Cliente = static_cast<std::uint16_t>(j % kClientesLibro + 1);
      v.Cod_Iva = static_cast<std::int16_t>(4 + j % kClientesLibro % 5);
      v.LetraComprobante = v.Cod_Iva == 4 ? "A" : "B";
      v.DiscriminaIVA = v.Cod_Iva <= 5 ? 1 : 0;
      v.NroComprobante = 100000000.0 + j;
      const std::int64_t g = 10000 + (j * 7919LL) % 1000000;
      v.MontoSubtotalGravado_1 = Centavos(g);
      v.Alicuota_Gravado_1 = Centavos(2100);
      v.MontoIVAInscripto = v.DiscriminaIVA ? Centavos(g * 21 / 100) : Centavos(0);
      v.MontoTotal = Centavos(v.DiscriminaIVA ? g + g * 21 / 100 : g);
      v.ComprobanteCerrado = 1;
      if (!ven.Add()) Falla("ventas");
    }
    if (!rt::Commit()) Falla("commit");
  }
}

std::filesystem::path PdfLibro() {
  return std::filesystem::path(g_folder) / "PDF" / "Libro de IVA Ventas.PDF";
}

// Ours: the book as the menu runs it, from "Comenzar" to its PDF.
void Nuestro(rt::HeadlessDriver& ui) {
  dic::ModoListado.Set("P");
  rt::StartProcedure("LibroIVAVentas");
  int w = ui.WaitWindow("Generating Report", std::chrono::seconds(60));
  if (w == 0 || !ui.Settle(w, std::chrono::seconds(60))) Falla("ventana");
  ui.Type(w, "?MES", "3");
  ui.Type(w, "?ANO", "2025");
  if (!ui.Settle(w, std::chrono::seconds(60))) Falla("campos");
  auto inicio = std::chrono::steady_clock::now();
  ui.Press(w, "?PAUSE");
  if (!rt::WaitForProcedureThreads(std::chrono::seconds(600))) Falla("libro");
  Keep("libro_iva_ventas_pdf/ours", inicio);
  if (!std::filesystem::exists(PdfLibro())) Falla("pdf");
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
  rt::SetMessageHook([](const rt::MessageArgs& a) {
    std::fprintf(stderr, "%s: %s\n", a.caption.value_or("").c_str(), a.text.c_str());
    return 1u;
  });
  Llenar();
  rt::CloseThreadConnection();
  {
    rt::HeadlessDriver ui;
    for (int r = 0; r < Rounds(); ++r) {
      Nuestro(ui);
      Referencia();
    }
  }
  std::printf("%d vouchers, %d customers, %d provinces, %d rounds\n", kVentas, kClientesLibro,
              kProvincias, Rounds());
  std::filesystem::remove_all(g_folder);
  PrintRatios({"libro_iva_ventas_pdf"});
  return 0;
}
