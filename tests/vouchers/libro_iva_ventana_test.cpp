// The VAT books' run window driven headless: the values taken at the first "Comenzar",
// "Definitivo" read when the run ends, pause and resume, the page number kept in the system INI
// (and offered again, plus one, by the next run) only once the PDF is in place, and runs that
// fail leaving neither a PDF nor a changed page number.
#include <gtest/gtest.h>

#include "runtime/settings/identity.h"
#include "tests/support/unreadable_table.h"
#include "tests/vouchers/libro_iva_fixture.h"

namespace merix::vouchers {
namespace {

constexpr const char* kTituloLibroVentana = "Libro de IVA Ventas";

class LibroIVAVentanaTest : public LibroIVATest {
 protected:
  void SetUp() override {
    LibroIVATest::SetUp();
    Categoria(1, "Responsable Inscripto", 1, 1);
    Categoria(10, "Alicuota General", 0, 1, 1, "21.00");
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
    testing::AddRecord(dic::ProveedoresDecl(), p);
    dic::ComprasRecord x;
    x.Cod_Compra = 1;
    x.Cod_Proveedor = 1;
    x.Fecha = x.Fecha_Contabilizacion = core::Date(3, 10, 2025);
    x.TipoComprobante = "FC";
    x.LetraComprobante = "A";
    x.NroComprobante = 100000001.0;
    x.MontoGravado21 = D("100.00");
    x.MontoIVA = D("21.00");
    x.Monto = D("121.00");
    testing::AddRecord(dic::ComprasDecl(), x);
  }
  // `n` invoices of 121.00 in March 2025 (numbered from 1) and one in April.
  static void Ventas(int n) { FacturasDeMarzo(n, true); }
  std::string Texto() const {
    std::string t;
    for (const std::string& l : Lineas(kTituloLibroVentana)) t += l + "\n";
    return t;
  }
};

TEST_F(LibroIVAVentanaTest, ADefinitiveRunKeepsItsLastPageAndTheNextOffersTheFollowing) {
  Ventas(250);
  ASSERT_EQ(Correr("LibroIVAVentas", 3, 2025, 31, true), 1);
  ASSERT_EQ(Paginas(kTituloLibroVentana), 9);
  std::string t = Texto();
  EXPECT_NE(t.find("Pag.: 31\n"), std::string::npos);
  EXPECT_NE(t.find("Pag.: 39\n"), std::string::npos);
  EXPECT_EQ(t.find("?PP?"), std::string::npos);
  EXPECT_EQ(Pagina("Ventas"), "39");

  // The next run offers 40; without "Definitivo" it keeps the number as it was.
  int w = Abrir("LibroIVAVentas");
  EXPECT_EQ(std::string(core::TrimBlanks(ui_.Value(w, "?NUMEROINICIAL"))), "40");
  ui_.Type(w, "?MES", "3");
  ui_.Type(w, "?ANO", "2025");
  ui_.Press(w, "?PAUSE");
  ASSERT_EQ(Esperar(), 1);
  EXPECT_NE(Texto().find("Pag.: 48\n"), std::string::npos);
  EXPECT_EQ(Pagina("Ventas"), "39");
}

TEST_F(LibroIVAVentanaTest, ValuesAtTheFirstStartDefinitiveAtTheEndPauseAndResume) {
  Ventas(30);
  Retencion r({0, 1});
  hold_ = r.Gancho();
  int w = Abrir("LibroIVAVentas");
  EXPECT_EQ(ui_.Text(w, "?PAUSE"), "Comenzar");
  EXPECT_EQ(ui_.Text(w, "?PROGRESS:CANCEL"), "&Cancelar");
  ui_.Type(w, "?MES", "3");
  ui_.Type(w, "?ANO", "2025");
  ui_.Type(w, "?NUMEROINICIAL", "5");
  ui_.Press(w, "?PAUSE");
  ASSERT_TRUE(r.Llego(0));
  // Changed after the start: the run keeps what it took.
  ui_.Type(w, "?MES", "4");
  ui_.Type(w, "?NUMEROINICIAL", "9");
  r.Soltar();
  ASSERT_TRUE(r.Llego(1));
  ui_.Press(w, "?PAUSE");
  ui_.Press(w, "?DEFINITIVO");  // read when the run ends
  r.Soltar();
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Text(w, "?PAUSE"), "Continuar");
  EXPECT_LT(ui_.Control(w, "?PROGRESS:THERMOMETER").progress, 100);
  ui_.Press(w, "?PAUSE");
  ASSERT_EQ(Esperar(), 1);
  std::string t = Texto();
  EXPECT_NE(t.find("Periodo: 03/2025"), std::string::npos);
  EXPECT_NE(t.find("Pag.: 5\n"), std::string::npos);
  EXPECT_NE(t.find("0001-00000030"), std::string::npos);
  EXPECT_EQ(t.find("0001-00000031"), std::string::npos) << "April's voucher";
  EXPECT_EQ(Pagina("Ventas"), std::to_string(4 + Paginas(kTituloLibroVentana)));
}

TEST_F(LibroIVAVentanaTest, AReadErrorDeliversNothingAndKeepsThePageNumber) {
  Ventas(3);
  rt::IniFile(dic::ArchivoINISistema.Get()).Update("LibrosIva", "Ventas", "30");
  Retencion r({1});
  hold_ = r.Gancho();
  int w = Abrir("LibroIVAVentas");
  ui_.Type(w, "?MES", "3");
  ui_.Type(w, "?ANO", "2025");
  ui_.Press(w, "?DEFINITIVO");
  ui_.Press(w, "?PAUSE");
  ASSERT_TRUE(r.Llego(1));
  // The sales file can no longer be read.
  testing::MakeTableUnreadable(Datos() / rt::Identity().database, "Ventas");
  r.Soltar();
  EXPECT_EQ(Esperar(), 2);
  EXPECT_FALSE(std::filesystem::exists(Pdf(kTituloLibroVentana)));
  EXPECT_EQ(Pagina("Ventas"), "30");
  bool avisado = false;
  for (const std::string& m : Mensajes())
    avisado =
        avisado || (m.find("Record Retrieval Error") == 0 && m.find("Ventas") != std::string::npos);
  EXPECT_TRUE(avisado) << ::testing::PrintToString(Mensajes());
}

// Both run windows offer today's year (the driver's clock: 2026) without a thousands' mark.
TEST_F(LibroIVAVentanaTest, TheYearShowsWithoutAThousandsMark) {
  for (const char* libro : {"LibroIVAVentas", "LibroIVACompras"}) {
    SCOPED_TRACE(libro);
    int w = Abrir(libro);
    EXPECT_EQ(std::string(core::TrimBlanks(ui_.Value(w, "?ANO"))), "2026");
    ui_.Press(w, "?PROGRESS:CANCEL");  // and "Yes" to the question
    EXPECT_EQ(Esperar(), 2);
  }
}

TEST_F(LibroIVAVentanaTest, ThePageNumberIsKeptOnlyWhenThePdfIsInPlace) {
  Ventas(3);
  struct Caso {
    const char* libro;
    const char* clave;
    const char* titulo;
    const char* modo;
    bool carpeta;  // whether the data folder has its "PDF" folder
    int respuesta;
    const char* pagina;
  };
  const Caso casos[] = {
      {"LibroIVAVentas", "Ventas", "Libro de IVA Ventas", "P", false, 2, "30"},
      {"LibroIVAVentas", "Ventas", "Libro de IVA Ventas", "M", false, 2, "30"},
      {"LibroIVACompras", "Compras", "Libro de IVA Compras", "P", false, 2, "30"},
      {"LibroIVACompras", "Compras", "Libro de IVA Compras", "M", false, 2, "30"},
      {"LibroIVAVentas", "Ventas", "Libro de IVA Ventas", "M", true, 1, "31"},
      {"LibroIVACompras", "Compras", "Libro de IVA Compras", "P", true, 1, "31"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.libro) + " " + c.modo + (c.carpeta ? " con" : " sin") + " PDF");
    std::filesystem::remove_all(Datos() / "PDF");
    if (c.carpeta) std::filesystem::create_directories(Datos() / "PDF");
    rt::IniFile(dic::ArchivoINISistema.Get()).Update("LibrosIva", c.clave, "30");
    EXPECT_EQ(Correr(c.libro, 3, 2025, 31, true, c.modo), c.respuesta);
    EXPECT_EQ(std::filesystem::exists(Pdf(c.titulo)), c.carpeta);
    EXPECT_EQ(Pagina(c.clave), c.pagina);
  }
}

}  // namespace
}  // namespace merix::vouchers
