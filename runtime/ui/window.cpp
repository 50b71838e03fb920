#include "runtime/ui/window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "runtime/core/text.h"
#include "runtime/threads/context.h"
#include "runtime/threads/event_queue.h"
#include "runtime/threads/procedures.h"
#include "runtime/threads/timers.h"
#include "runtime/ui/message.h"
#include "runtime/ui/translator.h"

namespace merix::rt {
namespace {

std::atomic<int> g_next_window{1};

// ---- the process's open windows --------------------------------------------------------------

struct OpenWindowInfo {
  int thread = 0;
  WindowKind kind = WindowKind::Dialog;
};

struct Registry {
  std::mutex mutex;
  std::condition_variable cv;
  std::map<int, OpenWindowInfo> windows;
  std::map<int, int> refusals;  // window -> close requests it refused
  int active = 0;
};
Registry& registry() {
  static auto* r = new Registry();
  return *r;
}

// The thread's open windows, outermost first (a slot of the thread's context).
struct WindowStack {
  std::vector<Window*> windows;
};
WindowStack& Stack() {
  return CurrentThread().Slot<WindowStack>();
}

}  // namespace

bool ControlState::Focusable() const {
  switch (type) {
    case ControlType::Entry:
    case ControlType::Spin:
    case ControlType::Check:
    case ControlType::Radio:
    case ControlType::DropList:
    case ControlType::Combo:
    case ControlType::Text:
    case ControlType::Button:
    case ControlType::List:
      return enabled && !hidden;
    default:
      return false;
  }
}

Window::Window(WindowKind kind, std::string title) {
  state_.kind = kind;
  state_.title = std::move(title);
}

Window::~Window() {
  Close();
}

int Window::Add(ControlType type, std::string name, std::string text, int parent) {
  ControlState c;
  c.id = static_cast<int>(controls_.size()) + 1;
  c.type = type;
  c.name = std::move(name);
  c.text = std::move(text);
  c.parent = parent;
  controls_.push_back(std::move(c));
  bindings_.emplace_back();
  formats_.emplace_back();
  refused_.push_back(false);
  given_.push_back(false);
  touched_.push_back(false);
  Touch(controls_.size() - 1);
  return controls_.back().id;
}

void Window::Bind(int control, std::unique_ptr<Binding> binding) {
  Control(control);  // checks the number
  bindings_[control - 1] = std::move(binding);
  Display();
}

int Window::Find(std::string_view name) const {
  for (const auto& c : controls_)
    if (core::SameCaseFree(c.name, name)) return c.id;
  return 0;
}

ControlState& Window::Control(int id) {
  const ControlState& c = std::as_const(*this).Control(id);
  Touch(static_cast<std::size_t>(id - 1));
  return const_cast<ControlState&>(c);
}

const ControlState& Window::Control(int id) const {
  if (id < 1 || id > static_cast<int>(controls_.size()))
    throw std::out_of_range("La ventana \"" + state_.title + "\" no tiene el control " +
                            std::to_string(id));
  return controls_[id - 1];
}

void Window::Touch(std::size_t index) {
  if (touched_[index]) return;
  touched_[index] = true;
  touches_.push_back(index);
}

ControlState& Window::Control(std::string_view name) {
  int id = Find(name);
  if (id == 0)
    throw std::out_of_range("La ventana \"" + state_.title + "\" no tiene el control " +
                            std::string(name));
  return Control(id);
}

void Window::SetChoices(int control, std::string_view from) {
  ControlState& c = Control(control);
  c.choices.clear();
  c.choice_values.clear();
  for (const std::string& piece : core::SplitBars(from)) {
    if (!piece.empty() && piece.front() == '#' && !c.choices.empty()) {
      c.choice_values.back() = piece.substr(1);
    } else {
      c.choices.push_back(piece);
      c.choice_values.push_back(piece);
    }
  }
}

void Window::SetFormat(int control, std::string_view format) {
  ListFormat parsed = ParseListFormat(format);
  Control(control).format = std::string(format);
  formats_[control - 1] = std::move(parsed);
}

const ListFormat& Window::Format(int control) const {
  Control(control);
  return formats_[control - 1];
}

void Window::ClearAlerts() {
  state_.alerts.clear();
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].alerts.empty()) continue;
    controls_[i].alerts.clear();
    Touch(i);
  }
}

bool Window::Alerted(int control, int keycode) const {
  if (std::find(state_.alerts.begin(), state_.alerts.end(), keycode) != state_.alerts.end())
    return true;
  if (control < 1 || control > ControlCount()) return false;
  const auto& a = Control(control).alerts;
  return std::find(a.begin(), a.end(), keycode) != a.end();
}

