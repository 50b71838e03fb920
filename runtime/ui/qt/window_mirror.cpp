#include "runtime/ui/qt/window_mirror.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <utility>

#include "runtime/core/text.h"
#include "runtime/settings/identity.h"
#include "runtime/threads/event_queue.h"
#include "runtime/ui/qt/colours.h"
#include "runtime/ui/qt/controls.h"
#include "runtime/ui/qt/icons.h"
#include "runtime/ui/qt/keys.h"
#include "runtime/ui/qt/list_control.h"
#include "runtime/ui/qt/ui_server.h"
#include "runtime/ui/window.h"

namespace merix::rt::qt {
namespace {

// The keys typed after an accepted field or an alerted key wait for the owner's answer, which may
// move the focus, as long as the owner takes to give it: on a loaded machine that is seconds, and
// keys let go earlier would land in the field the user already left. Only an owner that never
// answers (a handler that runs on and on) lets them go after this long.
constexpr int kHoldLimitMs = 30000;
// A window shows at its owner's first flush, or after this long when that flush does not come.
constexpr int kFirstShowLimitMs = 3000;

// What the window system's events mean for the window model: the close box is a request to the
// owner, a move or resize by the user is reported, activation names the active window.
template <class Base>
class ModelWindow : public Base {
 public:
  explicit ModelWindow(WindowMirror* mirror, QWidget* parent = nullptr)
      : Base(parent), mirror_(mirror) {}
  void Forget() { mirror_ = nullptr; }

 protected:
  void closeEvent(QCloseEvent* e) override {
    if (mirror_ && !mirror_->Closing()) {
      e->ignore();
      mirror_->UserClosed();
      return;
    }
    Base::closeEvent(e);
  }
  void changeEvent(QEvent* e) override {
    Base::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) Report();
  }
  void moveEvent(QMoveEvent* e) override {
    Base::moveEvent(e);
    Report();
  }
  void resizeEvent(QResizeEvent* e) override {
    Base::resizeEvent(e);
    Report();
  }
  bool event(QEvent* e) override {
    if (mirror_ && e->type() == QEvent::WindowActivate) NoteActiveWindow(mirror_->Id());
    return Base::event(e);
  }

 private:
  void Report() {
    if (mirror_ && !mirror_->Applying() && this->isVisible()) mirror_->UserGeometry();
  }
  WindowMirror* mirror_;
};

using TopWindow = ModelWindow<QWidget>;

using SubWindow = ModelWindow<QMdiSubWindow>;

}  // namespace

// Paints a top-level window again when the window system first shows it: a window manager maps
// the window some time after Qt painted it, and the first expose does not paint it again.
class ExposeWatch : public QObject {
 public:
  ExposeWatch(QWidget* top, std::function<void()> exposed)
      : QObject(top), exposed_(std::move(exposed)) {}
  void Arm() { armed_ = true; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (armed_ && e->type() == QEvent::Expose) {
      auto* window = qobject_cast<QWindow*>(watched);
      if (window && window->isExposed()) {
        armed_ = false;
        exposed_();
      }
    }
    return false;
  }

 private:
  std::function<void()> exposed_;
  bool armed_ = false;
};

// Tells the mirror which control the mouse is over, and when the menu bar's highlight moves, for
// the status bar.
class HoverWatch : public QObject {
 public:
  HoverWatch(QWidget* body, WindowMirror& mirror) : QObject(body), mirror_(mirror) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
      QVariant id = watched->property(kControlProperty);
      if (id.isValid()) mirror_.Hover(id.toInt(), e->type() == QEvent::Enter);
    } else if (e->type() == QEvent::StatusTip && qobject_cast<QMenuBar*>(watched)) {
      mirror_.MenuHighlight();
    }
    return false;
  }

 private:
  WindowMirror& mirror_;
};

