#include "runtime/ui/qt/controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

#include <QTreeWidget>
#include "runtime/threads/events.h"
#include "runtime/ui/qt/colours.h"
#include "runtime/ui/qt/icons.h"
#include "runtime/ui/qt/list_control.h"
#include "runtime/ui/qt/window_mirror.h"

namespace merix::rt::qt {
namespace {

QString Q(const std::string& s) {
  QString t = QString::fromStdString(s);
  t.remove(QLatin1Char('\r'));
  return t;
}

// A page picture fills its window from its place to the right and bottom edges, less the margin
// of its left edge: the page grows with the window, maximised too, whatever size the model last
// gave it.
class FillParent : public QObject {
 public:
  explicit FillParent(QWidget* area) : QObject(area), area_(area) {}
  void Watch() {
    area_->installEventFilter(this);
    if (QWidget* parent = area_->parentWidget()) parent->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize || e->type() == QEvent::Move) Fill();
    return false;
  }

 private:
  void Fill() {
    QWidget* parent = area_->parentWidget();
    if (!parent) return;
    const QPoint at = area_->pos();
    const QRect fill(at, QSize(std::max(1, parent->width() - 2 * at.x()),
                               std::max(1, parent->height() - at.y() - at.x())));
    if (area_->geometry() != fill) area_->setGeometry(fill);
  }
  QWidget* area_;
};

// A mouse area of the window: presses and clicks go to the owner with the position in dialog
// units inside the region.
// A spin box that tells its window of every arrow step, as the runtime's spin boxes do; typed
// text is accepted when the box is left, as in an entry.
class ArrowSpin : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  std::optional<std::function<void(int)>> on_step;
  void stepBy(int steps) override {
    int before = value();
    QSpinBox::stepBy(steps);
    if (on_step && value() != before) (*on_step)(value());
  }
};

class RegionWidget : public QWidget {
 public:
  RegionWidget(WindowMirror& mirror, int control) : mirror_(mirror), control_(control) {
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override { Send(ev::MouseDown, e); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    Send(ev::MouseUp, e);
    if (rect().contains(e->position().toPoint())) Send(ev::Accepted, e);
  }

 private:
  void Send(int code, QMouseEvent* e) {
    DialogUnits u = mirror_.Units();
    QPoint p = e->position().toPoint();
    mirror_.PostField(code, control_, {}, e->button() == Qt::RightButton ? 2 : 1, 0,
                      u.ToUnitsX(p.x()), u.ToUnitsY(p.y()));
  }
  WindowMirror& mirror_;
  int control_;
};

// The most characters a picture lets an entry hold: "@s40" -> 40; 0 for no limit.
int PictureLength(const std::string& picture) {
  if (picture.size() < 3 || picture[0] != '@') return 0;
  char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(picture[1])));
  if (kind != 's') return 0;
  return std::atoi(picture.c_str() + 2);
}

bool NumericPicture(const std::string& picture) {
  return picture.size() > 1 && picture[0] == '@' && (picture[1] == 'n' || picture[1] == 'N');
}

}  // namespace

// ---- one adapter per control kind ----------------------------------------------------------
//
// Each kind says how its widget is made under its parent (null: the kind has no widget of its own
// and was handled whole), how what the user does is posted, how a change of its state is applied
// beyond what every widget shares, and how the value the user left is read. A kind leaves out
// what it does not need.

// Which members of a control's state changed since the last flush; all of them the first time.
struct ControlBuilder::Changes {
  const ControlState& now;
  const ControlState* before;
  bool value;  // the value changed, or must be shown again (a combo's new choices)

  template <class T>
  bool operator()(T ControlState::*member) const {
    return !before || before->*member != now.*member;
  }
};

struct ControlBuilder::Adapter {
  QWidget* (*make)(ControlBuilder& b, ControlWidgets& cw, QWidget* parent) = nullptr;
  void (*connect)(WindowMirror* m, ControlWidgets& cw) = nullptr;
  void (*apply)(WindowMirror& m, ControlWidgets& cw, QWidget* w, Changes& changed) = nullptr;
  std::string (*value)(QWidget* w) = nullptr;
  bool widgetless = false;  // a tab, a menu bar, a menu or an item: applied without a widget
};

