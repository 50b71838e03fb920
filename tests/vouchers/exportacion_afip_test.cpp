// The export window of the tax authority's import files on the headless back end: the period of
// the system INI, the four files and the mail handed to the mail window (a stand-in here) in its
// order, a development workstation, "&Cancelar", a year that does not fit the file names, and a
// folder that cannot be made.
#include "vouchers/exportacion_afip.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>

#include "dictionary/globales.h"
#include "runtime/core/date.h"
#include "runtime/settings/identity.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/procedures.h"
#include "shell/services/report_frame.h"
#include "tests/shell/services/formulario_fixture.h"
#include "tests/support/table_records.h"
#include "tests/vouchers/exportacion_afip_fixture.h"
#include "vouchers/archivos_afip.h"
#include "vouchers/importes_ventas.h"
#include "vouchers/procedimientos_comprobantes.h"

namespace merix::vouchers {
namespace {

namespace dic = dictionary;
namespace fs = std::filesystem;

constexpr const char* kCierre = "El proceso ha finalizado.|Puede seguir utilizando el Sistema.";
constexpr const char* kSuffixes[] = {kSufijoComprasCpte, kSufijoComprasAlic, kSufijoVentasCpte,
                                     kSufijoVentasAlic};

class ExportacionAfipTest : public services::FormularioTest {
 protected:
  void SetUp() override {
    FormularioTest::SetUp();
    RegistrarProcedimientosComprobantes();
    dic::ArchivoINISistema.Set((Datos() / "plovix.ini").string());
    dic::NombreEmpresa.Set("ACME SA");
    Sistema().Update("General", "MailContador", "contador@example.com");
    rt::RegisterProcedure(services::kProcedimientoMail, [this](const rt::ProcedureArgs& a) {
      std::lock_guard lock(mutex_);
      correos_.push_back(a);
      return std::string();
    });
    AgregarVentaDeMarzo("Cliente");
  }
  void TearDown() override {
    rt::UnregisterProcedure(services::kProcedimientoMail);
    FormularioTest::TearDown();
  }

