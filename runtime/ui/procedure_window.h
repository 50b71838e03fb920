// ProcedureWindow: one procedure's window and its controller. It owns the window, so a procedure
// that derives from it builds its controls in its own constructor. Run is Init, the ACCEPT loop and
// Kill; each event goes through HandleEvent to the handler of its kind, which a procedure
// overrides. It also keeps the buttons that close the window with a response, the OK control,
// and restores and saves the window's place ("maximize", "xpos", "ypos", "height", "width") in
// the procedure's section of the program INI.
//
// Handlers answer a level: kLevelBenign goes on, kLevelNotify consumes the event (nothing else
// handles it), any other non-zero answer of Init keeps the window from opening.
#pragma once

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
  std::vector<std::pair<int, int>> button_responses_;
  std::vector<WindowComponent*> components_;
};

}  // namespace merix::rt