struct ControlBuilder::Kinds {
  // Prompt and String: a label. "&N" in a prompt underlines the letter that takes the user to
  // the next field; "&&" shows "&".
  static QWidget* MakeLabel(ControlBuilder&, ControlWidgets& cw, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    if (cw.state.type == ControlType::Prompt) label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
  }
  static void ApplyPrompt(WindowMirror&, ControlWidgets& cw, QWidget* w, Changes& changed) {
    if (changed(&ControlState::text)) static_cast<QLabel*>(w)->setText(Q(cw.state.text));
  }
  static void ApplyString(WindowMirror&, ControlWidgets& cw, QWidget* w, Changes& changed) {
    const ControlState& c = cw.state;
    if (changed(&ControlState::text) || changed.value)
      static_cast<QLabel*>(w)->setText(Q(c.value.empty() ? c.text : c.value));
  }

  // Entry: a line edit whose length and alignment follow the picture.
  static QWidget* MakeEntry(ControlBuilder&, ControlWidgets&, QWidget* parent) {
    return new QLineEdit(parent);
  }
  static void ConnectEntry(WindowMirror* m, ControlWidgets& cw) {
    int id = cw.state.id;
    QObject::connect(static_cast<QLineEdit*>(cw.widget.data()), &QLineEdit::textEdited,
                     [m, id] { m->NoteEdited(id); });
  }
  static void ApplyEntry(WindowMirror&, ControlWidgets& cw, QWidget* w, Changes& changed) {
    const ControlState& c = cw.state;
    auto* edit = static_cast<QLineEdit*>(w);
    if (changed(&ControlState::picture)) {
      int length = PictureLength(c.picture);
      edit->setMaxLength(length > 0 ? length : 32767);
      edit->setAlignment(NumericPicture(c.picture) ? Qt::AlignRight : Qt::AlignLeft);
    }
    if (changed(&ControlState::password))
      edit->setEchoMode(c.password ? QLineEdit::Password : QLineEdit::Normal);
    if (changed(&ControlState::read_only)) edit->setReadOnly(c.read_only);
    if (changed.value && edit->text() != Q(c.value)) {
      edit->setText(Q(c.value));
      cw.edited = false;
    }
  }
  static std::string EntryValue(QWidget* w) {
    return static_cast<QLineEdit*>(w)->text().toStdString();
  }

  // Spin: every arrow step is posted at once; typed text is taken when the box is left.
  static QWidget* MakeSpin(ControlBuilder&, ControlWidgets&, QWidget* parent) {
    return new ArrowSpin(parent);
  }
  static void ConnectSpin(WindowMirror* m, ControlWidgets& cw) {
    int id = cw.state.id;
    QObject::connect(static_cast<QSpinBox*>(cw.widget.data()), &QSpinBox::textChanged,
                     [m, id] { m->NoteEdited(id); });
    if (auto* spin = dynamic_cast<ArrowSpin*>(cw.widget.data())) {
      spin->on_step.emplace([m, id](int value) {
        if (m->Applying()) return;
        m->UserFocus(id);
        m->PostField(ev::NewSelection, id, std::to_string(value));
      });
    }
  }
  static void ApplySpin(WindowMirror&, ControlWidgets& cw, QWidget* w, Changes& changed) {
    const ControlState& c = cw.state;
    auto* spin = static_cast<QSpinBox*>(w);
    if (changed(&ControlState::range_low) || changed(&ControlState::range_high))
      spin->setRange(c.range_low, c.range_high);
    if (changed(&ControlState::read_only)) spin->setReadOnly(c.read_only);
    if (changed.value) {
      spin->setValue(std::atoi(c.value.c_str()));
      cw.edited = false;
    }
  }
  static std::string SpinValue(QWidget* w) {
    return std::to_string(static_cast<QSpinBox*>(w)->value());
  }

