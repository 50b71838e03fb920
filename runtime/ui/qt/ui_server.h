// The UI server: the object on the OS main thread that holds every open window's mirror, answers
// the requests of procedure threads and filters the keyboard (alerted keys, button keys, Enter,
// Esc and the hold after an accepted field). Procedure threads never call it directly: QtBackend
// (qt_backend.h) queues their calls onto this thread. Tests and the support screenshot read it on
// the UI thread to find windows and controls.
//
// Also here: UiApplication, the application object under which the server runs.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/backend.h"

class QImage;
class QKeyEvent;
class QPrinter;
class QWidget;

namespace merix::rt::qt {

class WindowMirror;

class UiServer : public QObject {
 public:
  UiServer();
  ~UiServer() override;

  // ---- from the back end, already on this thread ----
  void Open(const WindowUpdate& update);
  void Update(const WindowUpdate& update);
  void Close(int window);
  // Answers now, or later through `reply` (popup menus): the UI thread never waits.
  void Answer(const UiRequest& request, std::function<void(UiReply)> reply);
  void Play(Sound sound);

  // ---- for drivers on the UI thread ----
  // The newest open window with that title; 0 when none is open.
  int FindWindow(std::string_view title) const;
  bool IsOpen(int window) const;
  std::vector<int> OpenWindows() const;  // oldest first
  WindowMirror* Mirror(int window) const;
  QWidget* WindowWidget(int window) const;  // what the window system shows
  QWidget* ControlWidget(int window, std::string_view name) const;
  // The window as the screen shows it (its frame's client area for MDI children).
  QImage Grab(int window) const;
  // The mirror that shows `widget`, or null.
  WindowMirror* MirrorOf(const QWidget* widget) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FilterKey(QWidget* target, QKeyEvent* event);
  void FocusChanged(QWidget* old_widget, QWidget* now_widget);
  WindowMirror* Frame() const;
  // True when thread `thread` has a window open that is not inside the frame.
  bool OverOwnWindow(int thread) const;
  // The newest window of `thread` on the screen (its top-level or sub-window), null for none.
  QWidget* NewestShownOf(int thread) const;
  void HandBack(const WindowMirror& closing);
  QFont FontOfWindow(int window) const;
  // Notes the user's input for the Edit menu's target (below).
  void NoteInput(QWidget* target, QEvent::Type type);
  void NoteFocus(QWidget* now_widget);
  // What the Edit menu's commands act on: the focus widget, or the one chosen at the click on the
  // frame's menu bar.
  QWidget* EditTarget() const;

  std::map<int, std::unique_ptr<WindowMirror>> windows_;
  int frame_ = 0;
  bool reverting_ = false;
  // The frame's Edit menu acts on the control that had the focus in the window the user was in:
  // a click on the frame's menu bar makes the frame the active window, and the focus leaves that
  // window before the command comes. `last_focus_` is the last widget that had the focus,
  // `left_focus_` the one the last change of active window left, at `input_at_switch_` (a count
  // of the user's key presses and clicks); `edit_target_` the one a menu-bar click chose, until
  // the user acts elsewhere.
  QPointer<QWidget> last_focus_, left_focus_, edit_target_;
  unsigned long input_count_ = 0, input_at_switch_ = 0;
};

// The dialog of a StandardDialog request (runtime/ui/dialogs.h: open, save, folder, font or
// colour), answered through `reply` when the user closes it.
void AnswerStandardDialog(UiServer& server, const UiRequest& request,
                          std::function<void(UiReply)> reply);
// A printer set at `device` ("" the system's default), or at printing to the PDF file `file`
// when that is not empty; and the printer the user chose in a dialog over it, in the same form.
void StartPrinterAt(QPrinter& printer, const std::string& device, const std::string& file);
// The paper ("A4", "Letter", ...: a QPageSize key; "" the printer's own) and orientation a
// dialog over the printer starts with.
void StartPaperAt(QPrinter& printer, const std::string& paper, bool landscape);
void ReadChosenPrinter(const QPrinter& printer, std::string& device, std::string& file);
// The window's image written to `path` in the format its extension names, with the open windows
// of `over` drawn on it where the screen shows them; false, with nothing written, when the window
// is not open or the file cannot be written.
bool WriteWindowImage(const UiServer& server, int window, const std::string& path, int quality,
                      const std::vector<int>& over = {});

// The application object of the UI server. An exception that escapes the handling of an event
// (a window's update, a key, a request queued by a procedure thread) is reported through the
// failure hook (runtime/threads/failures.h) and goes no further: Qt's event loop cannot carry
// exceptions, and the server goes on serving the other windows.
class UiApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace merix::rt::qt
