// Where a top-level window or a child of the frame stands: the place and size of its first show
// (fitted on the screen or in the frame's area, as the program opens it), a title bar brought
// back onto a screen, and the place and size the user gives it, reported to the window's owner
// in dialog units. The rest of the mirror is in window_mirror.cpp.
#include <QApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QWindow>
#include <algorithm>

#include "runtime/threads/event_queue.h"
#include "runtime/ui/qt/window_mirror.h"

namespace merix::rt::qt {
namespace {

// What the window manager draws around a window: what it drew around a window already shown,
// else a title bar of the style's height.
QMargins FrameMargins() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    QRect inner = w->geometry(), outer = w->frameGeometry();
    if (inner.top() > outer.top())
      return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
              outer.bottom() - inner.bottom()};
  }
  return {0, QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0};
}

int TitleBarHeight() {
  return FrameMargins().top();
}

// True when one screen's free area shows the whole window with its frame.
bool Inside(const QRect& inner, const QMargins& frame) {
  QRect outer = inner.marginsAdded(frame);
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().contains(outer)) return true;
  return false;
}

}  // namespace

// The window became resizable (or stopped being) after it opened: its title bar's buttons and
// its status bar's grip follow.
void WindowMirror::AllowResize() {
  QWidget* top = top_.data();
  if (status_) status_->setSizeGripEnabled(state_.resizable);
  if (!top || !top->isWindow() || state_.kind == WindowKind::MdiFrame) return;
  top->setWindowFlag(Qt::WindowMinMaxButtonsHint, state_.resizable);
  if (shown_) ShowTop();  // changing the flags hides a shown window
}

// The place set through the geometry is the corner of the window's own area, and so is the one
// reported and stored. The window system must take it so too: on X11 Qt tells the window manager
// through the window's gravity, and the dialogs over the frame went out with the gravity of a
// frame's corner, so the window manager put their frame there and they opened a title bar lower
// at every opening. Qt's window sets the gravity of its own area whenever it is resized;
// resized to its own size, nothing else changes.
void WindowMirror::ShowTop() {
  QWidget* top = top_.data();
  if (!top) return;
  if (top->isWindow()) {
    top->winId();
    if (QWindow* handle = top->windowHandle()) handle->resize(handle->size());
  }
  if (state_.maximized)
    top->showMaximized();
  else
    top->show();
}