WindowMirror::WindowMirror(UiServer& server, const WindowUpdate& u, QMdiArea* mdi, QWidget* owner)
    : server_(server) {
  ++applying_;
  state_ = u.window;
  opened_x_ = state_.x;
  opened_y_ = state_.y;
  font_ = QtFont(state_.font);
  hold_timer_.setSingleShot(true);
  QObject::connect(&hold_timer_, &QTimer::timeout, [this] { Release(); });
  // Until the owner's first flush the window is as it was opened, without what the owner's
  // opening adds (the keys it alerts, where the focus starts): what the user types or clicks
  // meanwhile waits for that flush.
  hold_ = true;
  hold_serial_ = 0;
  hold_timer_.start(kHoldLimitMs);
  show_timer_.setSingleShot(true);
  QObject::connect(&show_timer_, &QTimer::timeout, [this] {
    if (!shown_ && !state_.hidden) Show();
  });

  if (state_.kind == WindowKind::MdiChild && mdi) {
    auto* sub = new SubWindow(this);
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    body_ = new QWidget;
    sub->setWidget(body_);
    mdi->addSubWindow(sub);
    top_ = sub;
  } else {
    Qt::WindowFlags flags = Qt::Window;
    if (state_.kind == WindowKind::Dialog || state_.kind == WindowKind::ToolWindow)
      flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (state_.kind == WindowKind::ToolWindow) flags |= Qt::Tool;
    if (state_.resizable || state_.kind == WindowKind::MdiFrame)
      flags |= Qt::WindowMinMaxButtonsHint;
    if (state_.close_enabled) flags |= Qt::WindowCloseButtonHint;
    auto* top = new TopWindow(this, state_.kind == WindowKind::MdiFrame ? nullptr : owner);
    if (state_.kind == WindowKind::MdiChild && owner) home_area_ = owner->findChild<QMdiArea*>();
    top->setWindowFlags(flags);
    body_ = top;
    top_ = top;
  }
  body_->setProperty(kWindowProperty, state_.id);
  body_->setFont(font_);
  hover_watch_ = new HoverWatch(body_, *this);
  auto* layout = new QVBoxLayout(body_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (state_.kind == WindowKind::MdiFrame) {
    mdi_area_ = new QMdiArea;
    mdi_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QObject::connect(mdi_area_, &QMdiArea::subWindowActivated, [](QMdiSubWindow* sub) {
      if (!sub || !sub->widget()) return;
      QVariant id = sub->widget()->property(kWindowProperty);
      if (id.isValid()) NoteActiveWindow(id.toInt());
    });
    client_ = mdi_area_;
  } else {
    client_ = new QWidget;
  }
  client_->setAutoFillBackground(true);
  layout->addWidget(client_, 1);
  flow_ = state_.width == 0 && state_.height == 0;
  ApplyControls(u.controls, true);
  WindowState none;
  none.id = -1;
  ApplyWindow(none, true);
  --applying_;
  // The window shows at its owner's first flush, which brings what the owner set up after the
  // open (the program's font, a size designed at run time): it opens once at its final size and
  // place, and no resize follows the show for the window manager to undo.
  if (!state_.hidden) show_timer_.start(kFirstShowLimitMs);
  ApplyFocus(u.select ? u.select : state_.focus);
}

WindowMirror::~WindowMirror() {
  closing_ = true;
  hold_timer_.stop();
  show_timer_.stop();
  if (auto* t = dynamic_cast<TopWindow*>(top_.data())) t->Forget();
  if (auto* s = dynamic_cast<SubWindow*>(top_.data())) s->Forget();
  delete top_.data();
}

void WindowMirror::Show() {
  QWidget* top = top_.data();
  if (!top) return;
  show_timer_.stop();
  if (!placed_) FirstPlace();
  shown_ = true;
  if (top->isWindow()) {
    if (!expose_watch_) expose_watch_ = new ExposeWatch(top, [this] { FirstExposed(); });
    expose_watch_->Arm();
  }
  if (top->isWindow() && raiser_ && raiser_->window() != top) {
    // Transient for the window that raised it, not only for the frame: a click into that window
    // would otherwise bring it over this one. Set on the window system's window alone, so that
    // disabling the window beneath does not disable this one with it.
    top->winId();
    if (QWindow* beneath = raiser_->window()->windowHandle())
      top->windowHandle()->setTransientParent(beneath);
  }
  ShowTop();
  // The window system's window exists once shown; its first expose comes later, from the loop.
  if (QWindow* handle = top->windowHandle(); handle && expose_watch_)
    handle->installEventFilter(expose_watch_);
  if (top->isWindow()) {
    top->raise();
    top->activateWindow();
  } else if (focus_) {
    ApplyFocus(focus_);  // held back until now (ApplyFocus)
  }
}

void WindowMirror::FirstExposed() {
  if (QWidget* top = top_.data()) top->update();
}

QWidget* WindowMirror::Top() const {
  return top_.data();
}

void WindowMirror::Update(const WindowUpdate& u) {
  // The user may have closed the window while the program's update of it was on its way: its
  // widgets are gone and the close is on its way back to the program.
  if (!top_ || !body_) return;
  ++applying_;
  WindowState before = state_;
  int keep_focus = focus_;
  state_ = u.window;
  if (u.taken < geometry_serial_) {
    // The owner has not yet taken the place or size reported to it: what it sends is older.
    state_.x = before.x, state_.y = before.y;
    state_.width = before.width, state_.height = before.height;
    state_.maximized = before.maximized;
    state_.default_position = before.default_position;
  }
  font_ = QtFont(state_.font);
  ApplyControls(u.controls, false);
  for (int id : u.removed) {
    auto it = controls_.find(id);
    if (it == controls_.end()) continue;
    // A toolbar's action owns its control's widget.
    delete it->second.action.data();
    delete it->second.widget.data();
    controls_.erase(it);
  }
  ApplyWindow(before, false);
  --applying_;
  focus_ = keep_focus;  // the back end owns the focus unless the program selected
  if (!state_.hidden && !shown_) {
    Show();
    if (!u.select) ApplyFocus(state_.focus);
  }
  if (u.select) {
    for (auto& [id, cw] : controls_) cw.edited = false;  // the program moved the user
    ApplyFocus(u.select);
  }
  TypeKeys(u.pressed_keys);
  // A flush the owner made before taking the event the keyboard is held for is not its answer.
  if (u.taken >= hold_serial_) Release();
}

void WindowMirror::ApplyWindow(const WindowState& before, bool first) {
  QWidget* top = top_.data();
  if (first || before.title != state_.title)
    top->setWindowTitle(QString::fromStdString(state_.title));
  if (first || before.icon != state_.icon)  // the program's icon unless the window names one
    top->setWindowIcon(NamedIcon(state_.icon.empty() ? Identity().default_icon : state_.icon));
  if (first || before.font != state_.font) {
    body_->setFont(font_);
    // Dialog units follow the font: every control takes its place again.
    if (!first)
      for (auto& [id, cw] : controls_) PlaceControl(cw);
  }
  if (first || before.bg != state_.bg || before.wallpaper != state_.wallpaper) {
    QPalette p = client_->palette();
    if (state_.bg != kNoColor)
      p.setColor(QPalette::Window, ToQColor(state_.bg));
    else
      p = QApplication::palette(client_);
    // The background picture: the frame's shows behind its children, a window's behind its
    // controls.
    std::optional<QBrush> wallpaper = NamedBackground(state_.wallpaper);
    if (mdi_area_)
      mdi_area_->setBackground(wallpaper ? *wallpaper : p.brush(QPalette::Dark));
    else if (wallpaper)
      p.setBrush(QPalette::Window, *wallpaper);
    client_->setPalette(p);
  }
  DialogUnits units(font_);
  // Status bar.
  if (first || before.status != state_.status) {
    if (!state_.status.empty() && !status_) {
      status_ = new QStatusBar;
      status_->setSizeGripEnabled(state_.resizable);
      body_->layout()->addWidget(status_);
    }
    if (status_) {
      while (zones_.size() > state_.status.size()) {
        delete zones_.back();
        zones_.pop_back();
      }
      while (zones_.size() < state_.status.size()) {
        auto* zone = new QLabel;
        status_->addWidget(zone, 0);
        zones_.push_back(zone);
      }
      for (std::size_t i = 0; i < zones_.size(); ++i) {
        const StatusZone& z = state_.status[i];
        if (i > 0 || ControlMessage().empty()) zones_[i]->setText(QString::fromStdString(z.text));
        // The zone's own weight and colour, or the status bar's.
        QFont font = status_->font();
        if (z.weight > 0) font.setWeight(static_cast<QFont::Weight>(z.weight));
        zones_[i]->setFont(font);
        QPalette palette = status_->palette();
        if (z.color != kNoColor) palette.setColor(QPalette::WindowText, ToQColor(z.color));
        zones_[i]->setPalette(palette);
        if (z.width < 0) {
          zones_[i]->setMinimumWidth(0);
          zones_[i]->setMaximumWidth(QWIDGETSIZE_MAX);
          status_->removeWidget(zones_[i]);
          status_->addWidget(zones_[i], 1);
          zones_[i]->show();
        } else {
          zones_[i]->setFixedWidth(units.ToPixelsX(z.width));
        }
      }
    }
  }
  // Size and place.
  bool sized = first || before.width != state_.width || before.height != state_.height ||
               before.font != state_.font || before.min_width != state_.min_width ||
               before.min_height != state_.min_height || before.resizable != state_.resizable;
  if (!first && before.resizable != state_.resizable) AllowResize();
  const QSize least(units.ToPixelsX(state_.min_width), units.ToPixelsY(state_.min_height));
  if (flow_ && (state_.width > 0 || state_.height > 0)) flow_ = false;
  if (flow_) {
    if (first || sized || FlowOutgrown()) FlowLayout();
  } else if (sized && state_.kind != WindowKind::MdiFrame) {
    QSize client(units.ToPixelsX(state_.width), units.ToPixelsY(state_.height));
    if (state_.resizable) {
      client_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      client_->setMinimumSize(least);
      client_->resize(client);
    } else {
      client_->setFixedSize(client);
    }
    int extra = 0;
    if (menubar_) extra += menubar_->sizeHint().height();
    if (toolbar_) extra += toolbar_->height();
    if (status_) extra += status_->sizeHint().height();
    QSize body(client.width(), client.height() + extra);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(top)) {
      // The sub-window takes its size from what it holds; a resizable window's area only asks
      // for its size while the sub-window measures it.
      client_->setMinimumSize(client);
      body_->resize(body);
      sub->adjustSize();
      if (state_.resizable) client_->setMinimumSize(least);
    } else if (state_.resizable) {
      // No longer the fixed size of a window that became resizable after it opened: its layout
      // keeps it at least as large as what it holds.
      top->setMinimumSize(0, 0);
      top->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      top->resize(body);
    } else {
      top->setFixedSize(body);
    }
  } else if (sized && (first || before.font != state_.font) && !top->isMaximized()) {
    // The frame: its whole size, in the units of its font (the user's font arrives after it
    // opened, and the size it was saved with is in that font's units).
    top->resize(units.ToPixelsX(state_.width > 0 ? state_.width : 640),
                units.ToPixelsY(state_.height > 0 ? state_.height : 400));
  }
  auto* sub = qobject_cast<QMdiSubWindow*>(top);
  if (sub && !sub->mdiArea()) sub = nullptr;
  const bool moved =
      first || before.x != state_.x || before.y != state_.y || before.font != state_.font;
  if (moved && top->isWindow()) {
    QPoint at(units.ToPixelsX(state_.x), units.ToPixelsY(state_.y));
    at += AreaOrigin();
    // The place is the corner of the window's own area, below its title bar, both ways: set
    // through the geometry and read back from it. move() would take it for the corner of a
    // title bar that the window manager has not drawn yet, and the window would climb by a
    // title bar at every start.
    top->setGeometry(QRect(at, top->size()));
    if (shown_) PlaceOnScreen();  // before the first show, FirstPlace does
  } else if (sub && (moved || sized) && !sub->isMaximized()) {
    // A child stands inside the frame's visible area (the default place is the screen's centre),
    // also when it grows where it stands: restored from maximised, its owner gives it back the
    // least size of its controls, and a child low in the area would reach past its bottom.
    QPoint at = moved ? QPoint(units.ToPixelsX(state_.x), units.ToPixelsY(state_.y)) : sub->pos();
    QPoint in = InArea(*sub, at);
    sub->move(in);
    if (shown_ && in != at) ReportPlace(in);  // before the first show, FirstPlace does
  }
  if (!first && before.maximized != state_.maximized && shown_) {
    if (state_.maximized)
      top->showMaximized();
    else
      top->showNormal();
  }
  if (!first && before.hidden != state_.hidden && state_.hidden) {
    top->hide();
    shown_ = false;
  }
  if (first || before.enabled != state_.enabled) {
    if (state_.kind == WindowKind::MdiFrame) {
      // The frame's own parts only: the children inside it belong to other threads.
      if (menubar_) menubar_->setEnabled(state_.enabled);
      if (toolbar_) toolbar_->setEnabled(state_.enabled);
      if (status_) status_->setEnabled(state_.enabled);
    } else {
      top->setEnabled(state_.enabled);
    }
    if (state_.enabled && std::exchange(activate_when_enabled_, false)) Activate();
  }
  if (first || before.busy != state_.busy) {
    if (state_.busy)
      top->setCursor(Qt::WaitCursor);
    else
      top->unsetCursor();
  }
  if (!first && before.close_enabled != state_.close_enabled && top->isWindow()) {
    top->setWindowFlag(Qt::WindowCloseButtonHint, state_.close_enabled);
    if (shown_) ShowTop();  // changing the flags hides a shown window
  }
}

