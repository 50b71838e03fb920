// Windows on procedure threads, driven through the headless back end as a user would drive them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/date.h"
#include "runtime/core/decimal.h"
#include "runtime/settings/identity.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/context.h"
#include "runtime/threads/event_queue.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"
#include "runtime/ui/procedure_window.h"
#include "tests/support/program_folders.h"

namespace merix::rt {
namespace {

using namespace std::chrono_literals;

// What the handlers did, in order, from any thread.
class Log {
 public:
  // The line comes in by value and is moved, so the lock covers little more than the append.
  // Handlers call this from their procedure threads while the test thread may be reading.
  void Add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  // Returns a copy made under the lock, so a test can compare or search it while window threads go
  // on adding lines.
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Takes no lock of its own, because Lines() locks the mutex and std::mutex cannot be locked
  // twice by the same thread. The copy in `l` also gives both ends of the search the same vector.
  bool Has(const std::string& line) const {
    auto l = Lines();
    return std::find(l.begin(), l.end(), line) != l.end();
  }

 private:
  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A window controller that logs what reaches each handler.
class LoggingWindow : public ProcedureWindow {
 public:
  // The title doubles as the third argument, the name under which a ProcedureWindow keeps its
  // place in the INI.
  LoggingWindow(WindowKind kind, const std::string& title, Log& log)
      : ProcedureWindow(kind, title, title), log_(log) {}
  // Logs before handing over to the base class, so the line stands ahead of anything the
  // acceptance sets off, such as the response of a closing button.
  int OnAccepted(int control) override {
    log_.Add(Name() + " accepted " + GetWindow().Control(control).name);
    return ProcedureWindow::OnAccepted(control);
  }
  // Rows count from 1: picking the second of two rows logs "row 2".
  int OnNewSelection(int control) override {
    log_.Add(Name() + " row " + std::to_string(GetWindow().Control(control).selected));
    return kLevelBenign;
  }
  // User events are logged by their distance from ev::User, so a post of ev::User + 7 reads "user
  // 7". After logging, each event still goes on to the base class.
  int OnWindowEvent(const Event& e) override {
    if (e.code == ev::AlertKey) log_.Add(Name() + " alert " + std::to_string(e.keycode));
    if (e.code == ev::Timer) log_.Add(Name() + " timer on " + std::to_string(ThreadNumber()));
    if (e.code >= ev::User) log_.Add(Name() + " user " + std::to_string(e.code - ev::User));
    return ProcedureWindow::OnWindowEvent(e);
  }
  std::string Name() { return GetWindow().State().title; }

 private:
  // Held by reference, so the Log has to outlive the window. The tests declare it before they
  // start the thread and wait for the procedure threads before they return.
  Log& log_;
};

// Runs `body` as a procedure on a thread of its own; its result comes back in `result`.
int StartOnThread(std::function<int()> body, std::atomic<int>& result) {
  // Gives each call a procedure name of its own (Prueba1, Prueba2 and so on), so a second thread
  // in the same test does not reuse the first one's registration. The counter is a plain int
  // because the tests call this from the test thread alone.
  static int counter = 0;
  std::string name = "Prueba" + std::to_string(++counter);
  // `body` is copied into the procedure, but what it captured by reference, and `result`, stay in
  // the test's frame and must live until the thread ends. `result` is written when `body` returns,
  // that is, after the window's loop has finished, so it is read after WaitForProcedureThreads.
  RegisterProcedure(name, [body, &result](const ProcedureArgs&) {
    result = body();
    return std::string();
  });
  // The number returned here is the one ThreadNumber() gives inside `body`, which lets a test
  // match a window or a log line to its thread.
  return StartProcedure(name);
}

TEST(HeadlessWindow, DrivenFromTheTestItsHandlersRunInOrder) {
  HeadlessDriver ui;
  Log log;
  std::string nombre;
  long cantidad = 0;
  std::atomic<int> response{0};
  std::atomic<int> thread_seen{0};
  int thread = StartOnThread(
      [&] {
        // Noted on the window's own thread and compared at the end with the number StartProcedure
        // returned.
        thread_seen = ThreadNumber();
        LoggingWindow c(WindowKind::MdiChild, "Prueba", log);
        Window& w = c.GetWindow();
        w.Bind(w.Add(ControlType::Entry, "?Nombre"), BindText(nombre));
        w.Bind(w.Add(ControlType::Entry, "?Cantidad"), BindNumber(cantidad));
        int list = w.Add(ControlType::List, "?Lista");
        w.SetFormat(list, "40L(2)|M~Nombre~@s20@");
        w.Control(list).rows = {TextRow({"Ana"}), TextRow({"Juan"})};
        int cerrar = w.Add(ControlType::Button, "?Cerrar", "&Cerrar");
        w.Alert(key::F4);
        // Ties the button to the value Run() returns: pressing ?Cerrar closes the window, and
        // ResponseCompleted travels through `body` into `response`.
        c.AddButtonResponse(cerrar, ResponseCompleted);
        return c.Run();
      },
      response);
  int w = ui.WaitWindow("Prueba");
  ASSERT_NE(w, 0);
  EXPECT_EQ(ui.Window(w).thread, thread);
  ui.Type(w, "?Nombre", "Ana María");
  ui.Type(w, "?Cantidad", "12");
  ui.PickRow(w, "?Lista", 2);
  ui.Key(w, key::F4);
  ASSERT_TRUE(ui.Settle(w));  // a click does not wait behind keys held after an alerted key
  ui.Press(w, "?Cerrar");
  ASSERT_TRUE(ui.WaitClosed(w));
  // `nombre` and `cantidad` are plain variables written by the window's thread, so that thread has
  // to end before they are read below.
  ASSERT_TRUE(WaitForProcedureThreads(5s));
  EXPECT_EQ(thread_seen, thread);
  // The whole list is compared, so an extra, missing or misplaced event fails the test. The 115 is
  // the keycode of key::F4 as the handler receives it.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Prueba accepted ?Nombre",
                                                   "Prueba accepted ?Cantidad", "Prueba row 2",
                                                   "Prueba alert 115", "Prueba accepted ?Cerrar"}));
  EXPECT_EQ(nombre, "Ana María");
  EXPECT_EQ(cantidad, 12);
  EXPECT_EQ(response, ResponseCompleted);
}

