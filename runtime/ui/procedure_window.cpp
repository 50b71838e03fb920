/*
 * Runs a window from opening to closing and carries its place from one run to the next. An event
 * goes from the accept loop to the components, then to the field handler, then to the window
 * handler, and an answer of kLevelNotify ends that path early. OK and response buttons do not
 * close the window themselves: they post events that come back through the loop to the close
 * handler. The response set on the way tells the close question whether the record was completed.
 * Places go through one shared store, whose pointer a mutex guards.
 */
#include "runtime/ui/procedure_window.h"

#include <charconv>
#include <mutex>

#include "runtime/settings/identity.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/context.h"
#include "runtime/ui/message.h"

namespace merix::rt {
namespace {

// An INI file where windows keep their place: the one named, or with no name the program INI of
// the identity in force when the place is read or written (not of the first window's time).
class IniPlaces : public PlaceStore {
 public:
  explicit IniPlaces(std::string ini = {}) : ini_(std::move(ini)) {}
  std::optional<std::string> Get(std::string_view section, std::string_view key) override {
    std::string value = Ini().Fetch(section, key, "");
    if (value.empty()) return std::nullopt;
    return value;
  }
  void Put(std::string_view section, std::string_view key, std::string_view value) override {
    // A place that cannot be saved costs the user nothing but the place: no message at closing.
    if (core::Outcome o = Ini().Update(section, key, value); !o)
      DebugOutput("No se pudo guardar la posición de " + std::string(section) + ": " + o.error);
  }

 private:
  IniFile Ini() const { return IniFile(ini_.empty() ? Identity().ini : ini_); }

