#include "runtime/ui/headless/headless.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

#include "runtime/core/cp1252.h"
#include "runtime/core/date.h"
#include "runtime/core/text.h"
#include "runtime/threads/event_queue.h"
#include "runtime/threads/events.h"
#include "runtime/threads/timers.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/headless/headless_image.h"
#include "runtime/ui/metrics.h"
#include "runtime/ui/window.h"

namespace merix::rt {
namespace {

// Keyboard input waits for the owner's flush at most this long (by the program's clock).
constexpr auto kHoldLimit = std::chrono::seconds(2);

// One piece of keyboard input: a key, or typed characters.
struct Input {
  int keycode = 0;
  std::string text;
};

struct Mirror {
  WindowState state;
  std::map<int, ControlState> controls;
  bool open = true;
  bool hold = false;
  std::uint64_t posted = 0;       // the input numbers given to the owner's events so far
  std::uint64_t hold_serial = 0;  // the event the typing is held for
  core::SteadyTime hold_since;
  std::deque<Input> held;
  std::optional<std::string> edit;  // what the user typed into the focused control
  // The selection in the focused control's text: its first character and its length.
  std::optional<std::pair<std::size_t, std::size_t>> selection;
  int flushes = 0;
  int busy_flushes = 0;  // flushes that showed the wait cursor
  // Per control, the input number of the last row, value or check the user gave it: until the
  // owner has taken that input, what a flush shows of the control is older than what the user
  // gave, and the control keeps the user's.
  std::map<int, std::uint64_t> given;
};

bool HoldsText(const ControlState& c) {
  return c.type == ControlType::Entry || c.type == ControlType::Combo ||
         c.type == ControlType::Text;
}

bool IsFileDialog(int dialog) {
  return dialog == kDialogOpenFile || dialog == kDialogSaveFile || dialog == kDialogFolder;
}

}  // namespace

class HeadlessBackend : public Backend {
 public:
  // ---- called by the procedure threads ----
  void OpenWindow(const WindowUpdate& u) override {
    {
      Locked lock(*this);
      Mirror& m = mirrors_[u.window.id];
      m = Mirror();
      Apply(m, u);
      NoteActiveWindow(u.window.id);
    }
    cv_.notify_all();
  }

  void UpdateWindow(const WindowUpdate& u) override {
    {
      Locked lock(*this);
      auto it = mirrors_.find(u.window.id);
      if (it == mirrors_.end()) return;
      Mirror& m = it->second;
      Apply(m, u);
      ++m.flushes;
      if (u.window.busy) ++m.busy_flushes;
      for (int k : u.pressed_keys) ProcessKey(m, k);
      // A flush the owner made before taking the event the typing is held for is not its answer.
      if (u.taken >= m.hold_serial) Release(m);
    }
    cv_.notify_all();
  }

  void CloseWindow(int window) override {
    {
      Locked lock(*this);
      auto it = mirrors_.find(window);
      if (it != mirrors_.end()) it->second.open = false;
    }
    cv_.notify_all();
  }

