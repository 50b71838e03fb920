// What the Qt back-end tests share: the application on the test's main thread (Qt's offscreen
// platform), the installed back end, procedures run on threads of their own, a log of what their
// handlers saw, and waits that keep Qt's event loop turning. Set MERIX_CAPTURAS to a folder to
// have the sample windows written there as PNG images.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/ui/qt/qt_backend.h"
#include "runtime/ui/qt/ui_server.h"
#include "runtime/ui/window.h"

namespace merix::rt::qt {

class Log {
 public:
  void Add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool Has(const std::string& line) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Sizes a window, in dialog units.
void SizeWindow(Window& w, int width, int height);
// Adds a control at x, y with the given size, in dialog units.
int AddPlaced(Window& w, ControlType type, std::string name, int x, int y, int width, int height,
              std::string text = {}, int parent = 0);

class QtTest : public ::testing::Test {
 public:
  // Turns Qt's event loop until `done` holds; false when `ms` pass first. The default bound only
  // ends a wait for what will not come: a loaded machine may take seconds for what an idle one
  // does at once.
  static bool Until(const std::function<bool()>& done, int ms = 30000);
  // Waits until the widget's place and size have stayed the same for twenty turns of the event
  // loop (its font taken, the window manager done with it); false when that does not come
  // within `ms`.
  static bool Still(QWidget* w, int ms = 3000);

 protected:
  void SetUp() override;
  void TearDown() override;

  UiServer& Server() { return backend_->Server(); }
  // The newest open window with that title, waiting for it to open; 0 when it does not.
  int WaitWindow(const std::string& title);
  bool WaitClosed(int window);
  // Waits until the window's owner waits on an empty queue, having sent the window all it
  // changed, and the window shows it; false when that does not come within `ms`.
  bool Settle(int window, int ms = 30000);
  template <class W>
  W* Widget(int window, const std::string& name) {
    return dynamic_cast<W*>(Server().ControlWidget(window, name));
  }
  // Makes the window the active one, as the user's click would.
  void Activate(int window);
  // Gives the focus to a control of the window as a click into it would, once the window takes
  // input again: a click made while the window holds its input (its owner has not yet answered
  // a field it was handed) waits for the answer, and a focus moved around that wait would be
  // put back.
  void FocusWhenTaking(int window, QWidget* widget);
  // Runs `body` as a procedure on a new thread; `done` is set when it returns.
  int RunOnThread(std::function<void()> body, std::atomic<bool>& done);
  // Ends a test on a data folder of its own: waits for the procedure threads to end (each closes
  // its connection to the data files after its procedure returns), puts the default data folder
  // back and removes `folder`. False when a thread does not end in time.
  static bool LeaveDataFolder(const std::filesystem::path& folder);
  // Types `text` into the widget as the keyboard would (any character, accents too).
  static void Type(QWidget* widget, const QString& text);
  // A window "Notas" on a thread of its own whose one text box, "?Nota", has no event of its own
  // until it is left: `seen` gets each event with the text the owner holds then; a close request
  // closes it. `done` is set when its thread ends.
  void OpenNotes(std::function<void(const Event&, const std::string& nota)> seen,
                 std::atomic<bool>& done);
  // Types `text` into the open "Notas" window's box with the window active; its window number.
  int TypeNote(const QString& text);
  // Writes the window to $MERIX_CAPTURAS/<name>.png when that folder is set.
  void Capture(int window, const std::string& name);
  // What the window shows that its area (above its status bar) or the screen cannot: one line
  // per control, and one when the window leaves the screen; "" when all is in sight.
  std::string FueraDeVista(int window);

  std::shared_ptr<QtBackend> backend_;
};

}  // namespace merix::rt::qt
