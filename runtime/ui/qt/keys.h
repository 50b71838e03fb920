// Key codes between Qt's key events and the runtime's numbers (the virtual-key number plus Shift
// 0x100, Ctrl 0x200 and Alt 0x400; see runtime/threads/events.h), both ways: user input becomes
// the code an alert or a button key is checked against, and the keys the program presses for the
// user become key events typed into the window.
#pragma once

#include <QKeyEvent>
#include <memory>

namespace merix::rt::qt {

// The runtime's code for a key press; 0 for keys it has no number for (a lone modifier).
//   Ctrl+B -> 578, Shift+Return -> 269, F12 -> 123, Backtab -> Shift+Tab (265)
int KeyCode(const QKeyEvent& event);

// The key press that gives `keycode`; null when the code has no key.
std::unique_ptr<QKeyEvent> KeyPressFor(int keycode);

}  // namespace merix::rt::qt