// A form called on a browse's thread disables the browse until it closes; the browse's events
// wait (a timer counts once however long it waits); a window of another thread stays live.
TEST(HeadlessWindow, FormDisablesTheWindowBeneathOnItsThreadOnly) {
  HeadlessDriver ui;
  Log log;
  std::atomic<int> r1{0}, r2{0};
  StartOnThread(
      [&] {
        // Member functions of a local struct cannot use the locals of the function around it, so
        // the control number and the log are handed over as fields. They are set before Run(),
        // since the handlers run from its loop.
        struct Browse : LoggingWindow {
          using LoggingWindow::LoggingWindow;
          int agregar = 0;
          Log* log = nullptr;
          // Calls the form from within the browse's own handler. form.Run() is a nested loop on
          // the same thread and returns when the form closes, so until then this handler stays on
          // the stack and the browse handles nothing. The value it returns goes into the log as
          // "form answered 1" when ?OK ends it.
          int OnAccepted(int control) override {
            int rv = LoggingWindow::OnAccepted(control);
            if (control != agregar) return rv;
            LoggingWindow form(WindowKind::Dialog, "Formulario", *log);
            int ok = form.GetWindow().Add(ControlType::Button, "?OK");
            form.SetOkControl(ok);
            log->Add("form answered " + std::to_string(form.Run()));
            return kLevelBenign;
          }
        } c(WindowKind::MdiChild, "Lista", log);
        Window& w = c.GetWindow();
        int agregar = w.Add(ControlType::Button, "?Agregar");
        int cerrar = w.Add(ControlType::Button, "?Cerrar");
        // Timer periods are in hundredths of a second: 100 is one second, so each
        // AdvanceClock(1000ms) below completes one period.
        w.SetTimer(100);
        c.agregar = agregar;
        c.log = &log;
        c.AddButtonResponse(cerrar, ResponseCompleted);
        return c.Run();
      },
      r1);
  StartOnThread(
      [&] {
        LoggingWindow c(WindowKind::MdiChild, "Otra", log);
        Window& w = c.GetWindow();
        w.Add(ControlType::Button, "?Contar");
        int cerrar = w.Add(ControlType::Button, "?Cerrar");
        c.AddButtonResponse(cerrar, ResponseCompleted);
        return c.Run();
      },
      r2);
  int lista = ui.WaitWindow("Lista");
  int otra = ui.WaitWindow("Otra");
  ASSERT_TRUE(lista && otra);
  ui.Press(lista, "?Agregar");
  int form = ui.WaitWindow("Formulario");
  ASSERT_NE(form, 0);
  // Waits until the form's thread is idle, so the checks below see the browse already disabled.
  ASSERT_TRUE(ui.Settle(form));
  EXPECT_FALSE(ui.Enabled(lista, "?Agregar"));
  // The driver refuses, with a logic_error, to press a control that a user could not reach because
  // its window is disabled.
  EXPECT_THROW(ui.Press(lista, "?Cerrar"), std::logic_error);
  EXPECT_EQ(ActiveWindowThread(), ui.Window(form).thread);

  // Events for the browse wait: a post and three timer periods.
  Event post = WindowEvent(ev::User + 1);
  ASSERT_TRUE(PostToWindow(lista, post));
  ui.AdvanceClock(1000ms);
  ui.AdvanceClock(1000ms);
  ui.AdvanceClock(1000ms);
  // The other thread's window has to answer while the form is still open; its line in the log
  // proves that disabling stops at the thread.
  ui.Press(otra, "?Contar");
  ASSERT_TRUE(ui.Settle(otra));
  // Both threads are let run to rest before the check that the post is absent, so its absence
  // means it is waiting and not merely late.
  ASSERT_TRUE(ui.Settle(form));
  EXPECT_TRUE(log.Has("Otra accepted ?Contar"));
  EXPECT_EQ(ActiveWindowThread(), ui.Window(otra).thread);
  EXPECT_FALSE(log.Has("Lista user 1"));

  // Closing the form lets the nested Run() return, the browse's handler finish and the browse's
  // loop take up the events that waited.
  ui.Press(form, "?OK");
  ASSERT_TRUE(ui.WaitClosed(form));
  ASSERT_TRUE(ui.Settle(lista));
  EXPECT_TRUE(ui.Enabled(lista, "?Agregar"));
  auto lines = log.Lines();
  // Gives a line's position in the snapshot `lines`, not in the live log, so the two positions
  // compared below belong to the same vector.
  auto at = [&](const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) - lines.begin();
  };
  EXPECT_LT(at("form answered 1"), at("Lista user 1"));
  // The fake clock was not moved before the form opened, so the single line stands for the three
  // periods that passed during the wait.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("Lista timer"); }),
            1);
  // Both windows need closing, because the wait below covers every procedure thread and each
  // thread ends with its window's loop.
  ui.Press(lista, "?Cerrar");
  ui.Press(otra, "?Cerrar");
  ASSERT_TRUE(WaitForProcedureThreads(5s));
}

