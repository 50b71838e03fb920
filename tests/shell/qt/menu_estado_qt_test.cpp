// The frame's menus and their items show their texts in the status bar's message zone while the
// keyboard or the mouse highlights them, and give the zone back when the menu closes; the idle
// time's zone beside it is left alone. bajo_x11.sh runs the frame's cases again on Xvfb with
// openbox, where the pointer's case moves the real pointer; set MERIX_CAPTURAS to a folder to have
// the screen written there while it highlights "&Salir" and "&Soporte".
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "dictionary/globales.h"
#include "dictionary/programa.h"
#include "runtime/settings/identity.h"
#include "runtime/threads/events.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/window.h"
#include "shell/procedimientos_shell.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/shell/qt/marco_qt.h"
#include "tests/support/program_folders.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt::qt {
namespace {

// The texts of the status bar's zones, from the left.
std::vector<std::string> Zones(QWidget* top) {
  auto* status = top->findChild<QStatusBar*>();
  if (!status) return {};
  QList<QLabel*> labels = status->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
  std::vector<std::string> texts;
  for (QLabel* l : labels) texts.push_back(l->text().toStdString());
  return texts;
}

std::string MessageZone(QWidget* top) {
  std::vector<std::string> z = Zones(top);
  return z.empty() ? "(sin barra de estado)" : z.front();
}

QAction* Titled(const QList<QAction*>& actions, const char* text) {
  for (QAction* a : actions)
    if (a->text() == QString::fromUtf8(text)) return a;
  return nullptr;
}

// What the menu bar highlights: "Menu" or "Menu > Item"; "" for nothing.
std::string Highlighted(QMenuBar* bar) {
  QAction* menu = bar->activeAction();
  if (!menu) return "";
  std::string text = menu->text().toStdString();
  if (menu->menu() && menu->menu()->isVisible() && menu->menu()->activeAction())
    text += " > " + menu->menu()->activeAction()->text().toStdString();
  return text;
}

// The program's frame on a first run, on a thread of its own, with the message that greets the
// user there closed.
class FrameMenusTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    frame_ = StartFrame();
    ASSERT_NE(frame_, 0) << "el marco no se abrió";
    int aviso = WaitWindow("Configuración Inicial del Software");
    ASSERT_NE(aviso, 0) << "el aviso de la primera vez no apareció";
    Server().WindowWidget(aviso)->close();
    ASSERT_TRUE(WaitClosed(aviso));
    top_ = Server().WindowWidget(frame_)->window();
    bar_ = top_->findChild<QMenuBar*>();
    ASSERT_NE(bar_, nullptr);
    Activate(frame_);
  }

  void TearDown() override {
    if (top_) top_->close();
    EXPECT_TRUE(Until([] { return RunningProcedureThreads().empty(); }));
    UnregisterProcedure("VentanaParametrosSistema");
    QtTest::TearDown();
  }

  // Waits until the bar highlights `where` and the message zone shows `text`; what it saw when
  // that does not come.
  ::testing::AssertionResult Shows(const std::string& where, const std::string& text) {
    // The idle time's zone beside it keeps its own text.
    auto idle_zone = [&] {
      std::vector<std::string> z = Zones(top_);
      return z.size() > 1 ? z[1] : std::string();
    };
    if (Until([&] {
          return Highlighted(bar_) == where && MessageZone(top_) == text &&
                 (text.empty() || idle_zone() != text);
        }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "esperaba resaltado \"" << where << "\" y en la barra de estado \"" << text
           << "\"; hay resaltado \"" << Highlighted(bar_) << "\" y \"" << MessageZone(top_) << "\"";
  }

  // Moves the pointer to a point of the widget through the X server, and clicks there.
  static bool Pointer(QWidget* widget, QPoint at, bool click = false) {
    QPoint p = widget->mapToGlobal(at);
    std::string order = "xdotool mousemove --sync " + std::to_string(p.x()) + " " +
                        std::to_string(p.y()) + (click ? " click 1" : "");
    return std::system(order.c_str()) == 0;
  }

  // Writes the frame with the open menu, as the screen shows them, to
  // $MERIX_CAPTURAS/<name>.png when that folder is set.
  void CaptureScreen(QMenu* open, const char* name) {
    const char* folder = std::getenv("MERIX_CAPTURAS");
    if (!folder || !*folder) return;
    top_->repaint();  // painted and sent to the X server before the screen is read
    open->repaint();
    QRect r = top_->frameGeometry().united(open->geometry());
    QDir().mkpath(QString::fromUtf8(folder));
    top_->screen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .save(QString::fromUtf8(folder) + "/" + name + ".png");
  }

  QMenu* Menu(const char* title) {
    QAction* a = Titled(bar_->actions(), title);
    return a ? a->menu() : nullptr;
  }

  testing::TemporaryFolders carpetas_;  // a first run: the frame greets the user
  int frame_ = 0;
  QWidget* top_ = nullptr;
  QMenuBar* bar_ = nullptr;
};

// The keyboard: Alt and a menu's letter open it on its first item, the arrows move through the
// items and from menu to menu, Esc closes the menu leaving its title highlighted, and Esc again
// leaves the bar.
TEST_F(FrameMenusTest, TheKeyboardsHighlightShowsItsTextInTheStatusBar) {
  // Alt+G reaches the menu bar only while the frame is the active window. Under X the window
  // manager can still be handing the activation back to the frame after the greeting closed, and
  // a key sent in between is lost (seen once under the sanitizers): the key is sent again, the
  // frame activated anew, while the bar highlights nothing.
  for (int vez = 0; vez < 3 && Highlighted(bar_).empty(); ++vez) {
    Activate(frame_);
    QTest::keyClick(top_, Qt::Key_G, Qt::AltModifier);
    Until([&] { return !Highlighted(bar_).empty(); }, 5000);
  }
  ASSERT_TRUE(Shows("&General > Configuración de Im&presora...", "Configuración de Impresora"))
      << "ventana activa: "
      << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString()
                                       : std::string("ninguna"));
  struct Step {
    Qt::Key key;
    const char* where;
    const char* text;
  };
  const Step steps[] = {
      {Qt::Key_Down, "&General > &Configuración del Sistema", ""},  // an item without a text
      {Qt::Key_Up, "&General > Configuración de Im&presora...", "Configuración de Impresora"},
      {Qt::Key_Down, "&General > &Configuración del Sistema", ""},
      {Qt::Key_Down, "&General > Configuración de Aspecto", ""},
      {Qt::Key_Down, "&General > Respaldo de Datos", ""},
      {Qt::Key_Down, "&General > Administrador de Archivos", ""},
      {Qt::Key_Down, "&General > &Salir", "Salir del Sistema"},
      {Qt::Key_Right, "&Edición > Cor&tar", "Mueve el item seleccionado al Portapapeles"},
      {Qt::Key_Down, "&Edición > &Copiar", "Copia el item seleccionado al Portapapeles"},
      {Qt::Key_Right, "&Soporte > Rubros Comerciales", ""},
      {Qt::Key_Down, "&Soporte > Categorias de I.V.A.", "Examinar la base de Categorias de IVA"},
      {Qt::Key_Escape, "&Soporte", "Bases de datos de soporte del Sistema"},
      {Qt::Key_Escape, "", ""},
  };
  for (const Step& s : steps) {
    QWidget* to = QApplication::activePopupWidget();
    QTest::keyClick(to ? to : static_cast<QWidget*>(bar_), s.key);
    ASSERT_TRUE(Shows(s.where, s.text)) << "tras la tecla " << s.key;
  }
}

