// The sales VAT book run as the menu runs it, to a real PDF read back: each voucher's line in its
// columns (by its own rates and its own way of stating VAT), the vouchers left out, the period
// totals, the three summaries in order of first occurrence, and months that add up to 0.
#include <gtest/gtest.h>

#include "tests/vouchers/libro_iva_fixture.h"

namespace merix::vouchers {
namespace {

constexpr const char* kTituloLibroVentas = "Libro de IVA Ventas";

struct Venta {
  int nro;
  const char* tipo;
  int cliente;
  int cod_iva;
  int discrimina;
  std::vector<std::pair<const char*, const char*>> gravados;  // amount, rate
  const char* iva;
  const char* total;
  int cerrado = 1, presupuesto = 0, mes = 3;
  const char* retencion = "0";
  // The line's last eleven words, "" when the voucher is not printed.
  const char* columnas = "";
};

class LibroIVAVentasTest : public LibroIVATest {
 protected:
  void SetUp() override {
    LibroIVATest::SetUp();
    Categoria(1, "Responsable Inscripto", 1, 1);
    Categoria(2, "Monotributo", 0, 1);
    Categoria(3, "Consumidor Final", 0, 0);
    Categoria(10, "Alicuota General", 0, 1, 1, "21.00");
    Categoria(11, "Alicuota Reducida", 0, 1, 1, "10.50");
    Categoria(12, "Alicuota Diferencial", 0, 1, 1, "27.00");
    Lugar(3500, "Resistencia", 6, "Chaco");
    Lugar(5000, "Córdoba", 7, "Córdoba");
    Cliente(1, "Acosta Ana", 1, 3500, 20123456789.0);
    Cliente(2, "Bravo Beto", 2, 5000, 12345678.0);
    Cliente(3, "Cruz Carla", 3, 3500, 27111111112.0);
  }
  void Cliente(int cod, const char* nombre, int cod_iva, std::uint32_t postal, double cuit) {
    dic::ClientesRecord c;
    c.Cod_Cliente = static_cast<std::uint16_t>(cod);
    c.Nombre_Cliente = nombre;
    c.COD_IVA = static_cast<std::int16_t>(cod_iva);
    c.COD_POSTAL = postal;
    c.CUIT_CLIENTE = cuit;
    testing::AddRecord(dic::ClientesDecl(), c);
  }
  static dic::VentasRecord Registro(const Venta& v) {
    dic::VentasRecord r;
    r.Cod_CpteVenta = static_cast<std::uint32_t>(v.nro);
    r.Fecha = core::Date(v.mes, v.nro % 28 + 1, 2025);
    r.TipoComprobante = v.tipo;
    r.LetraComprobante = v.cod_iva == 1 ? "A" : "B";
    r.NroComprobante = 100000000.0 + v.nro;
    r.Cod_Cliente = static_cast<std::uint16_t>(v.cliente);
    r.Cod_Iva = static_cast<std::int16_t>(v.cod_iva);
    r.DiscriminaIVA = static_cast<std::uint8_t>(v.discrimina);
    core::StoredDecimal<7, 2>* g[] = {&r.MontoSubtotalGravado_1, &r.MontoSubtotalGravado_2,
                                      &r.MontoSubtotalGravado_3, &r.MontoSubtotalGravado_4};
    core::StoredDecimal<3, 2>* a[] = {&r.Alicuota_Gravado_1, &r.Alicuota_Gravado_2,
                                      &r.Alicuota_Gravado_3, &r.Alicuota_Gravado_4};
    for (std::size_t k = 0; k < v.gravados.size(); ++k) {
      *g[k] = D(v.gravados[k].first);
      *a[k] = D(v.gravados[k].second);
    }
    r.MontoIVAInscripto = D(v.iva);
    r.MontoTotal = D(v.total);
    r.RetencionesIVA = D(v.retencion);
    r.ComprobanteCerrado = static_cast<std::uint8_t>(v.cerrado);
    r.Presupuesto = static_cast<std::uint8_t>(v.presupuesto);
    return r;
  }
  static void Ventas(const std::vector<Venta>& ventas) {
    std::vector<dic::VentasRecord> r;
    for (const Venta& v : ventas) r.push_back(Registro(v));
    testing::AddRecords(dic::VentasDecl(), r);
  }
  // The number printed for voucher `nro`.
  static std::string Numero(int nro) {
    return "0001-" + std::string(8 - std::to_string(nro).size(), '0') + std::to_string(nro);
  }
};

// Book rates 21 / 10,50 / 27: columns RI 1-3, CF 1-3, other rates, exempt, VAT, withholdings,
// total.
const std::vector<Venta>& Mes() {
  static const std::vector<Venta> v = {
      {1,
       "FC",
       1,
       1,
       1,
       {{"1000.00", "21.00"}},
       "210.00",
       "1210.00",
       1,
       0,
       3,
       "0",
       "1.000,00 0,00 0,00 0,00 0,00 0,00 0,00 0,00 210,00 0,00 1.210,00"},
      {2,
       "FC",
       2,
       2,
       1,
       {{"0", "0"}, {"1000.00", "10.50"}},
       "105.00",
       "1105.00",
       1,
       0,
       3,
       "0",
       "0,00 0,00 0,00 0,00 1.000,00 0,00 0,00 0,00 105,00 0,00 1.105,00"},
      {3,
       "FC",
       3,
       3,
       0,
       {{"1210.00", "21.00"}},
       "0",
       "1210.00",
       1,
       0,
       3,
       "0",
       "0,00 0,00 0,00 1.000,00 0,00 0,00 0,00 0,00 210,00 0,00 1.210,00"},
      {4,
       "FC",
       3,
       3,
       0,
       {{"0", "0"}, {"1105.00", "10.50"}},
       "0",
       "1105.00",
       1,
       0,
       3,
       "0",
       "0,00 0,00 0,00 0,00 1.000,00 0,00 0,00 0,00 105,00 0,00 1.105,00"},
      // A rate the book has no column for.
      {5,
       "FC",
       1,
       1,
       1,
       {{"1000.00", "19.00"}},
       "190.00",
       "1190.00",
       1,
       0,
       3,
       "0",
       "0,00 0,00 0,00 0,00 0,00 0,00 1.000,00 0,00 190,00 0,00 1.190,00"},
      // A fourth subtotal at 10,5.
      {6,
       "FC",
       1,
       1,
       1,
       {{"100.00", "21.00"}, {"0", "0"}, {"0", "0"}, {"200.00", "10.50"}},
       "42.00",
       "342.00",
       1,
       0,
       3,
       "0",
       "100,00 200,00 0,00 0,00 0,00 0,00 0,00 0,00 42,00 0,00 342,00"},
      // Made under a category that discriminated VAT then and does not now.
      {7,
       "FC",
       3,
       3,
       1,
       {{"1000.00", "21.00"}},
       "210.00",
       "1210.00",
       1,
       0,
       3,
       "0",
       "0,00 0,00 0,00 1.000,00 0,00 0,00 0,00 0,00 210,00 0,00 1.210,00"},
      {8,
       "NC",
       1,
       1,
       1,
       {{"100.00", "21.00"}},
       "21.00",
       "121.00",
       1,
       0,
       3,
       "5.00",
       "-100,00 0,00 0,00 0,00 0,00 0,00 0,00 0,00 -21,00 5,00 -121,00"},
      // Cancelled without customer.
      {9,
       "FC",
       0,
       0,
       0,
       {},
       "0",
       "0",
       1,
       0,
       3,
       "0",
       "0,00 0,00 0,00 0,00 0,00 0,00 0,00 0,00 0,00 0,00 0,00"},
      {10, "FC", 1, 1, 1, {{"1000.00", "21.00"}}, "210.00", "1210.00", 1, 1},     // a quote
      {11, "FC", 1, 1, 1, {{"1000.00", "21.00"}}, "210.00", "1210.00", 0},        // open
      {12, "FC", 1, 1, 1, {{"1000.00", "21.00"}}, "210.00", "1210.00", 1, 0, 4},  // April
  };
  return v;
}

TEST_F(LibroIVAVentasTest, EachVoucherInItsColumnsTotalsAndSummariesToPdf) {
  Ventas(Mes());
  ASSERT_EQ(Correr("LibroIVAVentas", 3, 2025), 1) << ::testing::PrintToString(Mensajes());
  std::vector<std::string> l = Lineas(kTituloLibroVentas);
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(Paginas(kTituloLibroVentas), 2);
  EXPECT_TRUE(Apaisado(kTituloLibroVentas)) << "every column on the page";
  EXPECT_NE(Con(l, kTituloLibroVentas), "");
  EXPECT_NE(Con(l, "Periodo: 03/2025"), "");
  for (const Venta& v : Mes()) {
    SCOPED_TRACE(v.nro);
    std::string linea = Con(l, Numero(v.nro));
    if (*v.columnas == '\0') {
      EXPECT_EQ(linea, "") << "left out";
      continue;
    }
    EXPECT_EQ(Ultimas(linea, 11), v.columnas) << linea;
  }
  // The name on the voucher's row, its tax number and category on the row under it.
  EXPECT_NE(Con(l, Numero(1)).find(Numero(1) + " Acosta Ana "), std::string::npos);
  EXPECT_EQ(Siguiente(l, Numero(1)), "20-12345678-9 Responsable Inscripto");
  EXPECT_NE(Con(l, Numero(2)).find(Numero(2) + " Bravo Beto "), std::string::npos);
  EXPECT_EQ(Siguiente(l, Numero(2)), "12345678 Monotributo");
  EXPECT_NE(Con(l, Numero(9)).find("Comprobante Anulado"), std::string::npos);

  std::string totales = Con(l, "Totales para el Período:");
  EXPECT_EQ(Ultimas(totales, 11),
            "1.000,00 200,00 0,00 2.000,00 2.000,00 0,00 1.000,00 0,00 1.051,00 5,00 7.251,00");

  // The summaries in their order, each entry in order of first occurrence.
  std::vector<std::string> orden;
  for (const std::string& x : l)
    for (const char* t :
         {"Resumen por Tipo de Comprobante", "Resumen por Categoria de IVA del Cliente",
          "Resumen por Provincia", "Factura", "N. de Credito", "Responsable Inscripto 1.",
          "Monotributo", "Consumidor Final", "Chaco", "Córdoba"})
      if (x.rfind(t, 0) == 0) orden.push_back(t);
  EXPECT_EQ(orden,
            (std::vector<std::string>{"Resumen por Tipo de Comprobante", "Factura", "N. de Credito",
                                      "Resumen por Categoria de IVA del Cliente",
                                      "Responsable Inscripto 1.", "Monotributo", "Consumidor Final",
                                      "Resumen por Provincia", "Chaco", "Córdoba"}));
  EXPECT_EQ(Ultimas(Inicia(l, "Chaco "), 11),
            "1.000,00 200,00 0,00 2.000,00 1.000,00 0,00 1.000,00 0,00 946,00 5,00 6.146,00");
  // The category summary adds back what the VAT-inclusive nets took off.
  EXPECT_EQ(Ultimas(Inicia(l, "Consumidor Final 0,00"), 11),
            "0,00 0,00 0,00 2.210,00 1.105,00 0,00 0,00 0,00 525,00 0,00 3.525,00");
  EXPECT_EQ(Ultimas(Inicia(l, "N. de Credito "), 11),
            "-100,00 0,00 0,00 0,00 0,00 0,00 0,00 0,00 -21,00 5,00 -121,00");
  EXPECT_EQ(Pagina("Ventas"), "") << "not definitive: the page number is not kept";
}

// A month stops after its lines only when every column adds up to 0. March: an invoice and its
// credit note. April: an invoice of 1.000 + 210 VAT and an exempt credit note of 1.210, a total
// of 0 that still leaves 210 of VAT, so its totals and summaries print.
TEST_F(LibroIVAVentasTest, AMonthStopsAfterItsLinesOnlyWhenEveryColumnAddsUpToZero) {
  std::vector<dic::VentasRecord> r;
  for (const Venta& v :
       std::vector<Venta>{{1, "FC", 1, 1, 1, {{"100.00", "21.00"}}, "21.00", "121.00"},
                          {2, "NC", 1, 1, 1, {{"100.00", "21.00"}}, "21.00", "121.00"},
                          {3, "FC", 1, 1, 1, {{"1000.00", "21.00"}}, "210.00", "1210.00", 1, 0, 4},
                          {4, "NC", 1, 1, 1, {}, "0", "1210.00", 1, 0, 4}})
    r.push_back(Registro(v));
  r[3].MontoSubtotalExento = D("1210.00");
  testing::AddRecords(dic::VentasDecl(), r);
  const struct {
    int mes;
    std::vector<int> lineas;
    const char* totales;  // the period's amounts; "" when nothing follows the lines
  } casos[] = {
      {3, {1, 2}, ""},
      {4, {3, 4}, "1.000,00 0,00 0,00 0,00 0,00 0,00 0,00 -1.210,00 210,00 0,00 0,00"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mes);
    std::vector<std::string> l =
        CierreDelMes("LibroIVAVentas", kTituloLibroVentas, c.mes, c.lineas, c.totales,
                     {"Resumen por Tipo de Comprobante", "Resumen por Categoria de IVA del Cliente",
                      "Resumen por Provincia"});
    if (*c.totales == '\0') continue;
    EXPECT_EQ(Ultimas(Inicia(l, "N. de Credito "), 11),
              "0,00 0,00 0,00 0,00 0,00 0,00 0,00 -1.210,00 0,00 0,00 -1.210,00");
    EXPECT_EQ(Ultimas(Inicia(l, "Responsable Inscripto "), 11), c.totales);
  }
}

TEST_F(LibroIVAVentasTest, AMonthWhoseVouchersAreAllOpenDeliversNothing) {
  Ventas({{1, "FC", 1, 1, 1, {{"100.00", "21.00"}}, "21.00", "121.00", 0}});
  dic::ModoListado.Set("P");
  EXPECT_EQ(Correr("LibroIVAVentas", 3, 2025), 2);
  EXPECT_FALSE(std::filesystem::exists(Pdf(kTituloLibroVentas)));
  EXPECT_EQ(dic::ModoListado.Get(), "P") << "nothing delivered: the mode stays";
}

TEST_F(LibroIVAVentasTest, ADecimalErrorEndsTheRunWithoutOutputOrPageNumber) {
  Ventas({{1, "FC", 3, 3, 0, {{"100.00", "-100.00"}}, "0", "100.00"}});
  EXPECT_EQ(Correr("LibroIVAVentas", 3, 2025, 31, true), 2);
  EXPECT_FALSE(std::filesystem::exists(Pdf(kTituloLibroVentas)));
  EXPECT_EQ(Pagina("Ventas"), "");
  std::vector<std::string> m = Mensajes();
  ASSERT_FALSE(m.empty());
  EXPECT_NE(m.back().find("No se pudo imprimir el comprobante FC B 0001-00000001"),
            std::string::npos)
      << m.back();
}

}  // namespace
}  // namespace merix::vouchers
