// ProcedureWindow: one procedure's window and its controller. It owns the window, so a procedure
// that derives from it builds its controls in its own constructor. Run is Init, the ACCEPT loop and
// Kill; each event goes through HandleEvent to the handler of its kind, which a procedure
// overrides. It also keeps the buttons that close the window with a response, the OK control,
// and restores and saves the window's place ("maximize", "xpos", "ypos", "height", "width") in
// the procedure's section of the program INI.
//
// Handlers answer a level: kLevelBenign goes on, kLevelNotify consumes the event (nothing else
// handles it), any other non-zero answer of Init keeps the window from opening.
//
// For the windows that edit a record it also keeps the field history (a key that puts back a
// field's value from the last record completed), the record buffers to give back to the caller
// when the window ends, the question asked when a changed record is closed without completing it,
// and the check of all fields, which accepts every control again before the record is completed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/threads/events.h"
#include "runtime/ui/window.h"

namespace merix::rt {

inline constexpr int kLevelBenign = 0;
inline constexpr int kLevelUser = 1;
inline constexpr int kLevelProgram = 2;
inline constexpr int kLevelFatal = 3;
inline constexpr int kLevelCancel = 4;
inline constexpr int kLevelNotify = 5;

// What a caller asks of a window, and what the window answers.
inline constexpr int RequestInsert = 1;
inline constexpr int RequestChange = 2;
inline constexpr int RequestDelete = 3;
inline constexpr int RequestSelect = 4;
inline constexpr int RequestView = 6;
inline constexpr int ResponseCompleted = 1;
inline constexpr int ResponseCancelled = 2;

// Where windows keep their place between runs: the program INI (runtime/settings/identity.h)
// unless another store is installed (null puts the INI back).
class PlaceStore {
 public:
  virtual ~PlaceStore() = default;
  virtual std::optional<std::string> Get(std::string_view section, std::string_view key) = 0;
  virtual void Put(std::string_view section, std::string_view key, std::string_view value) = 0;
};
void SetPlaceStore(std::shared_ptr<PlaceStore> store);
std::shared_ptr<PlaceStore> CurrentPlaceStore();
// A store over one INI file, named as IniFile names it ("RPTPREV.INI").
std::shared_ptr<PlaceStore> IniPlaceStore(std::string ini);

// A window's place in design units, as `section` of a store keeps it: "maximize", "xpos",
// "ypos", "height" and "width". A blank key (the position reset blanks them) leaves the window
// where its design puts it; the size is kept only for a window that can be resized.
void RestoreWindowPlace(PlaceStore& store, std::string_view section, WindowState& s);
void SaveWindowPlace(PlaceStore& store, std::string_view section, const WindowState& s);
// The place and size the user gave the window (ev::Moved, ev::Sized) taken into its model, so
// that the next flush keeps them; false for any other event.
bool TakePlaceEvent(WindowState& s, const Event& e);

// Something a window carries along (the translator, the toolbar relay, the field history, a
// browse): it sees every event before the handlers, arms its keys with the window's, takes the
// control values on Update and is reset with the window on Refresh.
class WindowComponent {
 public:
  virtual ~WindowComponent() = default;
  // kLevelNotify consumes the event.
  virtual int TakeEvent(const Event&) { return 0; }
  virtual void ArmAlerts(Window&) {}
  virtual void Update() {}
  virtual void Reset() {}
};

// What a closing window asks when its record changed and was not completed.
enum class CloseQuestion {
  kNone,
  kSave,           // "¿ Desea guardar los cambios?": yes completes, no drops, cancel stays
  kConfirmCancel,  // "¿Desea Ud.cancelar?": yes drops, no stays
};

// The field history: a key (Ctrl+' by default) that puts into the focused control its field's
// value from the last record the window completed. The window hands it what to copy: `save`
// keeps the record as completed, `restore(field)` puts one field of that copy back and says
// whether there was one.
class FieldHistory : public WindowComponent {
 public:
  explicit FieldHistory(Window& window) : window_(window) {}
  void Init(int keycode, std::function<void()> save, std::function<bool(int field)> restore);
  void Add(int control, int field) { pairs_.emplace_back(control, field); }
  // Puts the focused control's field back; false when the control has no history.
  bool RestoreFocused();
  void Save() const {
    if (save_) save_();
  }
  int TakeEvent(const Event& e) override;
  void ArmAlerts(Window& w) override {
    if (keycode_) w.Alert(keycode_);
  }

