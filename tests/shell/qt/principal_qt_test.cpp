// The frame under the Qt back end: its menus, toolbar, background and status bar as widgets.
// Set MERIX_CAPTURAS to a folder to have the frame written there as "principal.png".
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "dictionary/globales.h"
#include "dictionary/programa.h"
#include "runtime/settings/identity.h"
#include "runtime/threads/event_queue.h"
#include "runtime/threads/events.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/qt/window_mirror.h"
#include "runtime/ui/window.h"
#include "shell/procedimientos_shell.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/shell/qt/marco_qt.h"
#include "tests/support/program_folders.h"

namespace merix::rt::qt {
namespace {

QStringList MenuTitles(QMenuBar* bar) {
  QStringList titles;
  for (QAction* a : bar->actions()) titles << a->text();
  return titles;
}

// The menu item of the menu bar with that text, searched through its menus.
QAction* MenuItem(QMenuBar* bar, const QString& text) {
  for (QAction* menu : bar->actions()) {
    if (!menu->menu()) continue;
    for (QAction* item : menu->menu()->actions())
      if (item->text() == text) return item;
  }
  return nullptr;
}

// Counts the mouse button releases its widget has received.
struct SueltasDelRaton : QObject {
  int cuantas = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) ++cuantas;
    return false;
  }
};

TEST_F(QtTest, TheFrameShowsItsMenusToolbarAndStatusBar) {
  int frame = StartFrame();
  ASSERT_NE(frame, 0);
  // The first run greets the user; the message is the frame thread's.
  int aviso = WaitWindow("Configuración Inicial del Software");
  ASSERT_NE(aviso, 0);
  QWidget* top = Server().WindowWidget(frame);
  ASSERT_NE(top, nullptr);
  auto* bar = top->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(MenuTitles(bar), (QStringList{"&General", "&Edición", "&Soporte", "Ventas", "Compras",
                                          "AFIP", "Extras", "&Ventanas"}));
  QMenu* general = bar->actions().front()->menu();
  ASSERT_NE(general, nullptr);
  ASSERT_TRUE(
      Until([&] { return general->actions().back()->text() == "&Historial de Modificaciones"; }));
  auto* modo = Widget<QToolButton>(frame, "?TIPOLISTADO");
  ASSERT_NE(modo, nullptr);
  EXPECT_EQ(modo->text().toStdString(), "Automatico");
  EXPECT_EQ(modo->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);  // the mode is read in the bar
  auto* clientes = Widget<QToolButton>(frame, "?Boton3014");
  ASSERT_NE(clientes, nullptr);
  EXPECT_EQ(clientes->toolTip().toStdString(), "Clientes");
  EXPECT_FALSE(clientes->icon().isNull());
  EXPECT_NE(top->findChild<QStatusBar*>(), nullptr);
  auto* area = top->findChild<QMdiArea*>();
  ASSERT_NE(area, nullptr);
  EXPECT_NE(area->background().gradient(), nullptr);  // the background picture
  Server().WindowWidget(aviso)->close();
  ASSERT_TRUE(WaitClosed(aviso));
  Capture(frame, "principal");

  // A narrow frame keeps every toolbar button within reach: in the bar or in its extension
  // menu; a wide one shows them all in the bar.
  auto* barra = top->findChild<QToolBar*>();
  ASSERT_NE(barra, nullptr);
  QList<QToolButton*> botones;
  for (QToolButton* b : barra->findChildren<QToolButton*>())
    if (b->property(kControlProperty).isValid()) botones << b;
  ASSERT_EQ(botones.size(), 24);
  auto extension = [&] {
    auto* e = barra->findChild<QToolButton*>("qt_toolbar_ext_button");
    return e && e->isVisible() && e->isEnabled() && e->menu() ? e : nullptr;
  };
  auto en_la_barra = [&](QToolButton* b) {
    return b->isVisible() && barra->rect().contains(QRect(b->mapTo(barra, QPoint()), b->size()));
  };
  auto alcanzable = [&](QToolButton* b) {
    return en_la_barra(b) ||
           (extension() && extension()->menu()->actions().contains(b->defaultAction()));
  };
  top->resize(695, top->height());
  ASSERT_TRUE(Until([&] { return top->width() == 695 && extension(); }));
  EXPECT_FALSE(en_la_barra(modo));
  for (QToolButton* b : botones) EXPECT_TRUE(alcanzable(b)) << b->toolTip().toStdString();
  top->resize(1600, top->height());
  ASSERT_TRUE(Until([&] { return top->width() == 1600 && !extension(); }));
  for (QToolButton* b : botones) EXPECT_TRUE(en_la_barra(b)) << b->toolTip().toStdString();

  // The shared toolbar's insert button reaches the thread of the active child window.
  std::atomic<int> recibido{0};
  std::atomic<bool> hija_cerrada{false};
  RunOnThread(
      [&] {
        Window w(WindowKind::MdiChild, "Clientes");
        SizeWindow(w, 200, 80);
        w.Open();
        while (auto e = w.Accept()) {
          if (e->code == ev::Accepted) recibido = e->control;
          if (e->code == ev::CloseWindow || e->code == ev::CloseDown) w.Close();
        }
      },
      hija_cerrada);
  int hija = WaitWindow("Clientes");
  ASSERT_NE(hija, 0);
  QTest::mouseClick(Widget<QToolButton>(frame, "?Boton3001"), Qt::LeftButton);
  EXPECT_TRUE(Until([&] { return recibido.load() == 3001; }));
  Server().WindowWidget(hija)->close();
  ASSERT_TRUE(Until([&] { return hija_cerrada.load(); }));
  top->close();
  ASSERT_TRUE(Until([&] { return RunningProcedureThreads().empty(); }));
  UnregisterProcedure("VentanaParametrosSistema");
}

