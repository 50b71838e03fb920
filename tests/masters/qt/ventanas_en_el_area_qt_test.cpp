// The lists of customers and suppliers inside the frame's area on a 1366x768 screen: a size
// stored at the maximised frame's whole area, a list maximised and another opened over it and
// restored, a list whose least size does not fit: each window stands inside the area (or, when
// it cannot fit, at its least size in the area's corner), and the size it stores fits there.
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>

#include <filesystem>
#include <optional>
#include <string>

#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "masters/maestros.h"
#include "runtime/data/storage.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/qt/window_mirror.h"
#include "shell/procedimientos_shell.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/shell/qt/marco_qt.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt::qt {
namespace {

constexpr const char* kClientes = "Examinando el archivo de Clientes";
constexpr const char* kProveedores = "Examinando el archivo de Proveedores";

class VentanasEnElArea : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    carpetas_.emplace();
    ASSERT_EQ(ConfigureStorage(DefaultStorageConfig()), "");
    dictionary::ReiniciaVariablesGlobales();
    dictionary::InstallThreadSetup();
    dictionary::FijaFuenteVentanaPorDefecto({"Roboto Medium", 9, -1, -1, -1, "WinFont"});
    dictionary::EstadoFuentes.store(3);
    shell::RegistrarProcedimientosShell();
    masters::RegistrarProcedimientosMaestros();
    ASSERT_TRUE(IniFile(".\\plovix.ini").Update("Usuario", "Usuario", "ACME SA"));
    Guarda("Principal", {{"maximize", "1"}});
  }

  void TearDown() override {
    QtTest::TearDown();
    ResetProgramEnd();
    EXPECT_TRUE(WaitForProcedureThreads(std::chrono::seconds(30)));
    dictionary::ReiniciaVariablesGlobales();
    carpetas_.reset();
  }

  static void Guarda(const char* seccion,
                     std::initializer_list<std::pair<const char*, const char*>> claves) {
    IniFile ini(".\\PRUEBA.INI");
    for (auto [clave, valor] : claves) ASSERT_TRUE(ini.Update(seccion, clave, valor)) << clave;
  }

  // Waits until the list's owner has answered what the user did to its window (a size it takes
  // back, a place that follows) and the window no longer moves nor changes its size.
  void Asentada(int w, QWidget* sub) {
    for (int ronda = 0; ronda < 2; ++ronda) {
      EXPECT_TRUE(Settle(w));
      Still(sub);
    }
  }

  // Opens a list from the frame, as its menu does; its number and its window in the frame.
  std::pair<int, QMdiSubWindow*> Abre(const char* procedure, std::vector<std::string> args,
                                      const char* title) {
    StartProcedure(procedure, std::move(args));
    int w = WaitWindow(title);
    EXPECT_NE(w, 0);
    auto* sub = qobject_cast<QMdiSubWindow*>(Server().WindowWidget(w));
    EXPECT_TRUE(sub && sub->mdiArea());
    if (!sub) return {w, nullptr};
    EXPECT_TRUE(Until([&] { return sub->isVisible(); }));
    Asentada(w, sub);
    return {w, sub};
  }

  void Cierra(int w) {
    if (WindowMirror* mirror = Server().Mirror(w)) mirror->PostWindow(ev::CloseWindow);
    ASSERT_TRUE(WaitClosed(w));
  }

  static std::string Texto(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
  }

  // What of the window the frame's area does not show; "" when it shows all of it.
  static std::string FueraDelArea(QMdiSubWindow* sub) {
    QRect area = sub->mdiArea()->viewport()->rect();
    if (area.contains(sub->geometry())) return "";
    return Texto(sub->geometry()) + " fuera del área " + Texto(area);
  }

  // How the window measures a size it keeps: its dialog units and its border and bars, taken
  // while it stands at the size its owner holds.
  struct Medida {
    DialogUnits units{QFont()};
    QSize borde;
    QSize area;
    QSize Pixeles(int width, int height) const {
      return QSize(units.ToPixelsX(width), units.ToPixelsY(height)) + borde;
    }
  };
  Medida Mide(int w, QMdiSubWindow* sub) {
    WindowMirror* mirror = Server().Mirror(w);
    Medida m;
    m.units = mirror->Units();
    m.borde = sub->size() - QSize(m.units.ToPixelsX(mirror->State().width),
                                  m.units.ToPixelsY(mirror->State().height));
    m.area = sub->mdiArea()->viewport()->size();
    return m;
  }

  // The size the procedure's section keeps, in pixels with the border; "" when it fits the area.
  static std::string GuardadoFuera(const char* seccion, const Medida& m) {
    IniFile ini(".\\PRUEBA.INI");
    QSize guardado = m.Pixeles(std::stoi("0" + ini.Fetch(seccion, "width")),
                               std::stoi("0" + ini.Fetch(seccion, "height")));
    if (guardado.boundedTo(m.area) == guardado) return "";
    return std::string(seccion) + " guarda " + std::to_string(guardado.width()) + "x" +
           std::to_string(guardado.height()) + " en un área de " + std::to_string(m.area.width()) +
           "x" + std::to_string(m.area.height());
  }

  std::optional<testing::TemporaryFolders> carpetas_;
};