void Window::SetTimer(int hundredths) {
  state_.timer = hundredths;
  if (open_) rt::SetTimer(state_.thread, state_.id, hundredths);
}

void Window::Select(int control) {
  std::as_const(*this).Control(control);  // checks the number
  state_.focus = control;
  select_ = control;
}

void Window::ChooseRadio(ControlState& option, const std::string& value) {
  if (option.value != value) {
    option.value = value;
    Touch(static_cast<std::size_t>(option.id - 1));
  }
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    ControlState& r = controls_[i];
    if (r.parent != option.id || r.type != ControlType::Radio) continue;
    bool checked = r.radio_value == value;
    if (r.checked == checked) continue;
    r.checked = checked;
    Touch(i);
  }
}

void Window::Display() {
  // Only what a variable changed is marked for the next flush.
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (!bindings_[i] || refused_[i]) continue;
    ControlState& c = controls_[i];
    switch (c.type) {
      case ControlType::Check: {
        bool checked = bindings_[i]->Display() == "1";
        if (c.checked == checked) break;
        c.checked = checked;
        Touch(i);
        break;
      }
      case ControlType::Option:
        ChooseRadio(c, bindings_[i]->Display());
        break;
      case ControlType::List:
        break;  // a list's variable follows the selection, it never leads
      default: {
        std::string shown = bindings_[i]->Display();
        if (c.value == shown) break;
        c.value = std::move(shown);
        Touch(i);
      }
    }
  }
}

// ---- life ---------------------------------------------------------------------------------------

void Window::Open() {
  if (open_) return;
  backend_ = CurrentBackend();
  state_.id = g_next_window.fetch_add(1);
  state_.thread = ThreadNumber();
  EventQueue& queue = ThreadQueue();
  // The thread's windows beneath this one stop taking input until it closes.
  for (Window* below : Stack().windows) {
    if (below->state_.enabled) {
      below->state_.enabled = false;
      below->Flush();
    }
  }
  Stack().windows.push_back(this);
  if (state_.default_position) {
    UiReply r = backend_->Ask(
        {RequestKind::DefaultPlacement, state_.id, {}, {}, state_.width, state_.height});
    state_.x = r.x;
    state_.y = r.y;
  }
  // The program's translator, attached at the opening (translator.h).
  state_.title = TranslateWindowText(state_.title);
  for (ControlState& c : controls_)
    if (!c.text.empty()) c.text = TranslateWindowText(c.text);
  if (state_.focus == 0) {
    for (const auto& c : controls_)
      if (c.Focusable()) {
        state_.focus = c.id;
        break;
      }
  }
  Display();
  open_ = true;
  {
    std::lock_guard lock(registry().mutex);
    registry().windows[state_.id] = {state_.thread, state_.kind};
    registry().active = state_.id;
  }
  WindowUpdate all = Changes(true);
  backend_->OpenWindow(all);
  Sent(all);
  queue.Post(WindowEvent(ev::OpenWindow, state_.id));
  if (state_.timer > 0) rt::SetTimer(state_.thread, state_.id, state_.timer);
}

// The controls that differ from what the back end last received (all of them when `all`), in the
// order of their numbers. Only the controls touched since the last flush can differ: a control
// changed and changed back is not sent, nor is a long list that was set to the rows it had.
WindowUpdate Window::Changes(bool all) {
  WindowUpdate u;
  u.window = state_;
  if (all) sent_.clear();
  sent_.resize(controls_.size());
  if (all) {
    u.controls = controls_;
    std::fill(given_.begin(), given_.end(), false);
  } else {
    std::sort(touches_.begin(), touches_.end());
    for (std::size_t i : touches_) {
      if (controls_[i] == sent_[i] && !given_[i]) continue;
      given_[i] = false;
      u.controls.push_back(controls_[i]);
    }
  }
  for (std::size_t i : touches_) touched_[i] = false;
  touches_.clear();
  u.pressed_keys = std::move(pressed_keys_);
  pressed_keys_.clear();
  u.select = all ? state_.focus : select_;
  u.taken = taken_;
  select_ = 0;
  return u;
}

void Window::Sent(WindowUpdate& u) {
  for (ControlState& c : u.controls) sent_[static_cast<std::size_t>(c.id - 1)] = std::move(c);
}

