// Events and key codes of the window runtime, with the runtime's own numbers: an event is what an
// ACCEPT loop takes from its thread's queue (a control accepted, a key alerted, a timer, a post
// from another thread); key codes are the virtual-key number plus Shift 0x100, Ctrl 0x200 and
// Alt 0x400 (Ctrl+B is 578, Shift+Enter 269). The queues themselves live in event_queue.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace merix::rt {

namespace ev {
// Events of one control.
inline constexpr int Accepted = 1;
inline constexpr int NewSelection = 2;
inline constexpr int ScrollUp = 3;
inline constexpr int ScrollDown = 4;
inline constexpr int PageUp = 5;
inline constexpr int PageDown = 6;
inline constexpr int ScrollTop = 7;
inline constexpr int ScrollBottom = 8;
inline constexpr int Locate = 9;
inline constexpr int MouseDown = 10;
inline constexpr int MouseUp = 11;
inline constexpr int MouseIn = 12;
inline constexpr int MouseOut = 13;
inline constexpr int MouseMove = 14;
inline constexpr int AlertKey = 16;
inline constexpr int TabChanging = 22;
// Characters typed into a list (Event::value), or Backspace (Event::keycode 8) on it: what a
// list's locator takes.
inline constexpr int Typed = 24;
// The rows a list shows whole (Event::row) changed: the list was resized, or its font changed. The
// back end posts it once the list is in sight, and again whenever that number changes.
inline constexpr int RowsShown = 26;
inline constexpr int Selected = 257;  // a control took the focus
// Events of the window.
inline constexpr int CloseWindow = 513;
inline constexpr int CloseDown = 514;
inline constexpr int OpenWindow = 515;
inline constexpr int LoseFocus = 517;
inline constexpr int GainFocus = 518;
inline constexpr int Timer = 523;
inline constexpr int Moved = 544;
inline constexpr int Sized = 545;
inline constexpr int Completed = 549;
// Events a procedure posts to itself or to another thread: User and above.
inline constexpr int User = 1024;

// True for the events that belong to one control (its number travels in Event::control).
inline bool IsFieldEvent(int code) {
  return code < 256 || code == Selected;
}
}  // namespace ev

namespace key {
inline constexpr int Shift = 0x100;
inline constexpr int Ctrl = 0x200;
inline constexpr int Alt = 0x400;
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Enter = 13;
inline constexpr int Esc = 27;
inline constexpr int Space = 32;
inline constexpr int PgUp = 33;
inline constexpr int PgDn = 34;
inline constexpr int End = 35;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Delete = 46;
inline constexpr int F1 = 112;
inline constexpr int F2 = 113;
inline constexpr int F3 = 114;
inline constexpr int F4 = 115;
inline constexpr int F12 = 123;
inline constexpr int ShiftEnter = Shift + Enter;  // 269
inline constexpr int CtrlB = Ctrl + 'B';          // 578
inline constexpr int CtrlQuote = Ctrl + 222;      // 734, Ctrl+'
}  // namespace key

struct Event {
  int code = 0;
  int window = 0;   // the window it is for; 0: the innermost window of the thread
  int control = 0;  // the control of a field event; 0 for window events
  int keycode = 0;  // the key of an alert event
  int row = 0;      // the row picked in a list (1-based), or the mouse position's row
  int x = 0;  // mouse position in a region; the new place (Moved) or size (Sized) of the window
  int y = 0;
  // The control's new value as the user left it, when the event carries one. The ACCEPT loop
  // stores it in the control and its variable before the handlers run.
  std::optional<std::string> value;
  // The back end's number of this piece of the user's input to the window (1, 2, ... per window;
  // 0 when it numbers none). Typing held after an alerted key is released by a flush only once
  // the owner has taken the event it was held for.
  std::uint64_t serial = 0;
};

inline Event WindowEvent(int code, int window = 0) {
  Event e;
  e.code = code;
  e.window = window;
  return e;
}
inline Event FieldEvent(int code, int control, int window = 0) {
  Event e = WindowEvent(code, window);
  e.control = control;
  return e;
}

}  // namespace merix::rt