// The customers list stored at the maximised frame's whole area ("[ExaminarClientes]
// maximize=0 xpos=0 ypos=0 height=311 width=776", a size it took while maximised, which comes
// back a pixel past the area): it opens inside the area, twice; stored maximised, its restore
// button gives it a size inside the area. What it stores when it closes fits the area.
TEST_F(VentanasEnElArea, AListStoredAtTheWholeAreaOpensInsideIt) {
  for (const char* maximizada : {"0", "1"}) {
    SCOPED_TRACE(std::string("maximize=") + maximizada);
    Guarda("ExaminarClientes", {{"maximize", maximizada},
                                {"xpos", "0"},
                                {"ypos", "0"},
                                {"height", "311"},
                                {"width", "776"}});
    int marco = OpenFrame(Server());
    ASSERT_NE(marco, 0);
    for (int vez = 0; vez < 2; ++vez) {
      SCOPED_TRACE(vez);
      auto [c, clientes] = Abre("ExaminarClientes", {}, kClientes);
      ASSERT_NE(clientes, nullptr);
      // Restored once, it is stored restored.
      EXPECT_EQ(clientes->isMaximized(), vez == 0 && *maximizada == '1');
      clientes->showNormal();  // the restore button, when it is maximised
      Asentada(c, clientes);
      EXPECT_EQ(FueraDelArea(clientes), "");
      EXPECT_EQ(FueraDeVista(c), "");
      Medida m = Mide(c, clientes);
      Cierra(c);
      EXPECT_EQ(GuardadoFuera("ExaminarClientes", m), "");
    }
    Cierra(marco);
    ASSERT_TRUE(Until([] { return RunningProcedureThreads().empty(); }));
  }
}

// Right after the window-position reset: the customers list maximised, the suppliers list
// opened over it (maximised, as the frame shows a child over a maximised one), then the
// suppliers list's restore button. Both lists stand restored inside the area, their buttons in
// sight, and what they store fits the area.
TEST_F(VentanasEnElArea, ListsRestoredFromMaximisedStandInsideTheArea) {
  for (const char* seccion : {"ExaminarClientes", "ExaminarProveedores"})
    Guarda(seccion, {{"maximize", ""}, {"xpos", ""}, {"ypos", ""}, {"height", ""}, {"width", ""}});
  int marco = OpenFrame(Server());
  ASSERT_NE(marco, 0);
  auto [c, clientes] = Abre("ExaminarClientes", {}, kClientes);
  ASSERT_NE(clientes, nullptr);
  clientes->showMaximized();  // its maximise button
  Asentada(c, clientes);
  auto [p, proveedores] = Abre("ExaminarProveedores", {" "}, kProveedores);
  ASSERT_NE(proveedores, nullptr);
  EXPECT_TRUE(proveedores->isMaximized());
  proveedores->showNormal();  // its restore button
  Asentada(p, proveedores);
  Asentada(c, clientes);
  Capture(marco, "restauradas");
  for (auto [w, sub] : {std::pair{c, clientes}, std::pair{p, proveedores}}) {
    SCOPED_TRACE(sub->windowTitle().toStdString());
    EXPECT_FALSE(sub->isMaximized());
    EXPECT_EQ(FueraDelArea(sub), "");
    EXPECT_EQ(FueraDeVista(w), "");
  }
  Medida mc = Mide(c, clientes), mp = Mide(p, proveedores);
  Cierra(p);
  Cierra(c);
  EXPECT_EQ(GuardadoFuera("ExaminarClientes", mc), "");
  EXPECT_EQ(GuardadoFuera("ExaminarProveedores", mp), "");
  Cierra(marco);
  ASSERT_TRUE(Until([] { return RunningProcedureThreads().empty(); }));
}

// A frame too small for the customers list: the list opens in the area's top-left corner at
// the least size it has, the one it takes again when the user makes it smaller.
TEST_F(VentanasEnElArea, AListLargerThanTheAreaOpensAtItsLeastSizeInTheCorner) {
  Guarda("Principal",
         {{"maximize", "0"}, {"xpos", "10"}, {"ypos", "10"}, {"width", "300"}, {"height", "200"}});
  int marco = OpenFrame(Server());
  ASSERT_NE(marco, 0);
  auto [c, clientes] = Abre("ExaminarClientes", {}, kClientes);
  ASSERT_NE(clientes, nullptr);
  const QRect abierta = clientes->geometry();
  const QSize area = clientes->mdiArea()->viewport()->size();
  EXPECT_TRUE(abierta.width() > area.width() || abierta.height() > area.height())
      << Texto(abierta) << " cabe en " << area.width() << "x" << area.height();
  EXPECT_EQ(abierta.topLeft(), QPoint(0, 0)) << Texto(abierta);
  clientes->resize(40, 40);  // the user makes it smaller
  EXPECT_TRUE(Until([&, w = clientes] { return w->geometry() == abierta; }))
      << "se queda en " << Texto(clientes->geometry()) << ", abierta en " << Texto(abierta);
  Cierra(c);
  Cierra(marco);
  ASSERT_TRUE(Until([] { return RunningProcedureThreads().empty(); }));
}

}  // namespace
}  // namespace merix::rt::qt