  // Check, Radio and Button share the button's caption, icon and check mark.
  static void ApplyButton(WindowMirror&, ControlWidgets& cw, QWidget* w, Changes& changed) {
    const ControlState& c = cw.state;
    auto* button = static_cast<QAbstractButton*>(w);
    if (changed(&ControlState::text)) button->setText(Q(c.text));
    if (changed(&ControlState::icon)) {
      button->setIcon(c.icon.empty() ? QIcon() : NamedIcon(c.icon));
      int side = QFontMetrics(button->font()).height() + 4;
      button->setIconSize(QSize(side, side));
    }
    if (c.type != ControlType::Button && changed(&ControlState::checked))
      button->setChecked(c.checked);
    if (c.type == ControlType::Button && changed(&ControlState::is_default))
      if (auto* push = qobject_cast<QPushButton*>(w)) push->setDefault(c.is_default);
    if (auto* tool = qobject_cast<QToolButton*>(w); tool && changed(&ControlState::text))
      tool->setToolButtonStyle(c.text.empty() ? Qt::ToolButtonIconOnly
                                              : Qt::ToolButtonTextBesideIcon);
  }

  static QWidget* MakeCheck(ControlBuilder&, ControlWidgets&, QWidget* parent) {
    return new QCheckBox(parent);
  }
  static void ConnectCheck(WindowMirror* m, ControlWidgets& cw) {
    int id = cw.state.id;
    QObject::connect(static_cast<QCheckBox*>(cw.widget.data()), &QCheckBox::clicked,
                     [m, id](bool on) {
                       m->UserFocus(id);
                       m->PostField(ev::Accepted, id, std::string(on ? "1" : "0"));
                     });
  }

  // Option: a group box whose radios, its children, exclude each other. A radio posts the
  // group's new value.
  static QWidget* MakeOption(ControlBuilder&, ControlWidgets& cw, QWidget* parent) {
    auto* box = new QGroupBox(parent);
    cw.group = new QButtonGroup(box);
    cw.group->setExclusive(true);
    return box;
  }
  static QWidget* MakeRadio(ControlBuilder& b, ControlWidgets& cw, QWidget* parent) {
    auto* radio = new QRadioButton(parent);
    auto it = b.mirror_.controls_.find(cw.state.parent);
    if (it != b.mirror_.controls_.end() && it->second.group) it->second.group->addButton(radio);
    return radio;
  }
  static void ConnectRadio(WindowMirror* m, ControlWidgets& cw) {
    int id = cw.state.id;
    QObject::connect(static_cast<QRadioButton*>(cw.widget.data()), &QRadioButton::clicked, [m, id] {
      const ControlState* c = m->Control(id);
      if (!c) return;
      m->UserFocus(id);
      m->PostField(ev::Accepted, c->parent, c->radio_value);
    });
  }

  // Group and Option: a titled box.
  static QWidget* MakeGroup(ControlBuilder&, ControlWidgets&, QWidget* parent) {
    return new QGroupBox(parent);
  }
  static void ApplyGroup(WindowMirror&, ControlWidgets& cw, QWidget* w, Changes& changed) {
    if (changed(&ControlState::text)) static_cast<QGroupBox*>(w)->setTitle(Q(cw.state.text));
  }