TEST(HeadlessWindow, TimerFiresOnTheWindowsOwnThreadWithTheFakeClock) {
  HeadlessDriver ui;
  Log log;
  std::atomic<int> r{0};
  int thread = StartOnThread(
      [&] {
        LoggingWindow c(WindowKind::MdiChild, "Reloj", log);
        c.GetWindow().SetTimer(3000);  // 30 seconds
        return c.Run();
      },
      r);
  int w = ui.WaitWindow("Reloj");
  ASSERT_TRUE(ui.Settle(w));
  // One millisecond short of the period: 3000 hundredths are 30000 ms. Settling afterwards gives a
  // timer that fired too early the time to reach the log, so an empty log is a real result.
  ui.AdvanceClock(29999ms);
  ASSERT_TRUE(ui.Settle(w));
  EXPECT_TRUE(log.Lines().empty());
  // Completes the period exactly, 29999 + 1 = 30000 ms, which shows that the timer is due at the
  // limit and not after it.
  ui.AdvanceClock(1ms);
  ASSERT_TRUE(ui.Settle(w));
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Reloj timer on " + std::to_string(thread)});
  ui.CloseBox(w);
  ASSERT_TRUE(WaitForProcedureThreads(5s));
  EXPECT_EQ(r, ResponseCancelled);  // closed without a response
}

TEST(HeadlessWindow, PostFromAnotherThreadArrives) {
  HeadlessDriver ui;
  Log log;
  std::atomic<int> r{0};
  int thread = StartOnThread(
      [&] {
        LoggingWindow c(WindowKind::MdiChild, "Destino", log);
        return c.Run();
      },
      r);
  int w = ui.WaitWindow("Destino");
  // Addressed by thread number, not by window. The window is already open at this point, so there
  // is a loop on that thread to take the event.
  std::thread other([&] { PostToThread(thread, WindowEvent(ev::User + 7)); });
  // Joining first guarantees that the post has been made before Settle looks for pending work.
  other.join();
  ASSERT_TRUE(ui.Settle(w));
  EXPECT_TRUE(log.Has("Destino user 7"));
  // Ends the window's loop without a click. The request is not tied to one window, so
  // ResetProgramEnd has to withdraw it before another test opens its own.
  RequestProgramEnd();
  ASSERT_TRUE(WaitForProcedureThreads(5s));
  ResetProgramEnd();
}

// Keys typed after an alerted Enter wait until the window's owner has moved the focus, so they
// reach the field that Enter moved to: when the owner is slow with Enter, and when it is busy with
// something that came before Enter (the flush it makes when done is no answer to Enter).
TEST(HeadlessWindow, TypingAfterAnAlertedKeyWaitsForTheOwnersAnswerToIt) {
  for (bool busy_before : {false, true}) {
    SCOPED_TRACE(busy_before ? "busy with a move before Enter" : "slow with Enter");
    HeadlessDriver ui;
    std::string uno, dos;
    std::atomic<int> r{0};
    std::atomic<bool> busy{true};
    // Picks the event on which the owner stalls. With ev::Moved it is still busy with the move
    // when Enter arrives, so Enter waits behind it; with ev::AlertKey it stalls on Enter itself,
    // before it has pressed Tab.
    const int slow_event = busy_before ? ev::Moved : ev::AlertKey;
    StartOnThread(
        [&] {
          struct EnterAsTab : ProcedureWindow {
            using ProcedureWindow::ProcedureWindow;
            std::atomic<bool>* busy = nullptr;
            int slow_event = 0;
            int OnWindowEvent(const Event& e) override {
              // Spins in real time until the test clears the flag. From then on the same event
              // passes straight through.
              if (e.code == slow_event)
                while (*busy) std::this_thread::sleep_for(1ms);  // the owner is busy for a while
              // Turns Enter into Tab, which is what moves the focus from ?Uno to ?Dos. The
              // characters typed after Enter have to stay behind this key.
              if (e.code == ev::AlertKey && e.keycode == key::Enter) GetWindow().PressKey(key::Tab);
              return ProcedureWindow::OnWindowEvent(e);
            }
          } c(WindowKind::Dialog, "Enter", "Enter");
          Window& w = c.GetWindow();
          w.Bind(w.Add(ControlType::Entry, "?Uno"), BindText(uno));
          w.Bind(w.Add(ControlType::Entry, "?Dos"), BindText(dos));
          w.Alert(key::Enter);
          c.busy = &busy;
          c.slow_event = slow_event;
          return c.Run();
        },
        r);
    int w = ui.WaitWindow("Enter");
    ASSERT_TRUE(ui.Settle(w));
    EXPECT_EQ(ui.FocusName(w), "?Uno");
    ui.Keys(w, "abc");
    // Gives the owner something to be busy with before Enter. Sent after "abc" and ahead of Enter,
    // it fixes the order of the events the owner takes.
    if (busy_before) ui.Move(w, 10, 10);
    ui.Key(w, key::Enter);
    ui.Keys(w, "xyz");  // typed while the owner is still busy
    // Released after everything has been typed, so "xyz" was sent while Enter was still
    // unanswered. If it were not held back it would land in ?Uno, and `uno` would read "abcxyz".
    busy = false;
    ASSERT_TRUE(ui.Settle(w));
    EXPECT_EQ(ui.FocusName(w), "?Dos");
    // Leaves ?Dos, so that its text is accepted into `dos` before the check.
    ui.Key(w, key::Tab);
    ASSERT_TRUE(ui.Settle(w));
    EXPECT_EQ(uno, "abc");
    EXPECT_EQ(dos, "xyz");
    ui.CloseBox(w);
    ASSERT_TRUE(WaitForProcedureThreads(5s));
  }
}