void WindowMirror::ApplyControls(const std::vector<ControlState>& controls, bool first) {
  ControlBuilder builder(*this);
  bool structure = false;
  for (const ControlState& c : controls) {
    auto it = controls_.find(c.id);
    if (it == controls_.end()) {
      ControlWidgets& cw = controls_[c.id];
      cw.state = c;
      builder.Make(cw);
      builder.Apply(cw, nullptr);
      structure = true;
    } else {
      ControlState before = it->second.state;
      it->second.state = c;
      builder.Apply(it->second, &before);
      if (before.hidden != c.hidden || before.parent != c.parent || before.value != c.value)
        structure = true;
    }
  }
  if (structure || first) {
    ApplyVisibility();
    Buddies();
  }
}

// A prompt's mnemonic takes the user to the control that follows it.
void WindowMirror::Buddies() {
  for (auto it = controls_.begin(); it != controls_.end(); ++it) {
    if (it->second.state.type != ControlType::Prompt) continue;
    auto* label = qobject_cast<QLabel*>(it->second.widget.data());
    if (!label || label->buddy()) continue;
    for (auto next = std::next(it); next != controls_.end(); ++next) {
      QWidget* target = ControlBuilder::FocusTarget(next->second);
      if (next->second.state.Focusable() && target) {
        label->setBuddy(target);
        break;
      }
    }
  }
}

