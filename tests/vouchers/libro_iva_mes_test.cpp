// The VAT books over a data set of several months, on both backends: a month's book prints the
// vouchers of that month only (its first and last day, not the neighbouring months' edge days nor
// the same month of another year, no quotes), the run reads through the month's rows alone, and
// its progress counts those rows. And the purchases book's credit for a month of letters A, B and
// C: its total is the computable VAT the tax-authority file states.
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/support/backend.h"
#include "tests/support/temporary_folders.h"
#include "tests/vouchers/libro_iva_fixture.h"
#include "vouchers/archivos_afip.h"

namespace merix::vouchers {
namespace {

using testing::Backend;

constexpr const char* kLibroVentasMes = "Libro de IVA Ventas";
constexpr const char* kLibroComprasMes = "Libro de IVA Compras";

// A voucher of the data set: its number, its date (the accounting date for a purchase) and what
// marks it to be left out (a quote; an order of purchase).
struct ComprobanteMes {
  int nro;
  int dia, mes, ano;
  bool fuera = false;
};

// Edge days around March 2024 (a leap year) and around a change of year.
const std::vector<ComprobanteMes>& DatosMeses() {
  static const std::vector<ComprobanteMes> v = {
      {1, 29, 2, 2024}, {2, 1, 3, 2024},         {3, 15, 3, 2024},
      {4, 31, 3, 2024}, {5, 1, 4, 2024},         {6, 10, 3, 2024, true},  // a quote, an order
      {7, 15, 3, 2023}, {8, 1, 3, 2025},         {9, 31, 12, 2023},
      {10, 1, 1, 2024}, {11, 10, 6, 2024, true},  // June holds only that
  };
  return v;
}

std::string NumeroMes(int nro) {
  return "0001-" + std::string(8 - std::to_string(nro).size(), '0') + std::to_string(nro);
}

class LibroIVAMesTest : public LibroIVATest, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    if (!testing::BackendAvailable(GetParam())) GTEST_SKIP() << testing::kNoPgServer;
    LibroIVATest::SetUp();
    if (GetParam() == Backend::kPostgres) {
      testing::WriteFile(Datos() / "PRUEBA.INI",
                         "[Datos]\nServidor=" + testing::NewPgDatabase() + "\n");
      ASSERT_EQ(rt::ConfigureStorage(rt::DefaultStorageConfig()), "");
    }
    Categoria(1, "Responsable Inscripto", 1, 1);
    Lugar(3500, "Resistencia", 6, "Chaco");
    dic::ClientesRecord c;
    c.Cod_Cliente = 1;
    c.Nombre_Cliente = "Acosta Ana";
    c.COD_IVA = 1;
    c.COD_POSTAL = 3500;
    testing::AddRecord(dic::ClientesDecl(), c);
    dic::ProveedoresRecord p;
    p.Cod_Proveedor = 1;
    p.Nombre_Proveedor = "Agro Sur";
    p.COD_IVA = 1;
    p.COD_POSTAL = 3500;
    p.IDTIPODOC = 80;
    p.CUIT_PROVEEDOR = 30712345679.0;
    testing::AddRecord(dic::ProveedoresDecl(), p);
  }

  static void VentasMeses() {
    std::vector<dic::VentasRecord> r;
    for (const ComprobanteMes& m : DatosMeses()) {
      dic::VentasRecord v;
      v.Cod_CpteVenta = static_cast<std::uint32_t>(m.nro);
      v.Fecha = core::Date(m.mes, m.dia, m.ano);
      v.TipoComprobante = "FC";
      v.LetraComprobante = "A";
      v.NroComprobante = 100000000.0 + m.nro;
      v.Cod_Cliente = 1;
      v.Cod_Iva = 1;
      v.MontoSubtotalGravado_1 = D("100.00");
      v.Alicuota_Gravado_1 = D("21.00");
      v.MontoIVAInscripto = D("21.00");
      v.MontoTotal = D("121.00");
      v.ComprobanteCerrado = 1;
      v.Presupuesto = m.fuera ? 1 : 0;
      r.push_back(v);
    }
    testing::AddRecords(dic::VentasDecl(), r);
  }
  static void ComprasMeses() {
    std::vector<dic::ComprasRecord> r;
    for (const ComprobanteMes& m : DatosMeses()) {
      dic::ComprasRecord x;
      x.Cod_Compra = static_cast<std::uint32_t>(m.nro);
      x.Cod_Proveedor = 1;
      x.Fecha = core::Date(1, 10, 2023);  // the voucher's own date does not count
      x.Fecha_Contabilizacion = core::Date(m.mes, m.dia, m.ano);
      x.TipoComprobante = m.fuera ? "OC" : "FC";
      x.LetraComprobante = "A";
      x.NroComprobante = 100000000.0 + m.nro;
      x.MontoGravado21 = D("100.00");
      x.MontoIVA = D("21.00");
      x.Monto = D("121.00");
      r.push_back(x);
    }
    testing::AddRecords(dic::ComprasDecl(), r);
  }

