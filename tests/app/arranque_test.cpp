// The whole start on the headless window system: a first run in an empty folder, a second run
// that adds nothing, and the close of the frame that ends the program.
#include "app/arranque.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <future>

#include "dictionary/archivos_maestros.h"
#include "dictionary/globales.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/data/file.h"
#include "runtime/settings/registry.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/qt/qt_backend.h"
#include "shell/services/ventana_mensaje.h"
#include "tests/dictionary/carpeta_temporal.h"

namespace merix::app {
namespace {

using namespace dictionary;

// The program's procedures, with the stand-in frame whatever frame the build has: these tests
// are about the start and the end around it.
void RegistraConMarcoProvisorio() {
  RegistraProcedimientos();
  rt::RegisterProcedure("Principal", [](const rt::ProcedureArgs&) {
    PrincipalProvisorio();
    return std::string();
  });
}

class Arranque : public testing::CarpetaTemporal {
 protected:
  // Starts the program, checks what the open frame sees, and closes it with "&Salir" or with the
  // close box of its title bar.
  void ArrancaYCierra(const std::function<void(rt::HeadlessDriver&)>& con_el_marco,
                      bool caja = false) {
    rt::HeadlessDriver ui(&reloj_);
    std::future<int> programa = std::async(std::launch::async, [] {
      RegistraConMarcoProvisorio();
      return ProgramaMERIX({"/neterrors"});
    });
    // A first start creates the data files, which takes a while on a busy disk.
    const int marco = ui.WaitWindow("SU EMPRESA - KV Libros de IVA - v8.0 (2025.09.29.6)",
                                    std::chrono::seconds(60));
    ASSERT_NE(marco, 0);
    con_el_marco(ui);
    if (caja)
      ui.CloseBox(marco);
    else
      ui.Press(marco, "?Salir");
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
  EXPECT_EQ(NivelAccesoActual.load(), 5);
  ArrancaYCierra([](rt::HeadlessDriver& ui) {
    // A message of another thread passes through the message window and into the log.
    std::future<unsigned> aviso = std::async(
        std::launch::async, [] { return services::VentanaMensaje("Hola registro", "Aviso"); });
    const int ventana = ui.WaitWindow("Aviso");
    ASSERT_NE(ventana, 0);
    ui.CloseBox(ventana);
    aviso.get();
    EXPECT_EQ(SinConfiguracionInicial.load(), 1);
    EXPECT_EQ(NivelAccesoActual.load(), 9);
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
            "29/09/2025 14:05:09 - PRINCIPAL - Ingreso\n"
            "29/09/2025 14:05:09 - Hola registro\n"
            "29/09/2025 14:05:09 - PRINCIPAL - Salida\n");

  ReiniciaVariablesGlobales();
  ArrancaYCierra([](rt::HeadlessDriver&) { EXPECT_EQ(SinConfiguracionInicial.load(), 0); }, true);
  EXPECT_EQ(Lee(Datos() / "plovix.ini"), ini);
  EXPECT_EQ(Categorias(), 8);
}

TEST_F(Arranque, UnderQtTheProgramStartsAndItsCloseBoxEndsIt) {
  RegistraConMarcoProvisorio();
  int argc = 1;
  char nombre[] = "merix";
  char* argv[] = {nombre, nullptr};
  std::atomic<int> resultado{-1};
  const int servidor = rt::qt::RunUiServer(argc, argv, [&] {
    // The user, on the window system's thread: closes the frame as soon as it shows.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
      auto* usuario = new QTimer(QCoreApplication::instance());
      QObject::connect(usuario, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->isVisible() && w->windowTitle().contains("KV Libros de IVA")) w->close();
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