  // DropList and Combo: a choice posts its stored value; a combo also takes typed text.
  static QWidget* MakeCombo(ControlBuilder&, ControlWidgets& cw, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(cw.state.type == ControlType::Combo);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
  }
  static void ConnectCombo(WindowMirror* m, ControlWidgets& cw) {
    int id = cw.state.id;
    auto* combo = static_cast<QComboBox*>(cw.widget.data());
    if (cw.state.type == ControlType::Combo)
      QObject::connect(combo, &QComboBox::editTextChanged, [m, id] { m->NoteEdited(id); });
    QObject::connect(combo, &QComboBox::activated, [m, id](int index) {
      const ControlState* c = m->Control(id);
      if (!c || m->Applying()) return;
      std::string value = index >= 0 && index < static_cast<int>(c->choice_values.size())
                              ? c->choice_values[index]
                              : m->CurrentValue(id);
      m->UserFocus(id);
      m->PostField(ev::Accepted, id, value);
    });
  }
  static void ApplyCombo(WindowMirror&, ControlWidgets& cw, QWidget* w, Changes& changed) {
    const ControlState& c = cw.state;
    auto* combo = static_cast<QComboBox*>(w);
    if (changed(&ControlState::choices)) {
      combo->clear();
      for (const auto& choice : c.choices) combo->addItem(Q(choice));
      changed.value = true;
    }
    if (changed.value) {
      int index = -1;
      for (std::size_t i = 0; i < c.choices.size(); ++i)
        if (c.choice_values[i] == c.value || c.choices[i] == c.value) {
          index = static_cast<int>(i);
          break;
        }
      combo->setCurrentIndex(index);
      if (c.type == ControlType::Combo) combo->setEditText(Q(c.value));
      cw.edited = false;
    }
  }
  static std::string ComboValue(QWidget* w) {
    return static_cast<QComboBox*>(w)->currentText().toStdString();
  }

  // Text: multi-line text.
  static QWidget* MakeText(ControlBuilder&, ControlWidgets&, QWidget* parent) {
    return new QPlainTextEdit(parent);
  }
  static void ConnectText(WindowMirror* m, ControlWidgets& cw) {
    int id = cw.state.id;
    QObject::connect(static_cast<QPlainTextEdit*>(cw.widget.data()), &QPlainTextEdit::textChanged,
                     [m, id] { m->NoteEdited(id); });
  }
  static void ApplyText(WindowMirror&, ControlWidgets& cw, QWidget* w, Changes& changed) {
    const ControlState& c = cw.state;
    auto* text = static_cast<QPlainTextEdit*>(w);
    if (changed(&ControlState::read_only)) text->setReadOnly(c.read_only);
    if (changed.value && text->toPlainText() != Q(c.value)) {
      text->setPlainText(Q(c.value));
      cw.edited = false;
    }
  }
  static std::string TextValue(QWidget* w) {
    return static_cast<QPlainTextEdit*>(w)->toPlainText().toStdString();
  }

  // Button: a push button, or in the window's toolbar the toolbar's own button, so that the
  // toolbar's extension menu can offer it when the window is too narrow to show it.
  static QWidget* MakeButton(ControlBuilder& b, ControlWidgets& cw, QWidget* parent) {
    WindowMirror& m = b.mirror_;
    if (auto* strip = m.ToolbarOf(parent)) {
      m.ToolbarGap(strip, cw.state);
      cw.action = strip->addAction(QString());
      QWidget* w = strip->widgetForAction(cw.action);
      w->setFocusPolicy(Qt::NoFocus);  // a click leaves the keyboard where it was
      return w;
    }
    auto* button = new QPushButton(parent);
    button->setAutoDefault(false);
    return button;
  }
  static void ConnectButton(WindowMirror* m, ControlWidgets& cw) {
    int id = cw.state.id;
    if (cw.action)  // clicked in the toolbar or chosen from its extension menu
      QObject::connect(cw.action.data(), &QAction::triggered, [m, id] { m->Press(id); });
    else
      QObject::connect(static_cast<QPushButton*>(cw.widget.data()), &QPushButton::clicked,
                       [m, id] { m->Press(id); });
  }

  // List: the list control of list_control.h.
  static QWidget* MakeList(ControlBuilder& b, ControlWidgets& cw, QWidget* parent) {
    cw.list = new ListControl(b.mirror_, cw.state.id, parent);
    return cw.list;
  }
  static void ApplyList(WindowMirror&, ControlWidgets& cw, QWidget*, Changes& changed) {
    cw.list->Apply(cw.state, changed.before);
  }

