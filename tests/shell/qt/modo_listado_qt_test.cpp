// The frame's output-mode button under the Qt back end: chosen "PDF", a report run to its end puts
// the mode back to automatic and the button shows it. Set MERIX_CAPTURAS to a folder to have the
// frame written there as "modo-listado-tras-listado.png".
#include <QGuiApplication>
#include <QTest>
#include <QToolButton>
#include <atomic>

#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/programa.h"
#include "dictionary/table_access.h"
#include "runtime/settings/identity.h"
#include "runtime/threads/procedures.h"
#include "shell/procedimientos_shell.h"
#include "shell/services/report_frame.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/shell/services/listado_provincias.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt::qt {
namespace {

namespace dic = merix::dictionary;

// Runs the frame and a report on procedure threads of their own while the test's thread clicks and
// reads the Qt widgets. Identity, globals, thread setup and procedures are put in place before
// "Principal" starts, since the frame runs with them. The report's thread hands its result back
// through an atomic, and the mode is then checked both on the button and in the dictionary.
class ModoListadoQt : public QtTest {
 protected:
  // New folders make this a first run, on which the greeting awaited below depends.
  testing::TemporaryFolders carpetas_;
};

TEST_F(ModoListadoQt, TheButtonShowsTheModeAReportPutBack) {
  ProgramIdentity identity = Identity();  // the test's folders with the program's pictures
  identity.pictures = dic::IdentidadPrograma().pictures;
  SetProgramIdentity(identity);
  dic::ReiniciaVariablesGlobales();
  dic::FijaFuenteVentanaPorDefecto({"Roboto Medium", 9, -1, -1, -1, "WinFont"});
  dic::EstadoFuentes.store(3);
  dic::InstallThreadSetup();
  shell::RegistrarProcedimientosShell();
  // Returns at once, so this procedure opens no window during the test.
  RegisterProcedure("VentanaParametrosSistema", [](const ProcedureArgs&) { return std::string(); });
  StartProcedure("Principal");
  // The number stays 0 until the frame's thread has set it.
  ASSERT_TRUE(Until([] { return dic::VentanaPrincipal.load() != 0; }));
  const int frame = dic::VentanaPrincipal.load();
  int aviso = WaitWindow("Configuración Inicial del Software");  // a first run
  ASSERT_NE(aviso, 0);
  Server().WindowWidget(aviso)->close();
  ASSERT_TRUE(WaitClosed(aviso));

  auto* modo = Widget<QToolButton>(frame, "?TIPOLISTADO");
  ASSERT_NE(modo, nullptr);
  for (const char* texto : {"Normal", "PDF"}) {
    QTest::mouseClick(modo, Qt::LeftButton);
    // Each click advances the mode one step, so the new text is awaited before the next click:
    // "Normal", then "PDF".
    ASSERT_TRUE(Until([&] { return modo->text() == QString::fromUtf8(texto); }));
  }
  // -1 means the report has not returned yet.
  std::atomic<int> respuesta{-1};
  RegisterProcedure("ListadoMarcoQt", [&respuesta](const ProcedureArgs&) {
    dic::TableAccess& t = dic::Access(dic::ProvinciasDecl());
    EXPECT_TRUE(t.Open());
    t.Buffer<dic::ProvinciasRecord>().Cod_Provincia = 1;
    t.Buffer<dic::ProvinciasRecord>().Provincia = "Chaco";
    EXPECT_TRUE(t.File().Add());
    t.Close();
    dic::FiltroListado().clear();
    respuesta = services::EjecutarListado(services::ListadoProvincias(), "+PRV:Provincia");
    return std::string();
  });
  StartProcedure("ListadoMarcoQt");
  ASSERT_TRUE(Until([&] { return respuesta.load() != -1; }, 20000));
  EXPECT_EQ(respuesta.load(), 1);
  // The frame may repaint after the report has returned, hence the wait.
  EXPECT_TRUE(Until([&] { return modo->text() == QString::fromUtf8("Automático"); }))
      << modo->text().toStdString();
  EXPECT_EQ(dic::ModoListado.Get(), "A");
  Capture(frame, "modo-listado-tras-listado");
  Server().WindowWidget(frame)->close();
  // The procedure's lambda refers to the local respuesta, so its thread must end before this scope
  // does.
  ASSERT_TRUE(Until([] { return RunningProcedureThreads().empty(); }));
  UnregisterProcedure("ListadoMarcoQt");
  UnregisterProcedure("VentanaParametrosSistema");
}

}  // namespace
}  // namespace merix::rt::qt