  static rt::IniFile Sistema() { return rt::IniFile(dic::ArchivoINISistema.Get()); }
  int Abrir() {
    rt::StartProcedure("ProcesoExportacionAFIPComprasVentas");
    int w = Ventana(kTituloExportacionAfip);
    EXPECT_TRUE(ui_.Settle(w));
    return w;
  }
  // Types the period and presses "Generar Archivo"; waits for the window to close.
  void Generar(int w, const char* mes, const char* ano) {
    ui_.Type(w, "?MES", mes);
    ui_.Type(w, "?ANO", ano);
    ASSERT_TRUE(ui_.Settle(w));
    ui_.Press(w, "?BUTTONGENERA");
    ASSERT_TRUE(ui_.WaitClosed(w));
    EsperarFin();
  }
  fs::path Ruta(const char* sufijo) const {
    return Datos() / "ComprasVentas" / NombreArchivoAfip("ACME SA", 3, 2024, sufijo);
  }
  // Runs `sql` on the data folder's database beside the program, as an older version's data.
  void EjecutarSql(const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((Datos() / rt::Identity().database).string().c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    // The keys' collations, as plain bytes: the one record of each file keeps its place.
    for (const char* nombre : {"MERIX_ES", "MERIX_ES_EXACTO"})
      sqlite3_create_collation(db, nombre, SQLITE_UTF8, nullptr,
                               [](void*, int na, const void* a, int nb, const void* b) {
                                 int c = std::memcmp(a, b, std::min<std::size_t>(na, nb));
                                 return c != 0 ? c : na - nb;
                               });
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }
  std::vector<rt::ProcedureArgs> Correos() {
    std::lock_guard lock(mutex_);
    return correos_;
  }

  std::mutex mutex_;
  std::vector<rt::ProcedureArgs> correos_;
};

TEST_F(ExportacionAfipTest, OpensWithThePeriodOfTheSystemIni) {
  int w = Abrir();
  EXPECT_EQ(core::TrimBlanks(ui_.Value(w, "?MES")), "");
  EXPECT_EQ(core::TrimBlanks(ui_.Value(w, "?ANO")), "");
  ui_.Press(w, "?CANCELBUTTON");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();

  Sistema().Update(kSeccionExportacionAfip, "Mes", "3");
  Sistema().Update(kSeccionExportacionAfip, "Ano", "2024");
  w = Abrir();
  EXPECT_EQ(core::TrimBlanks(ui_.Value(w, "?MES")), "3");
  EXPECT_EQ(core::TrimBlanks(ui_.Value(w, "?ANO")), "2024");
  ui_.Press(w, "?CANCELBUTTON");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_FALSE(fs::exists(Datos() / "ComprasVentas"));  // "&Cancelar" writes nothing
  EXPECT_EQ(Sistema().Fetch(kSeccionExportacionAfip, "Mes"), "3");
  EXPECT_TRUE(Mostrados().empty());
}

TEST_F(ExportacionAfipTest, WritesTheFourFilesRemembersThePeriodAndHandsOverTheMail) {
  Generar(Abrir(), "3", "2024");
  EXPECT_EQ(Sistema().Fetch(kSeccionExportacionAfip, "Mes"), "3");
  EXPECT_EQ(Sistema().Fetch(kSeccionExportacionAfip, "Ano"), "2024");
  std::string adjuntos;
  for (const char* s : kSuffixes) {
    EXPECT_TRUE(fs::exists(Ruta(s))) << s;
    adjuntos += (adjuntos.empty() ? "" : ", ") + Ruta(s).string();
  }
  EXPECT_EQ(fs::file_size(Ruta(kSufijoVentasCpte)), 268u);
  EXPECT_EQ(fs::file_size(Ruta(kSufijoVentasAlic)), 64u);

  std::vector<rt::ProcedureArgs> correos = Correos();
  ASSERT_EQ(correos.size(), 1u);
  const rt::ProcedureArgs& m = correos[0];
  ASSERT_EQ(m.size(), 6u);
  EXPECT_EQ(m[0], "contador@example.com");
  EXPECT_EQ(m[1], "");
  EXPECT_EQ(m[2], "ACMESA - 03-2024 - AFIP Compras y Ventas - Comprobantes Compras");
  EXPECT_EQ(m[3], adjuntos);
  EXPECT_EQ(
      m[4],
      "Archivos a importar en S.I.Ap. - Compras y ventas\r\n"
      "Cliente: ACME SA\r\n"
      "Periodo: 03-2024\r\n\r\n"
      "Donde y que importar: \r\n"
      "Detalle -> Compras -> Importación de Comprobantes -> ACMESA-03-2024-ComprasCpte.txt\r\n"
      "Detalle -> Compras -> Importación de Alícuotas -> ACMESA-03-2024-ComprasAlic.txt\r\n"
      "Detalle -> Ventas -> Importación de Comprobantes -> ACMESA-03-2024-VentasCpte.txt\r\n"
      "Detalle -> Ventas -> Importación de Alícuotas -> ACMESA-03-2024-VentasAlic.txt\r\n"
      "\r\nAnte errores de importación, reenvie este mensaje a Tessavolta, adjuntando "
      "lista de errores, e indicando que importación genero el problema, para obtener "
      "una solución pronta al mismo.");
  EXPECT_EQ(m[5], "1");
  ASSERT_EQ(Mostrados().size(), 1u);
  EXPECT_EQ(Mostrados()[0].caption, "Fin de Proceso");
  EXPECT_EQ(Mostrados()[0].text, kCierre);
}

TEST_F(ExportacionAfipTest, ADevelopmentWorkstationWritesTheFilesWithoutMail) {
  rt::DefaultIni().Update("Entorno", "Desarrollo", "1");
  Generar(Abrir(), "3", "2024");
  for (const char* s : kSuffixes) EXPECT_TRUE(fs::exists(Ruta(s))) << s;
  EXPECT_TRUE(Correos().empty());
  ASSERT_EQ(Mostrados().size(), 1u);
  EXPECT_EQ(Mostrados()[0].text, kCierre);
}

// The file names carry the year in four digits: a year outside 1000 to 9999 (typed in two, or
// of five from the INI file, since the entry takes four at most) is refused before anything is
// written or remembered, and the window stays for another.
TEST_F(ExportacionAfipTest, AYearOutsideFourDigitsIsRefusedBeforeAnythingIsWrittenOrRemembered) {
  const struct {
    const char* ano;  // typed; "" leaves the INI's
    const char* ini;
    const char* mostrado;  // the year the message names; "" accepted
  } casos[] = {
      {"24", "2023", "24"}, {"999", "2023", "999"}, {"", "12345", "12345"},
      {"1000", "2023", ""}, {"9999", "2023", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.ano) + " " + c.ini);
    fs::remove_all(Datos() / "ComprasVentas");
    Sistema().Update(kSeccionExportacionAfip, "Mes", "3");
    Sistema().Update(kSeccionExportacionAfip, "Ano", c.ini);
    const std::size_t antes = Mostrados().size();
    int w = Abrir();
    ui_.Type(w, "?MES", "4");
    if (*c.ano) ui_.Type(w, "?ANO", c.ano);
    ASSERT_TRUE(ui_.Settle(w));
    ui_.Press(w, "?BUTTONGENERA");
    if (*c.mostrado == '\0') {
      ASSERT_TRUE(ui_.WaitClosed(w));
      EsperarFin();
      EXPECT_EQ(Sistema().Fetch(kSeccionExportacionAfip, "Ano"), c.ano);
      EXPECT_TRUE(fs::exists(Datos() / "ComprasVentas" /
                             NombreArchivoAfip("ACME SA", 4, std::atoi(c.ano), kSufijoVentasCpte)));
      continue;
    }
    ASSERT_TRUE(ui_.Settle(w));
    std::vector<services::Mostrado> m = Mostrados();
    ASSERT_EQ(m.size(), antes + 1);
    EXPECT_EQ(m.back().text,
              std::string("El año ") + c.mostrado + " no es válido: debe estar entre 1000 y 9999.");
    EXPECT_EQ(Sistema().Fetch(kSeccionExportacionAfip, "Mes"), "3");
    EXPECT_FALSE(fs::exists(Datos() / "ComprasVentas"));
    ui_.Press(w, "?CANCELBUTTON");
    ASSERT_TRUE(ui_.WaitClosed(w));
    EsperarFin();
  }
}

// A name stored before names were checked, holding a line end or a NUL, would split its voucher's
// line or put a NUL in it: the export names the voucher and the field, writes nothing and leaves
// the previous month's files as they were.
TEST_F(ExportacionAfipTest, ANameThatWouldBreakItsLineStopsTheExportAndKeepsThePreviousFiles) {
  dic::ProveedoresRecord p;
  p.Cod_Proveedor = 3;
  p.Nombre_Proveedor = "Agro Sur";
  p.IDTIPODOC = 80;
  testing::AddRecord(dic::ProveedoresDecl(), p);
  dic::ComprasRecord c;
  c.Cod_Compra = 1;
  c.Cod_Proveedor = 3;
  c.Fecha = c.Fecha_Contabilizacion = core::Date(3, 2, 2024);
  c.TipoComprobante = "FC";
  c.LetraComprobante = "A";
  c.NroComprobante = 400000099;
  c.MontoNoGravado = c.Monto = *core::Decimal::Parse("50");
  testing::AddRecord(dic::ComprasDecl(), c);
  const struct {
    const char* tabla;
    const char* sql;  // the name as an older version stored it
    const char* nombrado;
  } casos[] = {
      {"Clientes", "UPDATE Clientes SET Nombre_Cliente = 'Cliente' || char(13, 10) || 'Partido'",
       "Venta FC A 0002-00000015: el nombre del cliente 1"},
      {"Proveedores", "UPDATE Proveed SET Nombre_Proveedor = 'Agro' || char(0) || 'Sur'",
       "Compra FC A 0004-00000099: el nombre del proveedor 3"},
  };
  fs::create_directories(Datos() / "ComprasVentas");
  for (const char* s : kSuffixes) std::ofstream(Ruta(s)) << "el mes anterior\r\n";
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.tabla);
    EjecutarSql(caso.sql);
    const std::size_t antes = Mostrados().size();
    Generar(Abrir(), "3", "2024");
    for (const char* s : kSuffixes) EXPECT_EQ(Lee(Ruta(s)), "el mes anterior\r\n") << s;
    std::vector<services::Mostrado> m = Mostrados();
    ASSERT_EQ(m.size(), antes + 2);
    EXPECT_EQ(m[antes].text.rfind(caso.nombrado, 0), 0u) << m[antes].text;
    EXPECT_NE(m[antes].text.find("No se escribió ningún archivo."), std::string::npos);
    EXPECT_EQ(m[antes + 1].caption, "Fin de Proceso");
    EXPECT_NE(m[antes + 1].text.find("los anteriores quedan como estaban"), std::string::npos)
        << m[antes + 1].text;
  }
  EXPECT_TRUE(Correos().empty());
}