// A title bar that no screen shows (a place saved with another set of screens, or a hand-edited
// INI) is brought back onto the primary screen, and the model learns the new place.
void WindowMirror::PlaceOnScreen() {
  QWidget* top = top_.data();
  if (!top || !top->isWindow()) return;
  QRect inner = top->geometry();
  int title = std::max(TitleBarHeight(), 1);
  QRect bar(inner.left(), inner.top() - title, inner.width(), title);
  int grip = std::min(40, std::max(1, inner.width()));
  for (QScreen* screen : QGuiApplication::screens()) {
    QRect area = screen->availableGeometry();
    QRect seen = bar.intersected(area);
    if (seen.width() >= grip && seen.height() == title) return;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect area = screen->availableGeometry();
  QPoint at(std::clamp(inner.left(), area.left(),
                       std::max(area.left(), area.right() + 1 - inner.width())),
            std::clamp(inner.top(), area.top() + title,
                       std::max(area.top() + title, area.bottom() + 1 - inner.height())));
  top->setGeometry(QRect(at, inner.size()));
  ReportPlace(at);
}

// The place nearest `at` where the child stands wholly inside the frame's area; the area's
// top-left corner for a child larger than the area.
QPoint WindowMirror::InArea(const QMdiSubWindow& sub, QPoint at) {
  QSize area = sub.mdiArea()->viewport()->size();
  return {std::clamp(at.x(), 0, std::max(0, area.width() - sub.width())),
          std::clamp(at.y(), 0, std::max(0, area.height() - sub.height()))};
}

// The first show places the window, as the program opens it (never as the user moves it): a
// resizable window larger than the screen's free area is made smaller, never below what it
// holds; a window at the default place is centred on that area at the size it shows with; one
// at a stored place past an edge is brought wholly onto the screen when it fits there, and its
// title bar at least when it does not. A child does the same inside the frame's area, where
// the default place is its centre; one that opens maximised is given the size it is restored
// to there too, and one whose least size is larger than the area stands in its top-left corner.
void WindowMirror::FirstPlace() {
  placed_ = true;
  QWidget* top = top_.data();
  if (!top) return;
  const bool resizable = (state_.resizable || state_.kind == WindowKind::MdiFrame) && !flow_;
  // Opened at its design size and the default place, not at a size and place stored before.
  const bool designed = state_.default_position && state_.x == opened_x_ && state_.y == opened_y_;
  const QSize before = top->size();
  // What the window holds at the least: its layout takes the least size of its controls' area
  // only when it next runs, and until then answers with the size the window was just given.
  if (QLayout* layout = body_->layout()) layout->activate();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(top); sub && sub->mdiArea()) {
    if (sub->isMaximized()) return;  // the frame's own size, and its own place to restore to
    QSize area = sub->mdiArea()->viewport()->size();
    if (resizable) sub->resize(before.boundedTo(area).expandedTo(sub->minimumSizeHint()));
    QPoint at = designed
                    ? QPoint((area.width() - sub->width()) / 2, (area.height() - sub->height()) / 2)
                    : sub->pos();
    at = InArea(*sub, at);
    if (at != sub->pos()) {
      sub->move(at);
      ReportPlace(at);
    }
  } else if (top->isWindow()) {
    QScreen* screen = QGuiApplication::screenAt(top->geometry().center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // The room for the window's own area once the window manager's frame is around it.
    const QMargins frame = FrameMargins();
    const QRect room = screen->availableGeometry().marginsRemoved(frame);
    if (resizable && designed)
      top->resize(before.boundedTo(room.size()).expandedTo(top->minimumSizeHint()));
    const QSize size = top->size();
    const QPoint was = top->geometry().topLeft();
    QPoint at = was;
    if (designed) {
      at = room.topLeft() +
           QPoint((room.width() - size.width()) / 2, (room.height() - size.height()) / 2);
      at = QPoint(std::max(at.x(), room.left()), std::max(at.y(), room.top()));
    } else if (!Inside(top->geometry(), frame) && size.width() <= room.width() &&
               size.height() <= room.height()) {
      // A stored place past an edge of the screen (saved with another screen or another font):
      // a window that fits is brought wholly onto it.
      at = QPoint(std::clamp(at.x(), room.left(), room.right() + 1 - size.width()),
                  std::clamp(at.y(), room.top(), room.bottom() + 1 - size.height()));
    }
    if (at != was) {
      top->setGeometry(QRect(at, size));
      ReportPlace(at);
    }
    PlaceOnScreen();
  }
  if (resizable && top->size() != before) {
    QSize size = top->size();
    if (state_.kind != WindowKind::MdiFrame) size -= top->size() - client_->size();
    ReportSize(size, state_.maximized);
  }
}

void WindowMirror::ReportPlace(QPoint at) {
  at -= AreaOrigin();  // a child shown on its own keeps the frame area's coordinates
  DialogUnits units(font_);
  int x = units.ToUnitsX(at.x()), y = units.ToUnitsY(at.y());
  if (x == state_.x && y == state_.y) return;
  Event e = WindowEvent(ev::Moved, state_.id);
  e.x = x;
  e.y = y;
  e.serial = geometry_serial_ = ++posted_;
  state_.x = x;
  state_.y = y;
  state_.default_position = false;
  PostToThread(state_.thread, e);
}

// `size` in pixels: the frame's whole size, another window's area for its controls. The units
// never come back larger than the pixels they were measured from: rounded up, the size of a
// child that fills the frame's area would open a pixel past the area.
void WindowMirror::ReportSize(QSize size, bool maximized) {
  DialogUnits units(font_);
  int w = units.ToUnitsX(size.width()), h = units.ToUnitsY(size.height());
  if (units.ToPixelsX(w) > size.width()) --w;
  if (units.ToPixelsY(h) > size.height()) --h;
  if (w == state_.width && h == state_.height && maximized == state_.maximized) return;
  Event e = WindowEvent(ev::Sized, state_.id);
  e.x = w;
  e.y = h;
  e.value = maximized ? "1" : "0";
  e.serial = geometry_serial_ = ++posted_;
  state_.width = w;
  state_.height = h;
  state_.maximized = maximized;
  PostToThread(state_.thread, e);
}

void WindowMirror::UserGeometry() {
  QWidget* top = top_.data();
  if (!top) return;
  bool maximized = top->isMaximized();
  // A maximised window keeps the place and size it is restored to.
  QRect normal = top->isWindow() ? (maximized ? top->normalGeometry() : top->geometry())
                                 : QRect(top->pos(), top->size());
  ReportPlace(normal.topLeft());
  if (!client_ || flow_) return;
  // The frame keeps its whole size (menus, toolbar and status bar with its children's area); a
  // window the size of its controls' area.
  QSize size = normal.size();
  if (state_.kind != WindowKind::MdiFrame) size -= top->size() - client_->size();
  if (state_.resizable) ReportSize(size, maximized);
}

}  // namespace merix::rt::qt