  // Sheet: a strip of tabs over a panel; Tab: one tab of its sheet's strip, with no widget.
  static QWidget* MakeSheet(ControlBuilder&, ControlWidgets& cw, QWidget* parent) {
    auto* sheet = new QWidget(parent);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    cw.tabs = new QTabBar;
    cw.tabs->setDrawBase(false);
    auto* panel = new QFrame;
    panel->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(cw.tabs);
    layout->addWidget(panel, 1);
    return sheet;
  }
  static void ConnectSheet(WindowMirror* m, ControlWidgets& cw) {
    int id = cw.state.id;
    QObject::connect(cw.tabs, &QTabBar::currentChanged, [m, id](int index) {
      if (m->Applying() || index < 0) return;
      m->PostField(ev::NewSelection, id, std::to_string(index + 1));
      m->SheetChanged(id, index + 1);
    });
  }
  static void ApplySheet(WindowMirror&, ControlWidgets& cw, QWidget*, Changes& changed) {
    if (!changed.value) return;
    int chosen = std::max(1, std::atoi(cw.state.value.c_str()));
    if (cw.tabs->currentIndex() != chosen - 1) cw.tabs->setCurrentIndex(chosen - 1);
  }
  static QWidget* MakeTab(ControlBuilder& b, ControlWidgets& cw, QWidget*) {
    auto it = b.mirror_.controls_.find(cw.state.parent);
    if (it != b.mirror_.controls_.end() && it->second.tabs) {
      QTabBar* tabs = it->second.tabs;
      tabs->addTab(Q(cw.state.text));
      // The sheet's layout was made with no tab yet: the strip takes the height its tabs need.
      tabs->setMinimumHeight(tabs->sizeHint().height());
    }
    return nullptr;
  }
  static void ApplyTab(WindowMirror& m, ControlWidgets& cw, QWidget*, Changes&) {
    const ControlState& c = cw.state;
    auto it = m.controls_.find(c.parent);
    if (it == m.controls_.end() || !it->second.tabs) return;
    int index = 0;
    for (const auto& [id, other] : m.controls_) {
      if (id == c.id) break;
      if (other.state.parent == c.parent && other.state.type == ControlType::Tab) ++index;
    }
    it->second.tabs->setTabText(index, Q(c.text));
    it->second.tabs->setTabEnabled(index, c.enabled);
    it->second.tabs->setTabVisible(index, !c.hidden);
  }