bool WindowMirror::ShownByParents(const ControlState& c) const {
  int parent = c.parent;
  int child = c.id;
  for (int guard = 0; parent && guard < 64; ++guard) {
    auto it = controls_.find(parent);
    if (it == controls_.end()) break;
    const ControlState& p = it->second.state;
    if (p.hidden) return false;
    if (p.type == ControlType::Sheet) {
      // Only the chosen tab of a sheet shows its controls.
      int index = 0, chosen = std::max(1, std::atoi(p.value.c_str()));
      for (const auto& [id, cw] : controls_) {
        if (cw.state.parent != p.id || cw.state.type != ControlType::Tab) continue;
        ++index;
        if (id == child) return index == chosen;
      }
    }
    child = parent;
    parent = p.parent;
  }
  return true;
}

void WindowMirror::ApplyVisibility() {
  for (auto& [id, cw] : controls_) {
    bool shown = !cw.state.hidden && ShownByParents(cw.state);
    if (QAction* a = cw.action.data())
      a->setVisible(shown);
    else if (QWidget* w = cw.widget.data())
      w->setVisible(shown);
  }
}

QWidget* WindowMirror::ParentFor(const ControlState& c) {
  // Controls are placed in window coordinates; a toolbar's own controls in the toolbar's.
  int parent = c.parent;
  for (int guard = 0; parent && guard < 64; ++guard) {
    auto it = controls_.find(parent);
    if (it == controls_.end()) break;
    if (it->second.state.type == ControlType::Toolbar && it->second.widget)
      return it->second.widget.data();
    parent = it->second.state.parent;
  }
  return client_;
}