// An owner that does not flush within 2 seconds no longer holds the typing back.
TEST(HeadlessWindow, HeldTypingGoesOnAfterTwoSecondsInItsOrder) {
  HeadlessDriver ui;
  std::string uno;
  std::atomic<int> r{0};
  std::atomic<bool> busy{true};
  StartOnThread(
      [&] {
        struct Slow : ProcedureWindow {
          using ProcedureWindow::ProcedureWindow;
          std::atomic<bool>* busy = nullptr;
          int OnWindowEvent(const Event& e) override {
            // Keeps the owner inside the F2 handler, so no flush follows the alerted key. The
            // sleep runs on real time and is not affected by the fake clock the test advances.
            if (e.code == ev::AlertKey)
              while (*busy) std::this_thread::sleep_for(1ms);
            return ProcedureWindow::OnWindowEvent(e);
          }
        } c(WindowKind::Dialog, "Lento", "Lento");
        Window& w = c.GetWindow();
        w.Bind(w.Add(ControlType::Entry, "?Uno"), BindText(uno));
        // Needed as the place where Tab goes. It has no variable, because the test looks only at
        // the focus there.
        w.Add(ControlType::Entry, "?Dos");
        w.Alert(key::F2);
        c.busy = &busy;
        return c.Run();
      },
      r);
  int w = ui.WaitWindow("Lento");
  ASSERT_TRUE(ui.Settle(w));
  ui.Key(w, key::F2);  // the owner is busy with it and does not flush
  ui.Keys(w, "ab");
  ui.Key(w, key::Tab);
  EXPECT_EQ(ui.FocusName(w), "?Uno");  // held
  // One millisecond past the two seconds, on the driver's clock, so the test does not really wait.
  ui.AdvanceClock(2001ms);
  ui.Keys(w, "c");  // the hold has run out: "ab", Tab, then "c" in the next field
  // The focus has moved although the owner is still stuck in its handler: once the hold is over,
  // the back end carries out the typing without it.
  EXPECT_EQ(ui.FocusName(w), "?Dos");
  // The owner has to be let go before Settle, which could not find it idle while it loops.
  busy = false;
  ASSERT_TRUE(ui.Settle(w));
  // "ab" without the "c" shows that the held Tab was replayed between them and not after the new
  // key.
  EXPECT_EQ(uno, "ab");
  EXPECT_EQ(ui.FocusName(w), "?Dos");
  ui.CloseBox(w);
  ASSERT_TRUE(WaitForProcedureThreads(5s));
}

// A text that does not fit the variable is refused with a message; the variable keeps its value.
TEST(HeadlessWindow, RefusedEntryShowsWhyAndKeepsTheVariable) {
  HeadlessDriver ui;
  // Holds at most five characters, so the seven of "ABCDEFG" are refused and the five of "ABCDE"
  // just fit.
  core::FixedString<5> codigo("AB");
  std::atomic<int> r{0};
  StartOnThread(
      [&] {
        ProcedureWindow c(WindowKind::Dialog, "Codigo", "Codigo");
        Window& w = c.GetWindow();
        w.Bind(w.Add(ControlType::Entry, "?Codigo"), BindText(codigo));
        return c.Run();
      },
      r);
  int w = ui.WaitWindow("Codigo");
  ui.Type(w, "?Codigo", "ABCDEFG");
  // The refusal comes as a window of its own, found by its title. It has to be answered before the
  // entry can be used again.
  int box = ui.WaitWindow("Dato no válido");
  ASSERT_NE(box, 0);
  EXPECT_NE(ui.Text(box, "?Texto").find("admite 5 caracteres"), std::string::npos);
  ui.Press(box, "?Boton1");
  ASSERT_TRUE(ui.WaitClosed(box));
  ASSERT_TRUE(ui.Settle(w));
  EXPECT_EQ(codigo.Text(), "AB");
  // The focus is back on the refused entry, so the user can correct it there and then.
  EXPECT_EQ(ui.FocusName(w), "?Codigo");
  EXPECT_EQ(ui.Value(w, "?Codigo"), "ABCDEFG");  // kept on screen to be corrected
  // The same entry accepts a text of exactly the limit, so the earlier refusal leaves nothing
  // behind that blocks it.
  ui.Type(w, "?Codigo", "ABCDE");
  ASSERT_TRUE(ui.Settle(w));
  EXPECT_EQ(codigo.Text(), "ABCDE");
  ui.CloseBox(w);
  ASSERT_TRUE(WaitForProcedureThreads(5s));
}

