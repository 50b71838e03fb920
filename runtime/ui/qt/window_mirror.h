// One window model mirrored as Qt widgets on the UI server thread: the window itself (a top-level
// dialog, an MDI child inside the frame, or the MDI frame), its menus, toolbar, status bar and
// controls, placed in the window's dialog units. It applies each flush of the model and turns what
// the user does into events posted to the owning thread, with the control's new value. The
// keyboard hold (after an alerted key or an accepted field, until the owner's next flush) is kept
// here; the UI server's key filter consults it. Everything here runs on the UI server thread.
#pragma once

#include <QFont>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "runtime/threads/events.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/qt/fonts.h"

class QAction;
class QButtonGroup;
class QInputEvent;
class QKeyEvent;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QStatusBar;
class QLabel;
class QTabBar;
class QToolBar;

namespace merix::rt::qt {

class ExposeWatch;
class ListControl;
class UiServer;

// The widgets of one control.
struct ControlWidgets {
  ControlState state;
  QPointer<QWidget> widget;       // null for menus and items
  QPointer<QMenu> menu;           // menus
  QPointer<QAction> action;       // menus, items and the toolbar's controls
  QButtonGroup* group = nullptr;  // option groups
  ListControl* list = nullptr;    // lists
  QTabBar* tabs = nullptr;        // sheets
  bool edited = false;            // the user changed the text since it was last accepted
};

class WindowMirror {
 public:
  WindowMirror(UiServer& server, const WindowUpdate& update, QMdiArea* mdi, QWidget* owner);
  ~WindowMirror();
  WindowMirror(const WindowMirror&) = delete;
  WindowMirror& operator=(const WindowMirror&) = delete;

  void Update(const WindowUpdate& update);

  int Id() const { return state_.id; }
  const WindowState& State() const { return state_; }
  QWidget* Top() const;  // what the window system shows: the top-level or the MDI sub-window
  // The window of the same thread that opened this one (a form over its browse, a message over
  // its form): the window manager keeps this one above it.
  void StandAbove(QWidget* raiser) { raiser_ = raiser; }
  QWidget* Body() const { return body_; }          // menus, toolbar, client area and status bar
  QMdiArea* MdiArea() const { return mdi_area_; }  // the frame's; null for other windows
  QFont WindowFont() const { return font_; }
  DialogUnits Units() const { return DialogUnits(font_); }
  // The control shown by `widget` or one of its parents inside this window; 0 for none.
  int ControlOf(const QWidget* widget) const;
  QWidget* Widget(int control) const;
  const ControlState* Control(int control) const;
  int Find(std::string_view name) const;
  int Focus() const { return focus_; }

  // ---- user input ----
  void PostWindow(int code);
  void PostField(int code, int control, std::optional<std::string> value = {}, int keycode = 0,
                 int row = 0, int x = 0, int y = 0);
  // The field's current text as the user left it.
  std::string CurrentValue(int control) const;
  void NoteEdited(int control);
  bool Edited(int control) const;
  // The focused control loses the focus (or Enter accepts it): an edited text is accepted.
  void Leave(int control);
  // The user moved the focus to `control` (0 for none of ours).
  void UserFocus(int control);
  // The mouse entered (or left) the control's widget.
  void Hover(int control, bool inside);
  // The menu bar's highlight moved (the mouse or the keyboard, in the bar or in an open menu).
  void MenuHighlight();
  // The default button, 0 for none.
  int DefaultButton() const;
  // The button whose own key is `keycode`, 0 for none.
  int ButtonForKey(int keycode) const;
  bool Alerted(int keycode) const;
  void Press(int control);                // a button, an item: Accepted, and the keyboard is held
  void SheetChanged(int sheet, int tab);  // the user chose another tab (1-based)

  // ---- the keyboard hold ----
  bool Holding() const { return hold_; }
  void Hold();
  // Keeps a key press (typed later where the focus is then) or a mouse button event (given later
  // to the widget it was for), so the user's input keeps its order.
  void Keep(const QInputEvent& event, QWidget* target);
  void Release();

