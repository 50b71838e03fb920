// What a list hears from the user besides row picks: characters and Backspace for its locator,
// right and double clicks on a row; Esc that nothing alerted closing a window; the wait cursor
// as a flush shows it; and the structural layout, redone for a new size.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/procedure_window.h"

namespace merix::rt {
namespace {

using namespace std::chrono_literals;

// Every event the list or the window receives, as "code:keycode:row:value".
class ListaRegistrada : public ProcedureWindow {
 public:
  ListaRegistrada(std::mutex& m, std::vector<std::string>& log,
                  std::function<void(const Event&)> before = {})
      : ProcedureWindow(WindowKind::Dialog, "Lista", ""),
        mutex_(m),
        log_(log),
        before_(std::move(before)) {
    Window& w = GetWindow();
    list_ = w.Add(ControlType::List, "?Lista");
    w.SetFormat(list_, "40L(2)|M~Nombre~@s20@");
    w.Control(list_).rows = {TextRow({"Ana"}), TextRow({"Juan"})};
    busy_ = w.Add(ControlType::Button, "?Ocupado", "Ocupado");
  }
  int HandleEvent(const Event& e) override {
    if (before_) before_(e);
    if (e.control == list_ && e.code != ev::Selected) {
      std::lock_guard lock(mutex_);
      log_.push_back(std::to_string(e.code) + ":" + std::to_string(e.keycode) + ":" +
                     std::to_string(e.row) + ":" + e.value.value_or(""));
    }
    if (e.code == ev::Accepted && e.control == busy_) {
      GetWindow().State().busy = true;
      GetWindow().Flush();
      GetWindow().State().busy = false;
    }
    return ProcedureWindow::HandleEvent(e);
  }