  // Box: a framed rectangle in the foreground colour.
  static QWidget* MakeBox(ControlBuilder&, ControlWidgets&, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::Box);
    return frame;
  }
  static void ApplyBox(WindowMirror&, ControlWidgets& cw, QWidget* w, Changes& changed) {
    const ControlState& c = cw.state;
    if (!changed(&ControlState::fg) || c.fg == kNoColor) return;
    auto* frame = static_cast<QFrame*>(w);
    QPalette p = frame->palette();
    p.setColor(QPalette::WindowText, ToQColor(c.fg));
    frame->setPalette(p);
  }

  // Image: an icon or a picture file, drawn at the control's size.
  static QWidget* MakeImage(ControlBuilder&, ControlWidgets&, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
  }
  static void ApplyImage(WindowMirror& m, ControlWidgets& cw, QWidget* w, Changes& changed) {
    const ControlState& c = cw.state;
    if (!changed(&ControlState::icon) && !changed(&ControlState::width) &&
        !changed(&ControlState::height))
      return;
    DialogUnits u = m.Units();
    QSize size(c.width > 0 ? u.ToPixelsX(c.width) : 32, c.height > 0 ? u.ToPixelsY(c.height) : 32);
    int side = std::min(size.width(), size.height());
    static_cast<QLabel*>(w)->setPixmap(c.icon.empty() ? QPixmap()
                                       : KnownIcon(c.icon) && c.icon.rfind("ICON:", 0) == 0
                                           ? NamedIcon(c.icon).pixmap(side, side)
                                           : NamedImage(c.icon, size));
  }

  // Region: a mouse area of the window.
  static QWidget* MakeRegion(ControlBuilder& b, ControlWidgets& cw, QWidget* parent) {
    QWidget* w = new RegionWidget(b.mirror_, cw.state.id);
    w->setParent(parent);
    return w;
  }

  // Progress: a bar over the control's range.
  static QWidget* MakeProgress(ControlBuilder&, ControlWidgets&, QWidget* parent) {
    return new QProgressBar(parent);
  }
  static void ApplyProgress(WindowMirror&, ControlWidgets& cw, QWidget* w, Changes&) {
    auto* bar = static_cast<QProgressBar*>(w);
    bar->setRange(cw.state.range_low, cw.state.range_high);
    bar->setValue(cw.state.progress);
  }

  // PageImage: a page picture, centred and scrolled.
  static QWidget* MakePageImage(ControlBuilder&, ControlWidgets&, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    area->setWidget(label);
    area->setWidgetResizable(true);
    area->setAlignment(Qt::AlignCenter);
    (new FillParent(area))->Watch();
    return area;
  }
  static void ApplyPageImage(WindowMirror&, ControlWidgets& cw, QWidget* w, Changes& changed) {
    if (changed(&ControlState::icon))
      static_cast<QLabel*>(static_cast<QScrollArea*>(w)->widget())
          ->setPixmap(QPixmap(QString::fromStdString(cw.state.icon)));
  }

  // Menubar, Menu and Item: the window's menu bar and its actions, with no widget of their own.
  static QWidget* MakeMenubar(ControlBuilder& b, ControlWidgets&, QWidget*) {
    b.Menubar();
    return nullptr;
  }
  static QWidget* MakeMenu(ControlBuilder& b, ControlWidgets& cw, QWidget*) {
    b.MakeMenu(cw);
    return nullptr;
  }

  // Toolbar: Qt's own toolbar, fixed in place: what does not fit a narrow window goes behind its
  // extension button.
  static QWidget* MakeToolbar(ControlBuilder& b, ControlWidgets& cw, QWidget*) {
    WindowMirror& m = b.mirror_;
    auto* strip = new QToolBar;
    strip->setMovable(false);
    strip->setFloatable(false);
    strip->setMinimumHeight(m.Units().ToPixelsY(cw.state.height > 0 ? cw.state.height : 16));
    auto* layout = static_cast<QVBoxLayout*>(m.body_->layout());
    layout->insertWidget(0, strip);
    m.toolbar_ = strip;
    return strip;
  }
};

const ControlBuilder::Adapter& ControlBuilder::AdapterFor(ControlType type) {
  using K = Kinds;
  using T = ControlType;
  static const std::pair<ControlType, Adapter> kAdapters[] = {
      {T::Prompt, {K::MakeLabel, nullptr, K::ApplyPrompt, nullptr}},
      {T::String, {K::MakeLabel, nullptr, K::ApplyString, nullptr}},
      {T::Entry, {K::MakeEntry, K::ConnectEntry, K::ApplyEntry, K::EntryValue}},
      {T::Spin, {K::MakeSpin, K::ConnectSpin, K::ApplySpin, K::SpinValue}},
      {T::Check, {K::MakeCheck, K::ConnectCheck, K::ApplyButton, nullptr}},
      {T::Option, {K::MakeOption, nullptr, K::ApplyGroup, nullptr}},
      {T::Radio, {K::MakeRadio, K::ConnectRadio, K::ApplyButton, nullptr}},
      {T::DropList, {K::MakeCombo, K::ConnectCombo, K::ApplyCombo, nullptr}},
      {T::Combo, {K::MakeCombo, K::ConnectCombo, K::ApplyCombo, K::ComboValue}},
      {T::Text, {K::MakeText, K::ConnectText, K::ApplyText, K::TextValue}},
      {T::Button, {K::MakeButton, K::ConnectButton, K::ApplyButton, nullptr}},
      {T::List, {K::MakeList, nullptr, K::ApplyList, nullptr}},
      {T::Sheet, {K::MakeSheet, K::ConnectSheet, K::ApplySheet, nullptr}},
      {T::Tab, {K::MakeTab, nullptr, K::ApplyTab, nullptr, true}},
      {T::Group, {K::MakeGroup, nullptr, K::ApplyGroup, nullptr}},
      {T::Box, {K::MakeBox, nullptr, K::ApplyBox, nullptr}},
      {T::Image, {K::MakeImage, nullptr, K::ApplyImage, nullptr}},
      {T::Region, {K::MakeRegion, nullptr, nullptr, nullptr}},
      {T::Progress, {K::MakeProgress, nullptr, K::ApplyProgress, nullptr}},
      {T::PageImage, {K::MakePageImage, nullptr, K::ApplyPageImage, nullptr}},
      {T::Menubar, {K::MakeMenubar, nullptr, nullptr, nullptr, true}},
      {T::Menu, {K::MakeMenu, nullptr, nullptr, nullptr, true}},
      {T::Item, {K::MakeMenu, nullptr, nullptr, nullptr, true}},
      {T::Toolbar, {K::MakeToolbar, nullptr, nullptr, nullptr}},
  };
  for (const auto& [kind, adapter] : kAdapters)
    if (kind == type) return adapter;
  static const Adapter kNone;
  return kNone;
}