QToolBar* WindowMirror::ToolbarOf(QWidget* parent) const {
  return parent && parent == toolbar_ ? qobject_cast<QToolBar*>(parent) : nullptr;
}

void WindowMirror::ToolbarGap(QToolBar* toolbar, const ControlState& c) {
  if (toolbar_end_ > 0 && c.x - toolbar_end_ > 2) toolbar->addSeparator();
  toolbar_end_ = c.x + c.width;
}

void WindowMirror::PlaceControl(ControlWidgets& cw) {
  QWidget* widget = cw.widget.data();
  if (!widget || cw.state.type == ControlType::Toolbar || flow_) return;
  const ControlState& c = cw.state;
  DialogUnits units(font_);
  QSize hint = widget->sizeHint();
  int w = c.width > 0 ? units.ToPixelsX(c.width) : hint.width();
  int h = c.height > 0 ? units.ToPixelsY(c.height) : hint.height();
  if (c.auto_size) {
    // A control that sizes itself to its text is never smaller than the text.
    w = std::max(w, hint.width());
    h = std::max(h, hint.height());
  }
  if (toolbar_ && widget->parentWidget() == toolbar_) {
    widget->setFixedSize(w, h);  // the toolbar places it
    return;
  }
  if (c.over_cell.list) {
    auto list = controls_.find(c.over_cell.list);
    QRect cell = list != controls_.end() && list->second.list && widget->parentWidget()
                     ? list->second.list->CellRect(c.over_cell.row, c.over_cell.column,
                                                   widget->parentWidget())
                     : QRect();
    if (cell.isValid()) {
      widget->setGeometry(cell);
      return;
    }
  }
  widget->setGeometry(units.ToPixelsX(c.x), units.ToPixelsY(c.y), w, h);
}

