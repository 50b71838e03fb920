/*
 * Lets tests drive real Qt widgets from the test's own thread, which handles the Qt events, while
 * the windows' owners run on procedure threads. An owner may need an answer from this thread, so
 * the waits for windows and queues go through Until, which keeps processing events. A test usually
 * starts an owner, gets the window's id from WaitWindow, activates and types, then calls Settle
 * before it checks the result. The application and back end are shared by all tests of the
 * process, so TearDown sees to it that no window or thread passes to the next one.
 */
#include "tests/runtime/ui/qt/qt_fixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "runtime/data/storage.h"
#include "runtime/threads/event_queue.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/qt/window_mirror.h"

namespace merix::rt::qt {

bool Log::Has(const std::string& line) const {
  // The copy gives both iterators the same vector; the line must match whole, not in part.
  auto l = Lines();
  return std::find(l.begin(), l.end(), line) != l.end();
}

void SizeWindow(Window& w, int width, int height) {
  w.State().width = width;
  w.State().height = height;
}

int AddPlaced(Window& w, ControlType type, std::string name, int x, int y, int width, int height,
              std::string text, int parent) {
  int id = w.Add(type, std::move(name), std::move(text), parent);
  ControlState& c = w.Control(id);
  c.x = x, c.y = y, c.width = width, c.height = height;
  return id;
}

void QtTest::SetUp() {
  // Qt allows one application object per process, and SetUp runs for each test.
  if (!qApp) {
    // Static because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "test_runtime_ui_qt";
    static char* argv[] = {name, nullptr};
    new UiApplication(argc, argv);
  }
  // The application and its back end live as long as the process: widgets must not be torn
  // down by the exit handlers, after Qt's own.
  static auto* shared = new std::shared_ptr<QtBackend>(InstallQtBackend());
  backend_ = *shared;
  // Done for each test, so that a back end put in place by another test does not stay.
  SetBackend(backend_);
}

void QtTest::TearDown() {
  auto ended = [this] {
    return RunningProcedureThreads().empty() && Server().OpenWindows().empty();
  };
  // Every procedure thread ends before the next test; windows left open after a test that went
  // to its end would mean a hung one. A test stopped halfway by a failure left its windows for
  // nobody to close: they are closed at once.
  if (!HasFailure()) {
    // A timeout here marks the test as failed and still goes on to the forced close below.
    EXPECT_TRUE(Until(ended)) << "procedure threads or windows left running at the test's end";
  }
  if (ended()) return;
  // Closed as the program's end closes them, so that the next test of this program starts with
  // no window and no thread of this one.
  RequestProgramEnd();
  EXPECT_TRUE(Until(ended)) << "threads or windows that not even the program's end closed";
  (void)WaitForProcedureThreads(std::chrono::seconds(0));
  // Without this the request to end would still stand when the next test starts its procedures.
  ResetProgramEnd();
}

bool QtTest::Until(const std::function<bool()>& done, int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The condition is tried before the deadline, so one already true returns without handling any
  // event, and one that comes true in the last round still counts.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Gives the procedure threads time to run between two looks.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool QtTest::Still(QWidget* w, int ms) {
  QRect before;
  int same = 0;
  return Until(
      [&] {
        // A change of geometry starts the count again, so the widget must keep its place for 21
        // rounds in a row.
        same = w->geometry() == before ? same + 1 : 0;
        before = w->geometry();
        return same > 20;
      },
      ms);
}

int QtTest::WaitWindow(const std::string& title) {
  int found = 0;
  Until([&] {
    found = Server().FindWindow(title);
    return found != 0;
  });
  // Still 0 when the time ran out; callers must check it.
  return found;
}

bool QtTest::WaitClosed(int window) {
  return Until([&] { return !Server().IsOpen(window); });
}

bool QtTest::Settle(int window, int ms) {
  // The mirror is used only before the wait, as the window may close while events are processed.
  // The shared pointer keeps the queue alive even if its thread ends.
  WindowMirror* mirror = Server().Mirror(window);
  if (!mirror) return false;
  std::shared_ptr<EventQueue> queue = FindThreadQueue(mirror->State().thread);
  // Polled, never waited on: the owner may be waiting for an answer of this thread's.
  if (queue && !Until([&] { return queue->WaitIdle(std::chrono::milliseconds(0)); }, ms))
    return false;
  // An idle owner may have left work posted to this thread; it is delivered now, so that the
  // widgets show it.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  return true;
}

void QtTest::Activate(int window) {
  QWidget* top = Server().WindowWidget(window);
  // A failed ASSERT leaves this function only; the calling test goes on.
  ASSERT_NE(top, nullptr);
  // The window's widget may sit inside another one, and activation works on the top-level window.
  top = top->window();
  // A window is shown at its owner's first flush: activating it before would be lost.
  ASSERT_TRUE(Until([top] { return top->isVisible(); }));
  top->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(top, 15000));
}

void QtTest::FocusWhenTaking(int window, QWidget* widget) {
  WindowMirror* m = Server().Mirror(window);
  ASSERT_NE(m, nullptr);
  // The mirror is looked up once, so the window must stay open during this wait.
  ASSERT_TRUE(Until([m] { return !m->Holding(); }));
  widget->setFocus();
}