// ---- what every kind shares ---------------------------------------------------------------

void ControlBuilder::Make(ControlWidgets& cw) {
  const ControlState& c = cw.state;
  WindowMirror& m = mirror_;
  const Adapter& adapter = AdapterFor(c.type);
  if (!adapter.make) return;
  QWidget* parent = m.ParentFor(c);
  QWidget* w = adapter.make(*this, cw, parent);
  if (!w) return;
  w->setProperty(kWindowProperty, m.Id());
  w->setProperty(kControlProperty, c.id);
  w->installEventFilter(m.hover_watch_);
  if (cw.action) {
    // The toolbar shows and hides its controls through their actions.
  } else if (auto* strip = m.ToolbarOf(parent)) {
    m.ToolbarGap(strip, c);
    cw.action = strip->addWidget(w);
  } else if (c.type != ControlType::Toolbar) {
    w->show();
  }
  cw.widget = w;
  if (adapter.connect) adapter.connect(&m, cw);
}

// The window's menu bar, made by its first menu or by the window's menu bar control. What the
// bar and its menus highlight, by the mouse or the keyboard, shows its message in the status
// bar: the bar tells of its own highlight, and of its menus', by status tip events (an empty one
// when the highlight goes).
QMenuBar* ControlBuilder::Menubar() {
  WindowMirror& m = mirror_;
  if (!m.menubar_) {
    m.menubar_ = new QMenuBar(m.body_);
    m.body_->layout()->setMenuBar(m.menubar_);
    m.menubar_->installEventFilter(m.hover_watch_);
  }
  return m.menubar_;
}

void ControlBuilder::MakeMenu(ControlWidgets& cw) {
  const ControlState& c = cw.state;
  WindowMirror& m = mirror_;
  QMenu* parent_menu = nullptr;
  auto it = m.controls_.find(c.parent);
  if (it != m.controls_.end()) parent_menu = it->second.menu.data();
  QMenuBar* bar = parent_menu ? nullptr : Menubar();
  QAction* action = nullptr;
  if (c.type == ControlType::Menu) {
    auto* menu = new QMenu(Q(c.text));
    if (parent_menu)
      parent_menu->addMenu(menu);
    else
      bar->addMenu(menu);
    if (!parent_menu) menu->setParent(bar, menu->windowFlags());
    cw.menu = menu;
    action = menu->menuAction();
  } else if (c.text == "-") {
    action = parent_menu ? parent_menu->addSeparator() : bar->addSeparator();
  } else {
    action = parent_menu ? parent_menu->addAction(Q(c.text)) : bar->addAction(Q(c.text));
    int id = c.id;
    WindowMirror* mirror = &m;
    QObject::connect(action, &QAction::triggered, [mirror, id] { mirror->Press(id); });
  }
  action->setProperty(kControlProperty, c.id);  // whose message a highlight of it shows
  cw.action = action;
}