void WindowMirror::PlaceOverCells(int list) {
  for (auto& [id, cw] : controls_)
    if (cw.state.over_cell.list == list && !cw.state.hidden) PlaceControl(cw);
}

// The runtime's own boxes give no geometry: Qt lays them out, pictures on the left, texts and
// fields stacked, buttons in a row below.
void WindowMirror::FlowLayout() {
  const int margin = 12, gap = 8;
  int left = margin, y = margin, right = 0;
  for (auto& [id, cw] : controls_) {
    QWidget* w = cw.widget.data();
    if (!w || cw.state.hidden || cw.state.type != ControlType::Image) continue;
    QSize s = w->sizeHint().expandedTo(QSize(32, 32));
    w->setGeometry(margin, margin, s.width(), s.height());
    left = margin + s.width() + gap * 2;
    y = std::max(y, margin);
  }
  // A text wider than most of the screen breaks into lines, as a message box's text does.
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const int widest = std::max(200, area.width() * 5 / 8 - left - margin);
  int bottom = margin;
  for (auto& [id, cw] : controls_) {
    QWidget* w = cw.widget.data();
    if (!w || cw.state.hidden || cw.state.type == ControlType::Image ||
        cw.state.type == ControlType::Button)
      continue;
    QSize s = w->sizeHint();
    if (auto* label = qobject_cast<QLabel*>(w); label && s.width() > widest) {
      label->setWordWrap(true);
      s = QSize(widest, label->heightForWidth(widest));
    }
    w->setGeometry(left, y, s.width(), s.height());
    y += s.height() + gap;
    right = std::max(right, left + s.width());
    bottom = y;
  }
  bottom = std::max(bottom, margin + 32 + gap);
  int row = 0;
  std::vector<QWidget*> buttons;
  for (auto& [id, cw] : controls_) {
    QWidget* w = cw.widget.data();
    if (!w || cw.state.hidden || cw.state.type != ControlType::Button) continue;
    QSize s = w->sizeHint().expandedTo(QSize(80, 0));
    w->resize(s);
    buttons.push_back(w);
    row += s.width() + (buttons.size() > 1 ? gap : 0);
  }
  int width = std::max(right + margin, row + 2 * margin);
  // A least width the window asks for holds here too (room for its title).
  width = std::max({width, 240, DialogUnits(font_).ToPixelsX(state_.min_width)});
  int x = width - margin - row;
  int height = bottom + gap;
  for (QWidget* b : buttons) {
    b->move(x, bottom + gap);
    x += b->width() + gap;
    height = bottom + gap + b->height() + margin;
  }
  client_->setFixedSize(width, height);
  QWidget* top = top_.data();
  QWidget* body = body_.data();
  if (top && body && top->isWindow()) top->setFixedSize(body->sizeHint());
}

bool WindowMirror::FlowOutgrown() const {
  for (const auto& [id, cw] : controls_) {
    auto* label = qobject_cast<const QLabel*>(cw.widget.data());
    if (label && !cw.state.hidden && !label->wordWrap() &&
        label->sizeHint().width() > label->width())
      return true;
  }
  return false;
}

int WindowMirror::ControlOf(const QWidget* widget) const {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    QVariant window = w->property(kWindowProperty);
    if (window.isValid() && window.toInt() != state_.id) return 0;
    QVariant control = w->property(kControlProperty);
    if (control.isValid()) return control.toInt();
    if (w == body_) return 0;
  }
  return 0;
}