int QtTest::RunOnThread(std::function<void()> body, std::atomic<bool>& done) {
  // Gives each procedure its own name: "PruebaQt1", then "PruebaQt2".
  static int counter = 0;
  std::string name = "PruebaQt" + std::to_string(++counter);
  // The body is copied but the flag is taken by reference, so the flag must outlive the thread. It
  // turns true only after the body has returned.
  RegisterProcedure(name, [body, &done](const ProcedureArgs&) {
    body();
    done = true;
    return std::string();
  });
  return StartProcedure(name);
}

void QtTest::OpenNotes(std::function<void(const Event&, const std::string& nota)> seen,
                       std::atomic<bool>& done) {
  // Returns without waiting for the window; TypeNote finds it by its title. The callback runs on
  // the owner's thread, so whatever it shares with the test needs its own protection.
  RunOnThread(
      [seen] {
        Window w(WindowKind::Dialog, "Notas");
        SizeWindow(w, 200, 80);
        std::string nota;
        int t = AddPlaced(w, ControlType::Text, "?Nota", 4, 4, 190, 60);
        w.Bind(t, BindText(nota));
        w.Open();
        while (auto e = w.Accept()) {
          seen(*e, nota);
          // The callback has had the closing event, with the note's text, before the window
          // closes.
          if (e->code == ev::CloseDown || e->code == ev::CloseWindow) w.Close();
        }
      },
      done);
}

int QtTest::TypeNote(const QString& text) {
  int w = WaitWindow("Notas");
  QWidget* texto = w ? Server().ControlWidget(w, "?Nota") : nullptr;
  EXPECT_NE(texto, nullptr);
  if (!texto) return w;
  Activate(w);
  texto->setFocus();
  EXPECT_TRUE(Until([&] { return texto->hasFocus(); }));
  Type(texto, text);
  // The owner may not have handled the keys yet: call Settle before checking what it received.
  return w;
}

bool QtTest::LeaveDataFolder(const std::filesystem::path& folder) {
  // The order matters: threads end first, then storage goes back to its default, and only then is
  // the folder they used deleted. A failed deletion does not change the answer.
  bool ended = WaitForProcedureThreads(std::chrono::seconds(30));
  bool restored = ConfigureStorage(DefaultStorageConfig()).empty();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return ended && restored;
}

void QtTest::Type(QWidget* widget, const QString& text) {
  for (QChar ch : text) {
    char16_t u = ch.toUpper().unicode();
    // Qt's codes for A to Z, 0 to 9 and space equal their character codes, so 'a' is sent as 0x41
    // with the text "a". Others, such as 'ñ', go as an unknown key and are carried by their text.
    int key = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' '
                  ? static_cast<int>(u)
                  : static_cast<int>(Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &release);
  }
}

// Answers one line for each control that does not fit and one for a window that leaves the screen;
// empty means all fits.
std::string QtTest::FueraDeVista(int w) {
  WindowMirror* mirror = Server().Mirror(w);
  QWidget* body = mirror ? mirror->Body() : nullptr;
  if (!body) return "la ventana no está abierta";
  QRect area = body->rect();
  // A visible status bar shortens the usable area: with its top at 180, the last usable row is
  // 179.
  if (auto* status = body->findChild<QStatusBar*>(); status && status->isVisible())
    area.setBottom(status->mapTo(body, QPoint()).y() - 1);
  std::ostringstream out;
  // Control ids run from 1; the first one without a control ends the loop.
  for (int id = 1; const ControlState* c = mirror->Control(id); ++id) {
    QWidget* widget = mirror->Widget(id);
    if (!widget || !widget->isVisibleTo(body) || c->type == ControlType::Toolbar) continue;
    // A tool bar lays out its own children, so they are not measured against the body.
    if (widget->parentWidget() && widget->parentWidget()->inherits("QToolBar")) continue;
    // A control may be nested in another, so its position is converted to the body's coordinates.
    QRect en_cuerpo(widget->mapTo(body, QPoint()), widget->size());
    if (!en_cuerpo.isEmpty() && !area.contains(en_cuerpo))
      out << c->name << " en " << en_cuerpo.x() << "," << en_cuerpo.y() << " " << en_cuerpo.width()
          << "x" << en_cuerpo.height() << " fuera de " << area.width() << "x" << area.height()
          << "\n";
  }
  QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
  // The frame includes the title bar and borders, which must fit on the screen too.
  QRect marco = mirror->Top()->frameGeometry();
  if (!pantalla.contains(marco))
    out << "la ventana " << marco.x() << "," << marco.y() << " " << marco.width() << "x"
        << marco.height() << " sale de la pantalla\n";
  return out.str();
}

void QtTest::Capture(int window, const std::string& name) {
  const char* folder = std::getenv("MERIX_CAPTURAS");
  // Pictures are saved only when the variable names a folder; otherwise the call does nothing.
  if (!folder || !*folder) return;
  QDir().mkpath(QString::fromUtf8(folder));
  Server().Grab(window).save(QString::fromUtf8(folder) + "/" + QString::fromStdString(name) +
                             ".png");
}

}  // namespace merix::rt::qt
