// The VAT books' layout read back from the PDF word by word (pdftotext -bbox-layout): with the
// longest names and the widest amounts a month can have, every caption, name and amount of a
// line comes out as a word of its own, no two words of a line overlap or touch, and the
// summaries name their entries whole.
#include <gtest/gtest.h>

#include <regex>

#include "tests/vouchers/libro_iva_fixture.h"

namespace merix::vouchers {
namespace {

// A word of the PDF and its box, in points.
struct Palabra {
  int pagina;
  double x0, y0, x1, y1;
  std::string texto;
};

std::string Desescapa(std::string t) {
  for (auto [de, a] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}})
    for (std::size_t at; (at = t.find(de)) != std::string::npos;) t.replace(at, strlen(de), a);
  return t;
}

// Two words of one line (their middles within half the lower one's height) that overlap or
// come within `holgura` points of each other.
std::vector<std::string> Pegadas(const std::vector<Palabra>& palabras, double holgura) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < palabras.size(); ++i) {
    for (std::size_t j = i + 1; j < palabras.size(); ++j) {
      const Palabra &a = palabras[i], &b = palabras[j];
      if (a.pagina != b.pagina) continue;
      const double alto = std::min(a.y1 - a.y0, b.y1 - b.y0);
      if (std::abs((a.y0 + a.y1) - (b.y0 + b.y1)) / 2 >= alto / 2) continue;
      if (a.x1 + holgura <= b.x0 || b.x1 + holgura <= a.x0) continue;
      out.push_back("página " + std::to_string(a.pagina) + ": «" + a.texto + "» y «" + b.texto +
                    "»");
    }
  }
  return out;
}

class LibroIVADisenoTest : public LibroIVATest {
 protected:
  void SetUp() override {
    LibroIVATest::SetUp();
    // Two categories whose names agree in their first 20 characters, and the book's rates.
    Categoria(1, "Responsable Inscripto Especial", 1, 1);
    Categoria(2, "Responsable Inscripto Eventual", 0, 1);
    Categoria(10, "Alicuota General", 0, 1, 1, "21.00");
    Categoria(11, "Alicuota Reducida", 0, 1, 1, "10.50");
    Categoria(12, "Alicuota Diferencial", 0, 1, 1, "27.00");
    Lugar(4200, "Santiago del Estero", 22, "Santiago del Estero");
  }

