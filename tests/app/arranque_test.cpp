// The whole start on the headless window system: a first run in an empty folder, a second run
// that adds nothing, and the close of the frame that ends the program.
#include "app/arranque.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <future>
#include <stdexcept>

#include "dictionary/archivos_maestros.h"
#include "dictionary/globales.h"
#include "dictionary/programa.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/data/file.h"
#include "runtime/settings/registry.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/procedure_window.h"
#include "runtime/ui/qt/qt_backend.h"
#include "shell/parametros_sistema.h"
#include "shell/principal.h"
#include "shell/services/ventana_mensaje.h"
#include "tests/dictionary/carpeta_temporal.h"

namespace merix::app {
namespace {

using namespace dictionary;

// The frame's window, once its title (which follows the user and the company) has settled.
int EsperaMarco(rt::HeadlessDriver& ui) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < limite) {
    if (int marco = ui.WaitWindow(shell::TituloPrincipal(), std::chrono::milliseconds(50)))
      return marco;
  }
  return 0;
}

class Arranque : public testing::CarpetaTemporal {
 protected:
  // Starts the program, checks what the open frame sees, and closes it with the close box of its
  // title bar.
  void ArrancaYCierra(const std::function<void(rt::HeadlessDriver&, int marco)>& con_el_marco) {
    rt::ResetProgramEnd();  // each start stands for a new process
    rt::HeadlessDriver ui(&reloj_);
    std::future<int> programa = std::async(std::launch::async, [] {
      RegistraProcedimientos();
      return ProgramaMERIX({"/neterrors"});
    });
    // A test that fails from here on ends the program, which the future's end waits for.
    struct FinSiFalla {
      ~FinSiFalla() {
        if (::testing::Test::HasFailure()) rt::RequestProgramEnd();
      }
    } fin_si_falla;
    // A first start creates the data files, which takes a while on a busy disk.
    const int marco = EsperaMarco(ui);
    ASSERT_NE(marco, 0) << "the frame did not open within 60 s";
    con_el_marco(ui, marco);
    ui.CloseBox(marco);
    ASSERT_TRUE(ui.WaitClosed(marco, std::chrono::seconds(60)));
    EXPECT_EQ(programa.get(), 0);
  }
  long Categorias() {
    rt::File<CategIVARecord> iva(CategIVADecl());
    EXPECT_TRUE(iva.Open());
    long n = iva.Records();
    iva.Close();
    return n;
  }
  core::ManualTimeSource reloj_{core::Date(9, 29, 2025), core::TimeValue(14, 5, 9)};
};

TEST_F(Arranque, AFirstRunSetsUpTheFolderAndASecondAddsNothing) {
  EXPECT_EQ(UsuarioActual.Get().nivel, 5);
  ArrancaYCierra([](rt::HeadlessDriver& ui, int marco) {
    // A first run says so and starts the system settings on a thread of their own.
    const int primera = ui.WaitWindow("Configuración Inicial del Software");
    ASSERT_NE(primera, 0);
    EXPECT_EQ(ui.Window(primera).thread, ui.Window(marco).thread);
    ui.Press(primera, "?BUTTON1");
    const int parametros = ui.WaitWindow(shell::kTituloParametros);
    ASSERT_NE(parametros, 0);
    EXPECT_NE(ui.Window(parametros).thread, ui.Window(marco).thread);
    ui.Press(parametros, "?Cancelar");
    ASSERT_TRUE(ui.WaitClosed(parametros));
    // A message of another thread passes through the message window and into the log.
    std::future<unsigned> aviso = std::async(
        std::launch::async, [] { return services::VentanaMensaje("Hola registro", "Aviso"); });
    const int ventana = ui.WaitWindow("Aviso");
    ASSERT_NE(ventana, 0);
    ui.CloseBox(ventana);
    aviso.get();
    EXPECT_EQ(SinConfiguracionInicial.load(), 1);
    EXPECT_EQ(UsuarioActual.Get().nivel, 9);
    EXPECT_EQ(ModoListado.Get(), "A");
    EXPECT_NE(VentanaPrincipal.load(), 0);
  });
  const std::string ini = Lee(Datos() / "plovix.ini");
  EXPECT_NE(ini.find("Usuario=SU EMPRESA"), std::string::npos);
  EXPECT_NE(ini.find("SetupInicial=1"), std::string::npos);
  EXPECT_NE(ini.find("DiasToleranciaCargaFecha=7"), std::string::npos);
  EXPECT_EQ(Categorias(), 8);
  EXPECT_EQ(rt::ReadRegistryText(rt::RegistryHive::kCurrentUser, "Software\\Tessavolta\\MERIX",
                                 "BackColor"),
            "16443110");
  const std::string log = Lee(rt::UserTempFolder() / "LogKV-0000-82090.txt");
  EXPECT_EQ(log,
            "29/09/2025 14:05:09 - No se ha detectado una Configuración Inicial.|Se programan los "
            "parámetros por defecto para el |Sistema, pero se sugiere que se revise tal "
            "configuración.\n"
            "29/09/2025 14:05:09 - Hola registro\n");

  // The second run, as a new process would start it.
  ReiniciaVariablesGlobales();
  ArrancaYCierra([](rt::HeadlessDriver& ui, int) {
    EXPECT_EQ(SinConfiguracionInicial.load(), 0);
    EXPECT_EQ(ui.WaitWindow("Configuración Inicial del Software", std::chrono::milliseconds(100)),
              0);
  });
  EXPECT_EQ(Lee(Datos() / "plovix.ini"), ini);
  EXPECT_EQ(Categorias(), 8);
}

