#include "runtime/ui/qt/ui_server.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>

#include "runtime/core/text.h"
#include "runtime/threads/events.h"
#include "runtime/threads/failures.h"
#include "runtime/ui/qt/fonts.h"
#include "runtime/ui/qt/icons.h"
#include "runtime/ui/qt/keys.h"
#include "runtime/ui/qt/list_control.h"
#include "runtime/ui/qt/sounds.h"
#include "runtime/ui/qt/window_mirror.h"
#include "runtime/ui/window.h"

namespace merix::rt::qt {
namespace {

// The minimised child windows in a row along the bottom of the frame's area, in the order they
// opened, a row above when one is full.
void LineUpIcons(QMdiArea& area) {
  const QSize room = area.viewport()->size();
  int x = 0, bottom = room.height();
  int row_height = 0;
  for (QMdiSubWindow* sub : area.subWindowList(QMdiArea::CreationOrder)) {
    if (!sub->isMinimized() || !sub->isVisible()) continue;
    QSize size = sub->size();
    if (x > 0 && x + size.width() > room.width()) {
      x = 0;
      bottom -= row_height;
      row_height = 0;
    }
    sub->move(x, std::max(0, bottom - size.height()));
    x += size.width();
    row_height = std::max(row_height, size.height());
  }
}

void Arrange(QMdiArea& area, Arrangement arrangement) {
  switch (arrangement) {
    case Arrangement::Tile:
      area.tileSubWindows();
      return;
    case Arrangement::Cascade:
      area.cascadeSubWindows();
      return;
    case Arrangement::Icons:
      LineUpIcons(area);
      return;
  }
}

}  // namespace

UiServer::UiServer() {
  qApp->installEventFilter(this);
  QObject::connect(
      qApp, &QApplication::focusChanged, this,
      [this](QWidget* old_widget, QWidget* now_widget) { FocusChanged(old_widget, now_widget); });
}

UiServer::~UiServer() {
  qApp->removeEventFilter(this);
  for (auto& [id, mirror] : windows_) mirror->MarkClosing();
  // Children of the frame go before the frame that holds them.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) it->second.reset();
  windows_.clear();
}

WindowMirror* UiServer::Frame() const {
  auto it = windows_.find(frame_);
  return it == windows_.end() ? nullptr : it->second.get();
}

void UiServer::Open(const WindowUpdate& u) {
  if (windows_.count(u.window.id)) return;
  WindowMirror* frame = Frame();
  QMdiArea* mdi = frame ? frame->MdiArea() : nullptr;
  QWidget* owner = frame ? frame->Top() : nullptr;
  // A child window called from a window of its thread that stands on its own (a form's lookup
  // browse) stands on its own too: inside the frame it would open behind that window.
  if (u.window.kind == WindowKind::MdiChild && OverOwnWindow(u.window.thread)) mdi = nullptr;
  auto mirror = std::make_unique<WindowMirror>(*this, u, mdi, owner);
  if (u.window.kind != WindowKind::MdiFrame) mirror->StandAbove(NewestShownOf(u.window.thread));
  if (u.window.kind == WindowKind::MdiFrame) frame_ = u.window.id;
  windows_[u.window.id] = std::move(mirror);
  if (!u.window.hidden) NoteActiveWindow(u.window.id);
}

void UiServer::Update(const WindowUpdate& u) {
  auto it = windows_.find(u.window.id);
  if (it != windows_.end()) it->second->Update(u);
}

bool UiServer::OverOwnWindow(int thread) const {
  for (const auto& [id, mirror] : windows_) {
    const WindowState& s = mirror->State();
    if (s.thread == thread && s.kind != WindowKind::MdiFrame && mirror->Top() &&
        mirror->Top()->isWindow())
      return true;
  }
  return false;
}

QWidget* UiServer::NewestShownOf(int thread) const {
  QWidget* newest = nullptr;  // window numbers grow with time
  for (const auto& [id, mirror] : windows_)
    if (mirror->State().thread == thread && mirror->Top() && mirror->Top()->isVisible())
      newest = mirror->Top();
  return newest;
}

// The window that had the keyboard closes: the window beneath it on its thread (the form that
// called a lookup) takes the keyboard back, once its thread enables it again.
void UiServer::HandBack(const WindowMirror& closing) {
  QWidget* top = closing.Top();
  if (!top) return;
  bool active = false;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(top); sub && sub->mdiArea())
    active = sub->mdiArea()->activeSubWindow() == sub && sub->window()->isActiveWindow();
  else
    active = top->isActiveWindow();
  if (!active) return;
  WindowMirror* beneath = nullptr;
  for (const auto& [id, mirror] : windows_)
    if (mirror.get() != &closing && mirror->State().thread == closing.State().thread &&
        mirror->State().kind != WindowKind::MdiFrame)
      beneath = mirror.get();  // the newest
  if (beneath) beneath->TakeActivation();
}