void Window::Flush() {
  if (!open_) return;
  Display();
  WindowUpdate u = Changes(false);
  backend_->UpdateWindow(u);
  Sent(u);
}

bool Window::ApplyValue(const Event& e) {
  if (e.code == ev::Selected && e.control > 0) state_.focus = e.control;
  if (e.control < 1 || e.control > ControlCount()) return true;
  ControlState& c = Control(e.control);
  if (e.code == ev::NewSelection && (c.type == ControlType::List || c.type == ControlType::Sheet))
    c.selected = e.row;
  if (!e.value) return true;
  std::string text = *e.value;
  switch (c.type) {
    case ControlType::Check:
      c.checked = text == "1";
      break;
    case ControlType::Option:
      ChooseRadio(c, text);
      break;
    default:
      c.value = text;
  }
  // What the back end shows now is the user's value, or an older one if a flush reached it after
  // the user gave this value: the control is sent again, so a handler that puts the value shown
  // before back (a refused login emptied) is shown, and so is a kept value a flush overwrote.
  given_[e.control - 1] = true;
  return TakeValue(e.control, text);
}

bool Window::TakeValue(int control, const std::string& text) {
  Binding* b = bindings_[control - 1].get();
  if (!b) return true;
  std::string error;
  refused_[control - 1] = false;
  if (b->Take(text, error)) return true;
  // The control keeps what the user typed, to be corrected, until it is accepted again.
  refused_[control - 1] = true;
  // The variable keeps its value; the user hears why and goes back to the control.
  Message(error.empty() ? "El valor ingresado no es válido." : error, "Dato no válido",
          kIconExclamation);
  Select(control);
  return false;
}

bool Window::TakeAgain(int control) {
  if (control < 1 || control > ControlCount() || !refused_[control - 1]) return true;
  return TakeValue(control, Control(control).value);
}

void Window::DropRefused(int control) {
  if (control >= 1 && control <= ControlCount()) refused_[control - 1] = false;
}

std::optional<Event> Window::Accept() {
  if (!open_) return std::nullopt;
  EventQueue& queue = ThreadQueue();
  // The end's own close request comes after what the back end handed over from the window
  // (RequestProgramEnd): until then, and while any of it waits, the window takes its events.
  if (ProgramEnding() && !end_seen_ && ProgramEndDelivered() && !queue.HasEventFor(state_.id)) {
    end_seen_ = true;
    return WindowEvent(ev::CloseDown, state_.id);
  }
  if (end_seen_) {  // the program is ending: the window closes whatever its handlers said
    Close();
    return std::nullopt;
  }
  for (;;) {
    // Keys typed ahead on a list are taken one after the other before the list is shown again:
    // each page in between would be replaced before it could be seen.
    if (typed_ == 0 || !queue.NextIs(state_.id, ev::Typed, typed_)) Flush();
    std::optional<Event> e = queue.Take(state_.id);
    if (!e) continue;
    typed_ = e->code == ev::Typed ? e->control : 0;
    taken_ = std::max(taken_, e->serial);
    if (e->code == ev::CloseDown && ProgramEnding()) end_seen_ = true;
    if (!ApplyValue(*e)) continue;
    if (e->code == ev::CloseDown || e->code == ev::CloseWindow) {
      // Noted as refused unless the handlers close the window before the next turn.
      std::lock_guard lock(registry().mutex);
      ++registry().refusals[state_.id];
    }
    return e;
  }
}

void Window::Close() {
  if (!open_) return;
  open_ = false;
  rt::RemoveTimer(state_.id);
  ThreadQueue().Discard(state_.id);
  backend_->CloseWindow(state_.id);
  auto& stack = Stack().windows;
  std::erase(stack, this);
  if (!stack.empty() && !stack.back()->state_.enabled) {
    stack.back()->state_.enabled = true;
    stack.back()->Flush();
  }
  {
    std::lock_guard lock(registry().mutex);
    registry().windows.erase(state_.id);
    registry().refusals.erase(state_.id);
    if (registry().active == state_.id) registry().active = stack.empty() ? 0 : stack.back()->Id();
  }
  registry().cv.notify_all();
}

void Window::Post(int code, int control) {
  Event e;
  e.code = code;
  e.window = state_.id;
  e.control = control;
  if (open_) PostToThread(state_.thread, std::move(e));
}

int Popup(std::string_view items) {
  UiRequest r;
  r.kind = RequestKind::Popup;
  r.window = ActiveWindow();
  r.text = std::string(items);
  return CurrentBackend()->Ask(r).number;
}