 private:
  Window& window_;
  int keycode_ = 0;
  std::function<void()> save_;
  std::function<bool(int)> restore_;
  std::vector<std::pair<int, int>> pairs_;
};

class ProcedureWindow {
 public:
  // `procedure` names the window's section in the program INI; "" keeps no place.
  ProcedureWindow(WindowKind kind, std::string title, std::string procedure);
  virtual ~ProcedureWindow() = default;
  ProcedureWindow(const ProcedureWindow&) = delete;
  ProcedureWindow& operator=(const ProcedureWindow&) = delete;

  // Init, the loop, Kill. The response, ResponseCancelled when none was set.
  virtual int Run();

  virtual int Init();
  virtual int Kill();
  // Every event, first: dispatches to the handlers below.
  virtual int HandleEvent(const Event& e);
  virtual int OnAccepted(int control);
  virtual int OnSelected(int control);
  virtual int OnNewSelection(int control);
  virtual int OnFieldEvent(const Event& e);   // the other events of one control
  virtual int OnWindowEvent(const Event& e);  // every event the field handlers did not consume
  virtual int OnOpenWindow();
  // A close request (the close box, a close post, the program's end). Non-zero keeps it open.
  virtual int OnCloseWindow();
  virtual int OnTimer();
  virtual int OnCompleted();  // the OK control was pressed
  virtual void Refresh();     // after each event
  virtual int RunUpdate(int number, int request);
  virtual int PrimeRecord();
  virtual int PrepareRecord();  // PrimeRecord for an insert
  virtual int Update();         // hands the control values to the window's components
  // Completes the record (the OK control, yes at the save question): true when done, the
  // response then ResponseCompleted. The base saves the field history and sets the response.
  virtual bool Complete();

  // ---- the check of all fields ----
  // Accepts every control that takes input again, in control order, through OnAccepted, save
  // those the user cannot reach (hidden or disabled, or held by a hidden or disabled group); a
  // handler that keeps the user on its control (SelectAgain) ends the check there. True when
  // every control passed.
  bool AcceptAll();
  bool AcceptingAll() const { return accepting_all_; }
  // Puts the focus back on `control` and ends a check of all fields in progress. The answer of a
  // handler that keeps the user where they are.
  int SelectAgain(int control);

  // ---- record windows ----
  // The field history over the window's record; pairs of control and field number follow.
  void InitFieldHistory(int keycode, std::function<void()> save,
                        std::function<bool(int field)> restore);
  void AddFieldHistory(int control, int field) { history_.Add(control, field); }
  FieldHistory& History() { return history_; }
  // A caller's record buffer to give back when the window ends: `restore` puts it back as it is
  // now. Buffers are given back in reverse order at Kill.
  void AddBufferedFile(std::function<void()> restore);
  // The question of a close without completion while `changed` says the record changed (insert
  // and change requests only).
  void SetCloseQuestion(CloseQuestion question, std::function<bool()> changed);
  // Asks it when it applies: kLevelBenign to close, kLevelNotify to stay.
  int AskCloseQuestion();

  // Opens the window at the place it had when it last closed.
  void Open();
  // A window that places itself each time it opens keeps no place in the INI.
  void KeepPlace(bool keep) { keep_place_ = keep; }
  void AddButtonResponse(int control, int response);
  // Components are not owned; they must outlive the loop.
  void AddComponent(WindowComponent& component) { components_.push_back(&component); }
  // Alerts the keys of the window's components.
  void ArmAlerts();
  void SetOkControl(int control) { ok_control_ = control; }
  int OkControl() const { return ok_control_; }
  void SetResponse(int response) { response_ = response; }
  int Response() const { return response_; }
  void SetRequest(int request) { request_ = request; }
  int Request() const { return request_; }
  // Posts an event to this window (as the runtime's POST).
  void Post(int code, int control = 0) { window_.Post(code, control); }
  Window& GetWindow() { return window_; }
  const Window& GetWindow() const { return window_; }
  const std::string& Procedure() const { return procedure_; }

 private:
  void RestorePlace();
  void SavePlace();

  Window window_;
  std::string procedure_;
  int request_ = 0;
  int response_ = 0;
  int ok_control_ = 0;
  bool opened_ = false;
  bool keep_place_ = true;
  bool accepting_all_ = false;
  bool accept_all_stopped_ = false;
  FieldHistory history_{window_};
  bool history_on_ = false;
  std::vector<std::function<void()>> buffered_;
  CloseQuestion close_question_ = CloseQuestion::kNone;
  std::function<bool()> changed_;
  std::vector<std::pair<int, int>> button_responses_;
  std::vector<WindowComponent*> components_;
};

}  // namespace merix::rt