// A child window of its own thread, resizable, until it is closed. It keeps the place and size
// the user gives it, as the program's windows do.
void ChildWindow(const char* title) {
  Window w(WindowKind::MdiChild, title);
  SizeWindow(w, 160, 90);
  w.State().resizable = true;
  w.Open();
  while (auto e = w.Accept()) {
    if (e->code == ev::Moved) w.State().x = e->x, w.State().y = e->y;
    if (e->code == ev::Sized) w.State().width = e->x, w.State().height = e->y;
    if (e->code == ev::CloseWindow || e->code == ev::CloseDown) w.Close();
  }
}

// The frame on a first run, with the message that greets the user there closed.
class GreetedFrameTest : public QtTest {
 protected:
  // The frame's window number; 0 when the frame or its greeting did not show, or it stayed.
  int StartGreetedFrame() {
    int frame = StartFrame();
    int aviso = frame ? WaitWindow("Configuración Inicial del Software") : 0;
    if (aviso == 0) return 0;
    Server().WindowWidget(aviso)->close();
    return WaitClosed(aviso) ? frame : 0;
  }

  testing::TemporaryFolders carpetas_;  // a first run: the frame greets the user
};

TEST_F(GreetedFrameTest, TileAndCascadeOfTheWindowsMenuArrangeTheChildWindows) {
  int frame = StartGreetedFrame();
  ASSERT_NE(frame, 0);
  QWidget* top = Server().WindowWidget(frame);
  top->resize(900, 600);
  std::atomic<bool> uno_fin{false}, dos_fin{false};
  RunOnThread([] { ChildWindow("Uno"); }, uno_fin);
  int uno = WaitWindow("Uno");
  RunOnThread([] { ChildWindow("Dos"); }, dos_fin);
  int dos = WaitWindow("Dos");
  ASSERT_NE(uno, 0);
  ASSERT_NE(dos, 0);
  auto* area = top->findChild<QMdiArea*>();
  ASSERT_NE(area, nullptr);
  QWidget* a = Server().WindowWidget(uno);
  QWidget* b = Server().WindowWidget(dos);
  // Both open at the same place, one over the other.
  a->move(10, 10);
  b->move(10, 10);
  auto* bar = top->findChild<QMenuBar*>();
  QAction* mosaico = MenuItem(bar, "&Mosaico");
  QAction* cascada = MenuItem(bar, "&Cascada");
  ASSERT_NE(mosaico, nullptr);
  ASSERT_NE(cascada, nullptr);

  mosaico->trigger();
  EXPECT_TRUE(Until([&] { return !a->geometry().intersects(b->geometry()); }))
      << "a " << a->x() << "," << a->y() << " b " << b->x() << "," << b->y();
  QRect room = area->viewport()->rect();
  auto texto = [](QRect r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
  };
  EXPECT_TRUE(room.contains(a->geometry())) << texto(room) << " " << texto(a->geometry());
  EXPECT_TRUE(room.contains(b->geometry())) << texto(room) << " " << texto(b->geometry());

  cascada->trigger();
  EXPECT_TRUE(Until([&] { return a->geometry().intersects(b->geometry()); }));
  QPoint offset = b->pos() - a->pos();
  EXPECT_NE(offset.x(), 0);
  EXPECT_GT(offset.y(), 0);  // the later one a title bar lower
  EXPECT_TRUE(room.contains(a->geometry()));
  EXPECT_TRUE(room.contains(b->geometry()));

  a->close();
  b->close();
  ASSERT_TRUE(Until([&] { return uno_fin.load() && dos_fin.load(); }));
  top->close();
  ASSERT_TRUE(Until([&] { return RunningProcedureThreads().empty(); }));
  UnregisterProcedure("VentanaParametrosSistema");
}