std::string ClipboardText() {
  UiRequest r;
  r.kind = RequestKind::ClipboardGet;
  return CurrentBackend()->Ask(r).text;
}

void SetClipboardText(std::string_view text) {
  UiRequest r;
  r.kind = RequestKind::ClipboardSet;
  r.text = std::string(text);
  CurrentBackend()->Ask(r);
}

bool PostToWindow(int window, Event event) {
  int thread = 0;
  {
    std::lock_guard lock(registry().mutex);
    auto it = registry().windows.find(window);
    if (it == registry().windows.end()) return false;
    thread = it->second.thread;
  }
  event.window = window;
  return PostToThread(thread, std::move(event));
}

// ---- the open windows of the process ----------------------------------------------------------

int ActiveWindow() {
  std::lock_guard lock(registry().mutex);
  return registry().active;
}

int ActiveWindowThread() {
  std::lock_guard lock(registry().mutex);
  auto it = registry().windows.find(registry().active);
  return it == registry().windows.end() ? 0 : it->second.thread;
}

void NoteActiveWindow(int window) {
  std::lock_guard lock(registry().mutex);
  if (registry().windows.count(window)) registry().active = window;
}

bool AnyWindowOtherThanFrame() {
  std::lock_guard lock(registry().mutex);
  for (const auto& [id, info] : registry().windows)
    if (info.kind != WindowKind::MdiFrame) return true;
  return false;
}

std::vector<int> WindowsOfThread(int thread) {
  std::lock_guard lock(registry().mutex);
  std::vector<int> out;  // window numbers grow with time, so the map's order is outermost first
  for (const auto& [id, info] : registry().windows)
    if (info.thread == thread) out.push_back(id);
  return out;
}

namespace {

// The back end hands over what was typed into the window's focused control before the close
// request, as Esc and the close box do, so the window's close handling sees the text (a form's
// "save the changes?" question). A window the back end does not show gets the request alone.
void AskToCloseDown(int window) {
  UiRequest r;
  r.kind = RequestKind::CloseDown;
  r.window = window;
  if (CurrentBackend()->Ask(r).number != 1) PostToWindow(window, WindowEvent(ev::CloseDown));
}

// The program's end asks every open window to close as the frame's close does, innermost first,
// so that each one gets what was typed into it before its close request.
void HandOverBeforeTheEnd() {
  if (!CurrentBackend()) return;
  std::vector<int> windows;
  {
    std::lock_guard lock(registry().mutex);
    for (const auto& [id, info] : registry().windows) windows.push_back(id);
  }
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) AskToCloseDown(*it);
}

[[maybe_unused]] const bool g_hand_over_installed = [] {
  SetProgramEndHandOver(HandOverBeforeTheEnd);
  return true;
}();

}  // namespace

namespace {

std::mutex g_translator_mutex;
TextTranslation g_translator;  // guarded by g_translator_mutex

}  // namespace

void SetWindowTranslator(TextTranslation translate) {
  std::lock_guard lock(g_translator_mutex);
  g_translator = std::move(translate);
}

std::string TranslateWindowText(std::string_view text) {
  TextTranslation translate;
  {
    std::lock_guard lock(g_translator_mutex);
    translate = g_translator;
  }
  return translate ? translate(text) : std::string(text);
}

bool CloseOtherThreadsWindows(int timeout_ms) {
  int me = ThreadNumber();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::vector<int> threads;
  {
    std::lock_guard lock(registry().mutex);
    for (const auto& [id, info] : registry().windows)
      if (info.thread != me &&
          std::find(threads.begin(), threads.end(), info.thread) == threads.end())
        threads.push_back(info.thread);
  }
  std::sort(threads.begin(), threads.end());
  // One window at a time, innermost first: a window whose user chooses to stay leaves no close
  // request behind for the windows beneath it.
  for (int thread : threads) {
    auto queue = FindThreadQueue(thread);
    for (;;) {
      std::vector<int> windows = WindowsOfThread(thread);
      if (windows.empty()) break;
      int w = windows.back();
      int refusals_before = 0;
      {
        std::lock_guard lock(registry().mutex);
        refusals_before = registry().refusals[w];
      }
      AskToCloseDown(w);
      // Closed, or back in its loop with the request handled and still open: refused.
      for (;;) {
        {
          std::lock_guard lock(registry().mutex);
          if (!registry().windows.count(w)) break;
          if (registry().refusals[w] > refusals_before && queue && queue->WaitingWindow() == w &&
              !queue->HasEventFor(w))
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
  }
  return true;
}

}  // namespace merix::rt