// The back end shows what a handler leaves in an entry after the user typed into it, even when
// the entry was sent again (its colour changed as it took the focus) before the typing reached
// the window: the typed text kept, or the text shown before put back.
TEST(HeadlessWindow, AnEntryShowsWhatItsHandlerLeftAfterTheUserTyped) {
  struct Case {
    const char* entry;
    const char* typed;
    const char* shown;
  };
  // In the first case the handler leaves "9" alone and it stays on screen. In the second it puts
  // "anterior" back over "nueva": the variable ends with the text it had before the typing, yet
  // the screen holds another, so the entry has to be shown again all the same.
  for (const Case& k : {Case{"?Guarda", "9", "9"}, Case{"?Repone", "nueva", "anterior"}}) {
    SCOPED_TRACE(std::string(k.entry) + " " + k.typed);
    HeadlessDriver ui;
    std::string guarda, repone = "anterior";
    std::atomic<int> r{0};
    StartOnThread(
        [&] {
          struct Controller : ProcedureWindow {
            using ProcedureWindow::ProcedureWindow;
            std::string* repone = nullptr;
            // Recolours each control when one is selected, counting ids from 1 to ControlCount().
            // This is what makes the entry be sent again just as it takes the focus.
            int OnSelected(int control) override {
              for (int id = 1; id <= GetWindow().ControlCount(); ++id)
                GetWindow().Control(id).bg = id == control ? 0x00FFFF : kNoColor;
              return ProcedureWindow::OnSelected(control);
            }
            int OnAccepted(int control) override {
              // Restores the variable before the base class handles the acceptance, so the typed
              // text is already gone from it when the entry is next shown.
              if (GetWindow().Control(control).name == "?Repone") *repone = "anterior";
              return ProcedureWindow::OnAccepted(control);
            }
          } c(WindowKind::Dialog, "Tecleo", "Tecleo");
          c.repone = &repone;
          Window& w = c.GetWindow();
          // As the first control it takes the initial focus, so typing into either entry has to
          // move the focus and set off the recolouring.
          w.Add(ControlType::Button, "?Primero");
          w.Bind(w.Add(ControlType::Entry, "?Guarda"), BindText(guarda));
          w.Bind(w.Add(ControlType::Entry, "?Repone"), BindText(repone));
          return c.Run();
        },
        r);
    int w = ui.WaitWindow("Tecleo");
    ASSERT_TRUE(ui.Settle(w));
    ui.Type(w, k.entry, k.typed);
    ASSERT_TRUE(ui.Settle(w));
    EXPECT_EQ(ui.Value(w, k.entry), k.shown);
    // The highlight confirms that the entry was selected and that no other control has been
    // selected since.
    EXPECT_EQ(ui.Control(w, k.entry).bg, 0x00FFFF);
    ui.CloseBox(w);
    ASSERT_TRUE(WaitForProcedureThreads(5s));
  }
}

TEST(HeadlessWindow, ReopensWhereItWasClosed) {
  HeadlessDriver ui;
  std::atomic<int> r{0};  // outlives every run's thread, which writes it as it ends
  auto run = [&] {
    StartOnThread(
        [&] {
          // "Sitio" is the title the driver looks for; "ExaminarSitio" is the INI section the
          // place is stored under.
          ProcedureWindow c(WindowKind::MdiChild, "Sitio", "ExaminarSitio");
          c.GetWindow().State().width = 200;
          c.GetWindow().State().height = 100;
          return c.Run();
        },
        r);
    return ui.WaitWindow("Sitio");
  };
  int first = run();
  // Centred across a width of 1000: (1000 - 200) / 2 = 400.
  EXPECT_EQ(ui.Window(first).x, 400);  // the back end's default place, centred
  ui.Move(first, 33, 44);
  ui.Resize(first, 300, 150);
  ui.CloseBox(first);
  // The place is written as the window closes, so the thread has to end before the INI is read.
  ASSERT_TRUE(WaitForProcedureThreads(5s));
  ASSERT_TRUE(std::filesystem::exists(DataFolder() / "PRUEBA.INI"));
  IniFile ini(".\\PRUEBA.INI");
  EXPECT_EQ(ini.Fetch("ExaminarSitio", "xpos"), "33");
  EXPECT_EQ(ini.Fetch("ExaminarSitio", "ypos"), "44");
  EXPECT_EQ(ini.Fetch("ExaminarSitio", "width"), "300");
  EXPECT_EQ(ini.Fetch("ExaminarSitio", "height"), "150");
  EXPECT_EQ(ini.Fetch("ExaminarSitio", "maximize"), "0");

  int second = run();
  ASSERT_TRUE(ui.Settle(second));
  // The stored 300 by 150 wins over the 200 by 100 that the procedure sets before Run().
  WindowState s = ui.Window(second);
  EXPECT_EQ(s.x, 33);
  EXPECT_EQ(s.y, 44);
  EXPECT_EQ(s.width, 300);
  EXPECT_EQ(s.height, 150);
  ui.CloseBox(second);
  ASSERT_TRUE(WaitForProcedureThreads(5s));

  // Done after the second run's thread has ended, since closing that window writes 33 and 44 again
  // and would undo the blanks.
  IniFile(".\\PRUEBA.INI").Update("ExaminarSitio", "xpos", "");  // the position reset blanks them
  IniFile(".\\PRUEBA.INI").Update("ExaminarSitio", "ypos", "");
  int third = run();
  // Blank coordinates mean centring, but the width stays the stored one: (1000 - 300) / 2 = 350,
  // not the 400 of the first run.
  EXPECT_EQ(ui.Window(third).x, (1000 - 300) / 2);
  ui.CloseBox(third);
  ASSERT_TRUE(WaitForProcedureThreads(5s));
}

