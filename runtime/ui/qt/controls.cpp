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
#include <cstdlib>
#include <functional>
#include <optional>

#include <QTreeWidget>
#include "runtime/threads/events.h"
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

void ControlBuilder::Make(ControlWidgets& cw) {
  const ControlState& c = cw.state;
  WindowMirror& m = mirror_;
  QWidget* parent = m.ParentFor(c);
  QWidget* w = nullptr;
  switch (c.type) {
    case ControlType::Prompt:
    case ControlType::String: {
      auto* label = new QLabel(parent);
      label->setTextFormat(Qt::PlainText);
      if (c.type == ControlType::Prompt) label->setTextInteractionFlags(Qt::NoTextInteraction);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      w = label;
      break;
    }
    case ControlType::Entry:
      w = new QLineEdit(parent);
      break;
    case ControlType::Spin:
      w = new ArrowSpin(parent);
      break;
    case ControlType::Check:
      w = new QCheckBox(parent);
      break;
    case ControlType::Option: {
      auto* box = new QGroupBox(parent);
      cw.group = new QButtonGroup(box);
      cw.group->setExclusive(true);
      w = box;
      break;
    }
    case ControlType::Radio: {
      auto* radio = new QRadioButton(parent);
      auto it = m.controls_.find(c.parent);
      if (it != m.controls_.end() && it->second.group) it->second.group->addButton(radio);
      w = radio;
      break;
    }
    case ControlType::DropList:
    case ControlType::Combo: {
      auto* combo = new QComboBox(parent);
      combo->setEditable(c.type == ControlType::Combo);
      combo->setInsertPolicy(QComboBox::NoInsert);
      w = combo;
      break;
    }
    case ControlType::Text:
      w = new QPlainTextEdit(parent);
      break;
    case ControlType::Button: {
      if (auto* strip = m.ToolbarOf(parent)) {
        // A toolbar's own button, so that the toolbar's extension menu can offer it when the
        // window is too narrow to show it.
        m.ToolbarGap(strip, c);
        cw.action = strip->addAction(QString());
        w = strip->widgetForAction(cw.action);
        w->setFocusPolicy(Qt::NoFocus);  // a click leaves the keyboard where it was
        break;
      }
      auto* button = new QPushButton(parent);
      button->setAutoDefault(false);
      w = button;
      break;
    }
    case ControlType::List:
      cw.list = new ListControl(m, c.id, parent);
      w = cw.list;
      break;
    case ControlType::Sheet: {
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
      w = sheet;
      break;
    }
    case ControlType::Tab: {
      auto it = m.controls_.find(c.parent);
      if (it != m.controls_.end() && it->second.tabs) {
        QTabBar* tabs = it->second.tabs;
        tabs->addTab(Q(c.text));
        // The sheet's layout was made with no tab yet: the strip takes the height its tabs need.
        tabs->setMinimumHeight(tabs->sizeHint().height());
      }
      return;
    }
    case ControlType::Group:
      w = new QGroupBox(parent);
      break;
    case ControlType::Box: {
      auto* frame = new QFrame(parent);
      frame->setFrameShape(QFrame::Box);
      w = frame;
      break;
    }
    case ControlType::Image: {
      auto* label = new QLabel(parent);
      label->setAlignment(Qt::AlignCenter);
      w = label;
      break;
    }
    case ControlType::Region:
      w = new RegionWidget(m, c.id);
      w->setParent(parent);
      break;
    case ControlType::Progress:
      w = new QProgressBar(parent);
      break;
    case ControlType::PageImage: {
      auto* area = new QScrollArea(parent);
      auto* label = new QLabel;
      label->setAlignment(Qt::AlignCenter);
      area->setWidget(label);
      area->setWidgetResizable(true);
      area->setAlignment(Qt::AlignCenter);
      w = area;
      break;
    }
    case ControlType::Menubar:
      if (!m.menubar_) {
        m.menubar_ = new QMenuBar(m.body_);
        m.body_->layout()->setMenuBar(m.menubar_);
      }
      return;
    case ControlType::Menu:
    case ControlType::Item:
      MakeMenu(cw);
      return;
    case ControlType::Toolbar: {
      // Qt's own toolbar, fixed in place: what does not fit a narrow window goes behind its
      // extension button.
      auto* strip = new QToolBar;
      strip->setMovable(false);
      strip->setFloatable(false);
      strip->setMinimumHeight(m.Units().ToPixelsY(c.height > 0 ? c.height : 16));
      auto* layout = static_cast<QVBoxLayout*>(m.body_->layout());
      layout->insertWidget(0, strip);
      m.toolbar_ = strip;
      w = strip;
      break;
    }
  }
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
  Connect(cw);
}

