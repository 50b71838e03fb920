// The VAT books' layout read back from the PDF word by word (pdftotext -bbox-layout): with the
// longest names and the widest amounts a month can have, every caption, name and amount of a
// line comes out as a word of its own, no two words of a line overlap or touch, and the
// summaries name their entries whole.
#include <gtest/gtest.h>

#include "tests/support/pdf_words.h"
#include "tests/vouchers/libro_iva_fixture.h"

namespace merix::vouchers {
namespace {

// Adds to the fixture the reference records both books use and one check on the finished PDF.
// LibroIVAMasAnchoTest derives from it and writes its own records on top, so codes added here must
// stay clear of its categories 3 and 4 and its postal code 9400.
class LibroIVADisenoTest : public LibroIVATest {
 protected:
  void SetUp() override {
    // Has to run first: it prepares the data folder and the system INI path, and registers the two
    // procedures that Correr starts by name.
    LibroIVATest::SetUp();
    // Two categories whose names agree in their first 20 characters, and the book's rates.
    Categoria(1, "Responsable Inscripto Especial", 1, 1);
    Categoria(2, "Responsable Inscripto Eventual", 0, 1);
    // No customer or supplier here belongs to categories 10 to 12. They are article categories
    // (SoloArticulos = 1) that only carry a rate in Alicuota1, so a sale taxed at 21.00, 10.50 or
    // 27.00 finds its rate among them and one at 5.00 does not.
    Categoria(10, "Alicuota General", 0, 1, 1, "21.00");
    Categoria(11, "Alicuota Reducida", 0, 1, 1, "10.50");
    Categoria(12, "Alicuota Diferencial", 0, 1, 1, "27.00");
    // Customers and suppliers store only the postal code, so 4200 leads to the locality and from
    // there to province 22.
    Lugar(4200, "Santiago del Estero", 22, "Santiago del Estero");
  }