// A window keeps its place in the INI of the identity in force when it opens and closes, also
// after another identity's windows have opened before it in the same process.
TEST(HeadlessWindow, KeepsItsPlaceInTheIniOfTheIdentityInForce) {
  // A copy, because the identity in force is replaced below and this one has to be put back.
  const ProgramIdentity prueba = Identity();
  ProgramIdentity otra = prueba;
  otra.ini = ".\\OTRA.INI";
  // Puts the first identity back when the test ends, even by an early exit, so later tests do not
  // write to the other INI. Declared before `ui`, it is destroyed after it.
  struct Restore {
    ProgramIdentity identity;
    ~Restore() { SetProgramIdentity(identity); }
  } restore{prueba};
  HeadlessDriver ui;
  std::atomic<int> r{0};
  // Opens the window, moves it to `x` and closes it; where it opened.
  auto run = [&](int x) {
    StartOnThread(
        [&] {
          ProcedureWindow c(WindowKind::MdiChild, "Lugar", "ExaminarLugar");
          c.GetWindow().State().width = 200;
          c.GetWindow().State().height = 100;
          return c.Run();
        },
        r);
    int w = ui.WaitWindow("Lugar");
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and this lambda
    // returns an int.
    EXPECT_TRUE(ui.Settle(w));
    // Read before the move, so it is the place the INI or the centring gave and not `x`.
    const int opened = ui.Window(w).x;
    ui.Move(w, x, 10);
    ui.CloseBox(w);
    EXPECT_TRUE(WaitForProcedureThreads(5s));
    return opened;
  };
  run(11);
  SetProgramIdentity(otra);
  // With no stored place the window is centred, (1000 - 200) / 2 = 400. A place remembered from
  // the first run would give 11.
  EXPECT_EQ(run(22), 400) << "the other identity's INI holds no place yet";
  EXPECT_EQ(IniFile(".\\OTRA.INI").Fetch("ExaminarLugar", "xpos"), "22");
  EXPECT_EQ(IniFile(".\\PRUEBA.INI").Fetch("ExaminarLugar", "xpos"), "11");
  SetProgramIdentity(prueba);
  // Back under the first identity, the window opens at the 11 left by the first run, not at the 22
  // saved in between. The run then stores 33 for the check that follows.
  EXPECT_EQ(run(33), 11);
  EXPECT_EQ(IniFile(".\\PRUEBA.INI").Fetch("ExaminarLugar", "xpos"), "33");
}

// What the user types reaches the variable through the entry's picture and shows as the picture
// writes the variable back.
TEST(HeadlessWindow, EntryWithAPictureReadsIntoItsVariable) {
  HeadlessDriver ui;
  core::Decimal total;
  long fecha = 0;
  long cuit = 0;
  std::atomic<int> r{0};
  StartOnThread(
      [&] {
        ProcedureWindow c(WindowKind::Dialog, "Importes", "Importes");
        Window& w = c.GetWindow();
        w.Bind(w.Add(ControlType::Entry, "?Total"), total, "@N-14.`2");
        w.Bind(w.Add(ControlType::Entry, "?Fecha"), fecha, "@d6");
        w.Bind(w.Add(ControlType::Entry, "?CUIT"), cuit, "@P##-########-#P");
        return c.Run();
      },
      r);
  int w = ui.WaitWindow("Importes");
  ui.Type(w, "?Total", "1.234,56");
  ui.Type(w, "?Fecha", "05/03/2025");
  ui.Type(w, "?CUIT", "20-12345678-9");
  ASSERT_TRUE(ui.Settle(w));
  // In "1.234,56" the dot groups thousands and the comma marks the decimals, which gives 123456
  // units with two decimals, or 1234.56.
  EXPECT_EQ(total, core::Decimal::FromUnits(123456, 2));
  // The entry is typed day first, while core::Date takes the month first: 05/03/2025 is Date(3, 5,
  // 2025).
  EXPECT_EQ(fecha, core::Date(3, 5, 2025));
  // The picture's hyphens are dropped and the eleven digits are read as one number. It is larger
  // than 2147483647, so `long` must have 64 bits here.
  EXPECT_EQ(cuit, 20123456789);
  EXPECT_EQ(ui.Value(w, "?Total"), core::FormatPicture(total, "@N-14.`2"));
  EXPECT_EQ(ui.Value(w, "?Fecha"), "05/03/2025");
  EXPECT_EQ(ui.Control(w, "?Fecha").picture, "@d6");

  ui.Type(w, "?Fecha", "31/02/2025");  // no such day: refused, the date stays
  int box = ui.WaitWindow("Dato no válido");
  ASSERT_NE(box, 0);
  ui.Press(box, "?Boton1");
  ASSERT_TRUE(ui.Settle(w));
  EXPECT_EQ(fecha, core::Date(3, 5, 2025));
  ui.CloseBox(w);
  ASSERT_TRUE(WaitForProcedureThreads(5s));
}