void ControlBuilder::MakeMenu(ControlWidgets& cw) {
  const ControlState& c = cw.state;
  WindowMirror& m = mirror_;
  QMenu* parent_menu = nullptr;
  auto it = m.controls_.find(c.parent);
  if (it != m.controls_.end()) parent_menu = it->second.menu.data();
  if (!parent_menu && !m.menubar_) {
    m.menubar_ = new QMenuBar(m.body_);
    m.body_->layout()->setMenuBar(m.menubar_);
  }
  if (c.type == ControlType::Menu) {
    auto* menu = new QMenu(Q(c.text));
    if (parent_menu)
      parent_menu->addMenu(menu);
    else
      m.menubar_->addMenu(menu);
    if (!parent_menu) menu->setParent(m.menubar_, menu->windowFlags());
    cw.menu = menu;
    cw.action = menu->menuAction();
    return;
  }
  QAction* action = nullptr;
  if (c.text == "-") {
    action = parent_menu ? parent_menu->addSeparator() : m.menubar_->addSeparator();
  } else {
    action = parent_menu ? parent_menu->addAction(Q(c.text)) : m.menubar_->addAction(Q(c.text));
    int id = c.id;
    WindowMirror* mirror = &m;
    QObject::connect(action, &QAction::triggered, [mirror, id] { mirror->Press(id); });
  }
  cw.action = action;
}