void ControlBuilder::ApplyColours(QWidget* w, const ControlState& c) {
  QPalette p = w->palette();
  bool any = false;
  Color fg = c.font.color != kNoColor ? c.font.color : c.fg;
  if (fg != kNoColor) {
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      p.setColor(role, ToQColor(fg));
    any = true;
  }
  if (c.bg != kNoColor) {
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
      p.setColor(role, ToQColor(c.bg));
    w->setAutoFillBackground(true);
    any = true;
  }
  if (c.selected_bg != kNoColor) p.setColor(QPalette::Highlight, ToQColor(c.selected_bg));
  if (c.selected_fg != kNoColor) p.setColor(QPalette::HighlightedText, ToQColor(c.selected_fg));
  if (!any && c.selected_bg == kNoColor && c.selected_fg == kNoColor) p = QApplication::palette(w);
  w->setPalette(p);
}

void ControlBuilder::Apply(ControlWidgets& cw, const ControlState* before) {
  const ControlState& c = cw.state;
  WindowMirror& m = mirror_;
  Changes changed{c, before, false};
  changed.value = changed(&ControlState::value);
  if (cw.action) {
    // A toolbar button without a caption is named in the extension menu by its tip.
    bool named = changed(&ControlState::text) || (cw.widget && changed(&ControlState::tip));
    if (named && c.text != "-") cw.action->setText(Q(cw.widget && c.text.empty() ? c.tip : c.text));
    if (changed(&ControlState::enabled)) cw.action->setEnabled(c.enabled);
    if (changed(&ControlState::checked) && c.checked) {
      cw.action->setCheckable(true);
      cw.action->setChecked(c.checked);
    }
    if (changed(&ControlState::icon) && !c.icon.empty()) cw.action->setIcon(NamedIcon(c.icon));
    if (changed(&ControlState::tip)) cw.action->setToolTip(Q(c.tip));
    if (!cw.widget) return;
  }
  const Adapter& adapter = AdapterFor(c.type);
  if (adapter.widgetless) {
    if (adapter.apply) adapter.apply(m, cw, nullptr, changed);
    return;
  }
  QWidget* w = cw.widget.data();
  if (!w) return;
  if (changed(&ControlState::enabled)) w->setEnabled(c.enabled);
  if (changed(&ControlState::tip)) w->setToolTip(Q(c.tip));
  if (changed(&ControlState::font))
    w->setFont(c.font == Font{} ? m.font_ : QtFont(c.font, m.font_));
  if (changed(&ControlState::fg) || changed(&ControlState::bg) ||
      changed(&ControlState::selected_fg) || changed(&ControlState::selected_bg) ||
      changed(&ControlState::font))
    ApplyColours(w, c);
  if (changed(&ControlState::cursor)) {
    if (auto cursor = NamedCursor(c.cursor))
      w->setCursor(*cursor);
    else
      w->unsetCursor();
  }
  if (adapter.apply) adapter.apply(m, cw, w, changed);
  if (!before || before->x != c.x || before->y != c.y || before->width != c.width ||
      before->height != c.height || changed(&ControlState::font) ||
      changed(&ControlState::over_cell) ||
      (c.auto_size && (changed(&ControlState::text) || changed.value)))
    m.PlaceControl(cw);
}

std::string ControlBuilder::Value(const ControlWidgets& cw) {
  QWidget* w = cw.widget.data();
  const Adapter& adapter = AdapterFor(cw.state.type);
  if (!w || !adapter.value) return cw.state.value;
  return adapter.value(w);
}

QWidget* ControlBuilder::FocusTarget(const ControlWidgets& cw) {
  if (cw.list) return cw.list->Tree();
  return cw.widget.data();
}

}  // namespace merix::rt::qt