// "Cor&tar", "&Copiar" and "&Pegar" of the frame act on the focused field of the active child
// through the system clipboard, as the field's own commands do; its owner gets the text as typed.
// On a button or a list they do nothing.
TEST_F(GreetedFrameTest, TheEditMenuCutsCopiesAndPastesBetweenTwoFields) {
  int frame = StartGreetedFrame();
  ASSERT_NE(frame, 0);
  Log log;
  std::atomic<bool> fin{false};
  RunOnThread(
      [&log] {
        Window w(WindowKind::MdiChild, "Campos");
        SizeWindow(w, 200, 90);
        AddPlaced(w, ControlType::Entry, "?Origen", 4, 4, 120, 12);
        AddPlaced(w, ControlType::Entry, "?Destino", 4, 20, 120, 12);
        AddPlaced(w, ControlType::Button, "?Boton", 4, 36, 50, 14, "Aceptar");
        int lista = AddPlaced(w, ControlType::List, "?Lista", 4, 54, 120, 30);
        w.Control(lista).rows = {TextRow({"Chaco"}), TextRow({"Salta"})};
        w.Open();
        while (auto e = w.Accept()) {
          if (e->code == ev::Accepted && e->value)
            log.Add(w.Control(e->control).name + "=" + *e->value);
          if (e->code == ev::CloseWindow || e->code == ev::CloseDown) w.Close();
        }
      },
      fin);
  int campos = WaitWindow("Campos");
  ASSERT_NE(campos, 0);
  Activate(campos);
  auto* origen = Widget<QLineEdit>(campos, "?Origen");
  auto* destino = Widget<QLineEdit>(campos, "?Destino");
  auto* boton = Widget<QPushButton>(campos, "?Boton");
  QTreeWidget* lista = Server().ControlWidget(campos, "?Lista")->findChild<QTreeWidget*>();
  ASSERT_TRUE(origen && destino && boton && lista);
  auto* bar = Server().WindowWidget(frame)->findChild<QMenuBar*>();
  QAction* cortar = MenuItem(bar, "Cor&tar");
  QAction* copiar = MenuItem(bar, "&Copiar");
  QAction* pegar = MenuItem(bar, "&Pegar");
  ASSERT_TRUE(cortar && copiar && pegar);
  auto portapapeles = [] { return QGuiApplication::clipboard()->text().toStdString(); };

  origen->setFocus();
  Type(origen, "Buenos Aires");
  origen->setSelection(0, 6);
  copiar->trigger();
  EXPECT_TRUE(Until([&] { return portapapeles() == "Buenos"; })) << portapapeles();
  FocusWhenTaking(campos, destino);
  pegar->trigger();
  EXPECT_TRUE(Until([&] { return destino->text() == "Buenos"; }));
  FocusWhenTaking(campos, origen);
  origen->setSelection(6, 6);
  cortar->trigger();
  EXPECT_TRUE(Until([&] { return origen->text() == "Buenos" && portapapeles() == " Aires"; }));
  FocusWhenTaking(campos, destino);
  destino->end(false);
  pegar->trigger();
  EXPECT_TRUE(Until([&] { return destino->text() == "Buenos Aires"; }));
  FocusWhenTaking(campos, boton);  // leaving the field hands its text to the owner
  EXPECT_TRUE(Until([&] { return log.Has("?Destino=Buenos Aires"); }));

  // On a button or a list nothing happens: the frame's commands, asked on a thread of their own,
  // find no field to act on.
  auto editar = [&](EditAction action) {
    std::atomic<bool> hecho{false}, actuo{true};
    RunOnThread([&] { actuo = EditFocusedControl(action); }, hecho);
    EXPECT_TRUE(Until([&] { return hecho.load(); }));
    return actuo.load();
  };
  for (QWidget* foco : {static_cast<QWidget*>(boton), static_cast<QWidget*>(lista)}) {
    FocusWhenTaking(campos, foco);
    for (EditAction action : {EditAction::Cut, EditAction::Copy, EditAction::Paste})
      EXPECT_FALSE(editar(action)) << foco->metaObject()->className();
  }
  EXPECT_EQ(origen->text().toStdString(), "Buenos");
  EXPECT_EQ(destino->text().toStdString(), "Buenos Aires");
  EXPECT_EQ(boton->text().toStdString(), "Aceptar");
  EXPECT_EQ(portapapeles(), " Aires");
  Capture(frame, "editar");

  Server().WindowWidget(campos)->close();
  ASSERT_TRUE(Until([&] { return fin.load(); }));
  Server().WindowWidget(frame)->close();
  ASSERT_TRUE(Until([&] { return RunningProcedureThreads().empty(); }));
  UnregisterProcedure("VentanaParametrosSistema");
}