void ControlBuilder::Connect(ControlWidgets& cw) {
  WindowMirror* m = &mirror_;
  int id = cw.state.id;
  switch (cw.state.type) {
    case ControlType::Entry:
      QObject::connect(static_cast<QLineEdit*>(cw.widget.data()), &QLineEdit::textEdited,
                       [m, id] { m->NoteEdited(id); });
      break;
    case ControlType::Spin:
      QObject::connect(static_cast<QSpinBox*>(cw.widget.data()), &QSpinBox::textChanged,
                       [m, id] { m->NoteEdited(id); });
      if (auto* spin = dynamic_cast<ArrowSpin*>(cw.widget.data())) {
        spin->on_step.emplace([m, id](int value) {
          if (m->Applying()) return;
          m->UserFocus(id);
          m->PostField(ev::NewSelection, id, std::to_string(value));
        });
      }
      break;
    case ControlType::Text:
      QObject::connect(static_cast<QPlainTextEdit*>(cw.widget.data()), &QPlainTextEdit::textChanged,
                       [m, id] { m->NoteEdited(id); });
      break;
    case ControlType::Check:
      QObject::connect(static_cast<QCheckBox*>(cw.widget.data()), &QCheckBox::clicked,
                       [m, id](bool on) {
                         m->UserFocus(id);
                         m->PostField(ev::Accepted, id, std::string(on ? "1" : "0"));
                       });
      break;
    case ControlType::Radio:
      QObject::connect(static_cast<QRadioButton*>(cw.widget.data()), &QRadioButton::clicked,
                       [m, id] {
                         const ControlState* c = m->Control(id);
                         if (!c) return;
                         m->UserFocus(id);
                         m->PostField(ev::Accepted, c->parent, c->radio_value);
                       });
      break;
    case ControlType::DropList:
    case ControlType::Combo: {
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
      break;
    }
    case ControlType::Button:
      if (cw.action)  // clicked in the toolbar or chosen from its extension menu
        QObject::connect(cw.action.data(), &QAction::triggered, [m, id] { m->Press(id); });
      else
        QObject::connect(static_cast<QPushButton*>(cw.widget.data()), &QPushButton::clicked,
                         [m, id] { m->Press(id); });
      break;
    case ControlType::Sheet:
      QObject::connect(cw.tabs, &QTabBar::currentChanged, [m, id](int index) {
        if (m->Applying() || index < 0) return;
        m->PostField(ev::NewSelection, id, std::to_string(index + 1));
        m->SheetChanged(id, index + 1);
      });
      break;
    default:
      break;
  }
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
  auto changed = [&](auto member) { return !before || before->*member != c.*member; };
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
  if (c.type == ControlType::Tab) {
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
  bool value_changed = changed(&ControlState::value);
  switch (c.type) {
    case ControlType::Prompt:
      // "&N" underlines the letter that takes the user to the next field; "&&" shows "&".
      if (changed(&ControlState::text)) static_cast<QLabel*>(w)->setText(Q(c.text));
      break;
    case ControlType::String:
      if (changed(&ControlState::text) || value_changed)
        static_cast<QLabel*>(w)->setText(Q(c.value.empty() ? c.text : c.value));
      break;
    case ControlType::Entry: {
      auto* edit = static_cast<QLineEdit*>(w);
      if (changed(&ControlState::picture)) {
        int length = PictureLength(c.picture);
        edit->setMaxLength(length > 0 ? length : 32767);
        edit->setAlignment(NumericPicture(c.picture) ? Qt::AlignRight : Qt::AlignLeft);
      }
      if (changed(&ControlState::password))
        edit->setEchoMode(c.password ? QLineEdit::Password : QLineEdit::Normal);
      if (changed(&ControlState::read_only)) edit->setReadOnly(c.read_only);
      if (value_changed && edit->text() != Q(c.value)) {
        edit->setText(Q(c.value));
        cw.edited = false;
      }
      break;
    }
    case ControlType::Spin: {
      auto* spin = static_cast<QSpinBox*>(w);
      if (changed(&ControlState::range_low) || changed(&ControlState::range_high))
        spin->setRange(c.range_low, c.range_high);
      if (changed(&ControlState::read_only)) spin->setReadOnly(c.read_only);
      if (value_changed) {
        spin->setValue(std::atoi(c.value.c_str()));
        cw.edited = false;
      }
      break;
    }
    case ControlType::Check:
    case ControlType::Radio:
    case ControlType::Button: {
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
      break;
    }
    case ControlType::Option:
    case ControlType::Group:
      if (changed(&ControlState::text)) static_cast<QGroupBox*>(w)->setTitle(Q(c.text));
      break;
    case ControlType::DropList:
    case ControlType::Combo: {
      auto* combo = static_cast<QComboBox*>(w);
      if (changed(&ControlState::choices)) {
        combo->clear();
        for (const auto& choice : c.choices) combo->addItem(Q(choice));
        value_changed = true;
      }
      if (value_changed) {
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
      break;
    }
    case ControlType::Text: {
      auto* text = static_cast<QPlainTextEdit*>(w);
      if (changed(&ControlState::read_only)) text->setReadOnly(c.read_only);
      if (value_changed && text->toPlainText() != Q(c.value)) {
        text->setPlainText(Q(c.value));
        cw.edited = false;
      }
      break;
    }
    case ControlType::List:
      cw.list->Apply(c, before);
      break;
    case ControlType::Sheet:
      if (value_changed) {
        int chosen = std::max(1, std::atoi(c.value.c_str()));
        if (cw.tabs->currentIndex() != chosen - 1) cw.tabs->setCurrentIndex(chosen - 1);
      }
      break;
    case ControlType::Box: {
      auto* frame = static_cast<QFrame*>(w);
      if (changed(&ControlState::fg) && c.fg != kNoColor) {
        QPalette p = frame->palette();
        p.setColor(QPalette::WindowText, ToQColor(c.fg));
        frame->setPalette(p);
      }
      break;
    }
    case ControlType::Image:
      if (changed(&ControlState::icon) || changed(&ControlState::width) ||
          changed(&ControlState::height)) {
        DialogUnits u = m.Units();
        QSize size(c.width > 0 ? u.ToPixelsX(c.width) : 32,
                   c.height > 0 ? u.ToPixelsY(c.height) : 32);
        int side = std::min(size.width(), size.height());
        static_cast<QLabel*>(w)->setPixmap(c.icon.empty() ? QPixmap()
                                           : KnownIcon(c.icon) && c.icon.rfind("ICON:", 0) == 0
                                               ? NamedIcon(c.icon).pixmap(side, side)
                                               : NamedImage(c.icon, size));
      }
      break;
    case ControlType::PageImage:
      if (changed(&ControlState::icon))
        static_cast<QLabel*>(static_cast<QScrollArea*>(w)->widget())
            ->setPixmap(QPixmap(QString::fromStdString(c.icon)));
      break;
    case ControlType::Progress: {
      auto* bar = static_cast<QProgressBar*>(w);
      bar->setRange(c.range_low, c.range_high);
      bar->setValue(c.progress);
      break;
    }
    default:
      break;
  }
  if (!before || before->x != c.x || before->y != c.y || before->width != c.width ||
      before->height != c.height || changed(&ControlState::font) ||
      changed(&ControlState::over_cell) ||
      (c.auto_size && (changed(&ControlState::text) || value_changed)))
    m.PlaceControl(cw);
}

std::string ControlBuilder::Value(const ControlWidgets& cw) {
  QWidget* w = cw.widget.data();
  if (!w) return cw.state.value;
  switch (cw.state.type) {
    case ControlType::Entry:
      return static_cast<QLineEdit*>(w)->text().toStdString();
    case ControlType::Spin:
      return std::to_string(static_cast<QSpinBox*>(w)->value());
    case ControlType::Text:
      return static_cast<QPlainTextEdit*>(w)->toPlainText().toStdString();
    case ControlType::Combo:
      return static_cast<QComboBox*>(w)->currentText().toStdString();
    default:
      return cw.state.value;
  }
}

QWidget* ControlBuilder::FocusTarget(const ControlWidgets& cw) {
  if (cw.list) return cw.list->Tree();
  return cw.widget.data();
}

}  // namespace merix::rt::qt