void UiServer::Close(int window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  HandBack(*it->second);
  it->second->MarkClosing();
  std::unique_ptr<WindowMirror> mirror = std::move(it->second);
  windows_.erase(it);
  if (window == frame_) {
    // The frame's children are deleted with it: forget their widgets first.
    for (auto& [id, other] : windows_)
      if (other->Top() && mirror->Top() && mirror->Top()->isAncestorOf(other->Top()))
        other->MarkClosing();
    frame_ = 0;
  }
  mirror.reset();
}

QFont UiServer::FontOfWindow(int window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? QtFont(Font{}) : it->second->WindowFont();
}

namespace {

// The text widget's own cut, copy or paste, through the system clipboard.
template <class Editor>
void Edit(Editor& editor, EditAction action) {
  switch (action) {
    case EditAction::Cut:
      editor.cut();
      break;
    case EditAction::Copy:
      editor.copy();
      break;
    case EditAction::Paste:
      editor.paste();
      break;
  }
}

// The command on the focused widget, when it holds text (a read-only one only copies); false when
// it holds none (a button, a list). The widget tells its window the new text as typing does.
bool EditFocusWidget(QWidget* focus, EditAction action) {
  if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit())
    focus = combo->lineEdit();
  if (auto* line = qobject_cast<QLineEdit*>(focus)) {
    if (line->isReadOnly() && action != EditAction::Copy) return true;
    Edit(*line, action);
    return true;
  }
  if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) {
    if (text->isReadOnly() && action != EditAction::Copy) return true;
    Edit(*text, action);
    return true;
  }
  return false;
}

// Answers once the window has been painted while the window system shows it: a paint asked for
// now comes when the window is exposed, and the answer follows the paint (of the window or of a
// control in it, which may cover it whole), once what was painted reached the screen. A window
// the window system never shows (minimised with its frame, say) answers 0 after a while: the
// thread that asked goes on all the same.
class PaintWatch : public QObject {
 public:
  PaintWatch(QWidget* top, std::function<void(UiReply)> reply)
      : QObject(top), top_(top), reply_(std::move(reply)) {
    qApp->installEventFilter(this);
    QTimer::singleShot(kLimitMs, this, [this] { Answer(0); });
    top->update();
  }
  // Closed before it was painted: the thread that asked goes on.
  ~PaintWatch() override {
    if (answered_) return;
    qApp->removeEventFilter(this);
    reply_(UiReply{});
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::Paint || answered_ || painted_) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != top_ && !top_->isAncestorOf(widget))) return false;
    QWindow* handle = top_->window()->windowHandle();
    if (handle && handle->isExposed()) {
      painted_ = true;
      QTimer::singleShot(0, this, [this] { Answer(1); });
    }
    return false;
  }

 private:
  static constexpr int kLimitMs = 5000;
  void Answer(int number) {
    if (answered_) return;
    answered_ = true;
    qApp->removeEventFilter(this);
    UiReply r;
    r.number = number;
    reply_(r);
    deleteLater();
  }
  QWidget* top_;
  std::function<void(UiReply)> reply_;
  bool answered_ = false;
  bool painted_ = false;
};

}  // namespace