  // Each of `esperadas` appears as a word of its own; no two words of a line overlap or touch.
  void Separadas(const char* titulo, const std::vector<std::string>& esperadas) const {
    // Reads the file the last run left, so Correr must have ended with 1 before this is called.
    // The ASSERT below leaves only this helper; the calling test goes on.
    std::vector<testing::PdfWord> palabras = testing::PdfWords(Pdf(titulo));
    ASSERT_FALSE(palabras.empty());
    std::set<std::string> vistas;
    // A set drops repeats: a word is looked for anywhere in the PDF, not at a given place or a
    // given number of times. The match is on the whole word, so "Neto" glued to its neighbour as
    // "NetoGravado" would not count as "Neto".
    for (const testing::PdfWord& p : palabras) vistas.insert(p.text);
    for (const std::string& e : esperadas) EXPECT_TRUE(vistas.count(e)) << "«" << e << "»";
    std::vector<std::string> pegadas = testing::OverlappingWords(palabras, 1.0);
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
  // The same record is added again with only the code and the category changed. Name and tax
  // number repeat, so the category is what tells the two customers apart in the summaries.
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
    // Twelve digits, printed as four and eight: voucher 1 is 999999999998, or 9999-99999998.
    // Subtracting nro keeps the numbers distinct at full width, and a double holds integers of
    // this size exactly.
    v.NroComprobante = 999999999999.0 - nro;
    v.Cod_Cliente = static_cast<std::uint16_t>(cliente);
    v.Cod_Iva = static_cast<std::int16_t>(iva);
    v.DiscriminaIVA = 1;
    v.ComprobanteCerrado = 1;
    const char* tasas[] = {"21.00", "10.50", "27.00", "5.00"};
    // Pointers to the record's four net and rate fields let the loop below fill them in pairs, net
    // k with rate k. The fourth pair, at 5.00, is the one outside the book's rates and goes with
    // the caption "Otras alícuotas".
    core::StoredDecimal<7, 2>* g[] = {&v.MontoSubtotalGravado_1, &v.MontoSubtotalGravado_2,
                                      &v.MontoSubtotalGravado_3, &v.MontoSubtotalGravado_4};
    core::StoredDecimal<3, 2>* a[] = {&v.Alicuota_Gravado_1, &v.Alicuota_Gravado_2,
                                      &v.Alicuota_Gravado_3, &v.Alicuota_Gravado_4};
    for (std::size_t k = 0; k < 4; ++k) *g[k] = D("44444.44"), *a[k] = D(tasas[k]);
    v.MontoSubtotalExento = D("44444.44");
    v.MontoIVAInscripto = D("44444.44");
    v.RetencionesIVA = D("44444.44");
    // The totals differ on purpose. The credit note counts as negative, so the column adds up to
    // -44.444,44 + 33.333,33 = -11.111,11, an amount found on neither voucher; finding it shows
    // that the totals row was printed as well.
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
  // Inicia matches from the start of a line, so the whole name must be followed directly by its
  // first amount. A name cut short, or wrapped onto another line, would not match.
  EXPECT_NE(Inicia(l, "Liquidación de Granos 0,00"), "");
  EXPECT_NE(Inicia(l, "Responsable Inscripto Especial -44.444,44"), "");
  EXPECT_NE(Inicia(l, "Responsable Inscripto Eventual 0,00"), "");
}

TEST_F(LibroIVADisenoTest, PurchasesBookEveryCaptionAndAmountIsAWordOfItsOwn) {
  dic::ProveedoresRecord p;
  p.Cod_Proveedor = 1;
  // "Ltda" ends exactly at character 42, so finding that word below shows that the printed name is
  // not cut any earlier.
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
    // The book files a purchase by Fecha_Contabilizacion. Both dates are set alike, so the voucher
    // belongs to March by either one.
    x.Fecha = x.Fecha_Contabilizacion = core::Date(3, 30, 2025);
    x.TipoComprobante = "NC";
    x.LetraComprobante = "A";
    x.NroComprobante = 999999999999.0 - nro;
    // Pointers to members set the thirteen amounts in one loop. The braced list compiles only
    // while these fields share one type; a field of another decimal type needs its own assignment.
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
  // The two credit notes print as -44.444,44 on their lines and add up to -88.888,88. Rates are
  // captioned here without trailing zeros ("21", "2,5"), unlike the sales book's "21,00".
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

namespace merix::vouchers {
namespace {

// The widest month each book can print: names and categories of wide capitals at their full
// length, every amount of 15 characters with its sign on the lines and on the totals, the
// voucher types with the longest names, the largest voucher number and tax number.
class LibroIVAMasAnchoTest : public LibroIVADisenoTest {
 protected:
  static std::string Letras(char c, std::size_t n) { return std::string(n, c); }

  void SetUp() override {
    // Runs before the INI is opened below, because it is the base set-up that stores the path read
    // from ArchivoINISistema.
    LibroIVADisenoTest::SetUp();
    dic::NombreEmpresa.Set(Letras('W', 80));
    rt::IniFile ini(dic::ArchivoINISistema.Get());
    // A failed ASSERT in SetUp makes the framework skip the test body, so no book runs with a
    // heading narrower than intended.
    ASSERT_TRUE(ini.Update("LibrosIVA", "RazonSocial", Letras('M', 60)));
    ASSERT_TRUE(ini.Update("LibrosIVA", "CUIT", "99-99999999-9"));
    Categoria(3, Letras('W', 30).c_str(), 1, 1);
    Categoria(4, Letras('M', 30).c_str(), 0, 1);
    Lugar(9400, Letras('W', 50).c_str(), 23, Letras('W', 30).c_str());
    Clientes();
    Ventas();
    Proveedores();
    Compras();
  }

  void Clientes() {
    // The first element spells out std::tuple so that the list's type can be deduced; the second
    // is converted to it. Each customer has the same code as its category, and Ventas relies on
    // that.
    for (auto [cod, letra, iva] : {std::tuple{3, 'W', 3}, {4, 'M', 4}}) {
      dic::ClientesRecord c;
      c.Cod_Cliente = static_cast<std::uint16_t>(cod);
      c.Nombre_Cliente = Letras(letra, 40);
      c.COD_IVA = static_cast<std::int16_t>(iva);
      c.COD_POSTAL = 9400;
      c.CUIT_CLIENTE = 99999999999.0;
      testing::AddRecord(dic::ClientesDecl(), c);
    }
  }

  // A credit note to each category with the three book rates at their largest, and a grain
  // settlement; the shared columns add up to 15 characters on the totals.
  static void Ventas() {
    auto venta = [](int nro, const char* tipo, int cliente, const char* neto, const char* resto) {
      dic::VentasRecord v;
      v.Cod_CpteVenta = static_cast<std::uint32_t>(nro);
      v.Fecha = core::Date(3, 30, 2025);
      v.TipoComprobante = tipo;
      v.LetraComprobante = "M";
      v.NroComprobante = 999999999999.0 - nro;
      v.Cod_Cliente = static_cast<std::uint16_t>(cliente);
      // Takes the customer code as the category, which holds only because customers 3 and 4 belong
      // to categories 3 and 4. A customer with a different category would need a parameter of its
      // own.
      v.Cod_Iva = static_cast<std::int16_t>(cliente);
      v.DiscriminaIVA = 1;
      v.ComprobanteCerrado = 1;
      v.MontoSubtotalGravado_1 = D(neto), v.Alicuota_Gravado_1 = D("21.00");
      v.MontoSubtotalGravado_2 = D(neto), v.Alicuota_Gravado_2 = D("10.50");
      v.MontoSubtotalGravado_3 = D(neto), v.Alicuota_Gravado_3 = D("27.00");
      v.MontoSubtotalGravado_4 = D(resto), v.Alicuota_Gravado_4 = D("5.00");
      v.MontoSubtotalExento = D(resto);
      v.MontoIVAInscripto = D(resto);
      v.RetencionesIVA = D(resto);
      v.MontoTotal = D(resto);
      return v;
    };
    // The settlement has a net of 0 and adds only through `resto`. In the total column,
    // -400.000.000,00 twice plus 199.999.999,99 gives -600.000.000,01, still 15 characters wide.
    // The words expected below include the settlement's amount with both signs.
    testing::AddRecords(dic::VentasDecl(),
                        std::vector{venta(1, "NC", 3, "999999999.99", "400000000.00"),
                                    venta(2, "NC", 4, "999999999.99", "400000000.00"),
                                    venta(3, "LG", 3, "0", "199999999.99")});
  }

  // A supplier of wide capitals past the 42 characters the book prints, and one named as the
  // tax register writes it; two credit notes and a ticket invoice.
  static void Proveedores() {
    // Codes 1 and 2 follow the order of the names, and Compras refers to them by number: 1 is the
    // run of capitals, 2 the real name. Cut at 42 characters, the latter ends in "ELEC".
    int cod = 1;
    for (const std::string& nombre :
         {Letras('W', 60),
          std::string("DISTRIBUIDORA MAYORISTA DE MATERIALES ELECTRICOS DEL NOA SRL")}) {
      dic::ProveedoresRecord p;
      p.Cod_Proveedor = static_cast<std::uint16_t>(cod++);
      p.Nombre_Proveedor = nombre;
      p.COD_IVA = 3;
      p.COD_POSTAL = 9400;
      p.CUIT_PROVEEDOR = 99999999999.0;
      testing::AddRecord(dic::ProveedoresDecl(), p);
    }
  }
  static void Compras() {
    auto compra = [](int nro, const char* tipo, int proveedor, const char* monto) {
      dic::ComprasRecord x;
      x.Cod_Compra = static_cast<std::uint32_t>(nro);
      x.Cod_Proveedor = static_cast<std::uint16_t>(proveedor);
      x.Fecha = x.Fecha_Contabilizacion = core::Date(3, 30, 2025);
      x.TipoComprobante = tipo;
      x.LetraComprobante = "M";
      x.NroComprobante = 999999999999.0 - nro;
      for (auto m : {&dic::ComprasRecord::MontoGravado21, &dic::ComprasRecord::MontoGravado10,
                     &dic::ComprasRecord::MontoGravado27, &dic::ComprasRecord::MontoGravado05,
                     &dic::ComprasRecord::MontoGravado025, &dic::ComprasRecord::MontoIVA,
                     &dic::ComprasRecord::MontoNoGravado, &dic::ComprasRecord::MontoMonotributistas,
                     &dic::ComprasRecord::MontoPercepIVA, &dic::ComprasRecord::MontoPercIngBrut,
                     &dic::ComprasRecord::MontoPercepGanan, &dic::ComprasRecord::MontoIInternos,
                     &dic::ComprasRecord::Monto})
        x.*m = D(monto);
      return x;
    };
    // The amounts are chosen for their sums. The two credit notes make -999.999.999,99, the widest
    // value, and the ticket invoice, which counts as positive, brings the month to
    // -999.999.999,98. Larger notes would pass 15 characters.
    testing::AddRecords(dic::ComprasDecl(), std::vector{compra(1, "NC", 1, "499999999.99"),
                                                        compra(2, "NC", 2, "500000000.00"),
                                                        compra(3, "TF", 2, "0.01")});
  }
};

// One book to run: the name its procedure is registered under, the title that is also the PDF's
// file name, and the words expected besides those common to both books.
struct CasoLibro {
  const char* procedimiento;
  const char* titulo;
  std::vector<testing::PrintedWord> palabras;
};

TEST_F(LibroIVAMasAnchoTest, NoWordsOverlapOrAreGluedWithTheWidestValues) {
  const std::string w30 = Letras('W', 30), m30 = Letras('M', 30);
  const std::vector<testing::PrintedWord> comunes = {{Letras('W', 80), true},
                                                     {Letras('M', 60), true},
                                                     {"99-99999999-9"},
                                                     {"30/03/2025"},
                                                     {"9999-99999998"},
                                                     {"9999-99999997"},
                                                     {"Pag.:"},
                                                     {"Periodo:"},
                                                     {"03/2025"},
                                                     {"-999.999.999,99"},
                                                     {w30}};
  const CasoLibro casos[] = {
      {"LibroIVAVentas",
       "Libro de IVA Ventas",
       {{Letras('W', 40)},
        {Letras('M', 40)},
        {m30},
        {"-400.000.000,00"},
        {"-600.000.000,01"},
        {"400.000.000,00"},
        {"199.999.999,99"},
        {"-199.999.999,99"},
        {"9999-99999996"},
        {"LG"},
        {"Liquidación"},
        {"Granos"},
        {"Credito"},
        {"Totales:"}}},
      {"LibroIVACompras",
       "Libro de IVA Compras",
       {{Letras('W', 42), true},
        {Letras('W', 25)},
        {"DISTRIBUIDORA"},
        {"MAYORISTA"},
        {"MATERIALES"},
        {"ELEC"},
        {"-499.999.999,99"},
        {"-500.000.000,00"},
        {"0,01"},
        {"-999.999.999,98"},
        {"9999-99999997"},
        {"Ticket"},
        {"Factura"},
        {"Monotributistas"},
        {"Totales:"}}},
  };
  for (const CasoLibro& caso : casos) {
    SCOPED_TRACE(caso.titulo);
    // The result must be 1, as a month without vouchers gives 2 and a run window that never opens
    // gives -1. A failure here ends the test, so the purchases book is not tried after a failed
    // sales book.
    ASSERT_EQ(Correr(caso.procedimiento, 3, 2025), 1) << ::testing::PrintToString(Mensajes());
    // Starts from a fresh copy for each book, so the sales book's words are not demanded of the
    // purchases book.
    std::vector<testing::PrintedWord> palabras = comunes;
    palabras.insert(palabras.end(), caso.palabras.begin(), caso.palabras.end());
    testing::ExpectCleanLayout(Pdf(caso.titulo), palabras, caso.titulo);
  }
}

}  // namespace
}  // namespace merix::vouchers
