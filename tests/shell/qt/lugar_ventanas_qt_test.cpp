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
#include <string>
#include <vector>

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

// The window stands where the window manager put it: on a window system with a window manager,
// once the frame is drawn around it.
bool Enmarcada(QWidget* top) {
  if (!top->isVisible()) return false;
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return true;
  return top->frameGeometry() != top->geometry();
}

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
    QWidget* marco = Widget(marco_);
    QWidget* historial = Server().WindowWidget(historial_);
    if (!marco) return {nullptr, historial};
    EXPECT_TRUE(Until([&] { return marco->windowTitle().contains("ACME SA"); }));
    Still(marco);
    return {marco, historial};
  }

  void Cerrar(QWidget* marco, QWidget* historial) {
    historial->close();
    EXPECT_TRUE(WaitClosed(historial_));
    marco->close();
    EXPECT_TRUE(WaitClosed(marco_));
    EXPECT_TRUE(Until([] { return RunningProcedureThreads().empty(); }));
  }

  // The window's widget once the back end has made it: the frame's procedure publishes its
  // window before the widget stands.
  QWidget* Widget(int window) {
    QWidget* w = nullptr;
    EXPECT_TRUE(Until([&] { return (w = Server().WindowWidget(window)) != nullptr; }));
    return w;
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
      Still(marco);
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

// A window that keeps its place, opened ten times over the frame without being moved, stands
// where it stood. Offscreen no frame is drawn around it; bajo_x11.sh runs this on Xvfb with
// openbox, whose frames shifted such a window a title bar lower at every opening.
TEST_F(LugarVentanasQt, AWindowOverTheFrameOpensTenTimesWhereItWas) {
  dictionary::VentanaPrincipal.store(0);
  StartProcedure("Principal");
  ASSERT_TRUE(Until([] { return dictionary::VentanaPrincipal.load() != 0; }));
  marco_ = dictionary::VentanaPrincipal.load();
  QWidget* marco = Widget(marco_);
  ASSERT_NE(marco, nullptr);
  Still(marco);
  std::vector<QPoint> vistos;
  std::vector<std::string> guardados;
  for (int vez = 0; vez < 10; ++vez) {
    SCOPED_TRACE(vez);
    StartProcedure("VentanaConfigAspecto");
    int w = WaitWindow("Configuración de Aspecto");
    ASSERT_NE(w, 0);
    QWidget* top = Server().WindowWidget(w);
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(Until([&] { return Enmarcada(top); }))
        << "la ventana "
        << (top->isVisible() ? "se muestra sin el marco del gestor de ventanas"
                             : "no llegó a mostrarse");
    Still(top);
    vistos.push_back(top->geometry().topLeft());
    QWidget* cancelar = Server().ControlWidget(w, "?CANCELBUTTON");
    ASSERT_NE(cancelar, nullptr);
    QTest::mouseClick(cancelar, Qt::LeftButton);
    ASSERT_TRUE(WaitClosed(w));
    ASSERT_TRUE(Until([] { return RunningProcedureThreads().size() == 1; }));
    IniFile ini(".\\PRUEBA.INI");
    guardados.push_back(ini.Fetch("VentanaConfigAspecto", "xpos") + "," +
                        ini.Fetch("VentanaConfigAspecto", "ypos"));
  }
  marco->close();
  ASSERT_TRUE(WaitClosed(marco_));
  ASSERT_TRUE(Until([] { return RunningProcedureThreads().empty(); }));
  // The first opening is centred in pixels and kept in dialog units, which may round it by a
  // unit's pixels once; from the second on nothing moves.
  EXPECT_LE(std::abs(vistos[1].x() - vistos[0].x()), 2);
  EXPECT_LE(std::abs(vistos[1].y() - vistos[0].y()), 2);
  for (std::size_t i = 2; i < vistos.size(); ++i) {
    EXPECT_EQ(vistos[i], vistos[1])
        << "apertura " << i << ": " << vistos[i].x() << "," << vistos[i].y() << " en vez de "
        << vistos[1].x() << "," << vistos[1].y();
    EXPECT_EQ(guardados[i], guardados[1]) << "apertura " << i;
  }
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