  UiReply Ask(const UiRequest& request) override {
    Locked lock(*this);
    switch (request.kind) {
      case RequestKind::StandardDialog:
      case RequestKind::PrintDialog: {
        // Cancelled, unless the test gave this kind of dialog its answer.
        UiReply r;
        bool standard = request.kind == RequestKind::StandardDialog;
        bool file = standard && IsFileDialog(request.width);
        bool setup = standard && request.width == kDialogPrinterSetup;
        bool printer = setup || request.kind == RequestKind::PrintDialog;
        if (file) file_dialogs_.push_back(request);
        if (setup || printer)
          (setup ? printer_setups_ : print_dialogs_)
              .push_back({request.printer, request.file, request.paper, request.landscape});
        std::deque<UiReply>& answers = file    ? file_answers_
                                       : setup ? printer_answers_
                                               : dialog_answers_[request.kind];
        if (!answers.empty()) {
          r = answers.front();
          answers.pop_front();
        }
        // An answer that picks no printer keeps the one the dialog opened at.
        if (printer && r.number == 1 && r.text.empty() && r.file.empty()) {
          r.text = request.printer;
          r.file = request.file;
        }
        return r;
      }
      case RequestKind::Popup: {
        UiReply r;
        last_popup_ = request.text;
        if (!popup_answers_.empty()) {
          r.number = popup_answers_.front();
          popup_answers_.pop_front();
        }
        return r;
      }
      case RequestKind::ClipboardGet: {
        UiReply r;
        r.text = clipboard_;
        return r;
      }
      case RequestKind::ClipboardSet:
        clipboard_ = request.text;
        return {};
      case RequestKind::EditSelection: {
        UiReply r;
        auto it = mirrors_.find(request.window);
        if (it != mirrors_.end() && it->second.open)
          r.number = EditSelection(it->second, static_cast<EditAction>(request.width)) ? 1 : 0;
        return r;
      }
      case RequestKind::ArrangeChildren:
        arrangements_.push_back({request.window, static_cast<Arrangement>(request.width)});
        return {};
      case RequestKind::CloseDown: {
        UiReply r;
        auto it = mirrors_.find(request.window);
        if (it == mirrors_.end() || !it->second.open) return r;
        Leave(it->second);  // the text typed in the focused control reaches its owner first
        Send(it->second.state.thread, WindowEvent(ev::CloseDown, request.window));
        r.number = 1;
        return r;
      }
      case RequestKind::WindowShown: {
        UiReply r;
        auto it = mirrors_.find(request.window);
        if (it != mirrors_.end() && it->second.open) r.number = 1;
        return r;
      }
      case RequestKind::WindowImage: {
        // An open window has a picture; the file's extension names its format. The windows
        // drawn over it leave no mark on the small image: they are only noted.
        UiReply r;
        std::vector<int> asked{request.window};
        asked.insert(asked.end(), request.windows.begin(), request.windows.end());
        window_images_.push_back(std::move(asked));
        auto it = mirrors_.find(request.window);
        bool png = request.file.size() >= 4 &&
                   core::SameCaseFree(request.file.substr(request.file.size() - 4), ".png");
        if (it != mirrors_.end() && it->second.open && WriteHeadlessImage(request.file, png))
          r.number = 1;
        return r;
      }
      default:
        return FixedMetricsReply(request);
    }
  }

  void PlaySound(Sound sound) override {
    Locked lock(*this);
    sounds_.push_back(sound);
  }

  // ---- called by the driver ----
  std::mutex mutex_;
  std::condition_variable cv_;

  // Holds mutex_; the events decided meanwhile (Send) are posted after it is let go. Posted under
  // it, an event woke its thread while the lock was still held: on a busy or single processor the
  // thread ran at once, only to wait for the lock at its next flush.
  class Locked {
   public:
    explicit Locked(HeadlessBackend& b) : b_(b), lock_(b.mutex_) {}
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    ~Locked() {
      if (b_.outbox_.empty()) return;
      // Taken before the lock is let go, so that the events of two lockers keep their order.
      std::lock_guard posting(b_.post_mutex_);
      std::vector<std::pair<int, Event>> out;
      out.swap(b_.outbox_);
      lock_.unlock();
      // The events of one thread go together: keys typed at once are waiting all at once.
      for (std::size_t i = 0; i < out.size();) {
        std::vector<Event> same;
        const int thread = out[i].first;
        for (; i < out.size() && out[i].first == thread; ++i)
          same.push_back(std::move(out[i].second));
        PostToThread(thread, std::move(same));
      }
    }

   private:
    HeadlessBackend& b_;
    std::unique_lock<std::mutex> lock_;
  };
  // An event for `thread`, posted when the Locked that holds mutex_ ends.
  void Send(int thread, Event e) { outbox_.emplace_back(thread, std::move(e)); }
  std::vector<std::pair<int, Event>> outbox_;
  std::mutex post_mutex_;
  std::map<int, Mirror> mirrors_;
  std::vector<Sound> sounds_;
  std::map<RequestKind, std::deque<UiReply>> dialog_answers_;  // the next answers, by dialog
  std::deque<UiReply> file_answers_;                           // of the file and folder dialogs
  std::vector<UiRequest> file_dialogs_;                        // the file dialogs asked, in order
  std::deque<UiReply> printer_answers_;                        // of the printer set-up
  std::vector<Printer> printer_setups_;  // where each printer set-up asked opened, in order
  std::vector<Printer> print_dialogs_;   // where each print dialog asked opened, in order
  std::deque<int> popup_answers_;
  std::string last_popup_;
  std::string clipboard_;
  std::vector<std::pair<int, Arrangement>> arrangements_;  // frame, as asked, oldest first
  std::vector<std::vector<int>> window_images_;            // the window, then those over it