TEST_F(ExportacionAfipTest, AFileInPlaceOfTheFolderIsReportedAndNoMailIsOffered) {
  { std::ofstream(Datos() / "ComprasVentas") << "no soy una carpeta"; }
  Generar(Abrir(), "3", "2024");
  EXPECT_TRUE(Correos().empty());
  std::vector<services::Mostrado> m = Mostrados();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_NE(m[0].text.find("ComprasVentas"), std::string::npos) << m[0].text;
  EXPECT_NE(m[0].text.find("hay un archivo con ese nombre"), std::string::npos) << m[0].text;
  EXPECT_EQ(m[1].caption, "Fin de Proceso");
  EXPECT_NE(m[1].text.find("No se escribió ACMESA-03-2024-VentasAlic.txt."), std::string::npos)
      << m[1].text;
  EXPECT_NE(m[1].text.find("faltan archivos"), std::string::npos) << m[1].text;
  // The period is remembered all the same.
  EXPECT_EQ(Sistema().Fetch(kSeccionExportacionAfip, "Mes"), "3");
}

TEST_F(ExportacionAfipTest, WithoutTheMailWindowItSaysWhereTheFilesAre) {
  rt::UnregisterProcedure(services::kProcedimientoMail);
  Generar(Abrir(), "3", "2024");
  std::vector<services::Mostrado> m = Mostrados();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].text.rfind("El envío de correo no está disponible todavía.", 0), 0u);
  EXPECT_NE(m[0].text.find(Ruta(kSufijoVentasAlic).string()), std::string::npos);
  EXPECT_EQ(m[1].text, kCierre);
}

}  // namespace
}  // namespace merix::vouchers