// The frame's Edit menu over windows of their own, reached as the user reaches it: a click on
// the menu bar, which makes the frame the active window, then a click on the command, both
// through the X server and the window manager. Only a window manager moves the activation on a
// click: bajo_x11.sh runs these on Xvfb with openbox; elsewhere they are skipped. Each step that
// does not come ends the test, saying which.
class EditMenuUnderX : public GreetedFrameTest {
 protected:
  void SetUp() override {
    GreetedFrameTest::SetUp();
    if (QGuiApplication::platformName() != QStringLiteral("xcb") ||
        std::system("command -v xdotool >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "hace falta un servidor X con gestor de ventanas y xdotool";
    frame_ = StartGreetedFrame();
    ASSERT_NE(frame_, 0);
    marco_ = Server().WindowWidget(frame_)->window();
    bar_ = marco_->findChild<QMenuBar*>();
    ASSERT_NE(bar_, nullptr);
    for (QAction* a : bar_->actions())
      if (a->text() == "&Edición") edicion_ = a;
    ASSERT_NE(edicion_, nullptr);
  }

  // A window of its own with one field, "?Campo", on a thread of its own; its window number.
  int OpenFicha() {
    RunOnThread(
        [] {
          Window w(WindowKind::Dialog, "Ficha");
          SizeWindow(w, 200, 60);
          AddPlaced(w, ControlType::Entry, "?Campo", 4, 4, 150, 12);
          AddPlaced(w, ControlType::Button, "?Boton", 4, 24, 50, 14, "Aceptar");
          w.Open();
          while (auto e = w.Accept())
            if (e->code == ev::CloseWindow || e->code == ev::CloseDown) w.Close();
        },
        ficha_fin_);
    int ficha = WaitWindow("Ficha");
    if (ficha == 0) return 0;
    propia_ = Server().WindowWidget(ficha)->window();
    campo_ = Widget<QLineEdit>(ficha, "?Campo");
    if (propia_ == marco_ || !campo_) return 0;  // a window of its own, not one inside the frame
    campo_->installEventFilter(&sueltas_);
    return ficha;
  }

  // A real click at a point of a widget, through the X server and the window manager.
  static bool Clic(QWidget* widget, QPoint at) {
    QPoint p = widget->mapToGlobal(at);
    // Waiting for the pointer to move where it already is would wait until xdotool gives up.
    std::string orden = std::string("xdotool mousemove ") + (QCursor::pos() == p ? "" : "--sync ") +
                        std::to_string(p.x()) + " " + std::to_string(p.y()) + " click 1";
    return std::system(orden.c_str()) == 0;
  }
  static std::string Portapapeles() { return QGuiApplication::clipboard()->text().toStdString(); }

  // The user clicks into the field of the window of its own, which then holds `texto` with
  // `desde`, `largo` selected. The step that did not come; "" when all did.
  std::string ClickIntoTheField(const QString& texto, int desde, int largo) {
    // The window manager activates the window on the click and passes the click on after it:
    // on a busy machine the field has the focus before the click reaches it, and a press that
    // came after the selection below put the cursor where it fell and left nothing selected.
    // An activation the window manager was still carrying out for the frame (a child the
    // program opened there just before) can come after the click and take the window's back:
    // the user then clicks again, and so does the test, once.
    bool listo = false;
    for (int clics = 0; clics < 2 && !listo; ++clics) {
      int antes = sueltas_.cuantas;
      if (!Clic(campo_, campo_->rect().center())) return "el clic en el campo";
      listo = Until([&] {
        return sueltas_.cuantas > antes && propia_->isActiveWindow() && campo_->hasFocus();
      });
    }
    if (!listo) return "el campo activo con el foco y el clic recibido, tras dos clics";
    campo_->setText(texto);
    campo_->setSelection(desde, largo);
    return "";
  }
  // A click on the menu bar's "&Edición"; the step that did not come, "" when the menu is on
  // the screen.
  std::string OpenEditMenu() {
    if (!Clic(bar_, bar_->actionGeometry(edicion_).center())) return "el clic en el menú";
    // Shown by Qt is not yet on the screen: on a busy machine the X server mapped the menu after
    // the click on its item had fallen on the frame below, which closed it unchosen.
    if (!Until([&] {
          QWindow* menu = edicion_->menu()->windowHandle();
          return edicion_->menu()->isVisible() && menu && menu->isExposed();
        }))
      return "el menú Edición en pantalla";
    return "";
  }
  // A click on `comando` in the open Edit menu; the step that did not come, "" when chosen.
  std::string Choose(const QString& comando) {
    QAction* item = MenuItem(bar_, comando);
    if (!item) return "la orden en el menú";
    if (!Clic(edicion_->menu(), edicion_->menu()->actionGeometry(item).center()))
      return "el clic en la orden";
    if (!Until([&] { return !edicion_->menu()->isVisible(); }))
      return "el menú cerrado tras la orden";
    return "";
  }

  void CloseAll() {
    campo_->removeEventFilter(&sueltas_);
    propia_->close();
    ASSERT_TRUE(Until([&] { return ficha_fin_.load(); }));
    marco_->close();
    ASSERT_TRUE(Until([&] { return RunningProcedureThreads().empty(); }));
    UnregisterProcedure("VentanaParametrosSistema");
  }

  int frame_ = 0;
  QWidget* marco_ = nullptr;
  QMenuBar* bar_ = nullptr;
  QAction* edicion_ = nullptr;
  QWidget* propia_ = nullptr;
  QLineEdit* campo_ = nullptr;
  SueltasDelRaton sueltas_;
  std::atomic<bool> ficha_fin_{false};
};

// It acts on the field that had the focus in the window the user was in, ten times over.
TEST_F(EditMenuUnderX, TheEditMenuOverAWindowOfItsOwnActsOnItsField) {
  ASSERT_NE(OpenFicha(), 0);
  // One command through the menu, with the field holding `texto` and `desde`, `largo` selected;
  // the step that did not come, "" when the command was chosen.
  auto mandar = [&](const QString& comando, const QString& texto, int desde, int largo) {
    std::string fallo = ClickIntoTheField(texto, desde, largo);
    if (fallo.empty()) fallo = OpenEditMenu();
    if (fallo.empty()) fallo = Choose(comando);
    return fallo;
  };
  for (int vez = 1; vez <= 10; ++vez) {
    SCOPED_TRACE("vuelta " + std::to_string(vez));
    QGuiApplication::clipboard()->setText(QStringLiteral("nada"));
    std::string fallo = mandar("&Copiar", "Buenos Aires", 0, 6);
    ASSERT_EQ(fallo, "") << "&Copiar";
    ASSERT_TRUE(Until([&] { return Portapapeles() == "Buenos"; }))
        << "&Copiar: lo copiado es \"" << Portapapeles() << "\"";
    fallo = mandar("Cor&tar", "Buenos Aires", 6, 6);
    ASSERT_EQ(fallo, "") << "Cor&tar";
    ASSERT_TRUE(Until([&] { return campo_->text() == "Buenos" && Portapapeles() == " Aires"; }))
        << "Cor&tar: el campo queda en \"" << campo_->text().toStdString()
        << "\" y lo cortado es \"" << Portapapeles() << "\"";
    QGuiApplication::clipboard()->setText(QStringLiteral("Salta"));
    fallo = mandar("&Pegar", "", 0, 0);
    ASSERT_EQ(fallo, "") << "&Pegar";
    ASSERT_TRUE(Until([&] { return campo_->text() == "Salta"; }))
        << "&Pegar: el campo queda en \"" << campo_->text().toStdString() << "\"";
  }
  CloseAll();
}

// The field a click on the menu bar chose gives way when the program moves the focus before the
// command: to a window it opens inside the frame, or to another field of the child the frame
// shows. The command acts where the focus went.
TEST_F(EditMenuUnderX, TheEditMenuOverAWindowOfItsOwnFollowsTheFocusTheProgramMoves) {
  ASSERT_NE(OpenFicha(), 0);
  // A child inside the frame whose owner gives the focus to its second field when it is told to.
  std::atomic<bool> hija_fin{false};
  int hilo = RunOnThread(
      [] {
        Window w(WindowKind::MdiChild, "Hija");
        SizeWindow(w, 200, 60);
        AddPlaced(w, ControlType::Entry, "?Uno", 4, 4, 150, 12);
        int dos = AddPlaced(w, ControlType::Entry, "?Dos", 4, 20, 150, 12);
        w.Open();
        while (auto e = w.Accept()) {
          if (e->code == ev::User) w.Select(dos);
          if (e->code == ev::CloseWindow || e->code == ev::CloseDown) w.Close();
        }
      },
      hija_fin);
  int hija = WaitWindow("Hija");
  ASSERT_NE(hija, 0);
  auto* dos = Widget<QLineEdit>(hija, "?Dos");
  ASSERT_NE(dos, nullptr);

  struct Movida {
    const char* que;
    bool abre;  // the program opens a window in the frame; else it selects the child's field
  };
  for (Movida caso : {Movida{"una ventana que se abre en el marco", true},
                      Movida{"otro campo de la ventana hija", false}}) {
    SCOPED_TRACE(caso.que);
    ASSERT_EQ(ClickIntoTheField("Buenos Aires", 0, 12), "");
    // The click on the menu bar chooses the field of the window of its own; the menu is closed
    // again unchosen.
    ASSERT_EQ(OpenEditMenu(), "");
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    ASSERT_TRUE(Until([&] { return !edicion_->menu()->isVisible(); })) << "el menú cerrado";

    std::atomic<bool> otra_fin{false};
    int otra = 0;
    QLineEdit* foco = nullptr;
    if (caso.abre) {
      RunOnThread(
          [] {
            Window w(WindowKind::MdiChild, "Otra");
            SizeWindow(w, 200, 40);
            AddPlaced(w, ControlType::Entry, "?Otro", 4, 4, 150, 12);
            w.Open();
            while (auto e = w.Accept())
              if (e->code == ev::CloseWindow || e->code == ev::CloseDown) w.Close();
          },
          otra_fin);
      otra = WaitWindow("Otra");
      ASSERT_NE(otra, 0);
      foco = Widget<QLineEdit>(otra, "?Otro");
    } else {
      Event e;
      e.code = ev::User;
      ASSERT_TRUE(PostToThread(hilo, e));
      foco = dos;
    }
    ASSERT_NE(foco, nullptr);
    ASSERT_TRUE(Until([&] { return foco->hasFocus(); })) << "el foco en el campo nuevo";
    foco->setText(QStringLiteral("Salta"));
    foco->selectAll();

    QGuiApplication::clipboard()->setText(QStringLiteral("nada"));
    ASSERT_EQ(OpenEditMenu(), "");
    ASSERT_EQ(Choose("&Copiar"), "");
    EXPECT_TRUE(Until([&] { return Portapapeles() == "Salta"; }))
        << "lo copiado es \"" << Portapapeles() << "\"";
    if (otra) {
      Server().WindowWidget(otra)->close();
      ASSERT_TRUE(Until([&] { return otra_fin.load(); }));
    }
  }
  Server().WindowWidget(hija)->close();
  ASSERT_TRUE(Until([&] { return hija_fin.load(); }));
  CloseAll();
}

}  // namespace
}  // namespace merix::rt::qt