  // The hold that notes the highest record the run reached, holding at `en` as Retencion does.
  void Anota(testing::Retencion& r) {
    alcanzado_ = 0;
    hold_ = [this, g = r.Gancho()](std::int64_t registro) {
      if (registro > alcanzado_) alcanzado_ = registro;
      return g(registro);
    };
  }

  std::atomic<std::int64_t> alcanzado_{0};
};

// Each month of the table prints exactly its vouchers; the run reads as many rows as the month
// holds that the book's view passes (the sales book's filter leaves out quotes, the purchases
// book's view takes orders too, which its printing leaves out).
TEST_P(LibroIVAMesTest, AMonthsBookPrintsAndReadsThatMonthOnly) {
  VentasMeses();
  ComprasMeses();
  struct Caso {
    const char* libro;
    const char* titulo;
    int mes, ano;
    std::vector<int> impresos;
    std::int64_t leidos;
  };
  const Caso casos[] = {
      {"LibroIVAVentas", kLibroVentasMes, 3, 2024, {2, 3, 4}, 3},
      {"LibroIVAVentas", kLibroVentasMes, 2, 2024, {1}, 1},
      {"LibroIVAVentas", kLibroVentasMes, 12, 2023, {9}, 1},
      {"LibroIVAVentas", kLibroVentasMes, 1, 2024, {10}, 1},
      {"LibroIVAVentas", kLibroVentasMes, 6, 2024, {}, 0},  // only a quote
      {"LibroIVAVentas", kLibroVentasMes, 5, 2024, {}, 0},
      {"LibroIVAVentas", kLibroVentasMes, 13, 2024, {}, 0},
      {"LibroIVAVentas", kLibroVentasMes, 3, 24, {}, 0},  // not read as 2024
      {"LibroIVACompras", kLibroComprasMes, 3, 2024, {2, 3, 4}, 4},
      {"LibroIVACompras", kLibroComprasMes, 2, 2024, {1}, 1},
      {"LibroIVACompras", kLibroComprasMes, 12, 2023, {9}, 1},
      {"LibroIVACompras", kLibroComprasMes, 1, 2024, {10}, 1},
      {"LibroIVACompras", kLibroComprasMes, 6, 2024, {}, 1},  // only an order
      {"LibroIVACompras", kLibroComprasMes, 5, 2024, {}, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.libro) + " " + std::to_string(c.mes) + "/" + std::to_string(c.ano));
    std::filesystem::remove(Pdf(c.titulo));
    testing::Retencion r({});
    Anota(r);
    const int respuesta = Correr(c.libro, c.mes, c.ano);
    EXPECT_EQ(alcanzado_, c.leidos);
    if (c.impresos.empty()) {
      EXPECT_EQ(respuesta, 2);
      EXPECT_FALSE(std::filesystem::exists(Pdf(c.titulo)));
      continue;
    }
    ASSERT_EQ(respuesta, 1) << ::testing::PrintToString(Mensajes());
    const std::vector<std::string> l = Lineas(c.titulo);
    for (const ComprobanteMes& m : DatosMeses()) {
      const bool impreso =
          std::find(c.impresos.begin(), c.impresos.end(), m.nro) != c.impresos.end();
      EXPECT_EQ(Con(l, NumeroMes(m.nro)) != "", impreso) << m.nro;
    }
  }
}

