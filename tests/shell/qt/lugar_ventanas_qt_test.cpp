// The frame and a procedure window under the Qt back end, started and closed again and again on
// one data folder: the size and place the user gave them once come back every time, and a place
// that would leave the title bar off the screen is brought back onto it.
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>

#include "dictionary/globales.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/procedures.h"
#include "shell/procedimientos_shell.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/support/program_folders.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt::qt {
namespace {

class LugarVentanasQt : public QtTest {
 protected:
  // A data folder of its own: the system INI it writes (a run that is not the first) and the
  // places the windows store would make the other frame tests of this program not a first run.
  void SetUp() override {
    QtTest::SetUp();
    carpetas_.emplace();
    dictionary::ReiniciaVariablesGlobales();
    dictionary::FijaFuenteVentanaPorDefecto({"Roboto Medium", 9, -1, -1, -1, "WinFont"});
    dictionary::EstadoFuentes.store(3);
    shell::RegistrarProcedimientosShell();
    std::filesystem::remove(DataFolder() / "PRUEBA.INI");
    IniFile sistema(".\\plovix.ini");  // a run that is not the first
    ASSERT_TRUE(sistema.Update("Usuario", "Usuario", "ACME SA"));
    std::ofstream(DataFolder() / "Historial.txt") << "!Versión 8.0\n+ Nuevo\n";
  }

  void TearDown() override {
    QtTest::TearDown();
    carpetas_.reset();
  }

  // Starts the frame and its change history; both windows once they stand still.
  std::pair<QWidget*, QWidget*> Abrir() {
    dictionary::VentanaPrincipal.store(0);
    StartProcedure("Principal");
    EXPECT_TRUE(Until([] { return dictionary::VentanaPrincipal.load() != 0; }));
    marco_ = dictionary::VentanaPrincipal.load();
    StartProcedure("WhatsNew");
    historial_ = WaitWindow("Historial de Modificaciones");
    EXPECT_NE(historial_, 0);
    QWidget* marco = Server().WindowWidget(marco_);
    QWidget* historial = Server().WindowWidget(historial_);
    EXPECT_TRUE(Until([&] { return marco->windowTitle().contains("ACME SA"); }));
    Quieto(marco);
    return {marco, historial};
  }

  void Cerrar(QWidget* marco, QWidget* historial) {
    historial->close();
    EXPECT_TRUE(WaitClosed(historial_));
    marco->close();
    EXPECT_TRUE(WaitClosed(marco_));
    EXPECT_TRUE(Until([] { return RunningProcedureThreads().empty(); }));
  }

  // Waits until the window has taken the user's font and no longer changes.
  static void Quieto(QWidget* w) {
    QRect antes;
    int iguales = 0;
    Until(
        [&] {
          iguales = w->geometry() == antes ? iguales + 1 : 0;
          antes = w->geometry();
          return iguales > 20;
        },
        3000);
  }

  std::optional<testing::TemporaryFolders> carpetas_;
  int marco_ = 0;
  int historial_ = 0;
};

TEST_F(LugarVentanasQt, SizeAndPlaceComeBackAtEveryStart) {
  // The user's hand: the frame at 1000 by 600, the history moved and made larger. The program
  // keeps them in dialog units, so the next start may stand a pixel off; from then on, nothing
  // moves.
  const QRect marco_dado(QPoint(60, 70), QSize(1000, 600));
  const QRect historial_dado(QPoint(15, 25), QSize(420, 260));
  QRect marco_visto, historial_visto;
  auto cerca = [](const QRect& a, const QRect& b) {
    return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1 &&
           std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
  };
  for (int vez = 0; vez < 4; ++vez) {
    SCOPED_TRACE(vez);
    auto [marco, historial] = Abrir();
    ASSERT_TRUE(marco && historial);
    if (vez == 0) {
      EXPECT_GT(historial->width(), 400);  // opens at its design size
      marco->setGeometry(marco_dado);
      historial->setGeometry(historial_dado);
      Quieto(marco);
    } else if (vez == 1) {
      marco_visto = marco->geometry();
      historial_visto = historial->geometry();
      EXPECT_TRUE(cerca(marco_visto, marco_dado))
          << marco_visto.x() << "," << marco_visto.y() << " " << marco_visto.width() << "x"
          << marco_visto.height();
      EXPECT_TRUE(cerca(historial_visto, historial_dado))
          << historial_visto.x() << "," << historial_visto.y() << " " << historial_visto.width()
          << "x" << historial_visto.height();
    } else {
      EXPECT_EQ(marco->geometry(), marco_visto);
      EXPECT_EQ(historial->geometry(), historial_visto);
    }
    Cerrar(marco, historial);
  }
  IniFile ini(".\\PRUEBA.INI");
  EXPECT_EQ(ini.Fetch("Principal", "maximize"), "0");
  EXPECT_FALSE(ini.Fetch("Principal", "width").empty());
}

TEST_F(LugarVentanasQt, ATitleBarOffTheScreenIsBroughtBack) {
  IniFile ini(".\\PRUEBA.INI");
  ASSERT_TRUE(ini.Update("Principal", "xpos", "-3000"));
  ASSERT_TRUE(ini.Update("Principal", "ypos", "-400"));
  ASSERT_TRUE(ini.Update("Principal", "width", "500"));
  ASSERT_TRUE(ini.Update("Principal", "height", "300"));
  auto [marco, historial] = Abrir();
  ASSERT_TRUE(marco && historial);
  QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QRect dentro = marco->geometry();
  EXPECT_GT(dentro.top(), area.top());  // room for the title bar above it
  EXPECT_TRUE(area.intersects(dentro));
  Cerrar(marco, historial);
  EXPECT_GE(std::stoi(IniFile(".\\PRUEBA.INI").Fetch("Principal", "ypos")), 0);
  EXPECT_GE(std::stoi(IniFile(".\\PRUEBA.INI").Fetch("Principal", "xpos")), 0);
}

}  // namespace
}  // namespace merix::rt::qt