QWidget* WindowMirror::Widget(int control) const {
  auto it = controls_.find(control);
  return it == controls_.end() ? nullptr : it->second.widget.data();
}

const ControlState* WindowMirror::Control(int control) const {
  auto it = controls_.find(control);
  return it == controls_.end() ? nullptr : &it->second.state;
}

int WindowMirror::Find(std::string_view name) const {
  for (const auto& [id, cw] : controls_)
    if (core::SameCaseFree(cw.state.name, name)) return id;
  return 0;
}

// ---- user input ---------------------------------------------------------------------------------

void WindowMirror::PostWindow(int code) {
  PostToThread(state_.thread, WindowEvent(code, state_.id));
}

void WindowMirror::PostField(int code, int control, std::optional<std::string> value, int keycode,
                             int row, int x, int y) {
  Event e = FieldEvent(code, control, state_.id);
  e.value = std::move(value);
  e.keycode = keycode;
  e.row = row;
  e.x = x;
  e.y = y;
  e.serial = ++posted_;
  PostToThread(state_.thread, std::move(e));
  if (code == ev::Accepted || code == ev::AlertKey) Hold();
}

std::string WindowMirror::CurrentValue(int control) const {
  auto it = controls_.find(control);
  if (it == controls_.end()) return {};
  return ControlBuilder::Value(it->second);
}

void WindowMirror::NoteEdited(int control) {
  if (applying_) return;
  auto it = controls_.find(control);
  if (it != controls_.end()) it->second.edited = true;
}

bool WindowMirror::Edited(int control) const {
  auto it = controls_.find(control);
  return it != controls_.end() && it->second.edited;
}

void WindowMirror::Leave(int control) {
  auto it = controls_.find(control);
  if (it == controls_.end() || !it->second.edited) return;
  it->second.edited = false;
  std::string value = CurrentValue(control);
  it->second.state.value = value;
  PostField(ev::Accepted, control, value);
}

void WindowMirror::UserFocus(int control) {
  if (control == 0 || control == focus_) return;
  const ControlState* c = Control(control);
  if (!c || !c->Focusable()) return;
  if (focus_) Leave(focus_);
  focus_ = control;
  ShowFocusMessage();
  PostField(ev::Selected, control);
}

void WindowMirror::Hover(int control, bool inside) {
  if (closing_) return;
  if (inside)
    hover_ = control;
  else if (hover_ == control)
    hover_ = 0;
  else
    return;
  ShowFocusMessage();
}

// The menu or item that the menu bar highlights now: the item of the open menu (of its open
// submenu), else the menu. A menu's highlight takes the place of the mouse's over a control; when
// it goes, the zone shows again what it shows with no menu open.
void WindowMirror::MenuHighlight() {
  if (!menubar_) return;
  QAction* at = menubar_->activeAction();
  while (at && at->menu() && at->menu()->isVisible() && at->menu()->activeAction())
    at = at->menu()->activeAction();
  if (int control = at ? at->property(kControlProperty).toInt() : 0) {
    Hover(control, true);
  } else if (const ControlState* c = Control(hover_);
             c && (c->type == ControlType::Menu || c->type == ControlType::Item)) {
    Hover(hover_, false);
  }
}

// A control that never takes the keyboard (a toolbar button) shows its message only while the
// mouse is over it: the model may still name it as focused after a click.
std::string WindowMirror::ControlMessage() const {
  if (const ControlState* c = Control(hover_); c && !c->message.empty()) return c->message;
  const ControlState* c = Control(focus_);
  const QWidget* w = Widget(focus_);
  if (!c || (w && w->focusPolicy() == Qt::NoFocus)) return {};
  return c->message;
}

// The status bar's first zone shows the message of the control under the mouse or with the
// focus, and the window's own text otherwise.
void WindowMirror::ShowFocusMessage() {
  if (zones_.empty() || state_.status.empty()) return;
  std::string text = ControlMessage();
  if (text.empty()) text = state_.status.front().text;
  zones_.front()->setText(QString::fromStdString(text));
}

int WindowMirror::DefaultButton() const {
  for (const auto& [id, cw] : controls_) {
    const QWidget* w = cw.widget.data();
    if (cw.state.type == ControlType::Button && cw.state.is_default && cw.state.Focusable() && w &&
        w->isVisible())
      return id;
  }
  return 0;
}

