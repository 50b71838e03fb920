// The window model: one window of a procedure thread with its controls and their properties, the
// ACCEPT loop that flushes changes to the back end and takes the window's events, and the rules
// between windows: a window opened on a thread disables that thread's windows beneath it until it
// closes (their events wait in the queue), while windows of other threads stay live.
//
// A Window is used only by the thread that opened it. Other threads reach it by posting events
// (PostToWindow). Controls are numbered from 1 in the order they are added and found by name.
//
//   Window w(WindowKind::Dialog, "Provincias");
//   int name = w.Add(ControlType::Entry, "?PRO:Nombre");
//   w.Bind(name, BindText(nombre));
//   w.Open();
//   while (auto e = w.Accept()) { ... }   // ends when the window closes
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/threads/events.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/binding.h"
#include "runtime/ui/control.h"

namespace merix::rt {

class Window {
 public:
  explicit Window(WindowKind kind, std::string title = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // ---- structure (before or after opening) ----
  int Add(ControlType type, std::string name, std::string text = {}, int parent = 0);
  void Bind(int control, std::unique_ptr<Binding> binding);
  // Binds through a picture and gives the control that picture.
  template <class T>
  void Bind(int control, T& variable, std::string picture) {
    Control(control).picture = picture;
    Bind(control, BindPicture(variable, std::move(picture)));
  }
  // The control of that name ("?Name", compared without regard to case), 0 when there is none.
  int Find(std::string_view name) const;
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  // The control's state; change it freely, the loop sends what changed at its next flush. Taking
  // it for change marks the control, and a flush compares only the marked controls with what the
  // back end last received: change it through a reference taken after the last flush, not one
  // kept from before.
  ControlState& Control(int id);
  const ControlState& Control(int id) const;
  ControlState& Control(std::string_view name);
  // The window's own state (title, place, status bar, alerts, ...), changed the same way.
  WindowState& State() { return state_; }
  const WindowState& State() const { return state_; }
  int Id() const { return state_.id; }

  // ---- common properties ----
  void SetChoices(int control, std::string_view from);   // "Text|#value|Text|#value" or "A|B"
  void SetFormat(int control, std::string_view format);  // list format; checked when set
  const ListFormat& Format(int control) const;
  void Alert(int keycode) { state_.alerts.push_back(keycode); }
  void Alert(int control, int keycode) { Control(control).alerts.push_back(keycode); }
  void ClearAlerts();
  bool Alerted(int control, int keycode) const;
  void SetTimer(int hundredths);
  void Select(int control);  // gives it the focus
  int Focus() const { return state_.focus; }
  // Presses a key for the user, as if typed: Tab moves the focus, Shift+Enter breaks a line.
  void PressKey(int keycode) { pressed_keys_.push_back(keycode); }
  // Re-reads the bound variables now (the loop does it at every flush too). A control whose text
  // its variable refused keeps that text, to be corrected.
  void Display();
  // Offers a refused text to its variable once more: true when it is taken now, or when none was
  // refused; false after telling the user why, the focus on the control. What completes a window
  // asks this of every control first, so no refused text is left behind unseen.
  bool TakeAgain(int control);
  // Gives up a refused text: the control shows its variable again at the next display.
  void DropRefused(int control);

  // ---- life ----
  bool IsOpen() const { return open_; }
  void Open();
  // Flushes, then waits for the next event for this window. Nothing once the window has closed.
  std::optional<Event> Accept();
  // Ends the loop: the next Accept returns nothing. Safe to call more than once.
  void Close();
  // Posts an event to this window through its thread's queue.
  void Post(int code, int control = 0);
  // Sends the changed properties to the back end now.
  void Flush();

 private:
  bool ApplyValue(const Event& e);
  bool TakeValue(int control, const std::string& text);
  void ChooseRadio(ControlState& option, const std::string& value);
  // Marks the control (by id - 1) as one the next flush compares with what was sent.
  void Touch(std::size_t index);
  WindowUpdate Changes(bool all);
  // Keeps what `u` sent as what the back end shows now.
  void Sent(WindowUpdate& u);

  WindowState state_;
  std::vector<ControlState> controls_;
  std::vector<ControlState> sent_;
  std::vector<bool> touched_;         // by control id - 1: changed since the last flush, maybe
  std::vector<std::size_t> touches_;  // the touched controls' indexes, in the order touched
  std::vector<std::unique_ptr<Binding>> bindings_;  // by control id - 1
  std::vector<ListFormat> formats_;                 // by control id - 1 (lists)
  std::vector<bool> refused_;  // by control id - 1: shows a text its variable refused
  std::vector<bool> given_;    // by control id - 1: the user gave a value since the last flush
  std::vector<int> pressed_keys_;
  int typed_ = 0;  // the control the event last taken typed a key on, 0 for other events
  int select_ = 0;
  std::uint64_t taken_ = 0;  // the highest input number taken (Event::serial)
  bool open_ = false;
  bool end_seen_ = false;
  std::shared_ptr<Backend> backend_;
};

// A popup menu at the mouse: items separated by "|", "-" for a line, an item that starts with
// "[name]" shown with that icon ("[total.ico]Totalizar "); the chosen item's number (separators
// not counted), 0 when the user chose none.
int Popup(std::string_view items);
std::string ClipboardText();
void SetClipboardText(std::string_view text);

// Posts an event to any open window of any thread; false when it is not open.
bool PostToWindow(int window, Event event);

// ---- the open windows of the process ----
// The thread that owns the active window (the one that has the user's attention); 0 for none.
int ActiveWindowThread();
int ActiveWindow();
// The back ends tell which window became active.
void NoteActiveWindow(int window);
// True while a window other than the MDI frame is open, on any thread.
bool AnyWindowOtherThanFrame();
// The open windows of thread `thread`, outermost first.
std::vector<int> WindowsOfThread(int thread);
// Asks every window of every other thread to close, thread by thread (lowest number first), one
// window at a time from each thread's innermost, and waits until they have closed. False when a
// window refused (a form whose user chose to stay; the windows beneath it are not asked) or
// `timeout_ms` passed: the caller then stays open.
bool CloseOtherThreadsWindows(int timeout_ms = 60000);

}  // namespace merix::rt