// Paused before the month's last row, the percentage is over the rows the run reads, not over
// the file: 2 of 3 read shows 66 (over the 11 vouchers of the file it would show 18).
TEST_P(LibroIVAMesTest, TheProgressCountsTheRowsTheRunReads) {
  VentasMeses();
  testing::Retencion r({3});
  Anota(r);
  int w = Abrir("LibroIVAVentas");
  ui_.Type(w, "?MES", "3");
  ui_.Type(w, "?ANO", "2024");
  ui_.Press(w, "?PAUSE");
  ASSERT_TRUE(r.Llego(3));
  ui_.Press(w, "?PAUSE");
  r.Soltar();
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Text(w, "?PAUSE"), "Continuar");
  EXPECT_EQ(ui_.Control(w, "?PROGRESS:THERMOMETER").progress, 66);
  EXPECT_EQ(ui_.Value(w, "?PROGRESS:PCTTEXT"), " 66% Completed");
  ui_.Press(w, "?PAUSE");
  EXPECT_EQ(Esperar(), 1);
  EXPECT_EQ(alcanzado_, 3);
}

// A month of letters A, B and C: the book's credit total is the computable VAT of the tax file,
// and a B or C voucher's VAT shows with the purchases without credit, the line adding up to its
// total.
TEST_P(LibroIVAMesTest, ThePurchasesCreditIsTheTaxFilesComputableVAT) {
  struct CompraLetra {
    const char* letra;
    const char *neto21, *neto105, *iva, *total;
  };
  const CompraLetra compras[] = {
      {"A", "1000.00", "0", "210.00", "1210.00"},
      {"B", "0", "20000.00", "2100.00", "22100.00"},
      {"C", "500.00", "0", "105.00", "605.00"},
  };
  std::vector<dic::ComprasRecord> r;
  for (const CompraLetra& c : compras) {
    dic::ComprasRecord x;
    x.Cod_Compra = static_cast<std::uint32_t>(r.size() + 1);
    x.Cod_Proveedor = 1;
    x.Fecha = x.Fecha_Contabilizacion = core::Date(3, 5, 2024);
    x.TipoComprobante = "FC";
    x.LetraComprobante = c.letra;
    x.NroComprobante = 100000001.0 + static_cast<double>(r.size());
    x.MontoGravado21 = D(c.neto21);
    x.MontoGravado10 = D(c.neto105);
    x.MontoIVA = D(c.iva);
    x.Monto = D(c.total);
    r.push_back(x);
  }
  testing::AddRecords(dic::ComprasDecl(), r);

  ASSERT_EQ(Correr("LibroIVACompras", 3, 2024), 1) << ::testing::PrintToString(Mensajes());
  const std::vector<std::string> l = Lineas(kLibroComprasMes);
  // Net 21 %, net 10.5 %, credit, without credit, total.
  EXPECT_EQ(Ultimas(Con(l, "Totales para el Período:"), 5),
            "1.500,00 20.000,00 210,00 2.205,00 23.915,00");
  EXPECT_EQ(Ultimas(Con(l, NumeroMes(2)), 3), "20.000,00 2.100,00 22.100,00");

  ContenidoAfip contenido;
  std::thread([&] {
    EXPECT_TRUE(LeerPeriodo(3, 2024, contenido));
    rt::EndThreadContext();
    rt::CloseThreadConnection();
  }).join();
  // The computable VAT of each voucher line, positions 240 to 254, in cents.
  std::int64_t computable = 0;
  int lineas = 0;
  const std::string& cpte = contenido.compras_cpte;
  for (std::size_t inicio = 0, fin; (fin = cpte.find("\r\n", inicio)) != std::string::npos;
       inicio = fin + 2) {
    computable += std::stoll(cpte.substr(inicio + 239, 15));
    ++lineas;
  }
  EXPECT_EQ(lineas, 3);
  std::istringstream en_totales(Ultimas(Con(l, "Totales para el Período:"), 5));
  const std::vector<std::string> totales{std::istream_iterator<std::string>(en_totales), {}};
  ASSERT_EQ(totales.size(), 5u);
  EXPECT_EQ(totales[2],
            std::string(core::TrimBlanks(ImporteCompras(core::Decimal::FromUnits(computable, 2)))));
}

MERIX_ON_BOTH_BACKENDS(LibroIVAMesTest);

}  // namespace
}  // namespace merix::vouchers