 private:
  std::mutex& mutex_;
  std::vector<std::string>& log_;
  std::function<void(const Event&)> before_;
  int list_ = 0, busy_ = 0;
};

// Holds the owner in its handler of each new selection until the test lets it go on.
class Gate {
 public:
  ~Gate() { Release(1 << 20); }
  void Hold(const Event& e) {
    if (e.code != ev::NewSelection) return;
    std::unique_lock lock(mutex_);
    ++held_;
    cv_.notify_all();
    cv_.wait_for(lock, 30s, [&] { return released_ >= held_; });
  }
  bool WaitHeld(int n) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, 30s, [&] { return held_ >= n; });
  }
  void Release(int n) {
    std::lock_guard lock(mutex_);
    released_ = n;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int held_ = 0, released_ = 0;
};

TEST(ListInput, TypingClicksEscAndTheWaitCursor) {
  HeadlessDriver ui;
  std::mutex mutex;
  std::vector<std::string> log;
  std::atomic<int> response{0};
  RegisterProcedure("ListaPrueba", [&](const ProcedureArgs&) {
    ListaRegistrada l(mutex, log);
    response = l.Run();
    return std::string();
  });
  StartProcedure("ListaPrueba");
  int w = ui.WaitWindow("Lista");
  ASSERT_NE(w, 0);
  ui.PickRow(w, "?Lista", 1);
  ui.Keys(w, "gñ");
  ui.Key(w, key::Backspace);
  ui.RightClickRow(w, "?Lista", 2);
  ui.DoubleClickRow(w, "?Lista", 2);
  ASSERT_TRUE(ui.Settle(w));
  ui.Press(w, "?Ocupado");
  ASSERT_TRUE(ui.Settle(w));
  EXPECT_EQ(ui.BusyFlushes(w), 1);
  EXPECT_FALSE(ui.Window(w).busy);
  ui.Key(w, key::Esc);
  ASSERT_TRUE(ui.WaitClosed(w));
  ASSERT_TRUE(WaitForProcedureThreads(5s));
  UnregisterProcedure("ListaPrueba");
  const std::string typed = std::to_string(ev::Typed), down = std::to_string(ev::MouseDown),
                    up = std::to_string(ev::MouseUp), sel = std::to_string(ev::NewSelection),
                    acc = std::to_string(ev::Accepted);
  EXPECT_EQ(log, (std::vector<std::string>{sel + ":0:1:", typed + ":0:0:g", typed + ":0:0:ñ",
                                           typed + ":8:0:", sel + ":0:2:", down + ":2:2:",
                                           up + ":2:2:",  // the right click picks first
                                           down + ":1:2:", up + ":1:2:", acc + ":1:2:"}));
  EXPECT_EQ(response, ResponseCancelled);  // Esc closed it as the close box would
}

// The owner's flush made before it took the user's pick shows the older row: the row the user
// picked stays picked, and clicking it again is no new selection.
TEST(ListInput, ARowPickedWhileTheOwnerIsBusyIsNotUndoneByItsOlderFlush) {
  HeadlessDriver ui;
  std::mutex mutex;
  std::vector<std::string> log;
  Gate gate;
  RegisterProcedure("ListaRetenida", [&](const ProcedureArgs&) {
    ListaRegistrada l(mutex, log, [&](const Event& e) { gate.Hold(e); });
    l.Run();
    return std::string();
  });
  StartProcedure("ListaRetenida");
  int w = ui.WaitWindow("Lista");
  ASSERT_NE(w, 0);
  ui.PickRow(w, "?Lista", 1);
  ASSERT_TRUE(gate.WaitHeld(1));
  ui.RightClickRow(w, "?Lista", 2);  // while the owner still handles row 1
  gate.Release(1);
  ASSERT_TRUE(gate.WaitHeld(2));  // it has flushed row 1 and taken the pick of row 2
  EXPECT_EQ(ui.Control(w, "?Lista").selected, 2);
  ui.DoubleClickRow(w, "?Lista", 2);
  gate.Release(2);
  ASSERT_TRUE(ui.Settle(w));
  EXPECT_EQ(ui.Control(w, "?Lista").selected, 2);
  ui.Key(w, key::Esc);
  ASSERT_TRUE(ui.WaitClosed(w));
  ASSERT_TRUE(WaitForProcedureThreads(5s));
  UnregisterProcedure("ListaRetenida");
  const std::string down = std::to_string(ev::MouseDown), up = std::to_string(ev::MouseUp),
                    sel = std::to_string(ev::NewSelection), acc = std::to_string(ev::Accepted);
  EXPECT_EQ(log,
            (std::vector<std::string>{sel + ":0:1:", sel + ":0:2:", down + ":2:2:", up + ":2:2:",
                                      down + ":1:2:", up + ":1:2:", acc + ":1:2:"}));
}

TEST(Layout, RowsFillAndButtonsFollowTheWindowsSize) {
  Window w(WindowKind::Dialog, "Disposición");
  auto sized = [&](ControlType t, const char* name, int width, int height) {
    int id = w.Add(t, name);
    w.Control(id).width = width;
    w.Control(id).height = height;
    return id;
  };
  int hint = sized(ControlType::Prompt, "?Ayuda", 120, 10);
  int sheet = sized(ControlType::Sheet, "?Hoja", 0, 0);
  int prompt = sized(ControlType::Prompt, "?Prompt", 40, 10);
  int locator = sized(ControlType::String, "?Localizador", 80, 10);
  int list = sized(ControlType::List, "?Lista", 0, 0);
  int ok = sized(ControlType::Button, "?OK", 50, 14);
  int close = sized(ControlType::Button, "?Cerrar", 50, 14);
  Layout l(4, 4);
  l.Row({hint});
  int first = l.Row({prompt, locator});
  int last = l.Fill(list, 60);
  l.Enclose(sheet, first, last, 14);
  l.Buttons({ok, close});
  // Least height: 4 + 10 + 4 + 14 (tabs) + 10 + 4 + 60 + 4 (frame) + 4 + 14 + 4 = 132.
  EXPECT_EQ(l.MinHeight(w), 132);
  EXPECT_EQ(l.MinWidth(w), 40 + 4 + 80 + 16);  // the framed row with its margins
  struct Case {
    int width, height;
    int list_x, list_y, list_w, list_h, close_x, close_y, sheet_h;
  };
  const Case cases[] = {
      {300, 200, 8, 46, 284, 128, 246, 182, 160},
      {400, 132, 8, 46, 384, 60, 346, 114, 92},
      {50, 50, 8, 46, 124, 60, 86, 114, 92},  // too small: the least size
  };
  for (const Case& c : cases) {
    l.Apply(w, c.width, c.height);
    const ControlState& li = w.Control(list);
    EXPECT_EQ((std::vector<int>{li.x, li.y, li.width, li.height}),
              (std::vector<int>{c.list_x, c.list_y, c.list_w, c.list_h}))
        << c.width << "x" << c.height;
    EXPECT_EQ(w.Control(close).x, c.close_x);
    EXPECT_EQ(w.Control(close).y, c.close_y);
    EXPECT_EQ(w.Control(ok).x, c.close_x - 54);
    EXPECT_EQ(w.Control(sheet).height, c.sheet_h);
    EXPECT_EQ(w.Control(sheet).y, 18);
    EXPECT_EQ(w.Control(locator).x, w.Control(prompt).x + 44);
  }
  EXPECT_EQ(w.State().width, 140);
  EXPECT_EQ(w.State().height, 132);
}

}  // namespace
}  // namespace merix::rt