  std::string ini_;
};

std::mutex g_store_mutex;
std::shared_ptr<PlaceStore> g_store;  // guarded by g_store_mutex

// Reads a whole decimal number or nothing: "-5" and " 120 " are taken, while "12px", "+5" and a
// number too large for an int give nullopt, so a damaged entry counts as a missing one.
std::optional<int> ReadInt(PlaceStore& store, std::string_view section, std::string_view key) {
  std::optional<std::string> text = store.Get(section, key);
  if (!text) return std::nullopt;
  std::string_view t = *text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (t.empty()) return std::nullopt;  // blanked by the window-position reset
  int value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

}  // namespace

void SetPlaceStore(std::shared_ptr<PlaceStore> store) {
  std::lock_guard lock(g_store_mutex);
  g_store = std::move(store);
}

std::shared_ptr<PlaceStore> IniPlaceStore(std::string ini) {
  return std::make_shared<IniPlaces>(std::move(ini));
}

// Hands out a shared pointer, so a store replaced by SetPlaceStore meanwhile lives until its last
// user is done. The lock covers the pointer only, not the Get and Put calls made through it.
std::shared_ptr<PlaceStore> CurrentPlaceStore() {
  std::lock_guard lock(g_store_mutex);
  if (!g_store) g_store = std::make_shared<IniPlaces>();
  return g_store;
}

ProcedureWindow::ProcedureWindow(WindowKind kind, std::string title, std::string procedure)
    : window_(kind, std::move(title)), procedure_(std::move(procedure)) {
  // Reads the member because the parameter of nearly the same name has already been moved from.
  window_.State().procedure = procedure_;
}

// Kill runs even when Init refuses, so buffers registered before the refusal are still given back.
// A response of 0 means none was set and can therefore not be returned as an answer.
int ProcedureWindow::Run() {
  if (Init() == kLevelBenign) {
    // An Init override may already have opened the window.
    if (!window_.IsOpen()) Open();
    while (auto e = window_.Accept()) HandleEvent(*e);
  }
  Kill();
  return response_ ? response_ : ResponseCancelled;
}

int ProcedureWindow::Init() {
  return kLevelBenign;
}

int ProcedureWindow::Kill() {
  // After an ordinary close the window is no longer open, so its place is not saved twice. A
  // window that was not opened through Open is left alone.
  if (opened_ && window_.IsOpen()) {
    SavePlace();
    window_.Close();
  }
  // The caller finds its buffers as it left them.
  for (auto it = buffered_.rbegin(); it != buffered_.rend(); ++it) (*it)();
  // Emptied so that a second Kill cannot put old contents over the caller's buffers again.
  buffered_.clear();
  return kLevelBenign;
}

void ProcedureWindow::Open() {
  if (window_.IsOpen()) return;
  // Has to come before the window opens, so that it opens with the stored place already in its
  // state.
  RestorePlace();
  window_.Open();
  opened_ = true;
}

int ProcedureWindow::HandleEvent(const Event& e) {
  int rv = kLevelBenign;
  for (WindowComponent* c : components_) {
    if (c->TakeEvent(e) == kLevelNotify) {
      if (window_.IsOpen()) Refresh();
      return kLevelNotify;
    }
  }
  if (ev::IsFieldEvent(e.code) && e.control) {
    switch (e.code) {
      case ev::Accepted:
        rv = OnAccepted(e.control);
        break;
      case ev::Selected:
        rv = OnSelected(e.control);
        break;
      case ev::NewSelection:
        rv = OnNewSelection(e.control);
        break;
      default:
        rv = OnFieldEvent(e);
    }
  }
  // The window handler's answer replaces the field handler's, so a field handler's level other
  // than kLevelNotify is not passed on.
  if (rv != kLevelNotify) rv = OnWindowEvent(e);
  // A handler may have closed the window, and then the components are not reset.
  if (window_.IsOpen()) Refresh();
  return rv;
}

// Response buttons are looked up before the OK control, and the first pair for a control wins. The
// response is set before the close is posted, because AskCloseQuestion reads it when that event
// arrives.
int ProcedureWindow::OnAccepted(int control) {
  for (auto [c, response] : button_responses_) {
    if (c != control) continue;
    SetResponse(response);
    Post(ev::CloseWindow);
    return kLevelNotify;
  }
  if (control == ok_control_ && ok_control_ != 0) {
    Post(ev::Completed);
    return kLevelNotify;
  }
  return kLevelBenign;
}

int ProcedureWindow::OnSelected(int) {
  return kLevelBenign;
}
int ProcedureWindow::OnNewSelection(int) {
  return kLevelBenign;
}
int ProcedureWindow::OnFieldEvent(const Event&) {
  return kLevelBenign;
}

int ProcedureWindow::OnWindowEvent(const Event& e) {
  switch (e.code) {
    case ev::OpenWindow:
      return OnOpenWindow();
    case ev::CloseWindow:
    case ev::CloseDown:
      // Any non-zero answer keeps the window open. The event counts as consumed either way.
      if (OnCloseWindow() == kLevelBenign) {
        SavePlace();
        window_.Close();
      }
      return kLevelNotify;
    case ev::Timer:
      return OnTimer();
    case ev::Completed:
      return OnCompleted();
    case ev::Moved:
    case ev::Sized:
      // Keeps the state current, since SavePlace writes from it.
      TakePlaceEvent(window_.State(), e);
      return kLevelBenign;
    default:
      return kLevelBenign;
  }
}

int ProcedureWindow::OnOpenWindow() {
  return kLevelBenign;
}
int ProcedureWindow::OnCloseWindow() {
  return AskCloseQuestion();
}
int ProcedureWindow::OnTimer() {
  return kLevelBenign;
}

// After a successful Complete the posted close finds ResponseCompleted and asks nothing. If
// Complete returns false no close is posted and the user stays in the window.
int ProcedureWindow::OnCompleted() {
  if (Complete()) Post(ev::CloseWindow);
  return kLevelBenign;
}

bool ProcedureWindow::Complete() {
  if (history_on_) history_.Save();
  SetResponse(ResponseCompleted);
  return true;
}

namespace {

// A control the user can reach: neither it nor the sheet, tab or group that holds it is hidden or
// disabled. One inside a disabled group cannot be typed in, so it has nothing to be accepted.
bool Reachable(const Window& window, int id) {
  // Climbs from the control through its parents: an entry 5 in group 3 on tab 2 has 5, 3 and 2
  // checked. A parent number outside 1 to ControlCount ends the climb, and the step limit ends it
  // even if parents form a circle.
  for (int at = id, steps = 0;
       at >= 1 && at <= window.ControlCount() && steps < window.ControlCount(); ++steps) {
    const ControlState& c = window.Control(at);
    if (c.hidden || !c.enabled) return false;
    at = c.parent;
  }
  return true;
}

}  // namespace

// Calls OnAccepted directly, so components and OnWindowEvent do not see these acceptances. Buttons
// are not among the types accepted, so the check cannot press OK by itself.
bool ProcedureWindow::AcceptAll() {
  accepting_all_ = true;
  accept_all_stopped_ = false;
  bool passed = true;
  for (int id = 1; id <= window_.ControlCount() && passed; ++id) {
    const ControlState& c = window_.Control(id);
    if (!Reachable(window_, id)) continue;
    switch (c.type) {
      case ControlType::Entry:
      case ControlType::Spin:
      case ControlType::Check:
      case ControlType::Option:
      case ControlType::DropList:
      case ControlType::Combo:
      case ControlType::Text:
        // A text the control's variable refused stops here, said again, until it is corrected.
        if (!window_.TakeAgain(id)) {
          passed = false;
          break;
        }
        OnAccepted(id);
        // The level OnAccepted returns is ignored here; a handler stops the check only by calling
        // SelectAgain.
        passed = !accept_all_stopped_;
        break;
      default:
        break;
    }
  }
  accepting_all_ = false;
  accept_all_stopped_ = false;
  return passed;
}

int ProcedureWindow::SelectAgain(int control) {
  window_.Select(control);
  // Outside a check the flag stays untouched, and the call only moves the focus and consumes the
  // event.
  if (accepting_all_) accept_all_stopped_ = true;
  return kLevelNotify;
}

void ProcedureWindow::InitFieldHistory(int keycode, std::function<void()> save,
                                       std::function<bool(int field)> restore) {
  history_.Init(keycode, std::move(save), std::move(restore));
  // A second call replaces the key and the callbacks but must not register the component again, or
  // it would be handled twice for each event.
  if (!history_on_) AddComponent(history_);
  history_on_ = true;
}

void ProcedureWindow::AddBufferedFile(std::function<void()> restore) {
  buffered_.push_back(std::move(restore));
}

void ProcedureWindow::SetCloseQuestion(CloseQuestion question, std::function<bool()> changed) {
  close_question_ = question;
  changed_ = std::move(changed);
}

// The cheap tests come first, so the changed callback runs only for an uncompleted insert or
// change. Without a callback the record counts as unchanged and the window closes without asking.
int ProcedureWindow::AskCloseQuestion() {
  if (close_question_ == CloseQuestion::kNone || response_ == ResponseCompleted)
    return kLevelBenign;
  if (request_ != RequestInsert && request_ != RequestChange) return kLevelBenign;
  if (!changed_ || !changed_()) return kLevelBenign;
  if (close_question_ == CloseQuestion::kConfirmCancel) {
    unsigned a = Message("¿Desea Ud.cancelar?", "Cambios no seran Realizados!", kIconQuestion,
                         button::Yes | button::No, button::No);
    return a == button::Yes ? kLevelBenign : kLevelNotify;
  }
  unsigned a = Message("¿ Desea guardar los cambios?", "Guardar Registro", kIconQuestion,
                       button::Yes | button::No | button::Cancel, button::Cancel);
  // Complete may refuse, and then the window stays open although the user chose to save.
  if (a == button::Yes) return Complete() ? kLevelBenign : kLevelNotify;
  if (a == button::No) return kLevelBenign;
  return kLevelNotify;
}

// ---- the field history ----------------------------------------------------------------------

void FieldHistory::Init(int keycode, std::function<void()> save,
                        std::function<bool(int field)> restore) {
  keycode_ = keycode;
  save_ = std::move(save);
  restore_ = std::move(restore);
}

// True means the control has a pair, even when there was no stored value to put back. The first
// pair for the control decides.
bool FieldHistory::RestoreFocused() {
  int focus = window_.Focus();
  for (auto [control, field] : pairs_) {
    if (control != focus) continue;
    if (restore_ && restore_(field)) window_.Display();
    return true;
  }
  return false;
}

int FieldHistory::TakeEvent(const Event& e) {
  if (e.code != ev::AlertKey || keycode_ == 0 || e.keycode != keycode_) return kLevelBenign;
  // The result is not needed: the history key is consumed whether or not the focused control has a
  // history.
  RestoreFocused();
  return kLevelNotify;
}

void ProcedureWindow::Refresh() {
  for (WindowComponent* c : components_) c->Reset();
}
int ProcedureWindow::RunUpdate(int, int) {
  return ResponseCancelled;
}
int ProcedureWindow::PrimeRecord() {
  return kLevelBenign;
}
int ProcedureWindow::PrepareRecord() {
  return request_ == RequestInsert ? PrimeRecord() : kLevelBenign;
}
int ProcedureWindow::Update() {
  // Components take their values before the window is displayed, so the display follows whatever
  // they changed.
  for (WindowComponent* c : components_) c->Update();
  window_.Display();
  return kLevelBenign;
}

void ProcedureWindow::ArmAlerts() {
  for (WindowComponent* c : components_) c->ArmAlerts(window_);
}

void ProcedureWindow::AddButtonResponse(int control, int response) {
  button_responses_.emplace_back(control, response);
}

// The place is kept in design units under the procedure's name.
void ProcedureWindow::RestorePlace() {
  if (!keep_place_ || procedure_.empty()) return;
  RestoreWindowPlace(*CurrentPlaceStore(), procedure_, window_.State());
}

void ProcedureWindow::SavePlace() {
  // A window that never went through Open has not read its stored place, and saving would
  // overwrite that with the design's values.
  if (!keep_place_ || procedure_.empty() || !opened_) return;
  SaveWindowPlace(*CurrentPlaceStore(), procedure_, window_.State());
}

void RestoreWindowPlace(PlaceStore& store, std::string_view section, WindowState& s) {
  auto x = ReadInt(store, section, "xpos");
  auto y = ReadInt(store, section, "ypos");
  // Position needs both numbers; with only one of them the design's placement stays.
  if (x && y) {
    s.x = *x;
    s.y = *y;
    s.default_position = false;
  }
  if (s.resizable || s.kind == WindowKind::MdiFrame || s.kind == WindowKind::MdiChild) {
    auto w = ReadInt(store, section, "width");
    auto h = ReadInt(store, section, "height");
    // Width and height also count only as a pair: a width of 400 with a height of 0 keeps the
    // design's size.
    if (w && h && *w > 0 && *h > 0) {
      s.width = *w;
      s.height = *h;
    }
    auto m = ReadInt(store, section, "maximize");
    if (m) s.maximized = *m != 0;
  }
}

// Writes the size for every window, including those whose size RestoreWindowPlace does not read
// back.
void SaveWindowPlace(PlaceStore& store, std::string_view section, const WindowState& s) {
  store.Put(section, "maximize", s.maximized ? "1" : "0");
  store.Put(section, "xpos", std::to_string(s.x));
  store.Put(section, "ypos", std::to_string(s.y));
  store.Put(section, "height", std::to_string(s.height));
  store.Put(section, "width", std::to_string(s.width));
}

bool TakePlaceEvent(WindowState& s, const Event& e) {
  if (e.code == ev::Moved) {
    s.x = e.x;
    s.y = e.y;
    s.default_position = false;
    return true;
  }
  if (e.code == ev::Sized) {
    // For a Sized event x and y carry the new width and height, and a value of "1" means
    // maximised; no value means not maximised.
    s.width = e.x;
    s.height = e.y;
    s.maximized = e.value && *e.value == "1";
    return true;
  }
  return false;
}

}  // namespace merix::rt