// Closing the frame asks every other thread's windows to close, innermost first; a form whose
// user chooses to stay keeps the frame open, and the browse beneath it is not asked.
TEST(HeadlessWindow, ClosingTheFrameEndsTheWindowsOfEveryThread) {
  HeadlessDriver ui;
  Log log;
  std::atomic<bool> refuse{true};
  std::atomic<int> r1{0}, r2{0};
  // Both kinds of window share the test's `refuse` flag through a pointer: the browse receives it
  // and passes it on to the form it opens.
  struct Form : LoggingWindow {
    using LoggingWindow::LoggingWindow;
    std::atomic<bool>* refuse = nullptr;
    // exchange(false) returns the old value while clearing it, so the first request finds true and
    // is refused with kLevelNotify, and a later one finds false and is let through.
    int OnCloseWindow() override { return refuse->exchange(false) ? kLevelNotify : kLevelBenign; }
  };
  struct Browse : LoggingWindow {
    using LoggingWindow::LoggingWindow;
    int open_form = 0;
    std::atomic<bool>* refuse = nullptr;
    Log* log = nullptr;
    int OnAccepted(int control) override {
      if (control == open_form) {
        Form form(WindowKind::Dialog, "Form2", *log);
        int ok = form.GetWindow().Add(ControlType::Button, "?OK");
        form.refuse = refuse;
        form.SetOkControl(ok);
        form.Run();
      }
      return kLevelBenign;
    }
  };
  auto child = [&](std::string title) {
    // `title` is captured by value because the returned lambda runs on another thread after this
    // call's parameter is gone. `log` and `refuse` belong to the test and are taken by reference.
    return [&, title] {
      Browse c(WindowKind::MdiChild, title, log);
      c.open_form = c.GetWindow().Add(ControlType::Button, "?Agregar");
      c.refuse = &refuse;
      c.log = &log;
      return c.Run();
    };
  };
  StartOnThread(child("Hijo1"), r1);
  StartOnThread(child("Hijo2"), r2);
  int h1 = ui.WaitWindow("Hijo1");
  int h2 = ui.WaitWindow("Hijo2");
  ui.Press(h2, "?Agregar");
  int form = ui.WaitWindow("Form2");
  ASSERT_TRUE(h1 && h2 && form);
  ASSERT_TRUE(ui.Settle(h1) && ui.Settle(form));
  EXPECT_TRUE(AnyWindowOtherThanFrame());
  // Called from the test thread, which owns no window, so both children count as other threads.
  // Hijo1 closes, the form uses up its one refusal, and Hijo2 beneath it is left alone.
  EXPECT_FALSE(CloseOtherThreadsWindows(5000));  // the form refuses once
  EXPECT_FALSE(ui.IsOpen(h1));
  EXPECT_TRUE(ui.IsOpen(form));
  EXPECT_TRUE(ui.IsOpen(h2));
  ui.Press(form, "?OK");
  ASSERT_TRUE(ui.WaitClosed(form));
  ASSERT_TRUE(ui.Settle(h2));
  // Hijo2 can handle events again now that the form has closed. A close request still queued for
  // it would take effect here.
  EXPECT_TRUE(ui.IsOpen(h2));  // no close request was left waiting for it
  // The flag is already cleared and the form is gone, so nothing refuses this time.
  EXPECT_TRUE(CloseOtherThreadsWindows(5000));
  EXPECT_FALSE(ui.IsOpen(h2));
  ASSERT_TRUE(WaitForProcedureThreads(5s));
  EXPECT_FALSE(AnyWindowOtherThanFrame());
}

TEST(HeadlessWindow, ProgramEndClosesEveryLoopNestedOnesFirst) {
  HeadlessDriver ui;
  Log log;
  std::atomic<int> r{0};
  StartOnThread(
      [&] {
        struct Outer : LoggingWindow {
          using LoggingWindow::LoggingWindow;
          int abrir = 0;
          Log* log = nullptr;
          // Does not call the logging base class, so pressing ?Abrir adds no line and the log
          // holds just the two endings. "inner ended" is written when the nested Run() returns,
          // before the outer loop gets control back.
          int OnAccepted(int control) override {
            if (control == abrir) {
              LoggingWindow c(WindowKind::Dialog, "Adentro", *log);
              c.Run();
              log->Add("inner ended");
            }
            return kLevelBenign;
          }
          int OnCloseWindow() override { return kLevelNotify; }  // refuses: the end closes anyway
        } c(WindowKind::MdiChild, "Afuera", log);
        c.abrir = c.GetWindow().Add(ControlType::Button, "?Abrir");
        c.log = &log;
        c.Run();
        log.Add("outer ended");
        return 0;
      },
      r);
  int w = ui.WaitWindow("Afuera");
  ui.Press(w, "?Abrir");
  // The nested loop must be running before the end is requested, or there would be a single loop
  // to close.
  ASSERT_NE(ui.WaitWindow("Adentro"), 0);
  RequestProgramEnd();
  ASSERT_TRUE(WaitForProcedureThreads(5s));
  ResetProgramEnd();
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"inner ended", "outer ended"}));
}

}  // namespace
}  // namespace merix::rt