// A handler that throws: the user reads why in the message window, the audit log keeps it, the
// procedure's thread ends and the program goes on.
TEST_F(Arranque, AnErrorNoProcedureCaughtIsShownAndLoggedAndTheProgramGoesOn) {
  rt::RegisterProcedure("FormularioQueFalla", [](const rt::ProcedureArgs&) {
    struct Formulario : rt::ProcedureWindow {
      using rt::ProcedureWindow::ProcedureWindow;
      int OnAccepted(int) override { throw std::runtime_error("disco lleno"); }
    };
    Formulario formulario(rt::WindowKind::MdiChild, "Falla", "FormularioQueFalla");
    formulario.GetWindow().Add(rt::ControlType::Button, "?Guardar", "&Guardar");
    return std::to_string(formulario.Run());
  });
  const std::string texto = "El procedimiento FormularioQueFalla terminó por un error: disco lleno";
  ArrancaYCierra([&](rt::HeadlessDriver& ui, int marco) {
    const int primera = ui.WaitWindow("Configuración Inicial del Software");
    ASSERT_NE(primera, 0);
    ui.Press(primera, "?BUTTON1");
    const int parametros = ui.WaitWindow(shell::kTituloParametros);
    ASSERT_NE(parametros, 0);
    ui.Press(parametros, "?Cancelar");
    ASSERT_TRUE(ui.WaitClosed(parametros));

    const int hilo = rt::StartProcedure("FormularioQueFalla");
    const int formulario = ui.WaitWindow("Falla");
    ASSERT_NE(formulario, 0);
    ui.Press(formulario, "?Guardar");
    const int error = ui.WaitWindow("Error");
    ASSERT_NE(error, 0);
    EXPECT_EQ(ui.Window(error).thread, hilo);
    EXPECT_EQ(ui.Text(error, "?TEXT"), texto);
    EXPECT_FALSE(ui.IsOpen(formulario));  // closed as its procedure unwound
    ui.Press(error, "?BUTTON1");
    ASSERT_TRUE(ui.WaitClosed(error));
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!rt::RunningProcedureThreads().empty() && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(rt::RunningProcedureThreads().empty());
    EXPECT_TRUE(ui.IsOpen(marco));
    ASSERT_TRUE(ui.Settle(marco));
  });
  const std::string log = Lee(rt::UserTempFolder() / "LogKV-0000-82090.txt");
  EXPECT_NE(log.find(" - " + texto + "\n"), std::string::npos) << log;
  rt::UnregisterProcedure("FormularioQueFalla");
}

// The process's translator reaches every window as it opens: a table given to it translates the
// window's title and its controls' texts; a text it does not know stands.
TEST_F(Arranque, EveryWindowOpensThroughTheProgramsTranslator) {
  PreparaProceso();
  TraductorGlobal().AddTranslation("Falla", "Fallo");
  TraductorGlobal().AddTranslation("&Guardar", "&Grabar");
  rt::RegisterProcedure("FormularioTraducido", [](const rt::ProcedureArgs&) {
    rt::ProcedureWindow formulario(rt::WindowKind::Dialog, "Falla", "FormularioTraducido");
    formulario.GetWindow().Add(rt::ControlType::Button, "?Guardar", "&Guardar");
    formulario.GetWindow().Add(rt::ControlType::Button, "?Cancelar", "&Cancelar");
    return std::to_string(formulario.Run());
  });
  rt::HeadlessDriver ui(&reloj_);
  rt::StartProcedure("FormularioTraducido");
  const int w = ui.WaitWindow("Fallo");
  EXPECT_NE(w, 0);
  if (w) {
    EXPECT_EQ(ui.Text(w, "?Guardar"), "&Grabar");
    EXPECT_EQ(ui.Text(w, "?Cancelar"), "&Cancelar");
    ui.CloseBox(w);
    EXPECT_TRUE(ui.WaitClosed(w));
  }
  EXPECT_TRUE(rt::WaitForProcedureThreads(std::chrono::seconds(10)));
  rt::UnregisterProcedure("FormularioTraducido");
  TraductorGlobal().Kill();  // the table is empty again
}

// A thread that does not end when the program does is named, and the process leaves without
// taking apart what that thread still uses.
TEST_F(Arranque, AThreadThatDoesNotEndIsNamedAndTheProcessLeaves) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        rt::RegisterProcedure("CalculoColgado", [](const rt::ProcedureArgs&) -> std::string {
          for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        rt::StartProcedure("CalculoColgado");
        TerminaHilos(std::chrono::milliseconds(50));
      },
      ::testing::ExitedWithCode(kSalidaHilosPendientes),
      "MERIX se cierra con procedimientos que no terminaron: CalculoColgado");
}

TEST_F(Arranque, UnderQtTheProgramStartsAndItsCloseBoxEndsIt) {
  rt::ResetProgramEnd();
  RegistraProcedimientos();
  int argc = 1;
  char nombre[] = "merix";
  char* argv[] = {nombre, nullptr};
  std::atomic<int> resultado{-1};
  const int servidor = rt::qt::RunUiServer(argc, argv, [&] {
    // The user, on the window system's thread: closes whatever shows (the frame, the first-run
    // message and the settings window) until the program ends.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
      auto* usuario = new QTimer(QCoreApplication::instance());
      QObject::connect(usuario, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->isVisible() && !w->windowTitle().isEmpty()) w->close();
      });
      usuario->start(50);
    });
    resultado = ProgramaMERIX({});
  });
  EXPECT_EQ(servidor, 0);
  EXPECT_EQ(resultado, 0);
  EXPECT_EQ(Categorias(), 8);
}

}  // namespace
}  // namespace merix::app