// The pointer through the X server and the window manager: over a title without a click, a
// click that opens a menu, over an item, over another title with the menu open, and a click
// beside the menu that closes it. Only a real X server moves a pointer: bajo_x11.sh runs this on
// Xvfb with openbox; elsewhere it is skipped.
TEST_F(FrameMenusTest, ThePointersHighlightShowsItsTextInTheStatusBar) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb") ||
      std::system("command -v xdotool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "hace falta un servidor X con gestor de ventanas y xdotool";
  QMenu* general = Menu("&General");
  QMenu* soporte = Menu("&Soporte");
  auto* area = top_->findChild<QMdiArea*>();
  ASSERT_TRUE(general && soporte && area);
  auto title = [&](const char* text) {
    return bar_->actionGeometry(Titled(bar_->actions(), text)).center();
  };
  auto item = [](QMenu* menu, const char* text) {
    return menu->actionGeometry(Titled(menu->actions(), text)).center();
  };
  // Shown by Qt is not yet on the screen: a pointer moved before the X server mapped the menu
  // would fall on the frame below it.
  auto on_screen = [](QMenu* menu) {
    return Until([menu] {
      return menu->isVisible() && menu->windowHandle() && menu->windowHandle()->isExposed();
    });
  };

  ASSERT_TRUE(Pointer(bar_, title("&Ventanas")));
  ASSERT_TRUE(Shows("&Ventanas", "Crear y Acomodar las ventanas"));
  ASSERT_TRUE(Pointer(area, area->rect().center()));
  ASSERT_TRUE(Shows("", ""));

  ASSERT_TRUE(Pointer(bar_, title("&General"), true));
  ASSERT_TRUE(on_screen(general)) << "el menú General no apareció en pantalla";
  ASSERT_TRUE(Shows("&General", ""));
  ASSERT_TRUE(Pointer(general, item(general, "&Salir")));
  ASSERT_TRUE(Shows("&General > &Salir", "Salir del Sistema"));
  CaptureScreen(general, "menu-general-salir");

  ASSERT_TRUE(Pointer(bar_, title("&Soporte")));
  ASSERT_TRUE(on_screen(soporte)) << "el menú Soporte no apareció en pantalla";
  ASSERT_TRUE(Shows("&Soporte", "Bases de datos de soporte del Sistema"));
  CaptureScreen(soporte, "menu-soporte");
  ASSERT_TRUE(Pointer(soporte, item(soporte, "Provincias")));
  ASSERT_TRUE(Shows("&Soporte > Provincias", "Examinar la base de Provincias"));

  ASSERT_TRUE(Pointer(area, area->rect().center(), true));
  ASSERT_TRUE(Until([&] { return !soporte->isVisible(); })) << "el menú Soporte quedó abierto";
  ASSERT_TRUE(Shows("", ""));
}