void UiServer::Answer(const UiRequest& request, std::function<void(UiReply)> reply) {
  UiReply r;
  switch (request.kind) {
    case RequestKind::StandardDialog:
      AnswerStandardDialog(*this, request, std::move(reply));
      return;
    case RequestKind::WindowImage:
      r.number =
          WriteWindowImage(*this, request.window, request.file, request.width, request.windows) ? 1
                                                                                                : 0;
      break;
    case RequestKind::TextExtent: {
      QFont window_font = FontOfWindow(request.window);
      QSize s = TextExtentUnits(request.text, QtFont(request.font, window_font), window_font);
      r.width = s.width();
      r.height = s.height();
      break;
    }
    case RequestKind::ListRowPlace: {
      auto it = windows_.find(request.window);
      if (it == windows_.end()) break;
      QWidget* list = it->second->Widget(it->second->Find(request.text));
      auto* tree = qobject_cast<QTreeWidget*>(list);
      if (!tree && list) tree = list->findChild<QTreeWidget*>();
      if (!tree || !list->parentWidget()) break;
      // A row past the last one shown lies where it would follow the rows above it.
      QTreeWidgetItem* first = tree->topLevelItem(0);
      int line = first ? tree->visualItemRect(first).height() : tree->fontMetrics().height() + 2;
      QTreeWidgetItem* item = tree->topLevelItem(request.height);
      QRect row =
          item ? tree->visualItemRect(item)
               : QRect(0, (first ? tree->visualItemRect(first).top() : 0) + request.height * line,
                       tree->viewport()->width(), line);
      QPoint at = tree->viewport()->mapTo(list->parentWidget(), row.topLeft());
      DialogUnits units = it->second->Units();
      r.number = 1;
      r.y = units.ToUnitsY(at.y());
      r.height = units.ToUnitsY(row.height());
      break;
    }
    case RequestKind::ListRows: {
      // At the window's font as its owner has it now: a font it set since its last flush counts.
      WindowMirror* m = Mirror(request.window);
      int id = m ? m->Find(request.text) : 0;
      auto* list = m ? dynamic_cast<ListControl*>(m->Widget(id)) : nullptr;
      const ControlState* c = m ? m->Control(id) : nullptr;
      if (list && c) {
        QFont window_font = QtFont(request.font);
        r.number = list->RowsShown(DialogUnits(window_font).ToPixelsY(request.height),
                                   QtFont(c->font, window_font));
      }
      break;
    }
    case RequestKind::DefaultPlacement: {
      DialogUnits units(QtFont(Font{}));
      QRect area(0, 0, 1024, 768);
      if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
      r.x = units.ToUnitsX(area.x()) + (units.ToUnitsX(area.width()) - request.width) / 2;
      r.y = units.ToUnitsY(area.y()) + (units.ToUnitsY(area.height()) - request.height) / 2;
      r.x = std::max(r.x, 0);
      r.y = std::max(r.y, 0);
      break;
    }
    case RequestKind::Popup: {
      // Items are numbered from 1 without the separators; "~" greys an item, "+" ticks it, and
      // a leading "[name]" gives it that icon.
      auto* menu = new QMenu;
      menu->setAttribute(Qt::WA_DeleteOnClose);
      int number = 0;
      for (std::string item : core::SplitBars(request.text)) {
        if (item == "-") {
          menu->addSeparator();
          continue;
        }
        bool grey = false, ticked = false;
        while (!item.empty() && (item[0] == '~' || item[0] == '+')) {
          (item[0] == '~' ? grey : ticked) = true;
          item.erase(0, 1);
        }
        QIcon icon;
        if (std::size_t close = item.find(']');
            item.starts_with('[') && close != std::string::npos) {
          icon = NamedIcon(std::string_view(item).substr(1, close - 1));
          item.erase(0, close + 1);
        }
        QAction* a = menu->addAction(icon, QString::fromStdString(item));
        a->setData(++number);
        a->setEnabled(!grey);
        if (ticked) {
          a->setCheckable(true);
          a->setChecked(true);
        }
      }
      auto answered = std::make_shared<bool>(false);
      QObject::connect(menu, &QMenu::triggered, menu, [reply, answered](QAction* a) {
        if (*answered) return;
        *answered = true;
        UiReply chosen;
        chosen.number = a->data().toInt();
        reply(chosen);
      });
      QObject::connect(menu, &QMenu::aboutToHide, menu, [reply, answered] {
        // The choice, when there is one, comes after the menu hides.
        QTimer::singleShot(0, [reply, answered] {
          if (*answered) return;
          *answered = true;
          reply(UiReply{});
        });
      });
      menu->popup(QCursor::pos());
      return;
    }
    case RequestKind::ArrangeChildren:
      if (WindowMirror* frame = Mirror(request.window); frame && frame->MdiArea())
        Arrange(*frame->MdiArea(), static_cast<Arrangement>(request.width));
      break;
    case RequestKind::CloseDown:
      if (WindowMirror* m = Mirror(request.window); m && !m->Closing()) {
        m->Leave(m->Focus());  // the text typed in the focused control reaches its owner first
        m->PostWindow(ev::CloseDown);
        r.number = 1;
      }
      break;
    case RequestKind::ClipboardGet:
      r.text = QGuiApplication::clipboard()->text().toStdString();
      break;
    case RequestKind::ClipboardSet:
      QGuiApplication::clipboard()->setText(QString::fromStdString(request.text));
      break;
    case RequestKind::EditSelection:
      r.number = EditFocusWidget(EditTarget(), static_cast<EditAction>(request.width)) ? 1 : 0;
      break;
    case RequestKind::WindowShown:
      if (WindowMirror* m = Mirror(request.window); m && m->Top() && !m->State().hidden) {
        QWidget* top = m->Top();
        new PaintWatch(top, std::move(reply));
        return;
      }
      break;
    case RequestKind::PrintDialog: {
      auto printer = std::make_shared<QPrinter>();
      // The printer, paper and orientation set up last, and one copy.
      StartPrinterAt(*printer, request.printer, request.file);
      StartPaperAt(*printer, request.paper, request.landscape);
      printer->setCopyCount(1);
      printer->setDocName(QString::fromStdString(request.text));
      auto* d = new QPrintDialog(printer.get(), WindowWidget(request.window));
      d->setWindowTitle(QStringLiteral("Imprimir"));
      d->setMinMax(1, std::max(1, request.width));
      d->setOption(QAbstractPrintDialog::PrintPageRange);
      d->setAttribute(Qt::WA_DeleteOnClose);
      QObject::connect(d, &QPrintDialog::finished, [printer, reply](int result) {
        UiReply a;
        a.number = result == QDialog::Accepted ? 1 : 0;
        bool range = printer->printRange() == QPrinter::PageRange;
        a.x = range ? printer->fromPage() : 1;
        a.y = range ? printer->toPage() : 0;
        a.height = printer->copyCount();
        ReadChosenPrinter(*printer, a.text, a.file);
        reply(a);
      });
      d->open();
      return;
    }
  }
  reply(r);
}

