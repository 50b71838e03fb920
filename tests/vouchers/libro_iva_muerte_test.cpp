// The sales VAT book killed at random moments: another process (this test program started again)
// runs the book as "Definitivo" to a PDF in a loop and is killed with SIGKILL; afterwards the
// page number kept in the system INI is never ahead of the PDF on disk (it is the last page that
// PDF prints, or, killed between the PDF and the number, the previous run's).
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "runtime/settings/identity.h"
#include "runtime/settings/paths.h"
#include "tests/support/child_process.h"
#include "tests/vouchers/libro_iva_fixture.h"

namespace merix::vouchers {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kTituloLibroMuerte = "Libro de IVA Ventas";

// March 2025's invoices, enough for a few pages.
void VentasDeMarzo() {
  dic::CategIVARecord iva;
  iva.Cod_Iva = 1;
  iva.Descripcion = "Responsable Inscripto";
  iva.RESPONSABLEINSCRIPTO = 1;
  iva.DiscriminaIVA = 1;
  testing::AddRecord(dic::CategIVADecl(), iva);
  dic::ClientesRecord c;
  c.Cod_Cliente = 1;
  c.Nombre_Cliente = "Acosta Ana";
  c.COD_IVA = 1;
  testing::AddRecord(dic::ClientesDecl(), c);
  FacturasDeMarzo(200, false);
}

std::atomic<int> respuesta_hijo{-1};

// One definitive run of March 2025 to a PDF, driven as the user does; its response.
int CorridaDefinitiva(rt::HeadlessDriver& ui) {
  respuesta_hijo = -1;
  dic::ModoListado.Set("P");
  rt::StartProcedure("LibroIVAVentas");
  int w = ui.WaitWindow("Generating Report");
  if (w == 0 || !ui.Settle(w)) return -1;
  ui.Type(w, "?MES", "3");
  ui.Type(w, "?ANO", "2025");
  ui.Press(w, "?DEFINITIVO");
  ui.Press(w, "?PAUSE");
  if (!rt::WaitForProcedureThreads(std::chrono::seconds(60))) return -1;
  return respuesta_hijo;
}

// The child's part: definitive runs forever, saying "listo" before the first and counting each
// in "corridas".
TEST(LibroIVAHijo, Run) {
  const char* carpeta = std::getenv("MERIX_LIBRO_HIJO");
  if (!carpeta) GTEST_SKIP() << "runs only as another process of the test below";
  static int argc = 1;
  static char name[] = "test_vouchers";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  rt::SetProgramIdentity(testing::TestIdentity());
  rt::SetDataFolder(carpeta);
  ASSERT_EQ(rt::ConfigureStorage(rt::DefaultStorageConfig()), "");
  dic::InstallThreadSetup();
  dic::ArchivoINISistema.Set(std::string(carpeta) + "/plovix.ini");
  rt::SetMessageHook([](const rt::MessageArgs&) { return 1u; });
  rt::RegisterProcedure("LibroIVAVentas", [](const rt::ProcedureArgs&) {
    respuesta_hijo = EjecutaLibroIVAVentas(DeclLibroIVAVentas());
    return std::string();
  });
  rt::HeadlessDriver ui;
  testing::Touch(std::string(carpeta) + "/listo");
  for (;;) {
    ASSERT_EQ(CorridaDefinitiva(ui), 1);
    testing::RunDone(std::string(carpeta) + "/corridas");
  }
}

class LibroIVAMuerteTest : public LibroIVATest {};

TEST_F(LibroIVAMuerteTest, ThePageNumberIsNeverAheadOfThePdfOnDisk) {
  VentasDeMarzo();
  // One run here, to learn its pages.
  ASSERT_EQ(Correr("LibroIVAVentas", 3, 2025, 0, true), 1);
  const int paginas = Paginas(kTituloLibroMuerte);
  ASSERT_GT(paginas, 1);
  ASSERT_EQ(Pagina("Ventas"), std::to_string(paginas));

  // The kills fall anywhere in the child's first two runs, paced by the runs it reports.
  const std::string carpeta = Datos().string();
  testing::RunPacedKiller verdugo(carpeta + "/listo", carpeta + "/corridas");
  int iguales = 0, detras = 0, sin_numero = 0;
  for (int ronda = 0; ronda < 40; ++ronda) {
    SCOPED_TRACE("ronda " + std::to_string(ronda));
    fs::remove(Pdf(kTituloLibroMuerte));
    rt::IniFile(dic::ArchivoINISistema.Get()).Update("LibrosIva", "Ventas", "0");
    pid_t hijo = verdugo.Start("LibroIVAHijo.Run", {{"MERIX_LIBRO_HIJO", carpeta}});
    ASSERT_GT(hijo, 0);
    ASSERT_TRUE(verdugo.Kill(hijo)) << verdugo.Failure();
    const int guardada = std::atoi(Pagina("Ventas").c_str());
    const int ultima = fs::exists(Pdf(kTituloLibroMuerte)) ? UltimaPagina(kTituloLibroMuerte) : 0;
    EXPECT_LE(guardada, ultima) << "the number kept is ahead of the PDF on disk";
    if (guardada == 0)
      ++sin_numero;
    else if (guardada == ultima)
      ++iguales;
    else
      ++detras;
    if (guardada != 0 && guardada != ultima) {
      EXPECT_EQ(guardada, ultima - paginas);
    }
  }
  std::cout << "numero igual al PDF " << iguales << ", una corrida detras " << detras
            << ", sin numero " << sin_numero << ", corrida del hijo " << verdugo.LastRun().count()
            << " ms, " << paginas << " paginas por corrida\n";
}

}  // namespace
}  // namespace merix::vouchers
