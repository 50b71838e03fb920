// The start-up globals: the first run in an empty folder, later runs with their settings, the
// audit-log file name, and the values that threads share or keep apart.
#include "dictionary/globales.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string_view>
#include <thread>
#include <vector>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/data/file.h"
#include "runtime/data/storage.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/registry.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "tests/dictionary/carpeta_temporal.h"

namespace merix::dictionary {
namespace {

bool Existe(const rt::FileDecl& decl) {
  return rt::FileExists(decl);
}

// Gives each test its own folder and registers a procedure that only counts its calls, so that
// start-up can ask for the VAT categories without opening a window.
class Globales : public testing::CarpetaTemporal {
 protected:
  void SetUp() override {
    CarpetaTemporal::SetUp();
    rt::RegisterProcedure("AltaCategoriasIVA", [this](const rt::ProcedureArgs&) {
      ++altas_;
      return std::string();
    });
  }
  void TearDown() override {
    // The registered procedure holds this fixture's address, so it is removed before the fixture
    // goes away.
    rt::UnregisterProcedure("AltaCategoriasIVA");
    CarpetaTemporal::TearDown();
  }
  // Binary mode writes the line ends exactly as given, which the later comparison of the whole
  // file depends on.
  void Escribe(std::string_view texto) {
    std::ofstream(Datos() / "plovix.ini", std::ios::binary) << texto;
  }
  // The order matters: the ini file is located first, and the variables are then filled from it.
  void Arranca() {
    UbicaArchivoINISistema();
    InicializaVariablesGlobales();
  }
  int altas_ = 0;
};

TEST_F(Globales, FirstRunWritesTheDefaultsAndReadsThemBack) {
  // Before start-up the level is 5. With logins off, start-up raises it to 9, as checked below.
  EXPECT_EQ(UsuarioActual.Get().nivel, 5);
  // An older colour is left in the registry to show that start-up replaces it with its own and
  // does not read it back.
  rt::WriteRegistryValue(rt::RegistryHive::kCurrentUser, "Software\\Tessavolta\\MERIX", "BackColor",
                         rt::RegistryValue::Text("255"));
  Arranca();

  EXPECT_EQ(SinConfiguracionInicial.load(), 1);
  // The whole file is compared, so the order of the sections and keys counts as well as their
  // values.
  EXPECT_EQ(Lee(Datos() / "plovix.ini"),
            "[Usuario]\nUsuario=SU EMPRESA\n"
            "[DatosUsuario]\n1Linea=Su Dirección\n2Linea=Su Localidad\n3Linea=Sus Telefonos\n"
            "4Linea=Su email\n5Linea=Su info adicional\n"
            "[Setup]\nSetupInicial=1\n"
            "[General]\nDiasToleranciaCargaFecha=7\n");
  EXPECT_EQ(NombreEmpresa.Get(), "SU EMPRESA");
  EXPECT_EQ(GLO.PRIMERLINEADATOSUSUARIO.Get(), "Su Dirección");
  EXPECT_EQ(GLO.QUINTALINEADATOSUSUARIO.Get(), "Su info adicional");
  EXPECT_EQ(GLO.DIASTOLERANCIACARGAFECHA.load(), 7);
  EXPECT_EQ(TituloSistema.Get(), "KV Libros de IVA - v8.0 (2025.09.29.6)");
  EXPECT_EQ(NombrePrograma.Get(), "MERIX");
  EXPECT_EQ(BackColor.load(), 16443110);
  EXPECT_EQ(rt::ReadRegistryText(rt::RegistryHive::kCurrentUser, "Software\\Tessavolta\\MERIX",
                                 "BackColor"),
            "16443110");
  EXPECT_EQ(CarpetaPrograma.Get(), rt::DataFolderText());
  EXPECT_EQ(CarpetaExportados.Get(), rt::DataFolderText() + "\\Exportados");
  EXPECT_EQ(ExportacionPropia.load(), 1);
  EXPECT_EQ(ExportacionODS.load(), 1);
  EXPECT_EQ(GLO.LOGINREQUERIDO.load(), 0);
  EXPECT_EQ(UsuarioActual.Get().codigo, 0);
  EXPECT_EQ(UsuarioActual.Get().nivel, 9);
  EXPECT_FALSE(CarpetaDatosLocales.Get().empty());
  // The folder starts without a VAT categories file, so start-up asks for them once. The counting
  // procedure creates no file.
  EXPECT_EQ(altas_, 1);
  EXPECT_TRUE(Existe(MediosFinancierosDecl()));
}

TEST_F(Globales, LaterRunsReadTheFileAndWriteNothing) {
  struct Caso {
    const char* nombre;
    const char* ini;
    int login, nivel;
    const char* empresa;
    int tolerancia;
  };
  // An ini file that exists, even an empty one, means this is not a first run, so no defaults are
  // written. Missing keys take their fallback in memory only: "xxx" for the company and 7 days.
  // The level stays at 5 only when logins are required.
  const Caso casos[] = {
      {"logins on keep the start-up user", "[Login]\nLogin=1\n[Usuario]\nUsuario=ACME SA\n", 1, 5,
       "ACME SA", 7},
      {"no Usuario section", "[General]\nDiasToleranciaCargaFecha=3\n", 0, 9, "xxx", 3},
      {"empty file", "", 0, 9, "xxx", 7},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The globals outlive each pass of the loop, so without this reset a value from the previous
    // case could pass for one that was read now.
    ReiniciaVariablesGlobales();
    Escribe(c.ini);
    Arranca();
    EXPECT_EQ(SinConfiguracionInicial.load(), 0);
    EXPECT_EQ(Lee(Datos() / "plovix.ini"), c.ini);
    EXPECT_EQ(GLO.LOGINREQUERIDO.load(), c.login);
    EXPECT_EQ(UsuarioActual.Get().nivel, c.nivel);
    EXPECT_EQ(UsuarioActual.Get().codigo, 0);
    EXPECT_EQ(NombreEmpresa.Get(), c.empresa);
    EXPECT_EQ(GLO.DIASTOLERANCIACARGAFECHA.load(), c.tolerancia);
  }
}

// A byte setting outside 0..255 does not wrap around: the key keeps its default and the trace
// names the key and the value.
TEST_F(Globales, ByteSettingsOutsideTheirRangeKeepTheirDefault) {
  struct Caso {
    const char* ini;
    int login, tolerancia;
    const char* rastro;  // "" when nothing is traced
  };
  // The limits 0 and 255 are accepted without a trace. Cut to a byte, 300 would become 44 and -1
  // would become 255, both of them believable values. 256 would become 0, which is also the
  // default for Login, so there only the trace tells the two apart.
  const Caso casos[] = {
      {"[Login]\nLogin=1\n[General]\nDiasToleranciaCargaFecha=255\n", 1, 255, ""},
      {"[Login]\nLogin=0\n[General]\nDiasToleranciaCargaFecha=0\n", 0, 0, ""},
      {"[Login]\nLogin=256\n", 0, 7, "[Login] Login=256 no cabe en 0 a 255; se usa 0"},
      {"[General]\nDiasToleranciaCargaFecha=300\n", 0, 7,
       "[General] DiasToleranciaCargaFecha=300 no cabe en 0 a 255; se usa 7"},
      {"[General]\nDiasToleranciaCargaFecha=-1\n", 0, 7,
       "[General] DiasToleranciaCargaFecha=-1 no cabe en 0 a 255; se usa 7"},
      {"[General]\nDiasToleranciaCargaFecha=99999999999\n", 0, 7,
       "DiasToleranciaCargaFecha=99999999999 no cabe"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ini);
    ReiniciaVariablesGlobales();
    Escribe(c.ini);
    // The capture is opened before start-up, since the warnings are sent while the settings are
    // being read.
    rt::DebugCapture rastro;
    Arranca();
    EXPECT_EQ(GLO.LOGINREQUERIDO.load(), c.login);
    EXPECT_EQ(GLO.DIASTOLERANCIACARGAFECHA.load(), c.tolerancia);
    // Start-up may trace other things, so only the range warnings are kept, and exactly one is
    // expected for a bad value.
    std::vector<std::string> avisos;
    for (const std::string& linea : rastro.Lines())
      if (linea.find("no cabe en 0 a 255") != std::string::npos) avisos.push_back(linea);
    if (std::string_view(c.rastro).empty()) {
      EXPECT_TRUE(avisos.empty());
    } else {
      ASSERT_EQ(avisos.size(), 1u);
      EXPECT_NE(avisos[0].find(c.rastro), std::string::npos) << avisos[0];
    }
  }
}

TEST_F(Globales, TheVatCategoriesAreAskedForOnlyWhileTheirFileIsMissing) {
  Arranca();
  EXPECT_EQ(altas_, 1);
  // Opening the table is what brings its file into existence here; no record is needed. The second
  // start-up then finds the file and does not ask again, so the count stays at 1.
  rt::File<CategIVARecord> iva(CategIVADecl());
  ASSERT_TRUE(iva.Open());
  iva.Close();
  Arranca();
  EXPECT_EQ(altas_, 1);
}

TEST_F(Globales, PathsAreNeverCut) {
  // Two folder names of 200 characters put the path beyond 400, while each name stays within what
  // a file system takes.
  const std::filesystem::path honda =
      Datos() / std::string(200, 'a') / std::string(200, 'b') / "datos";
  std::filesystem::create_directories(honda);
  // Storage is configured again after the folder changes, so that the tables are created in the
  // deep folder too. An empty text from ConfigureStorage means success.
  rt::SetDataFolder(honda);
  ASSERT_EQ(rt::ConfigureStorage(rt::DefaultStorageConfig()), "");
  Arranca();
  EXPECT_EQ(ArchivoINISistema.Get(), rt::PathText(honda) + "\\plovix.ini");
  EXPECT_EQ(CarpetaExportados.Get(), rt::PathText(honda) + "\\Exportados");
  EXPECT_TRUE(std::filesystem::exists(honda / "plovix.ini"));
  // This thread's connection was opened on the deep folder, so it is closed before the fixture is
  // torn down.
  rt::CloseThreadConnection();
}

TEST_F(Globales, TheAuditLogIsNamedByUserAndDayInTheUserTempFolder) {
  core::ManualTimeSource reloj(core::Date(9, 29, 2025), core::TimeValue(14, 5, 9));
  core::ScopedTimeSource usar(reloj);
  // The user code is padded to four digits, so 7 gives 0007, and 82090 is the day number of 29
  // September 2025. The time is not part of the name: all the entries of one user on one day go to
  // the same file.
  UsuarioActual.Set({7, "", 5});
  const std::string nombre = ArmaNombreArchivoLog();
  EXPECT_EQ(nombre, rt::PathText(rt::UserTempFolder()) + "\\LogKV-0007-82090.txt");
  UsuarioActual.Set({12, "", 5});
  EXPECT_TRUE(ArmaNombreArchivoLog().ends_with("\\LogKV-0012-82090.txt"));
}

// A login writes code, name and level together: a reader on another thread sees one user whole,
// never the code of one with the name or level of another.
TEST(GlobalesCompartidos, TheCurrentUserIsReadWhole) {
  const Usuario uno{1, "UNO", 1}, dos{2, "DOS", 9};
  // Set before the writer starts, so that even the first read finds one of the two users.
  UsuarioActual.Set(uno);
  std::atomic<bool> fin{false};
  std::thread escritor([&] {
    // The two users differ in all three fields, so any mixture of them fails both comparisons in
    // the reading loop.
    for (int i = 0; i < 20000; ++i) UsuarioActual.Set(i % 2 ? uno : dos);
    fin = true;
  });
  int mezclados = 0;
  while (!fin) {
    Usuario u = UsuarioActual.Get();
    if (!(u.codigo == 1 && u.nombre == "UNO" && u.nivel == 1) &&
        !(u.codigo == 2 && u.nombre == "DOS" && u.nivel == 9))
      ++mezclados;
  }
  escritor.join();
  EXPECT_EQ(mezclados, 0);
  // The name is kept to 60 characters, so 70 come back as 60 without an error.
  UsuarioActual.Set({0, std::string(70, 'n'), 5});
  EXPECT_EQ(UsuarioActual.Get().nombre, std::string(60, 'n'));
  UsuarioActual.Set({});
}

TEST(GlobalesCompartidos, TextsKeepTheirSizeAndReportsWorkOnACopy) {
  // The size is the number of characters kept: "Automatico" comes back as "Aut".
  SharedText<3> modo;
  modo.Set("Automatico");
  EXPECT_EQ(modo.Get(), "Aut");

  // The report's parameters live in memory only: a long address list, title or message is kept
  // whole, never cut at the sizes of the old fixed fields.
  ParametrosListado p;
  p.DestinoListado = "PDF";
  p.MailListado = std::string(300, 'x') + "@ejemplo.com";
  p.TituloListado = "Listado de " + std::string(300, 't');
  // The trailing spaces are there to be dropped: the subject comes back as its 260 letters alone.
  p.AsuntoListado = std::string(260, 'a') + "   ";
  p.MensajeListado = std::string(1500, 'm') + " fin";
  FijaParametrosListado(p);
  ParametrosListado copia = ParametrosListadoActuales();
  // The destination is the one field that is cut, to a single character, so "PDF" is kept as "P".
  EXPECT_EQ(copia.DestinoListado, "P");
  EXPECT_EQ(copia.MailListado, p.MailListado);
  EXPECT_EQ(copia.TituloListado, p.TituloListado);
  EXPECT_EQ(copia.AsuntoListado, std::string(260, 'a'));
  EXPECT_EQ(copia.MensajeListado, p.MensajeListado);
  // Changing the copy must not reach the shared parameters, so a report can adjust its own while
  // another one starts.
  copia.DestinoListado = "M";
  EXPECT_EQ(ParametrosListadoActuales().DestinoListado, "P");
  FijaParametrosListado({});
}

TEST(GlobalesCompartidos, EachThreadHandsItsOwnFilterToItsReport) {
  // Longer than the 255 characters the filter once had room for: a cut filter selects others.
  std::string largo = "VEN:Inactivo = 0";
  // Each turn adds 28 characters to the first 16, so the filter ends at 856.
  for (int i = 0; i < 30; ++i) largo += " AND VEN:Cod_Cliente <> " + std::to_string(1000 + i);
  ASSERT_GT(largo.size(), 255u);
  FiltroListado() = largo;
  OrdenListado() = "VEN:Fecha," + std::string(300, 'o');
  // This first value differs from an empty filter, so a final "" proves that the other thread
  // really read its own.
  std::string visto = "sin leer";
  std::thread otro([&] {
    visto = FiltroListado();
    // This write goes to the second thread's filter. The check after the join shows that the main
    // thread's text was not touched.
    FiltroListado() = "CLI:Inactivo = 1";
  });
  otro.join();
  EXPECT_EQ(visto, "");
  EXPECT_EQ(FiltroListado(), largo);
  EXPECT_EQ(OrdenListado(), "VEN:Fecha," + std::string(300, 'o'));
  // These texts belong to the thread and not to the test, so they would still be set for the next
  // test that runs on it.
  FiltroListado().clear();
  OrdenListado().clear();
}

}  // namespace
}  // namespace merix::dictionary