int WindowMirror::ButtonForKey(int keycode) const {
  for (const auto& [id, cw] : controls_)
    if (cw.state.key == keycode && cw.state.Focusable()) return id;
  return 0;
}

bool WindowMirror::Alerted(int keycode) const {
  const auto& a = state_.alerts;
  if (std::find(a.begin(), a.end(), keycode) != a.end()) return true;
  const ControlState* c = Control(focus_);
  return c && std::find(c->alerts.begin(), c->alerts.end(), keycode) != c->alerts.end();
}

void WindowMirror::Press(int control) {
  if (focus_ && focus_ != control) Leave(focus_);
  PostField(ev::Accepted, control);
}

void WindowMirror::SheetChanged(int sheet, int tab) {
  auto it = controls_.find(sheet);
  if (it == controls_.end()) return;
  it->second.state.value = std::to_string(tab);
  ApplyVisibility();
}

void WindowMirror::UserClosed() {
  if (!state_.close_enabled || !state_.enabled) return;
  if (focus_) Leave(focus_);  // the text typed in the focused control reaches its owner first
  PostWindow(ev::CloseWindow);
}

void WindowMirror::ApplyFocus(int control) {
  QWidget* w = Widget(control);
  if (!w) return;
  focus_ = control;
  ShowFocusMessage();
  // A child not yet shown takes the keyboard when it shows: inside the active frame the focus
  // would activate it at once, and over a maximised child the frame would show it maximised,
  // before its owner's first flush has given it its font, size and place.
  if (QWidget* top = top_.data(); !shown_ && top && !top->isWindow()) return;
  if (auto* target = ControlBuilder::FocusTarget(controls_[control])) w = target;
  w->setFocus(Qt::OtherFocusReason);
}

QPoint WindowMirror::AreaOrigin() const {
  QMdiArea* area = home_area_.data();
  return area ? area->viewport()->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
}

void WindowMirror::TakeActivation() {
  if (state_.enabled)
    Activate();
  else
    activate_when_enabled_ = true;
}

void WindowMirror::Activate() {
  QWidget* top = top_.data();
  if (!top || !shown_) return;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(top); sub && sub->mdiArea()) {
    sub->mdiArea()->setActiveSubWindow(sub);
    top = sub->window();
  }
  top->raise();
  top->activateWindow();
  ApplyFocus(focus_);
}

void WindowMirror::TypeKeys(const std::vector<int>& keys) {
  // The keys the program presses for the user (Enter's Tab) come before what the user typed
  // after the key they answer, which the hold keeps until now: the hold does not take them. A
  // hold they start themselves (leaving an edited field) stays.
  const bool held = std::exchange(hold_, false);
  for (int k : keys) {
    std::unique_ptr<QKeyEvent> e = KeyPressFor(k);
    if (!e) continue;
    QWidget* target = Widget(focus_);
    if (auto it = controls_.find(focus_); it != controls_.end())
      if (QWidget* t = ControlBuilder::FocusTarget(it->second)) target = t;
    if (!target) target = body_;
    QApplication::sendEvent(target, e.get());
  }
  hold_ = hold_ || held;
}

// ---- the keyboard hold
// ----------------------------------------------------------------------------

void WindowMirror::Hold() {
  hold_ = true;
  hold_serial_ = posted_;
  hold_timer_.start(kHoldLimitMs);
}

void WindowMirror::Keep(const QInputEvent& event, QWidget* target) {
  HeldInput in;
  in.event.reset(event.clone());
  in.mouse = event.type() != QEvent::KeyPress;
  if (in.mouse) in.target = target;
  held_.push_back(std::move(in));
}

void WindowMirror::Release() {
  hold_ = false;
  hold_timer_.stop();
  // The input held since the alerted key goes on: keys where the focus is now, clicks where they
  // were made; another accepted field or alerted key among it holds the rest again.
  while (!held_.empty() && !hold_) {
    HeldInput in = std::move(held_.front());
    held_.pop_front();
    QWidget* target = in.target.data();
    if (in.mouse && !target) continue;  // its widget is gone
    if (!in.mouse) {
      target = Widget(focus_);
      if (auto it = controls_.find(focus_); it != controls_.end())
        if (QWidget* t = ControlBuilder::FocusTarget(it->second)) target = t;
      if (!target) target = body_;
    }
    QApplication::sendEvent(target, in.event.get());
  }
}

}  // namespace merix::rt::qt
