// The program's frame with its menus, toolbar and MDI children of other threads under the Qt back
// end, and the UI server on the process's main thread.
#include <QEnterEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <thread>

#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "runtime/ui/qt/window_mirror.h"
#include "runtime/ui/window.h"
#include "tests/runtime/ui/qt/qt_fixture.h"

namespace merix::rt::qt {
namespace {

// Searches depth first: each entry is compared before its own submenu is entered, and the first
// match wins. The text is compared exactly, so callers must include the "&" that marks the access
// key, as in "&Ventas (Facturación)". Gives null when neither the bar nor a submenu holds it.
QAction* FindAction(QWidget* menus, const QString& text) {
  for (QAction* a : menus->actions()) {
    if (a->text() == text) return a;
    if (a->menu())
      if (QAction* inner = FindAction(a->menu(), text)) return inner;
  }
  return nullptr;
}

TEST_F(QtTest, FrameMenusReachItsThreadAndChildrenOfOtherThreadsLiveInside) {
  // The thread bodies capture the log, flags and counter by reference, so these locals must
  // outlive both threads. That is why the test ends by waiting for the child's flag and then for
  // the frame's.
  Log log;
  std::atomic<bool> frame_done{false}, child_done{false};
  RunOnThread(
      [&] {
        Window w(WindowKind::MdiFrame, "MERIX - Empresa Demo - Sin Restricción");
        SizeWindow(w, 500, 300);
        w.State().status = {{200, "Usuario: Sin Restricción"}, {-1, ""}};
        int bar = w.Add(ControlType::Menubar, "?Menu");
        // The last argument is the parent: the menu hangs from the bar and the items from the
        // menu. FindAction later has to go down that same path to reach them.
        int archivo = w.Add(ControlType::Menu, "?Archivo", "&Archivo", bar);
        int ventas = w.Add(ControlType::Item, "?Ventas", "&Ventas (Facturación)", archivo);
        w.Add(ControlType::Item, "?Sep", "-", archivo);
        int acerca = w.Add(ControlType::Item, "?Acerca", "A&cerca de...", archivo);
        int tools = w.Add(ControlType::Toolbar, "?Herramientas");
        w.Control(tools).height = 18;
        // Naming the toolbar as parent puts the button inside it.
        int boton = AddPlaced(w, ControlType::Button, "?BotonVentas", 2, 2, 16, 14, "", tools);
        ControlState& b = w.Control(boton);
        b.icon = "cashier.ico";
        b.tip = "Ventas";
        w.Open();
        while (auto e = w.Accept()) {
          if (e->code == ev::Accepted && e->control == ventas) log.Add("frame ventas");
          if (e->code == ev::Accepted && e->control == boton) log.Add("frame toolbar");
          if (e->code == ev::Accepted && e->control == acerca) {
            // Message holds this thread until the box is answered, so the line after it is logged
            // only once the box has closed. Meanwhile the frame accepts no events of its own.
            Message("MERIX: libros de IVA", "Acerca de", kIconAsterisk);
            log.Add("frame about closed");
          }
          if (e->code == ev::CloseWindow) w.Close();
        }
      },
      frame_done);
  int frame = WaitWindow("MERIX - Empresa Demo - Sin Restricción");
  ASSERT_NE(frame, 0);
  QWidget* frame_top = Server().WindowWidget(frame);
  auto* menubar = frame_top->findChild<QMenuBar*>();
  ASSERT_NE(menubar, nullptr);
  // The window can be found before its menus have been built, so the entry is awaited before it is
  // triggered.
  ASSERT_TRUE(Until([&] { return FindAction(menubar, "&Ventas (Facturación)") != nullptr; }));
  FindAction(menubar, "&Ventas (Facturación)")->trigger();
  QTest::mouseClick(Widget<QToolButton>(frame, "?BotonVentas"), Qt::LeftButton);
  // The two events are awaited together, so the test does not depend on which of them the frame's
  // thread handles first.
  ASSERT_TRUE(Until([&] { return log.Has("frame ventas") && log.Has("frame toolbar"); }));

  std::atomic<int> presses{0};
  RunOnThread(
      [&] {
        Window w(WindowKind::MdiChild, "Ventas (Facturación)");
        SizeWindow(w, 200, 80);
        int nuevo = AddPlaced(w, ControlType::Button, "?Insert", 0, 0, 50, 14, "&Agregar");
        w.Open();
        while (auto e = w.Accept()) {
          if (e->code == ev::Accepted && e->control == nuevo) ++presses;
          if (e->code == ev::CloseWindow) w.Close();
        }
      },
      child_done);
  int child = WaitWindow("Ventas (Facturación)");
  ASSERT_NE(child, 0);
  auto* sub = qobject_cast<QMdiSubWindow*>(Server().WindowWidget(child));
  ASSERT_NE(sub, nullptr);
  // The child belongs to another thread, yet its widget must sit in the MDI area of this frame.
  EXPECT_EQ(sub->mdiArea(), Server().Mirror(frame)->MdiArea());
  Capture(frame, "marco-con-hijo");

  // A box on the frame's thread greys the frame's menus, not the child of another thread.
  FindAction(menubar, "A&cerca de...")->trigger();
  int about = WaitWindow("Acerca de");
  ASSERT_NE(about, 0);
  ASSERT_TRUE(Until([&] { return !menubar->isEnabled(); }));
  EXPECT_TRUE(sub->isEnabled());
  // With the box still open on the frame's thread, the click has to reach the child's own thread
  // and be counted there. This shows that the box blocks one thread and not the whole interface.
  QTest::mouseClick(Widget<QPushButton>(child, "?Insert"), Qt::LeftButton);
  ASSERT_TRUE(Until([&] { return presses == 1; }));
  // Closing the box lets Message return on the frame's thread; only then can the log line appear
  // and the menus be enabled again.
  Server().WindowWidget(about)->close();
  ASSERT_TRUE(Until([&] { return log.Has("frame about closed") && menubar->isEnabled(); }));

  sub->close();  // the close box asks the child's thread
  ASSERT_TRUE(Until([&] { return child_done.load(); }));
  frame_top->close();
  ASSERT_TRUE(Until([&] { return frame_done.load(); }));
}

// A status zone shown in its own weight and colour (the frame's notice while a scan runs), then
// in the status bar's own again.
TEST_F(QtTest, AStatusZoneShowsInItsOwnWeightAndColourAndGoesBack) {
  // `restore` is a gate: the owner shows the notice and then waits there until the test has looked
  // at the zone, so the notice cannot be replaced before it is checked.
  std::atomic<bool> done{false}, restore{false};
  RunOnThread(
      [&] {
        Window w(WindowKind::MdiFrame, "Marco con aviso");
        SizeWindow(w, 300, 120);
        // The colour is written as 0x00BBGGRR, so 0x0000FF is pure red, the QColor(255, 0, 0)
        // expected below.
        w.State().status = {{150, ""}, {-1, "Aguarde...", kFontBold, 0x0000FF}};
        w.Open();
        // The owner does not reach Accept until the gate opens, so the flush is what sends the
        // notice to the window.
        w.Flush();
        while (!restore) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // With no style or colour given, the zone must fall back to the bar's own. No flush
        // follows: the change goes out when the owner enters its Accept loop.
        w.State().status[1] = {-1, "Tiempo Sin Uso: 00:00:00"};
        while (auto e = w.Accept())
          if (e->code == ev::CloseWindow) w.Close();
      },
      done);
  int frame = WaitWindow("Marco con aviso");
  ASSERT_NE(frame, 0);
  QWidget* top = Server().WindowWidget(frame);
  auto* status = top->findChild<QStatusBar*>();
  ASSERT_NE(status, nullptr);
  ASSERT_TRUE(Until([&] { return status->findChildren<QLabel*>().size() == 2; }));
  // The same label is read again after the restore, so the back end has to update the zone's label
  // in place and not replace it.
  QLabel* zone = status->findChildren<QLabel*>().value(1);
  ASSERT_TRUE(Until([&] { return zone->text() == QStringLiteral("Aguarde..."); }));
  EXPECT_TRUE(zone->font().bold());
  EXPECT_EQ(zone->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  restore = true;
  ASSERT_TRUE(Until([&] { return zone->text().startsWith(QStringLiteral("Tiempo")); }));
  EXPECT_FALSE(zone->font().bold());
  // Compared with the bar's own palette and not with a fixed colour, because the normal text
  // colour depends on the style in use.
  EXPECT_EQ(zone->palette().color(QPalette::WindowText),
            status->palette().color(QPalette::WindowText));
  top->close();
  ASSERT_TRUE(Until([&] { return done.load(); }));
}

// The status bar names the toolbar button under the mouse, and goes back to its own text when the
// mouse leaves, a click included.
TEST_F(QtTest, TheStatusBarNamesTheToolbarButtonUnderTheMouse) {
  std::atomic<bool> done{false};
  std::atomic<int> presses{0};
  RunOnThread(
      [&] {
        Window w(WindowKind::MdiFrame, "Marco con barra");
        SizeWindow(w, 300, 120);
        w.State().status = {{150, "Listo"}, {-1, ""}};
        int tools = w.Add(ControlType::Toolbar, "?Herramientas");
        w.Control(tools).height = 18;
        const char* textos[] = {"Ir a la primer página", "Ir a la página anterior"};
        for (int i = 0; i < 2; ++i) {
          // The buttons are 16 units wide and start 17 apart, at x = 2 and x = 19, which leaves
          // one unit between them.
          int b = AddPlaced(w, ControlType::Button, "?Boton" + std::to_string(i), 2 + 17 * i, 2, 16,
                            14, "", tools);
          w.Control(b).message = textos[i];
          w.Control(b).tip = textos[i];
        }
        w.Open();
        while (auto e = w.Accept()) {
          if (e->code == ev::Accepted) ++presses;
          if (e->code == ev::CloseWindow) w.Close();
        }
      },
      done);
  int frame = WaitWindow("Marco con barra");
  ASSERT_NE(frame, 0);
  QWidget* top = Server().WindowWidget(frame);
  auto* status = top->findChild<QStatusBar*>();
  ASSERT_NE(status, nullptr);
  // Reads the first zone's label afresh at each call. It dereferences the label with no null
  // check, so it may be called only after the wait below has seen both zones.
  auto zona = [&] { return status->findChildren<QLabel*>().value(0)->text().toStdString(); };
  auto primero = Widget<QToolButton>(frame, "?Boton0"),
       segundo = Widget<QToolButton>(frame, "?Boton1");
  ASSERT_TRUE(primero && segundo);
  // sendEvent hands the event straight to the widget and returns once it is handled. The status
  // bar can therefore be checked on the next line without waiting, and wherever the real pointer
  // is.
  auto entra = [](QWidget* w) {
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &e);
  };
  auto sale = [](QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
  };
  ASSERT_TRUE(Until([&] { return status->findChildren<QLabel*>().size() == 2; }));
  EXPECT_EQ(zona(), "Listo");  // nothing under the mouse at start
  entra(segundo);
  EXPECT_EQ(zona(), "Ir a la página anterior");
  sale(segundo);
  EXPECT_EQ(zona(), "Listo");
  entra(primero);
  QTest::mouseClick(primero, Qt::LeftButton);
  // The press is counted on the owner's thread, so this wait also gives the owner its turn to
  // handle the click. The name must still stand afterwards, since the mouse has not left the
  // button.
  ASSERT_TRUE(Until([&] { return presses == 1; }));
  EXPECT_EQ(zona(), "Ir a la primer página");
  sale(primero);
  ASSERT_TRUE(Until([] { return true; }, 50));
  EXPECT_EQ(zona(), "Listo");  // the clicked button is not named once the mouse left it
  top->close();
  ASSERT_TRUE(Until([&] { return done.load(); }));
}

// A program of one window run by the UI server: 3 when the server ran it and answered it.
int RunOneWindowProgram() {
  int argc = 1;
  // QApplication expects arguments like those of main: writable text, a list ended by null, and
  // storage that lives as long as the application. These locals last until RunUiServer has
  // returned.
  char name[] = "merix";
  char* argv[] = {name, nullptr};
  std::atomic<bool> answered{false};
  int result = RunUiServer(argc, argv, [&] {
    Window w(WindowKind::Dialog, "Principal");
    SizeWindow(w, 100, 40);
    w.Open();
    // Measuring a text needs an answer from the server, so a width above zero shows that it was
    // serving requests while the program's thread ran.
    UiRequest r;
    r.kind = RequestKind::TextExtent;
    r.text = "Listo";
    answered = CurrentBackend()->Ask(r).width > 0;
    w.Close();
  });
  // Code 3 cannot be mistaken for the 0 of an ordinary exit or for the 1 given here on failure.
  return result == 0 && answered ? 3 : 1;
}

// The UI server on the process's main thread runs until the program's thread returns, answering
// it meanwhile. It needs a process without an application of its own.
TEST(UiServer, RunsUntilTheProgramReturns) {
  // In this style the test program is started again for the checked statement instead of just
  // being forked, so an application created by an earlier test is not carried into the new
  // process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(RunOneWindowProgram()), ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace merix::rt::qt