// With no menu open the zone shows the message of the field that has the keyboard; a menu's
// highlight takes its place only while it lasts.
TEST_F(QtTest, AClosedMenuGivesTheZoneBackToTheFocusedFieldsMessage) {
  std::atomic<bool> fin{false};
  RunOnThread(
      [] {
        Window w(WindowKind::Dialog, "Ficha");
        SizeWindow(w, 200, 60);
        w.State().status = {{-1, "Lista"}};
        int barra = w.Add(ControlType::Menubar, "?Menu");
        int archivo = w.Add(ControlType::Menu, "?Archivo", "&Archivo", barra);
        w.Control(archivo).message = "Lo que se hace con la ficha";
        int cerrar = w.Add(ControlType::Item, "?Cerrar", "&Cerrar", archivo);
        w.Control(cerrar).message = "Cierra la ficha";
        int nombre = AddPlaced(w, ControlType::Entry, "?Nombre", 4, 4, 150, 12);
        w.Control(nombre).message = "El nombre del cliente";
        w.Open();
        while (auto e = w.Accept())
          if (e->code == ev::CloseWindow || e->code == ev::CloseDown) w.Close();
      },
      fin);
  int ficha = WaitWindow("Ficha");
  ASSERT_NE(ficha, 0);
  Activate(ficha);
  QWidget* top = Server().WindowWidget(ficha)->window();
  auto* nombre = Widget<QLineEdit>(ficha, "?Nombre");
  auto* bar = top->findChild<QMenuBar*>();
  ASSERT_TRUE(nombre && bar);
  FocusWhenTaking(ficha, nombre);
  auto shows = [&](const char* text) {
    if (Until([&] { return MessageZone(top) == text; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "esperaba \"" << text << "\" en la barra de estado; hay \"" << MessageZone(top)
           << "\"";
  };
  ASSERT_TRUE(shows("El nombre del cliente"));
  // The owner has answered the focus's move: no flush of its puts the focus back on the field
  // while the menu bar has it.
  ASSERT_TRUE(Settle(ficha));
  QTest::keyClick(top, Qt::Key_A, Qt::AltModifier);
  ASSERT_TRUE(shows("Cierra la ficha"));
  // A click beside the menu, on the field, closes it: the open menu takes that click.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QTest::mouseClick(menu, Qt::LeftButton, {},
                    menu->mapFromGlobal(nombre->mapToGlobal(nombre->rect().center())));
  ASSERT_TRUE(Until([] { return !QApplication::activePopupWidget(); })) << "el menú quedó abierto";
  ASSERT_TRUE(shows("El nombre del cliente"));
  top->close();
  ASSERT_TRUE(Until([&] { return fin.load(); }));
}

}  // namespace
}  // namespace merix::rt::qt