  Mirror& Open(int window) {
    auto it = mirrors_.find(window);
    if (it == mirrors_.end() || !it->second.open)
      throw std::logic_error("La ventana " + std::to_string(window) + " no está abierta");
    return it->second;
  }

  ControlState& Find(Mirror& m, std::string_view name) {
    for (auto& [id, c] : m.controls)
      if (core::SameCaseFree(c.name, name)) return c;
    throw std::logic_error("La ventana \"" + m.state.title + "\" no tiene el control " +
                           std::string(name));
  }

  // A control the user can reach: shown, enabled, inside an enabled window.
  ControlState& Reach(Mirror& m, std::string_view name) {
    if (!m.state.enabled)
      throw std::logic_error("La ventana \"" + m.state.title +
                             "\" está deshabilitada: otra ventana de su hilo está abierta");
    ControlState& c = Find(m, name);
    // The user's input brings the window to the front; a menu item of the frame leaves the
    // active child where it is.
    if (c.type != ControlType::Item) NoteActiveWindow(m.state.id);
    if (!c.enabled || c.hidden)
      throw std::logic_error("El control " + c.name + " está deshabilitado u oculto");
    return c;
  }

  void PostField(Mirror& m, int code, int control, std::optional<std::string> value = {},
                 int keycode = 0, int row = 0) {
    Event e = FieldEvent(code, control, m.state.id);
    e.value = std::move(value);
    e.keycode = keycode;
    e.row = row;
    e.serial = ++m.posted;
    Send(m.state.thread, std::move(e));
  }

  // The user picked a row of `control`, gave or chose its value, checked it or stepped it, by the
  // input just posted.
  void Given(Mirror& m, int control) { m.given[control] = m.posted; }

  // The focused control loses the focus: what was typed into it is accepted.
  void Leave(Mirror& m) {
    if (m.edit && m.state.focus) {
      m.controls[m.state.focus].value = *m.edit;
      PostField(m, ev::Accepted, m.state.focus, *m.edit);
    }
    m.edit.reset();
    m.selection.reset();
  }

  // Cut, copy or paste on the focused control's selection (without one, a paste goes in at the
  // end, where typing leaves the cursor); the text stays typed, accepted when the focus leaves.
  // A password entry gives nothing to the clipboard. False when the control holds no text.
  bool EditSelection(Mirror& m, EditAction action) {
    auto it = m.controls.find(m.state.focus);
    if (it == m.controls.end() || !HoldsText(it->second)) return false;
    const ControlState& c = it->second;
    std::u32string text = core::ToU32(m.edit.value_or(c.value));
    auto [from, length] = m.selection.value_or(std::pair{text.size(), std::size_t{0}});
    from = std::min(from, text.size());
    length = std::min(length, text.size() - from);
    if (action != EditAction::Paste) {
      if (length == 0 || c.password) return true;
      clipboard_ = core::ToUtf8(text.substr(from, length));
      if (action == EditAction::Copy || c.read_only) return true;
      text.erase(from, length);
    } else {
      if (c.read_only) return true;
      std::u32string pasted = core::ToU32(clipboard_);
      text.replace(from, length, pasted);
      from += pasted.size();
    }
    m.edit = core::ToUtf8(text);
    m.selection = std::pair{from, std::size_t{0}};
    return true;
  }

  void FocusOn(Mirror& m, int control) {
    if (m.state.focus == control) return;
    Leave(m);
    m.state.focus = control;
    PostField(m, ev::Selected, control);
  }

  void MoveFocus(Mirror& m, int step) {
    std::vector<int> order;
    for (const auto& [id, c] : m.controls)
      if (c.Focusable()) order.push_back(id);
    if (order.empty()) return;
    auto it = std::find(order.begin(), order.end(), m.state.focus);
    int index = it == order.end() ? -step : static_cast<int>(it - order.begin());
    int n = static_cast<int>(order.size());
    FocusOn(m, order[((index + step) % n + n) % n]);
  }

