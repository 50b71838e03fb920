// The headless back end: it mirrors every open window's model as plain data (no widgets) and
// turns the driving calls of a test into the events the Qt back end would post: typing into an
// entry, pressing a button, picking a row, alerted keys, the close box. It answers requests with
// the fixed metrics of metrics.h and keeps the user's typing after an alerted key until the
// window's next flush, as the UI server does. A picture of an open window is a small image of its
// own (headless_image.h).
//
//   HeadlessDriver ui;                        // installs the back end and a manual clock
//   int w = ui.WaitWindow("Provincias");
//   ui.Type(w, "?PRO:Nombre", "Chaco");
//   ui.Press(w, "?OK");
//   ui.WaitClosed(w);
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/clock.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/control.h"
#include "runtime/ui/dialogs.h"

namespace merix::rt {

class HeadlessBackend;

class HeadlessDriver {
 public:
  // Installs the headless back end and `clock` as the program's clock (its own manual clock, on
  // 1 January 2026 at noon, when none is given). Both are put back when the driver ends.
  explicit HeadlessDriver(core::ManualTimeSource* clock = nullptr);
  ~HeadlessDriver();
  HeadlessDriver(const HeadlessDriver&) = delete;
  HeadlessDriver& operator=(const HeadlessDriver&) = delete;

  // ---- windows ----
  // The newest open window with that title, waiting for it to open; 0 when it does not.
  int WaitWindow(std::string_view title, std::chrono::milliseconds timeout = kWait);
  bool WaitClosed(int window, std::chrono::milliseconds timeout = kWait);
  bool IsOpen(int window) const;
  // Waits until the thread that owns the window has handled every event for its innermost
  // window and flushed (it waits in its loop again).
  bool Settle(int window, std::chrono::milliseconds timeout = kWait);

  // ---- reading ----
  WindowState Window(int window) const;
  ControlState Control(int window, std::string_view name) const;
  std::string Text(int window, std::string_view name) const { return Control(window, name).text; }
  std::string Value(int window, std::string_view name) const { return Control(window, name).value; }
  bool Enabled(int window, std::string_view name) const;  // and its window takes input
  std::string FocusName(int window) const;
  std::vector<Sound> Sounds() const;
  int Flushes(int window) const;
  // How many flushes showed the wait cursor over the window (WindowState::busy).
  int BusyFlushes(int window) const;

  // ---- input ----
  // Gives the control the focus, leaves `text` in it and accepts it (the loop stores the text in
  // the control's variable through its picture).
  void Type(int window, std::string_view name, std::string_view text);
  // Presses a button or menu item, toggles a check box, chooses a radio.
  void Press(int window, std::string_view name);
  // Gives the control the focus and selects `length` characters of its text from `from`
  // (0-based; -1: to the end), for the "&Edición" menu to cut, copy or paste over.
  void SelectText(int window, std::string_view name, int from = 0, int length = -1);
  void PickRow(int window, std::string_view name, int row);
  // A click on a row of a list with the right button (the list's owner opens its popup), or a
  // double click with the left (accepted, as the Qt list reports it).
  void RightClickRow(int window, std::string_view name, int row) {
    ClickRow(window, name, row, true, false);
  }
  void DoubleClickRow(int window, std::string_view name, int row) {
    ClickRow(window, name, row, false, true);
  }
  // Chooses an entry of a drop list or combo by its text; the control takes the entry's value.
  void Choose(int window, std::string_view name, std::string_view choice);
  // Presses a spin box's arrows `steps` times (negative: down): each step changes its value by one
  // within its range and tells the window the new value.
  void StepSpin(int window, std::string_view name, int steps);
  // Brings tab number `tab` (1-based) of a sheet to the front.
  void PickTab(int window, std::string_view sheet, int tab);
  // Any other event of a control: the list's scroll and page events, for instance.
  void Send(int window, std::string_view name, int code);
  // One key, as the keyboard gives it to the focused control: an alerted key becomes an alert
  // event; Tab and Shift+Tab move the focus; Enter presses a focused or default button.
  void Key(int window, int keycode);
  // Characters typed into the focused control; into a list, one Typed event per character
  // (Key(Backspace) on a list is one too). Esc that nothing alerted closes the window.
  void Keys(int window, std::string_view text);
  // The close box of the title bar.
  void CloseBox(int window);
  // The user moves or resizes the window (dialog units).
  void Move(int window, int x, int y);
  void Resize(int window, int width, int height, bool maximized = false);
  // A mouse click on a region at (x, y) inside it.
  void Click(int window, std::string_view name, int x = 0, int y = 0);

  // ---- the rest of the world ----
  // Moves the clock on and fires the timers that fall due.
  void AdvanceClock(std::chrono::milliseconds by);
  core::ManualTimeSource& Clock() { return *clock_; }
  void AnswerPopup(int choice);
  // The items of the last popup menu asked for ("Item|-|Item"); "" before any.
  std::string LastPopup() const;
  // The answer of the next font or colour dialog (without one it is cancelled): the font it
  // chooses, or the colour.
  void AnswerDialog(Font font, Color color = kNoColor);
  // The next file, save or folder dialog's answer (without one it is cancelled): the path the
  // user chose, as they typed or picked it.
  void AnswerFileDialog(std::string path);
  // The file, save and folder dialogs asked so far, oldest first, with the start each was given.
  std::vector<FileDialog> FileDialogsAsked() const;
  // The next print dialog's answer (without one it is cancelled): pages `from`..`to` (0: the
  // last), `copies`, printed to the PDF file `file` ("": to the printer the dialog opened at,
  // the one set up last).
  void AnswerPrintDialog(int from, int to, int copies, std::string file);
  // The next printer set-up's answer (without one it is cancelled): the printer, paper and
  // orientation chosen (an empty printer keeps the printer it opened at).
  void AnswerPrinterSetup(Printer chosen);
  // The printer, paper and orientation each printer set-up asked so far opened at, oldest first;
  // and each print dialog.
  std::vector<Printer> PrinterSetupsAsked() const;
  std::vector<Printer> PrintDialogsAsked() const;
  void SetClipboard(std::string text);
  // The arrangements of the frame's child windows asked for so far, oldest first.
  std::vector<Arrangement> Arrangements(int frame) const;
  // The window pictures asked for so far, oldest first, each as the window pictured followed by
  // the windows to be drawn over it.
  std::vector<std::vector<int>> WindowImagesAsked() const;

  static constexpr std::chrono::milliseconds kWait{5000};

 private:
  void ClickRow(int window, std::string_view name, int row, bool right, bool twice);
  std::shared_ptr<HeadlessBackend> backend_;
  core::ManualTimeSource* clock_;
  std::unique_ptr<core::ScopedTimeSource> clock_scope_;
};

}  // namespace merix::rt