namespace merix::rt {
namespace {

// A component that sees events first, as the translator and the toolbar relay do.
struct CountingComponent : WindowComponent {
  // Atomic because the window's thread counts while the test reads the totals with the window
  // still open.
  std::atomic<int> events{0}, armed{0}, resets{0};
  // The one event code to consume; -1 leaves the component consuming nothing a test sends. It is a
  // plain int, so it is set before the window's thread starts.
  int consume_code = -1;
  // kLevelNotify keeps the event from the window's own handlers, while kLevelBenign lets it go on
  // to them. Consumed events are counted too.
  int TakeEvent(const Event& e) override {
    ++events;
    return e.code == consume_code ? kLevelNotify : kLevelBenign;
  }
  void ArmAlerts(Window& w) override {
    ++armed;
    w.Alert(key::CtrlQuote);
  }
  void Reset() override { ++resets; }
};

TEST(HeadlessWindow, ControlsHandTheirValuesToTheirVariables) {
  HeadlessDriver ui;
  Log log;
  long activos = 1, tipo = 0, tab = 1;
  std::string provincia;
  std::atomic<int> popup{-1};
  CountingComponent component;
  component.consume_code = ev::User + 9;
  std::atomic<int> r{0};
  StartOnThread(
      [&] {
        struct Controller : LoggingWindow {
          using LoggingWindow::LoggingWindow;
          int menu = 0;
          std::atomic<int>* popup = nullptr;
          Log* log = nullptr;
          int OnAccepted(int control) override {
            // Popup returns the choice here on the window's thread, and the atomic carries it to
            // the test. It starts at -1, so a popup that never ran cannot pass for an answer.
            if (control == menu) *popup = Popup("Exportar|-|Imprimir");
            return LoggingWindow::OnAccepted(control);
          }
          int OnFieldEvent(const Event& e) override {
            if (e.code == ev::PageDown) log->Add("page down");
            return kLevelBenign;
          }
        } c(WindowKind::MdiChild, "Controles", log);
        Window& w = c.GetWindow();
        int sheet = w.Add(ControlType::Sheet, "?Hoja");
        w.Add(ControlType::Tab, "?Tab1", "General", sheet);
        w.Add(ControlType::Tab, "?Tab2", "Notas", sheet);
        w.Bind(sheet, BindNumber(tab));
        w.Bind(w.Add(ControlType::Check, "?Activos", "Solo Activos"), BindCheck(activos));
        // The variable is bound to the option group and not to its buttons. Pressing ?Tipo:2 gives
        // the group the radio_value "2", which BindNumber stores in `tipo` as 2.
        int option = w.Add(ControlType::Option, "?Tipo");
        w.Control(w.Add(ControlType::Radio, "?Tipo:1", "Cliente", option)).radio_value = "1";
        w.Control(w.Add(ControlType::Radio, "?Tipo:2", "Proveedor", option)).radio_value = "2";
        w.Bind(option, BindNumber(tipo));
        int drop = w.Add(ControlType::DropList, "?Provincia");
        // An item that starts with # is not shown: it is the value stored for the choice before
        // it. The list shows three names, and choosing Chaco stores "H" in `provincia`.
        w.SetChoices(drop, "Buenos Aires|#B|Chaco|#H|Salta");
        w.Bind(drop, BindText(provincia));
        int lista = w.Add(ControlType::List, "?Lista");
        w.SetFormat(lista, "40L(2)|M~Nombre~@s20@");
        c.menu = w.Add(ControlType::Button, "?Menu");
        c.popup = &popup;
        c.log = &log;
        // Added before ArmAlerts(), which passes the call on to the components: this is how
        // CtrlQuote gets among the window's alerts and `armed` reaches 1.
        c.AddComponent(component);
        c.ArmAlerts();
        return c.Run();
      },
      r);
  int w = ui.WaitWindow("Controles");
  ASSERT_TRUE(ui.Settle(w));
  EXPECT_TRUE(ui.Control(w, "?Activos").checked);
  EXPECT_EQ(ui.Control(w, "?Provincia").choices,
            (std::vector<std::string>{"Buenos Aires", "Chaco", "Salta"}));
  ui.Press(w, "?Activos");
  ui.Press(w, "?Tipo:2");
  ui.Choose(w, "?Provincia", "Chaco");
  ui.PickTab(w, "?Hoja", 2);
  ui.Send(w, "?Lista", ev::PageDown);
  // The answer is set before the button is pressed, because the popup opens inside that button's
  // handler.
  ui.AnswerPopup(2);
  ui.Press(w, "?Menu");
  ASSERT_TRUE(PostToWindow(w, WindowEvent(ev::User + 9)));  // consumed by the component
  ASSERT_TRUE(ui.Settle(w));
  EXPECT_EQ(activos, 0);
  EXPECT_EQ(tipo, 2);
  EXPECT_TRUE(ui.Control(w, "?Tipo:2").checked);
  EXPECT_FALSE(ui.Control(w, "?Tipo:1").checked);
  EXPECT_EQ(provincia, "H");
  EXPECT_EQ(tab, 2);
  EXPECT_EQ(ui.Control(w, "?Hoja").selected, 2);
  EXPECT_EQ(popup, 2);
  EXPECT_TRUE(log.Has("page down"));
  // The component counted the event but returned kLevelNotify for it, so OnWindowEvent never
  // logged it.
  EXPECT_FALSE(log.Has("Controles user 9"));
  EXPECT_EQ(component.armed, 1);
  EXPECT_EQ(ui.Window(w).alerts, std::vector<int>{key::CtrlQuote});
  EXPECT_GE(component.events, 8);
  EXPECT_GE(component.resets, 7);
  ui.CloseBox(w);
  ASSERT_TRUE(WaitForProcedureThreads(5s));
}

}  // namespace
}  // namespace merix::rt