  bool Alerted(const Mirror& m, int keycode) const {
    const auto& a = m.state.alerts;
    if (std::find(a.begin(), a.end(), keycode) != a.end()) return true;
    auto it = m.controls.find(m.state.focus);
    if (it == m.controls.end()) return false;
    return std::find(it->second.alerts.begin(), it->second.alerts.end(), keycode) !=
           it->second.alerts.end();
  }

  void HoldFrom(Mirror& m) {
    m.hold = true;
    m.hold_serial = m.posted;
    m.hold_since = core::SteadyNow();
  }

  // One key as the window receives it; `m.hold` has been checked by the caller.
  void ProcessKey(Mirror& m, int keycode) {
    if (Alerted(m, keycode)) {
      PostField(m, ev::AlertKey, m.state.focus, m.edit, keycode);
      HoldFrom(m);
      return;
    }
    for (const auto& [id, c] : m.controls) {
      if (c.key == keycode && c.Focusable()) {
        Leave(m);
        PostField(m, ev::Accepted, id);
        HoldFrom(m);
        return;
      }
    }
    ControlState* focused = m.controls.count(m.state.focus) ? &m.controls[m.state.focus] : nullptr;
    switch (keycode) {
      case key::Tab:
        MoveFocus(m, 1);
        return;
      case key::Shift + key::Tab:
        MoveFocus(m, -1);
        return;
      case key::ShiftEnter:
        if (focused && focused->type == ControlType::Text) m.edit = m.edit.value_or("") + "\n";
        return;
      case key::Backspace:
        if (focused && focused->type == ControlType::List) {
          PostField(m, ev::Typed, focused->id, std::nullopt, key::Backspace);
          return;
        }
        if (m.edit && !m.edit->empty()) {
          std::u32string t = core::ToU32(*m.edit);
          t.pop_back();
          m.edit = core::ToUtf8(t);
        }
        return;
      case key::Enter: {
        if (focused && focused->type == ControlType::Button) {
          PostField(m, ev::Accepted, focused->id);
          HoldFrom(m);
          return;
        }
        if (focused && focused->type == ControlType::Text) {
          m.edit = m.edit.value_or("") + "\n";
          return;
        }
        for (const auto& [id, c] : m.controls) {
          if (c.type == ControlType::Button && c.is_default && c.Focusable()) {
            Leave(m);
            PostField(m, ev::Accepted, id);
            HoldFrom(m);
            return;
          }
        }
        return;
      }
      case key::Esc:
        // Unalerted, Esc closes any window but the frame, as the close box does.
        if (m.state.kind != WindowKind::MdiFrame && m.state.close_enabled) {
          Leave(m);  // the text typed in the focused control reaches its owner first
          Send(m.state.thread, WindowEvent(ev::CloseWindow, m.state.id));
        }
        return;
      default:
        return;
    }
  }

  // Characters typed into the focused control: a list hands each to its owner.
  void TypeText(Mirror& m, const std::string& text) {
    m.selection.reset();
    auto it = m.controls.find(m.state.focus);
    if (it == m.controls.end() || it->second.type != ControlType::List) {
      m.edit = m.edit.value_or("") + text;
      return;
    }
    for (char32_t ch : core::ToU32(text))
      PostField(m, ev::Typed, it->first, core::ToUtf8(std::u32string(1, ch)));
  }

  void Feed(Mirror& m, const Input& in) {
    if (m.hold && core::SteadyNow() - m.hold_since > kHoldLimit) Release(m);  // the owner is late
    if (m.hold) {
      m.held.push_back(in);
      return;
    }
    if (in.keycode)
      ProcessKey(m, in.keycode);
    else
      TypeText(m, in.text);
  }