void UiServer::Play(Sound sound) {
  PlayNamedSound(sound);
}

// ---- lookups for drivers --------------------------------------------------------------------

int UiServer::FindWindow(std::string_view title) const {
  int found = 0;
  for (const auto& [id, mirror] : windows_)
    if (mirror->State().title == title) found = id;
  return found;
}

bool UiServer::IsOpen(int window) const {
  return windows_.count(window) != 0;
}

std::vector<int> UiServer::OpenWindows() const {
  std::vector<int> out;
  for (const auto& [id, mirror] : windows_) out.push_back(id);
  return out;
}

WindowMirror* UiServer::Mirror(int window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.get();
}

QWidget* UiServer::WindowWidget(int window) const {
  WindowMirror* m = Mirror(window);
  return m ? m->Top() : nullptr;
}

QWidget* UiServer::ControlWidget(int window, std::string_view name) const {
  WindowMirror* m = Mirror(window);
  return m ? m->Widget(m->Find(name)) : nullptr;
}

QImage UiServer::Grab(int window) const {
  QWidget* w = WindowWidget(window);
  return w ? w->grab().toImage() : QImage();
}

WindowMirror* UiServer::MirrorOf(const QWidget* widget) const {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    QVariant id = w->property(kWindowProperty);
    if (id.isValid()) return Mirror(id.toInt());
    // A window of its own over one of ours (a standard dialog, a menu) is not part of it: its
    // keys and clicks are its own, even while the window beneath holds its input.
    if (w->isWindow()) return nullptr;
  }
  return nullptr;
}

// ---- the keyboard and the focus --------------------------------------------------------------

namespace {

bool InPopup(const QWidget* widget) {
  return widget && widget->window()->windowType() == Qt::Popup;
}

}  // namespace

bool UiServer::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
      NoteInput(static_cast<QWidget*>(watched), event->type());
      break;
    case QEvent::WindowActivate:
      if (static_cast<QWidget*>(watched)->isWindow()) NoteFocus(static_cast<QWidget*>(watched));
      break;
    case QEvent::FocusIn:
      // The program moved the focus (a window opened, a field selected): the commands act there.
      // The focus a window takes back with the activation, or after a menu, changes nothing.
      if (auto reason = static_cast<QFocusEvent*>(event)->reason();
          reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
          !InPopup(static_cast<QWidget*>(watched)))
        edit_target_ = nullptr;
      break;
    default:
      break;
  }
  switch (event->type()) {
    case QEvent::KeyPress:
      return FilterKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      // While a window's keyboard is held its clicks wait behind the keys typed before them.
      auto* widget = static_cast<QWidget*>(watched);
      WindowMirror* m = MirrorOf(widget);
      if (!m || !m->Holding() || QApplication::activePopupWidget()) return false;
      m->Keep(*static_cast<QInputEvent*>(event), widget);
      return true;
    }
    default:
      return false;
  }
}