  bool Applying() const { return applying_ > 0; }
  // Set just before the mirror is destroyed: close events are then the program's own.
  void MarkClosing() { closing_ = true; }
  bool Closing() const { return closing_; }
  void UserClosed();  // the close box
  // The user moved, resized, maximised or restored the window: the model learns the place and
  // size that the window takes again when it opens (the normal ones while it is maximised).
  void UserGeometry();
  // Brings the window to the front with the keyboard on its focused control: now, or when its
  // owner enables it again.
  void TakeActivation();
  // A list's rows or columns moved: the entries laid over its cells follow them.
  void PlaceOverCells(int list);

 private:
  friend class ControlBuilder;
  void ApplyWindow(const WindowState& before, bool first);
  void ApplyControls(const std::vector<ControlState>& controls, bool first);
  void ApplyVisibility();
  void FlowLayout();
  // True when a text of a flow window now needs more room than the last flow gave it (a display
  // that opened empty and was given its text later).
  bool FlowOutgrown() const;
  void Buddies();
  void PlaceControl(ControlWidgets& cw);
  QWidget* ParentFor(const ControlState& c);
  // `parent` when it is this window's toolbar, else null.
  QToolBar* ToolbarOf(QWidget* parent) const;
  // The toolbar lays its controls out in their order: a wider gap before one is a separator.
  void ToolbarGap(QToolBar* toolbar, const ControlState& c);
  bool ShownByParents(const ControlState& c) const;
  void ApplyFocus(int control);
  void PlaceOnScreen();
  void FirstPlace();
  static QPoint InArea(const QMdiSubWindow& sub, QPoint at);
  void AllowResize();
  // Shows the top-level window (maximised when the model says so) at the place of its own area.
  void ShowTop();
  void FirstExposed();
  void ReportPlace(QPoint at);
  void ReportSize(QSize size, bool maximized);
  // The message of the control under the mouse, else of the control that has the keyboard; ""
  // for none.
  std::string ControlMessage() const;
  void ShowFocusMessage();
  void Show();
  void TypeKeys(const std::vector<int>& keys);
  void Activate();
  QPoint AreaOrigin() const;  // where home_area_ starts on the screen; (0, 0) for none

  UiServer& server_;
  WindowState state_;
  std::map<int, ControlWidgets> controls_;
  QPointer<QWidget> top_;       // the top-level or sub-window
  QPointer<QWidget> body_;      // our container
  QWidget* client_ = nullptr;   // controls are placed here, in window coordinates
  QWidget* toolbar_ = nullptr;  // controls of the toolbar are placed here
  int toolbar_end_ = 0;         // the right edge of the toolbar's last control, in dialog units
  QMenuBar* menubar_ = nullptr;
  ExposeWatch* expose_watch_ = nullptr;  // owned by the top-level
  QObject* hover_watch_ = nullptr;       // a HoverWatch, owned by the body
  QStatusBar* status_ = nullptr;
  std::vector<QLabel*> zones_;
  QMdiArea* mdi_area_ = nullptr;
  // A child window shown on its own keeps its place in the coordinates of the frame's area.
  QPointer<QMdiArea> home_area_;
  QPointer<QWidget> raiser_;  // see StandAbove
  bool activate_when_enabled_ = false;
  QFont font_;
  int focus_ = 0;
  int hover_ = 0;  // the control under the mouse
  int applying_ = 0;
  bool closing_ = false;
  bool shown_ = false;
  bool placed_ = false;              // the first show has fitted the window on the screen
  int opened_x_ = 0, opened_y_ = 0;  // the place the window opened with, in dialog units
  QTimer show_timer_;                // shows a window whose owner does not flush in time
  // The last place or size reported to the owner: its flushes carry its older geometry until it
  // has taken that event.
  std::uint64_t geometry_serial_ = 0;
  bool flow_ = false;  // laid out by Qt: the design gives no size
  // The keyboard hold.
  bool hold_ = false;
  std::uint64_t posted_ = 0;       // the input numbers given to the owner's events so far
  std::uint64_t hold_serial_ = 0;  // the event the keyboard is held for
  struct HeldInput {
    std::unique_ptr<QInputEvent> event;
    QPointer<QWidget> target;  // mouse events; null for keys
    bool mouse = false;
  };
  std::deque<HeldInput> held_;
  QTimer hold_timer_;
};

// The window and control a widget stands for (widget properties set by the mirror).
inline constexpr const char* kWindowProperty = "programWindow";
inline constexpr const char* kControlProperty = "programControl";

}  // namespace merix::rt::qt