 private:
  void Apply(Mirror& m, const WindowUpdate& u) {
    int focus = m.state.focus;
    m.state = u.window;
    m.state.focus = focus;
    if (u.select && u.select != focus) {
      m.edit.reset();
      m.state.focus = u.select;
    }
    for (const ControlState& c : u.controls) {
      ControlState& shown = m.controls[c.id];
      auto given = m.given.find(c.id);
      if (given != m.given.end() && given->second > u.taken) {
        ControlState sent = c;
        sent.selected = shown.selected;
        sent.value = shown.value;
        sent.checked = shown.checked;
        shown = std::move(sent);
      } else {
        shown = c;
      }
    }
    for (int id : u.removed) {
      m.controls.erase(id);
      m.given.erase(id);
    }
  }

  // The owner has flushed: the typing held since the alerted key goes on, where the focus is now.
  void Release(Mirror& m) {
    m.hold = false;
    while (!m.held.empty() && !m.hold) {
      Input in = m.held.front();
      m.held.pop_front();
      Feed(m, in);
    }
  }
};

// ---- the driver -------------------------------------------------------------------------------

HeadlessDriver::HeadlessDriver(core::ManualTimeSource* clock)
    : backend_(std::make_shared<HeadlessBackend>()), clock_(clock) {
  if (!clock_) {
    // One for the whole run, never destroyed: a timer of a window that a failed test left open
    // may still read it after the driver has gone.
    static auto* own = new core::ManualTimeSource(core::Date(1, 1, 2026), core::TimeValue(12, 0));
    own->Set(core::Date(1, 1, 2026), core::TimeValue(12, 0));
    clock_ = own;
  }
  clock_scope_ = std::make_unique<core::ScopedTimeSource>(*clock_);
  SetBackend(backend_);
}

HeadlessDriver::~HeadlessDriver() {
  SetBackend(nullptr);
  clock_scope_.reset();
}

int HeadlessDriver::WaitWindow(std::string_view title, std::chrono::milliseconds timeout) {
  std::unique_lock lock(backend_->mutex_);
  int found = 0;
  backend_->cv_.wait_for(lock, timeout, [&] {
    for (const auto& [id, m] : backend_->mirrors_)
      if (m.open && m.state.title == title) found = id;
    return found != 0;
  });
  return found;
}

bool HeadlessDriver::WaitClosed(int window, std::chrono::milliseconds timeout) {
  std::unique_lock lock(backend_->mutex_);
  return backend_->cv_.wait_for(lock, timeout, [&] {
    auto it = backend_->mirrors_.find(window);
    return it == backend_->mirrors_.end() || !it->second.open;
  });
}

bool HeadlessDriver::IsOpen(int window) const {
  HeadlessBackend::Locked lock(*backend_);
  auto it = backend_->mirrors_.find(window);
  return it != backend_->mirrors_.end() && it->second.open;
}

bool HeadlessDriver::Settle(int window, std::chrono::milliseconds timeout) {
  int thread = 0;
  {
    HeadlessBackend::Locked lock(*backend_);
    auto it = backend_->mirrors_.find(window);
    if (it == backend_->mirrors_.end()) return false;
    thread = it->second.state.thread;
  }
  auto queue = FindThreadQueue(thread);
  return !queue || queue->WaitIdle(timeout);
}

WindowState HeadlessDriver::Window(int window) const {
  HeadlessBackend::Locked lock(*backend_);
  auto it = backend_->mirrors_.find(window);
  if (it == backend_->mirrors_.end())
    throw std::logic_error("No hay ventana " + std::to_string(window));
  return it->second.state;
}

ControlState HeadlessDriver::Control(int window, std::string_view name) const {
  HeadlessBackend::Locked lock(*backend_);
  auto it = backend_->mirrors_.find(window);
  if (it == backend_->mirrors_.end())
    throw std::logic_error("No hay ventana " + std::to_string(window));
  return backend_->Find(it->second, name);
}

bool HeadlessDriver::Enabled(int window, std::string_view name) const {
  HeadlessBackend::Locked lock(*backend_);
  Mirror& m = backend_->Open(window);
  const ControlState& c = backend_->Find(m, name);
  return m.state.enabled && c.enabled;
}

std::string HeadlessDriver::FocusName(int window) const {
  HeadlessBackend::Locked lock(*backend_);
  Mirror& m = backend_->Open(window);
  auto it = m.controls.find(m.state.focus);
  return it == m.controls.end() ? std::string() : it->second.name;
}

std::vector<Sound> HeadlessDriver::Sounds() const {
  HeadlessBackend::Locked lock(*backend_);
  return backend_->sounds_;
}

int HeadlessDriver::Flushes(int window) const {
  HeadlessBackend::Locked lock(*backend_);
  return backend_->Open(window).flushes;
}

int HeadlessDriver::BusyFlushes(int window) const {
  HeadlessBackend::Locked lock(*backend_);
  auto it = backend_->mirrors_.find(window);
  return it == backend_->mirrors_.end() ? 0 : it->second.busy_flushes;
}

void HeadlessDriver::Type(int window, std::string_view name, std::string_view text) {
  HeadlessBackend::Locked lock(*backend_);
  Mirror& m = backend_->Open(window);
  ControlState& c = backend_->Reach(m, name);
  if (c.read_only) throw std::logic_error("El control " + c.name + " es de solo lectura");
  backend_->FocusOn(m, c.id);
  c.value = std::string(text);
  backend_->PostField(m, ev::Accepted, c.id, std::string(text));
  backend_->Given(m, c.id);
  backend_->HoldFrom(m);
}

void HeadlessDriver::Press(int window, std::string_view name) {
  HeadlessBackend::Locked lock(*backend_);
  Mirror& m = backend_->Open(window);
  ControlState& c = backend_->Reach(m, name);
  switch (c.type) {
    case ControlType::Check:
      backend_->FocusOn(m, c.id);
      c.checked = !c.checked;
      backend_->PostField(m, ev::Accepted, c.id, std::string(c.checked ? "1" : "0"));
      backend_->Given(m, c.id);
      break;
    case ControlType::Radio:
      backend_->FocusOn(m, c.id);
      backend_->PostField(m, ev::Accepted, c.parent, c.radio_value);
      break;
    case ControlType::Item:
      backend_->PostField(m, ev::Accepted, c.id);
      break;
    default:
      backend_->FocusOn(m, c.id);
      backend_->PostField(m, ev::Accepted, c.id);
  }
  backend_->HoldFrom(m);
}

void HeadlessDriver::SelectText(int window, std::string_view name, int from, int length) {
  HeadlessBackend::Locked lock(*backend_);
  Mirror& m = backend_->Open(window);
  ControlState& c = backend_->Reach(m, name);
  backend_->FocusOn(m, c.id);
  std::size_t size = core::ToU32(m.edit.value_or(c.value)).size();
  std::size_t start = std::min(static_cast<std::size_t>(std::max(from, 0)), size);
  std::size_t count = length < 0 ? size - start : static_cast<std::size_t>(length);
  m.selection = std::pair{start, std::min(count, size - start)};
}

void HeadlessDriver::PickRow(int window, std::string_view name, int row) {
  HeadlessBackend::Locked lock(*backend_);
  Mirror& m = backend_->Open(window);
  ControlState& c = backend_->Reach(m, name);
  if (row < 1 || row > static_cast<int>(c.rows.size()))
    throw std::logic_error("La lista " + c.name + " no tiene la fila " + std::to_string(row));
  backend_->FocusOn(m, c.id);
  c.selected = row;
  backend_->PostField(m, ev::NewSelection, c.id, std::nullopt, 0, row);
  backend_->Given(m, c.id);
}

void HeadlessDriver::ClickRow(int window, std::string_view name, int row, bool right, bool twice) {
  HeadlessBackend::Locked lock(*backend_);
  Mirror& m = backend_->Open(window);
  ControlState& c = backend_->Reach(m, name);
  if (row < 1 || row > static_cast<int>(c.rows.size()))
    throw std::logic_error("La lista " + c.name + " no tiene la fila " + std::to_string(row));
  backend_->FocusOn(m, c.id);
  if (c.selected != row) {
    c.selected = row;
    backend_->PostField(m, ev::NewSelection, c.id, std::nullopt, 0, row);
    backend_->Given(m, c.id);
  }
  int button = right ? 2 : 1;
  backend_->PostField(m, ev::MouseDown, c.id, std::nullopt, button, row);
  backend_->PostField(m, ev::MouseUp, c.id, std::nullopt, button, row);
  if (twice && !right) backend_->PostField(m, ev::Accepted, c.id, std::nullopt, button, row);
  backend_->HoldFrom(m);
}

void HeadlessDriver::Choose(int window, std::string_view name, std::string_view choice) {
  HeadlessBackend::Locked lock(*backend_);
  Mirror& m = backend_->Open(window);
  ControlState& c = backend_->Reach(m, name);
  auto it = std::find(c.choices.begin(), c.choices.end(), choice);
  if (it == c.choices.end())
    throw std::logic_error("La lista " + c.name + " no ofrece \"" + std::string(choice) + "\"");
  backend_->FocusOn(m, c.id);
  std::string value = c.choice_values[it - c.choices.begin()];
  c.value = value;
  backend_->PostField(m, ev::Accepted, c.id, value);
  backend_->Given(m, c.id);
  backend_->HoldFrom(m);
}

void HeadlessDriver::StepSpin(int window, std::string_view name, int steps) {
  HeadlessBackend::Locked lock(*backend_);
  Mirror& m = backend_->Open(window);
  ControlState& c = backend_->Reach(m, name);
  if (c.type != ControlType::Spin)
    throw std::logic_error("El control " + c.name + " no es un spin");
  backend_->FocusOn(m, c.id);
  int value = std::atoi(c.value.c_str());
  for (int i = 0; i < std::abs(steps); ++i) {
    int next = std::clamp(value + (steps > 0 ? 1 : -1), c.range_low, c.range_high);
    if (next == value) break;
    value = next;
    c.value = std::to_string(value);
    backend_->PostField(m, ev::NewSelection, c.id, c.value);
    backend_->Given(m, c.id);
  }
  backend_->HoldFrom(m);
}

void HeadlessDriver::PickTab(int window, std::string_view sheet, int tab) {
  HeadlessBackend::Locked lock(*backend_);
  Mirror& m = backend_->Open(window);
  ControlState& c = backend_->Reach(m, sheet);
  int count = 0;
  for (const auto& [id, t] : m.controls) count += t.parent == c.id && t.type == ControlType::Tab;
  if (tab < 1 || tab > count)
    throw std::logic_error("La hoja " + c.name + " no tiene la pestaña " + std::to_string(tab));
  backend_->PostField(m, ev::TabChanging, c.id);
  backend_->PostField(m, ev::NewSelection, c.id, std::to_string(tab), 0, tab);
}

void HeadlessDriver::Send(int window, std::string_view name, int code) {
  HeadlessBackend::Locked lock(*backend_);
  Mirror& m = backend_->Open(window);
  ControlState& c = backend_->Reach(m, name);
  backend_->PostField(m, code, c.id);
}

void HeadlessDriver::Key(int window, int keycode) {
  HeadlessBackend::Locked lock(*backend_);
  Mirror& m = backend_->Open(window);
  if (!m.state.enabled)
    throw std::logic_error("La ventana \"" + m.state.title + "\" está deshabilitada");
  backend_->Feed(m, {keycode, {}});
}

void HeadlessDriver::Keys(int window, std::string_view text) {
  HeadlessBackend::Locked lock(*backend_);
  Mirror& m = backend_->Open(window);
  if (!m.state.enabled)
    throw std::logic_error("La ventana \"" + m.state.title + "\" está deshabilitada");
  backend_->Feed(m, {0, std::string(text)});
}

void HeadlessDriver::CloseBox(int window) {
  HeadlessBackend::Locked lock(*backend_);
  Mirror& m = backend_->Open(window);
  if (!m.state.close_enabled) return;  // the greyed Close item does nothing
  backend_->Leave(m);                  // the text typed in the focused control reaches its owner
  backend_->Send(m.state.thread, WindowEvent(ev::CloseWindow, window));
}

void HeadlessDriver::Move(int window, int x, int y) {
  HeadlessBackend::Locked lock(*backend_);
  Mirror& m = backend_->Open(window);
  Event e = WindowEvent(ev::Moved, window);
  e.x = x;
  e.y = y;
  backend_->Send(m.state.thread, e);
}

void HeadlessDriver::Resize(int window, int width, int height, bool maximized) {
  HeadlessBackend::Locked lock(*backend_);
  Mirror& m = backend_->Open(window);
  Event e = WindowEvent(ev::Sized, window);
  e.x = width;
  e.y = height;
  e.value = maximized ? "1" : "0";
  backend_->Send(m.state.thread, e);
}

void HeadlessDriver::Click(int window, std::string_view name, int x, int y) {
  HeadlessBackend::Locked lock(*backend_);
  Mirror& m = backend_->Open(window);
  ControlState& c = backend_->Reach(m, name);
  Event e = FieldEvent(ev::MouseDown, c.id, window);
  e.x = x;
  e.y = y;
  backend_->Send(m.state.thread, e);
  e.code = ev::MouseUp;
  backend_->Send(m.state.thread, e);
  if (c.type == ControlType::Region) {
    e.code = ev::Accepted;
    backend_->Send(m.state.thread, e);
  }
}

void HeadlessDriver::AdvanceClock(std::chrono::milliseconds by) {
  clock_->Advance(by);
  PollTimers();
}

void HeadlessDriver::AnswerDialog(Font font, Color color) {
  UiReply r;
  r.number = 1;
  r.font = std::move(font);
  r.x = color;
  HeadlessBackend::Locked lock(*backend_);
  backend_->dialog_answers_[RequestKind::StandardDialog].push_back(std::move(r));
}

void HeadlessDriver::AnswerFileDialog(std::string path) {
  UiReply r;
  r.number = 1;
  r.file = std::move(path);
  HeadlessBackend::Locked lock(*backend_);
  backend_->file_answers_.push_back(std::move(r));
}

std::vector<FileDialog> HeadlessDriver::FileDialogsAsked() const {
  HeadlessBackend::Locked lock(*backend_);
  std::vector<FileDialog> asked;
  for (const UiRequest& r : backend_->file_dialogs_) {
    FileDialog d;
    d.kind = r.width == kDialogSaveFile ? FileDialog::Save
             : r.width == kDialogFolder ? FileDialog::Folder
                                        : FileDialog::Open;
    d.title = r.text;
    d.start = r.file;
    d.filter = r.filter;
    asked.push_back(std::move(d));
  }
  return asked;
}

void HeadlessDriver::AnswerPrintDialog(int from, int to, int copies, std::string file) {
  UiReply r;
  r.number = 1;
  r.x = from;
  r.y = to;
  r.height = copies;
  r.file = std::move(file);
  HeadlessBackend::Locked lock(*backend_);
  backend_->dialog_answers_[RequestKind::PrintDialog].push_back(std::move(r));
}

void HeadlessDriver::AnswerPrinterSetup(Printer chosen) {
  UiReply r;
  r.number = 1;
  r.text = std::move(chosen.device);
  r.file = std::move(chosen.file);
  r.paper = std::move(chosen.paper);
  r.landscape = chosen.landscape;
  HeadlessBackend::Locked lock(*backend_);
  backend_->printer_answers_.push_back(std::move(r));
}

std::vector<Printer> HeadlessDriver::PrinterSetupsAsked() const {
  HeadlessBackend::Locked lock(*backend_);
  return backend_->printer_setups_;
}

std::vector<Printer> HeadlessDriver::PrintDialogsAsked() const {
  HeadlessBackend::Locked lock(*backend_);
  return backend_->print_dialogs_;
}

void HeadlessDriver::AnswerPopup(int choice) {
  HeadlessBackend::Locked lock(*backend_);
  backend_->popup_answers_.push_back(choice);
}

std::string HeadlessDriver::LastPopup() const {
  HeadlessBackend::Locked lock(*backend_);
  return backend_->last_popup_;
}

std::vector<Arrangement> HeadlessDriver::Arrangements(int frame) const {
  HeadlessBackend::Locked lock(*backend_);
  std::vector<Arrangement> asked;
  for (const auto& [window, arrangement] : backend_->arrangements_)
    if (window == frame) asked.push_back(arrangement);
  return asked;
}

std::vector<std::vector<int>> HeadlessDriver::WindowImagesAsked() const {
  HeadlessBackend::Locked lock(*backend_);
  return backend_->window_images_;
}

void HeadlessDriver::SetClipboard(std::string text) {
  HeadlessBackend::Locked lock(*backend_);
  backend_->clipboard_ = std::move(text);
}

}  // namespace merix::rt