  // The words of the book's PDF.
  std::vector<Palabra> Palabras(const char* titulo) const {
    const std::string xml =
        Ejecutar("pdftotext -bbox-layout '" + Pdf(titulo).string() + "' /dev/stdout");
    static const std::regex palabra(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
    std::vector<Palabra> out;
    int pagina = 0;
    std::size_t at = 0;
    for (std::size_t p; (p = xml.find("<page ", at)) != std::string::npos || at < xml.size();) {
      const std::size_t fin = p == std::string::npos ? xml.size() : p;
      const std::string trozo = xml.substr(at, fin - at);
      for (auto it = std::sregex_iterator(trozo.begin(), trozo.end(), palabra);
           it != std::sregex_iterator(); ++it)
        out.push_back({pagina, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                       std::stod((*it)[4]), Desescapa((*it)[5])});
      if (p == std::string::npos) break;
      ++pagina;
      at = p + 6;
    }
    return out;
  }

  // Each of `esperadas` appears as a word of its own; no two words of a line overlap or touch.
  void Separadas(const char* titulo, const std::vector<std::string>& esperadas) const {
    std::vector<Palabra> palabras = Palabras(titulo);
    ASSERT_FALSE(palabras.empty());
    std::set<std::string> vistas;
    for (const Palabra& p : palabras) vistas.insert(p.texto);
    for (const std::string& e : esperadas) EXPECT_TRUE(vistas.count(e)) << "«" << e << "»";
    std::vector<std::string> pegadas = Pegadas(palabras, 1.0);
    EXPECT_TRUE(pegadas.empty()) << ::testing::PrintToString(pegadas);
  }
};

TEST_F(LibroIVADisenoTest, SalesBookEveryCaptionAndAmountIsAWordOfItsOwn) {
  dic::ClientesRecord c;
  c.Cod_Cliente = 1;
  c.Nombre_Cliente = "Distribuidora Mayorista del Nordeste SRL";  // 40 characters
  c.COD_IVA = 1;
  c.COD_POSTAL = 4200;
  c.CUIT_CLIENTE = 30712345679.0;
  testing::AddRecord(dic::ClientesDecl(), c);
  c.Cod_Cliente = 2;
  c.COD_IVA = 2;
  testing::AddRecord(dic::ClientesDecl(), c);
  // A credit note of a registered customer and a grain settlement of another, every amount of
  // ten characters, each book rate and another.
  auto venta = [](int nro, const char* tipo, int cliente, int iva) {
    dic::VentasRecord v;
    v.Cod_CpteVenta = static_cast<std::uint32_t>(nro);
    v.Fecha = core::Date(3, 30, 2025);
    v.TipoComprobante = tipo;
    v.LetraComprobante = "A";
    v.NroComprobante = 999999999999.0 - nro;
    v.Cod_Cliente = static_cast<std::uint16_t>(cliente);
    v.Cod_Iva = static_cast<std::int16_t>(iva);
    v.DiscriminaIVA = 1;
    v.ComprobanteCerrado = 1;
    const char* tasas[] = {"21.00", "10.50", "27.00", "5.00"};
    core::StoredDecimal<7, 2>* g[] = {&v.MontoSubtotalGravado_1, &v.MontoSubtotalGravado_2,
                                      &v.MontoSubtotalGravado_3, &v.MontoSubtotalGravado_4};
    core::StoredDecimal<3, 2>* a[] = {&v.Alicuota_Gravado_1, &v.Alicuota_Gravado_2,
                                      &v.Alicuota_Gravado_3, &v.Alicuota_Gravado_4};
    for (std::size_t k = 0; k < 4; ++k) *g[k] = D("44444.44"), *a[k] = D(tasas[k]);
    v.MontoSubtotalExento = D("44444.44");
    v.MontoIVAInscripto = D("44444.44");
    v.RetencionesIVA = D("44444.44");
    v.MontoTotal = D(nro == 1 ? "44444.44" : "33333.33");
    return v;
  };
  testing::AddRecords(dic::VentasDecl(), std::vector{venta(1, "NC", 1, 1), venta(2, "LG", 2, 2)});
  ASSERT_EQ(Correr("LibroIVAVentas", 3, 2025), 1) << ::testing::PrintToString(Mensajes());
  Separadas("Libro de IVA Ventas",
            {"Distribuidora", "Mayorista",  "Nordeste",  "SRL",        "30-71234567-9", "Especial",
             "Eventual",      "-44.444,44", "44.444,44", "-11.111,11", "0,00",          "Neto",
             "Gravado",       "21,00",      "10,50",     "27,00",      "Otras",         "alícuotas",
             "Exentos",       "I.V.A.",     "Débito",    "Fiscal",     "Retenc.",       "Total",
             "Liquidación",   "Granos",     "Estero",    "Totales:"});
  // The summaries name their entries whole, and keep the two categories apart.
  std::vector<std::string> l = Lineas("Libro de IVA Ventas");
  EXPECT_NE(Inicia(l, "Liquidación de Granos 0,00"), "");
  EXPECT_NE(Inicia(l, "Responsable Inscripto Especial -44.444,44"), "");
  EXPECT_NE(Inicia(l, "Responsable Inscripto Eventual 0,00"), "");
}

TEST_F(LibroIVADisenoTest, PurchasesBookEveryCaptionAndAmountIsAWordOfItsOwn) {
  dic::ProveedoresRecord p;
  p.Cod_Proveedor = 1;
  p.Nombre_Proveedor = "Cooperativa Agropecuaria del Nordeste Ltda de Servicios";  // 42 printed
  p.COD_IVA = 1;
  p.COD_POSTAL = 4200;
  p.CUIT_PROVEEDOR = 30712345679.0;
  testing::AddRecord(dic::ProveedoresDecl(), p);
  std::vector<dic::ComprasRecord> compras;
  for (int nro = 1; nro <= 2; ++nro) {
    dic::ComprasRecord x;
    x.Cod_Compra = static_cast<std::uint32_t>(nro);
    x.Cod_Proveedor = 1;
    x.Fecha = x.Fecha_Contabilizacion = core::Date(3, 30, 2025);
    x.TipoComprobante = "NC";
    x.LetraComprobante = "A";
    x.NroComprobante = 999999999999.0 - nro;
    for (auto m : {&dic::ComprasRecord::MontoGravado21, &dic::ComprasRecord::MontoGravado10,
                   &dic::ComprasRecord::MontoGravado27, &dic::ComprasRecord::MontoGravado05,
                   &dic::ComprasRecord::MontoGravado025, &dic::ComprasRecord::MontoIVA,
                   &dic::ComprasRecord::MontoNoGravado, &dic::ComprasRecord::MontoMonotributistas,
                   &dic::ComprasRecord::MontoPercepIVA, &dic::ComprasRecord::MontoPercIngBrut,
                   &dic::ComprasRecord::MontoPercepGanan, &dic::ComprasRecord::MontoIInternos,
                   &dic::ComprasRecord::Monto})
      x.*m = D("44444.44");
    compras.push_back(x);
  }
  testing::AddRecords(dic::ComprasDecl(), compras);
  ASSERT_EQ(Correr("LibroIVACompras", 3, 2025), 1) << ::testing::PrintToString(Mensajes());
  Separadas("Libro de IVA Compras", {"Cooperativa",
                                     "Agropecuaria",
                                     "Nordeste",
                                     "Ltda",
                                     "30-71234567-9",
                                     "Responsable",
                                     "Inscripto",
                                     "-44.444,44",
                                     "-88.888,88",
                                     "Neto",
                                     "Gravado",
                                     "21",
                                     "10,50",
                                     "27",
                                     "5",
                                     "2,5",
                                     "I.V.A.",
                                     "Crédito",
                                     "Fiscal",
                                     "Compras",
                                     "No",
                                     "Gravadas",
                                     "y",
                                     "Exentas",
                                     "Monotrib.",
                                     "Percep.",
                                     "de",
                                     "I.",
                                     "Brutos",
                                     "Ganancias",
                                     "Impuestos",
                                     "Internos",
                                     "Total",
                                     "Cred.",
                                     "Fisc.",
                                     "IVA",
                                     "Exentos",
                                     "Monotributistas",
                                     "Perc.",
                                     "Per.",
                                     "I.Brutos",
                                     "Ret.",
                                     "Estero",
                                     "Totales:"});
}

}  // namespace
}  // namespace merix::vouchers