bool UiServer::FilterKey(QWidget* target, QKeyEvent* e) {
  if (QApplication::activePopupWidget()) return false;  // an open menu or drop-down has the keys
  WindowMirror* m = MirrorOf(target);
  if (!m || !m->State().enabled) return false;
  if (m->Holding()) {
    m->Keep(*e, target);
    return true;
  }
  int code = KeyCode(*e);
  if (code == 0) return false;
  int focus = m->ControlOf(target);
  if (focus == 0) focus = m->Focus();
  if (focus && focus != m->Focus()) m->UserFocus(focus);
  if (m->Alerted(code)) {
    std::optional<std::string> value;
    if (m->Edited(m->Focus())) value = m->CurrentValue(m->Focus());
    m->PostField(ev::AlertKey, m->Focus(), value, code);
    return true;
  }
  if (int button = m->ButtonForKey(code)) {
    m->Press(button);
    return true;
  }
  const ControlState* focused = m->Control(m->Focus());
  ControlType type = focused ? focused->type : ControlType::Prompt;
  if (code == key::Enter) {
    if (type == ControlType::Button) {
      m->Press(m->Focus());
      return true;
    }
    if (type == ControlType::Text) return false;  // a new line
    m->Leave(m->Focus());
    if (int button = m->DefaultButton()) m->Press(button);
    return true;
  }
  if (code == key::Esc && m->State().kind != WindowKind::MdiFrame) {
    m->UserClosed();
    return true;
  }
  return false;
}

// A widget of a window took the focus, or a window the activation (`now` is the window then).
void UiServer::NoteFocus(QWidget* now) {
  if (!now || InPopup(now)) return;  // a menu or a drop-down list is no window the user is in
  if (QWidget* last = last_focus_.data(); last && last->window() != now->window()) {
    left_focus_ = last;
    input_at_switch_ = input_count_;
  }
  if (!now->isWindow()) last_focus_ = now;
}

void UiServer::NoteInput(QWidget* target, QEvent::Type type) {
  if (qobject_cast<QMenuBar*>(target) && type == QEvent::MouseButtonPress) {
    QWidget* window = target->window();
    QWidget* focus = QApplication::focusWidget();
    if (!window->isActiveWindow()) {
      // The click comes before the window manager makes its window active: the focus is still
      // where the user was.
      edit_target_ = focus && !InPopup(focus) && focus->window() != window ? focus : nullptr;
    } else if (QWidget* left = left_focus_.data();
               input_count_ == input_at_switch_ && left && left->window() != window) {
      // The click made its window active: the user was last in the window the activation left.
      edit_target_ = left;
    }
    // Otherwise the window was active before: a target an earlier click chose stays.
  } else if (!InPopup(target)) {
    edit_target_ = nullptr;  // the user acts elsewhere: the commands act where the focus is
  }
  ++input_count_;
}

QWidget* UiServer::EditTarget() const {
  QWidget* target = edit_target_.data();
  if (target && MirrorOf(target) && target->isEnabled()) return target;
  return QApplication::focusWidget();
}

void UiServer::FocusChanged(QWidget* old_widget, QWidget* now_widget) {
  NoteFocus(now_widget);
  // A window losing the activation keeps its field as it is; moving inside it accepts the field.
  if (!now_widget || reverting_) return;
  WindowMirror* before = MirrorOf(old_widget);
  WindowMirror* after = MirrorOf(now_widget);
  int old_control = before ? before->ControlOf(old_widget) : 0;
  int new_control = after ? after->ControlOf(now_widget) : 0;
  if (before && before == after && before->Holding() && old_control && new_control != old_control &&
      new_control != before->Focus()) {
    // A click while the window's input is held: the focus stays until the click is replayed, so
    // the keys typed before it still reach the field they were typed into.
    reverting_ = true;
    old_widget->setFocus(Qt::OtherFocusReason);
    reverting_ = false;
    return;
  }
  if (before && before == after && old_control && old_control != new_control && !before->Applying())
    before->Leave(old_control);
  if (after && new_control && !after->Applying()) after->UserFocus(new_control);
}

// ---- the application ---------------------------------------------------------------------------

bool UiApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    // The report waits for the user on a thread of its own: this thread never waits.
    ReportFailureOnItsOwnThread({"", CurrentExceptionText()});
    return false;
  }
}

}  // namespace merix::rt::qt
