// The purchases VAT book to a real PDF: the vouchers it leaves out (orders, no supplier, number 0,
// a supplier kept out of the book, another accounting month), filing by accounting date, zero
// amounts left blank but for the totals, the summaries with the purchases' type names, and months
// that add up to 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/vouchers/libro_iva_fixture.h"

namespace merix::vouchers {
namespace {

constexpr const char* kTituloLibroCompras = "Libro de IVA Compras";

struct Compra {
  int nro;
  const char* tipo;
  int proveedor;
  int mes_contable;
  // Amounts: net 21, net 10.5, net 27, VAT, not taxed, total.
  const char *g21, *g10, *g27, *iva, *no_gravado, *total;
  // The line's amount words, "" when the voucher is not printed.
  const char* importes;
  long numero = -1;  // -1: 100000000 + nro
  int mes_fecha = 3;
};

class LibroIVAComprasTest : public LibroIVATest {
 protected:
  void SetUp() override {
    LibroIVATest::SetUp();
    Categoria(1, "Responsable Inscripto", 1, 1);
    Lugar(3500, "Resistencia", 6, "Chaco");
    Proveedor(1, "Agro Sur", 0);
    Proveedor(2, "Bulonera Oeste", 1);
  }
  void Proveedor(int cod, const char* nombre, int excluido) {
    dic::ProveedoresRecord p;
    p.Cod_Proveedor = static_cast<std::uint16_t>(cod);
    p.Nombre_Proveedor = nombre;
    p.COD_IVA = 1;
    p.COD_POSTAL = 3500;
    p.CUIT_PROVEEDOR = 30123456789.0;
    p.EXCLUYEIVACOMPRAS = static_cast<std::uint8_t>(excluido);
    testing::AddRecord(dic::ProveedoresDecl(), p);
  }
  static void Compras(const std::vector<Compra>& compras) {
    std::vector<dic::ComprasRecord> r;
    for (const Compra& c : compras) {
      dic::ComprasRecord x;
      x.Cod_Compra = static_cast<std::uint32_t>(c.nro);
      x.Cod_Proveedor = static_cast<std::uint16_t>(c.proveedor);
      x.Fecha = core::Date(c.mes_fecha, c.nro, 2025);
      x.Fecha_Contabilizacion = core::Date(c.mes_contable, c.nro, 2025);
      x.TipoComprobante = c.tipo;
      x.LetraComprobante = "A";
      x.NroComprobante = c.numero >= 0 ? static_cast<double>(c.numero) : 100000000.0 + c.nro;
      x.MontoGravado21 = D(c.g21);
      x.MontoGravado10 = D(c.g10);
      x.MontoGravado27 = D(c.g27);
      x.MontoIVA = D(c.iva);
      x.MontoNoGravado = D(c.no_gravado);
      x.Monto = D(c.total);
      r.push_back(x);
    }
    testing::AddRecords(dic::ComprasDecl(), r);
  }
};

const std::vector<Compra>& Mes() {
  static const std::vector<Compra> v = {
      {1, "FC", 1, 3, "100.00", "0", "0", "21.00", "0", "121.00", "100,00 21,00 121,00"},
      {2, "NC", 1, 3, "0", "100.00", "0", "10.50", "0", "110.50", "-100,00 -10,50 -110,50"},
      {3, "FC", 2, 3, "100.00", "0", "0", "21.00", "0", "121.00", ""},     // supplier kept out
      {4, "FC", 1, 3, "100.00", "0", "0", "21.00", "0", "121.00", "", 0},  // number 0
      {5, "OC", 1, 3, "100.00", "0", "0", "21.00", "0", "121.00", ""},
      {6, "FC", 1, 3, "0", "0", "200.00", "54.00", "0", "254.00", "200,00 54,00 254,00", -1, 2},
      {7, "FC", 1, 4, "100.00", "0", "0", "21.00", "0", "121.00", "", -1, 3},  // April's
      {8, "FC", 1, 3, "0", "0", "0", "0", "0", "0", "0,00"},
      {9, "FC", 9, 3, "0", "0", "0", "0", "50.00", "50.00", "50,00 50,00"},  // no such supplier
      {10, "TF", 1, 3, "0", "0", "0", "0", "10.00", "10.00", "10,00 10,00"},
      {11, "TC", 1, 3, "0", "0", "0", "0", "5.00", "5.00", "5,00 5,00"},
      {12, "PC", 1, 3, "100.00", "0", "0", "21.00", "0", "121.00", ""},
      {13, "FC", 0, 3, "100.00", "0", "0", "21.00", "0", "121.00", ""},  // without supplier
      {14, "OC", 1, 4, "100.00", "0", "0", "21.00", "0", "121.00", ""},
  };
  return v;
}

std::string Numero(int nro) {
  return "0001-" + std::string(8 - std::to_string(nro).size(), '0') + std::to_string(nro);
}

TEST_F(LibroIVAComprasTest, TheMonthsVouchersByAccountingDateWithZerosBlank) {
  Compras(Mes());
  ASSERT_EQ(Correr("LibroIVACompras", 3, 2025), 1) << ::testing::PrintToString(Mensajes());
  std::vector<std::string> l = Lineas(kTituloLibroCompras);
  ASSERT_FALSE(l.empty());
  EXPECT_NE(Con(l, kTituloLibroCompras), "");
  for (const Compra& c : Mes()) {
    SCOPED_TRACE(c.nro);
    std::string linea = Con(l, Numero(c.nro));
    if (*c.importes == '\0') {
      EXPECT_EQ(linea, "") << "left out";
      continue;
    }
    std::size_t palabras = std::count(c.importes, c.importes + std::strlen(c.importes), ' ') + 1;
    EXPECT_EQ(Ultimas(linea, palabras), c.importes) << linea;
  }
  EXPECT_EQ(Con(l, "0000-00000000"), "") << "number 0 is left out";
  EXPECT_EQ(Con(l, Numero(6)).rfind("06/03/2025", 0), 0u)
      << "filed and printed by its accounting date";
  // The name on the voucher's row, its tax number and category on the row under it.
  EXPECT_NE(Con(l, Numero(1)).find(Numero(1) + " Agro Sur "), std::string::npos);
  EXPECT_EQ(Siguiente(l, Numero(1)), "30-12345678-9 Responsable Inscripto");
  EXPECT_EQ(Ultimas(Con(l, "Totales para el Período:"), 7),
            "Período: 100,00 -100,00 200,00 64,50 65,00 329,50");

  for (const char* t :
       {"Resumen por Tipo de Comprobante", "Resumen por Categoria de IVA del Proveedor",
        "Resumen por Provincia del Proveedor", "Tipo de Comprobante:"})
    EXPECT_NE(Con(l, t), "") << t;
  EXPECT_EQ(Ultimas(Inicia(l, "Ticket Factura "), 2), "10,00 10,00");
  EXPECT_EQ(Ultimas(Inicia(l, "Otro "), 2), "5,00 5,00");
  EXPECT_EQ(Ultimas(Inicia(l, "Chaco "), 7), "Chaco 100,00 -100,00 200,00 64,50 15,00 279,50");
}

// A month stops after its lines only when every column adds up to 0. March: an invoice and its
// credit note. April: an invoice of 1.000 + 210 VAT and a credit note of 1.210 not taxed, a total
// of 0 that still leaves 210 of VAT credit, so its totals and summaries print.
TEST_F(LibroIVAComprasTest, AMonthStopsAfterItsLinesOnlyWhenEveryColumnAddsUpToZero) {
  Compras({{1, "FC", 1, 3, "100.00", "0", "0", "21.00", "0", "121.00", ""},
           {2, "NC", 1, 3, "100.00", "0", "0", "21.00", "0", "121.00", ""},
           {3, "FC", 1, 4, "1000.00", "0", "0", "210.00", "0", "1210.00", "", -1, 4},
           {4, "NC", 1, 4, "0", "0", "0", "0", "1210.00", "1210.00", "", -1, 4}});
  const struct {
    int mes;
    std::vector<int> lineas;
    const char* totales;  // the period's amounts; "" when nothing follows the lines
  } casos[] = {
      {3, {1, 2}, ""},
      {4, {3, 4}, "1.000,00 210,00 -1.210,00 0,00"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mes);
    std::vector<std::string> l = CierreDelMes(
        "LibroIVACompras", kTituloLibroCompras, c.mes, c.lineas, c.totales,
        {"Resumen por Tipo de Comprobante", "Resumen por Categoria de IVA del Proveedor",
         "Resumen por Provincia del Proveedor"});
    if (*c.totales == '\0') continue;
    EXPECT_EQ(Ultimas(Inicia(l, "N. de Credito "), 2), "-1.210,00 -1.210,00");
    EXPECT_EQ(Inicia(l, "Chaco "), "Chaco 1.000,00 210,00 -1.210,00") << "its total of 0 blank";
  }
}

TEST_F(LibroIVAComprasTest, AnEmptyMonthDeliversNothing) {
  Compras({{1, "FC", 1, 4, "100.00", "0", "0", "21.00", "0", "121.00", ""}});
  EXPECT_EQ(Correr("LibroIVACompras", 3, 2025), 2);
  EXPECT_FALSE(std::filesystem::exists(Pdf(kTituloLibroCompras)));
}

}  // namespace
}  // namespace merix::vouchers
