/*
 * Shows a runtime list control as a Qt tree widget that holds just the rows its owner has loaded.
 * Apply brings in new state in a fixed order: format, rows, then the selected row. User input goes
 * the other way: ListTree and the scroll bar turn keys, wheel and clicks into calls on
 * ListControl, which posts them to the window mirror as field events. At the edge of the loaded
 * rows a movement becomes a scroll request to the owner. The counter applying_ separates the two
 * directions, so that a selection set by Apply is not reported as the user's.
 */
#include "runtime/ui/qt/list_control.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "runtime/core/picture.h"
#include "runtime/threads/events.h"
#include "runtime/ui/qt/colours.h"
#include "runtime/ui/qt/icons.h"
#include "runtime/ui/qt/keys.h"
#include "runtime/ui/qt/window_mirror.h"

namespace merix::rt::qt {

namespace {

// ApplyRows sets these roles on cells that have selected colours of their own, and CellDelegate
// reads them; a cell without them yields an invalid value and keeps the palette's colours.
constexpr int kSelectedFgRole = Qt::UserRole + 1;
constexpr int kSelectedBgRole = Qt::UserRole + 2;

Qt::Alignment AlignmentOf(Align a) {
  switch (a) {
    case Align::Right:
    case Align::Decimal:
      return Qt::AlignRight | Qt::AlignVCenter;
    case Align::Center:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

QString QListText(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

// The rows: the owner's scroll protocol at the edges of what it loaded.
class ListTree : public QTreeWidget {
 public:
  explicit ListTree(ListControl& owner) : owner_(owner) {}

 protected:
  void resizeEvent(QResizeEvent* e) override {
    // The base class goes first, so that FitLastColumn reads the new layout.
    QTreeWidget::resizeEvent(e);
    owner_.FitLastColumn();
  }
  void showEvent(QShowEvent* e) override {
    QTreeWidget::showEvent(e);
    // ReportRowsShown does nothing while the tree is hidden, so the count is reported once it
    // appears.
    owner_.ReportRowsShown();
  }
  // The rows' area changes height with the list, with its headings and with a horizontal
  // scroll bar coming or going.
  bool viewportEvent(QEvent* e) override {
    bool done = QTreeWidget::viewportEvent(e);
    if (e->type() == QEvent::Resize) owner_.ReportRowsShown();
    return done;
  }
  void keyPressEvent(QKeyEvent* e) override {
    // With no current row this is -1, which counts as the first row; in an empty list the last row
    // is -1 as well, so both Up and Down go to the owner.
    int row = indexOfTopLevelItem(currentItem());
    int last = topLevelItemCount() - 1;
    QScrollBar* bar = verticalScrollBar();
    bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
      case Qt::Key_Up:
        if (row <= 0) return owner_.Scroll(ev::ScrollUp);
        break;
      case Qt::Key_Down:
        if (row >= last) return owner_.Scroll(ev::ScrollDown);
        break;
      case Qt::Key_PageUp:
        // The page keys go by the scroll bar and not by the current row: when all loaded rows fit,
        // minimum and maximum are equal and both keys ask the owner.
        if (bar->value() == bar->minimum()) return owner_.Scroll(ev::PageUp);
        break;
      case Qt::Key_PageDown:
        if (bar->value() == bar->maximum()) return owner_.Scroll(ev::PageDown);
        break;
      case Qt::Key_Home:
        if (ctrl) return owner_.Scroll(ev::ScrollTop);
        break;
      case Qt::Key_End:
        if (ctrl) return owner_.Scroll(ev::ScrollBottom);
        break;
      case Qt::Key_Backspace:
        return owner_.Typed({}, key::Backspace);
      default: {
        // Printable characters go to the owner's locator, not to the tree's own search.
        QString text = e->text();
        bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // The isPrint test keeps out keys whose text is a control character, such as Return and
        // Escape; a space counts as printable and is sent on.
        if (plain && !text.isEmpty() && text.at(0).isPrint())
          return owner_.Typed(text.toStdString(), 0);
        break;
      }
    }
    // A row this key moves to within the rows shown is reported with the key.
    owner_.MovingKey(KeyCode(*e));
    // The change of current row is signalled inside this call, while the key is still set; the
    // reset after it keeps a later click from being reported with this key.
    QTreeWidget::keyPressEvent(e);
    owner_.MovingKey(0);
  }

  void wheelEvent(QWheelEvent* e) override {
    QScrollBar* bar = verticalScrollBar();
    int delta = e->angleDelta().y();
    if (delta > 0 && bar->value() == bar->minimum()) {
      // A wheel notch is 120: a delta of 240 at the top sends two requests, and a touchpad's 30
      // still sends one.
      for (int n = std::max(1, delta / 120); n > 0; --n) owner_.Scroll(ev::ScrollUp);
      return e->accept();
    }
    if (delta < 0 && bar->value() == bar->maximum()) {
      for (int n = std::max(1, -delta / 120); n > 0; --n) owner_.Scroll(ev::ScrollDown);
      return e->accept();
    }
    QTreeWidget::wheelEvent(e);
  }

  void mousePressEvent(QMouseEvent* e) override {
    // The base class selects the row first, so the owner gets the new selection before the mouse
    // event.
    QTreeWidget::mousePressEvent(e);
    owner_.Mouse(ev::MouseDown, e->position().toPoint(), e->button());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QTreeWidget::mouseReleaseEvent(e);
    owner_.Mouse(ev::MouseUp, e->position().toPoint(), e->button());
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // Qt delivers the second press of a double click here and not to mousePressEvent, so it gives
    // Accepted in place of another MouseDown.
    QTreeWidget::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
      owner_.Mouse(ev::Accepted, e->position().toPoint(), e->button());
  }

 private:
  ListControl& owner_;
};

// The headings over groups of columns, drawn as header sections that follow the columns.
class GroupBand : public QWidget {
 public:
  // The format is the owner's member, which ApplyFormat overwrites in place; the pointer stays
  // good, and a repaint is enough to show new groups.
  GroupBand(QTreeWidget* tree, const ListFormat* format) : tree_(tree), format_(format) {}
  QSize sizeHint() const override { return {0, tree_->header()->sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QHeaderView* header = tree_->header();
    // Section positions count from the viewport's edge and already include horizontal scrolling;
    // the offset adds the tree's frame, which this widget does not have.
    int offset = tree_->viewport()->x();
    for (const ListGroup& g : format_->groups) {
      if (g.first >= header->count()) continue;
      // A group that reaches past the last column is cut there. With columns at 40 and 100, 60 and
      // 80 wide, a group over both runs from 40 to 180, shifted by the offset.
      int last = std::min(g.last, header->count() - 1);
      int x0 = header->sectionViewportPosition(g.first);
      int x1 = header->sectionViewportPosition(last) + header->sectionSize(last);
      QStyleOptionHeader opt;
      opt.initFrom(this);
      opt.rect = QRect(offset + x0, 0, x1 - x0, height());
      opt.text = QListText(g.header);
      opt.textAlignment = AlignmentOf(g.header_align);
      opt.position = QStyleOptionHeader::Middle;
      style()->drawControl(QStyle::CE_Header, &opt, &p, this);
    }
  }

 private:
  QTreeWidget* tree_;
  const ListFormat* format_;
};

// Cells: the selected colours of each cell, and the indent of each column.
class CellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // ApplyFormat must size both vectors alike, because paint checks the column against indents
  // alone before it reads aligns.
  std::vector<int> indents;  // pixels, by column
  std::vector<Align> aligns;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    QVariant fg = index.data(kSelectedFgRole), bg = index.data(kSelectedBgRole);
    // Changes a copy of the option, so the colours hold for this cell alone; the style uses these
    // two palette entries for selected cells.
    if (fg.isValid()) opt.palette.setColor(QPalette::HighlightedText, fg.value<QColor>());
    if (bg.isValid()) opt.palette.setColor(QPalette::Highlight, bg.value<QColor>());
    int column = index.column();
    if (column < static_cast<int>(indents.size()) && indents[column] > 0) {
      // The indent is taken from the side the text leans on; centred cells keep the full width.
      if (aligns[column] == Align::Right || aligns[column] == Align::Decimal)
        opt.rect.adjust(0, 0, -indents[column], 0);
      else if (aligns[column] == Align::Left)
        opt.rect.adjust(indents[column], 0, 0, 0);
    }
    QStyledItemDelegate::paint(painter, opt, index);
  }
};

ListControl::ListControl(WindowMirror& mirror, int control, QWidget* parent)
    : QWidget(parent), mirror_(mirror), control_(control) {
  tree_ = new ListTree(*this);
  tree_->setRootIsDecorated(false);
  // Lets the view take one row's height for all, which CellRect and LineHeight also count on when
  // they measure the first row.
  tree_->setUniformRowHeights(true);
  tree_->setAllColumnsShowFocus(true);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  // A bar that stays in place keeps the rows' area equally wide as rows come and go, so the last
  // column does not jump.
  tree_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Qt's own stretching is off because FitLastColumn does that work and also keeps a least width.
  tree_->header()->setStretchLastSection(false);
  tree_->header()->setSectionsMovable(false);
  tree_->setProperty(kWindowProperty, mirror.Id());
  tree_->setProperty(kControlProperty, control);
  delegate_ = new CellDelegate(tree_);
  tree_->setItemDelegate(delegate_);
  band_ = new GroupBand(tree_, &format_);
  band_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The layout makes the band and the tree children of this widget, which then deletes them.
  layout->addWidget(band_);
  layout->addWidget(tree_, 1);
  setFocusProxy(tree_);

  QObject::connect(tree_->header(), &QHeaderView::sectionResized, band_, [this](int logical) {
    // The last column's own resize is left out, since FitLastColumn causes it and would be called
    // again from within.
    if (logical != last_column_) FitLastColumn();
    band_->update();
  });
  QObject::connect(tree_->horizontalScrollBar(), &QScrollBar::valueChanged, band_,
                   [this] { band_->update(); });
  QObject::connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // Skips changes made by Apply, and the null item that comes when the current row is taken
    // away.
    if (applying_ || !item) return;
    RowChosen(tree_->indexOfTopLevelItem(item) + 1);
  });
  QScrollBar* bar = tree_->verticalScrollBar();
  QObject::connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) {
    // The signal arrives before the bar takes its new value, so these tell where it stood before
    // the click. The step that reaches the edge just moves the view; the next one asks the owner.
    bool top = bar->value() == bar->minimum(), bottom = bar->value() == bar->maximum();
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub:
        if (top) Scroll(ev::ScrollUp);
        break;
      case QAbstractSlider::SliderSingleStepAdd:
        if (bottom) Scroll(ev::ScrollDown);
        break;
      case QAbstractSlider::SliderPageStepSub:
        if (top) Scroll(ev::PageUp);
        break;
      case QAbstractSlider::SliderPageStepAdd:
        if (bottom) Scroll(ev::PageDown);
        break;
      case QAbstractSlider::SliderToMinimum:
        // Sent without an edge test, as the loaded rows may be a part of the owner's list.
        // Dragging the thumb arrives as another action and sends nothing.
        Scroll(ev::ScrollTop);
        break;
      case QAbstractSlider::SliderToMaximum:
        Scroll(ev::ScrollBottom);
        break;
      default:
        break;
    }
  });
}

QTreeWidget* ListControl::Tree() const {
  return tree_;
}

int ListControl::RowAt(QPoint p) const {
  // Takes a point in the viewport; rows count from 1, and 0 means the point is on no row.
  QTreeWidgetItem* item = tree_->itemAt(p);
  return item ? tree_->indexOfTopLevelItem(item) + 1 : 0;
}

void ListControl::Scroll(int code) {
  // The focus is reported before the event, so the mirror hears of them in that order. Nothing
  // moves here; a change in the rows shown has to come back through Apply.
  mirror_.UserFocus(control_);
  mirror_.PostField(code, control_);
}

void ListControl::Mouse(int code, QPoint p, Qt::MouseButton button) {
  DialogUnits u = mirror_.Units();
  // The row is looked up with the viewport point, but the position sent counts from the corner of
  // the whole control, headings included, in dialog units. Buttons other than the right one are
  // sent as 1.
  QPoint in_list = tree_->viewport()->mapTo(this, p);
  mirror_.PostField(code, control_, {}, button == Qt::RightButton ? 2 : 1, RowAt(p),
                    u.ToUnitsX(in_list.x()), u.ToUnitsY(in_list.y()));
}

void ListControl::Typed(const std::string& text, int keycode) {
  mirror_.UserFocus(control_);
  std::optional<std::string> value;
  // A key without text, such as Backspace, is sent with no value at all rather than an empty one.
  if (!text.empty()) value = text;
  mirror_.PostField(ev::Typed, control_, value, keycode);
}

void ListControl::RowChosen(int row) {
  mirror_.UserFocus(control_);
  // The key is the one that moved the selection, or 0 when the mouse did.
  mirror_.PostField(ev::NewSelection, control_, {}, moving_key_, row);
}

void ListControl::Apply(const ControlState& c, const ControlState* before) {
  ++applying_;
  bool format_changed = !before || before->format != c.format || before->font != c.font;
  // Must come before the rows, whose alignment, tips and number of cells follow from the parsed
  // columns. A new font counts as a new format because the column widths are measured with it.
  if (format_changed) ApplyFormat(c);
  if (format_changed || before->rows != c.rows || before->choices != c.choices) ApplyRows(c);
  if (format_changed || before->rows != c.rows || before->selected != c.selected) {
    // Counts from 1; 0 or a number past the loaded rows leaves no row current.
    int row = c.selected;
    if (row >= 1 && row <= tree_->topLevelItemCount())
      tree_->setCurrentItem(tree_->topLevelItem(row - 1));
    else
      tree_->setCurrentItem(nullptr);
  }
  --applying_;
  // A new font, or the first row measured where a row was only estimated before.
  if (format_changed || before->rows != c.rows) ReportRowsShown();
}

// A column's width in pixels: its own, or what the widest text of its picture needs at the
// list's font when that is more (a number, a date, a pattern such as a voucher number, a code of
// up to three letters), so that no value it can show is cut to "...".
int ListControl::ColumnWidth(const ListColumn& col, const DialogUnits& u) const {
  const int declared = u.ToPixelsX(col.width);
  std::string widest = core::WidestPictureText(col.picture);
  if (widest.empty() && core::KindOfPicture(col.picture) == core::PictureKind::kString) {
    // A short text column is measured with the widest letter: a width of 3 gives "MMM".
    const int chars = core::PictureWidth(col.picture);
    if (chars > 0 && chars <= 3) widest.assign(static_cast<std::size_t>(chars), 'M');
  }
  if (widest.empty()) return declared;
  // The cell's text margins on both sides, as the item view draws them.
  const int margins = 2 * (tree_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
  // Example: a text of 48 pixels with no indent and margins of 6 needs 54, so a declared width of
  // 30 grows to 54.
  const int needed =
      QFontMetrics(font().resolve(mirror_.WindowFont())).horizontalAdvance(QListText(widest)) +
      u.ToPixelsX(col.indent) + margins;
  return std::max(declared, needed);
}

void ListControl::ApplyFormat(const ControlState& c) {
  try {
    format_ = ParseListFormat(c.format);
  } catch (const ListFormatError&) {
    // A format that cannot be parsed is treated as an empty one, which gets a single column below.
    format_ = ListFormat();
  }
  if (format_.columns.empty()) {
    ListColumn whole;
    // Takes the control's whole width in dialog units, or 100 when it has none.
    whole.width = c.width > 0 ? c.width : 100;
    format_.columns.push_back(whole);
  }
  DialogUnits u(font().resolve(mirror_.WindowFont()));
  int n = static_cast<int>(format_.columns.size());
  tree_->setColumnCount(n);
  // The tree takes ownership in setHeaderItem and drops the header it had.
  auto* header_item = new QTreeWidgetItem;
  bool any_header = false;
  delegate_->indents.assign(n, 0);
  delegate_->aligns.assign(n, Align::Left);
  for (int j = 0; j < n; ++j) {
    const ListColumn& col = format_.columns[j];
    header_item->setText(j, QListText(col.header));
    header_item->setTextAlignment(j, AlignmentOf(col.header_align));
    any_header = any_header || !col.header.empty();
    delegate_->indents[j] = u.ToPixelsX(col.indent);
    delegate_->aligns[j] = col.align;
  }
  tree_->setHeaderItem(header_item);
  tree_->setHeaderHidden(!any_header);
  for (int j = 0; j < n; ++j) {
    const ListColumn& col = format_.columns[j];
    // Set in a second loop, once the new header item is in place.
    tree_->setColumnHidden(j, col.Hidden());
    if (col.Hidden()) continue;
    tree_->header()->setSectionResizeMode(
        j, col.resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
    tree_->setColumnWidth(j, ColumnWidth(col, u));
  }
  // Stays -1 when all columns are hidden, and FitLastColumn then does nothing.
  last_column_ = -1;
  for (int j = 0; j < n; ++j)
    if (!format_.columns[j].Hidden()) last_column_ = j;
  // Kept apart from the width on screen, which FitLastColumn may have stretched, so that the
  // column can shrink back to it.
  last_width_ = last_column_ < 0 ? 0 : ColumnWidth(format_.columns[last_column_], u);
  FitLastColumn();
  band_->setVisible(!format_.groups.empty() && any_header);
  band_->update();
}

// The last column shown takes the room the others leave, and never less than its own width: a
// narrow last column is not cut beside an empty area, and wide lists still scroll.
QRect ListControl::CellRect(int row, int column, const QWidget* in) const {
  // The row counts from 0 here, unlike in RowAt. An empty rectangle means there is no such column,
  // no target widget, or no part of the cell in view.
  if (column < 0 || column >= tree_->columnCount() || !in) return {};
  QTreeWidgetItem* first = tree_->topLevelItem(0);
  const int line =
      first ? tree_->visualItemRect(first).height() : tree_->fontMetrics().height() + 2;
  QTreeWidgetItem* item = row >= 0 ? tree_->topLevelItem(row) : nullptr;
  // A row that is not loaded is placed by counting lines from the first one: with lines of 18
  // pixels and the first at 0, row 5 starts at 90.
  QRect line_rect = item ? tree_->visualItemRect(item)
                         : QRect(0, (first ? tree_->visualItemRect(first).top() : 0) + row * line,
                                 tree_->viewport()->width(), line);
  // Within the rows' viewport: an entry never covers the scroll bar or the headers.
  QRect cell = QRect(tree_->header()->sectionViewportPosition(column), line_rect.top(),
                     tree_->columnWidth(column), line_rect.height()) &
               tree_->viewport()->rect();
  if (cell.isEmpty()) return {};
  // Goes through global coordinates, so the target need not be a parent of the tree.
  return QRect(in->mapFromGlobal(tree_->viewport()->mapToGlobal(cell.topLeft())), cell.size());
}

int ListControl::LineHeight(const QFont& font) const {
  // A row as the rows show one; at another font, or before any is loaded, one of text (and of an
  // icon, when a column shows icons) at that font, measured as the view measures its rows.
  if (QTreeWidgetItem* first = tree_->topLevelItem(0); first && font == tree_->font()) {
    // A height of 0 means the row has no layout to measure, and the estimate below is used.
    if (int line = tree_->visualItemRect(first).height(); line > 0) return line;
  }
  QStyleOptionViewItem opt;
  opt.initFrom(tree_);
  opt.font = font;
  opt.fontMetrics = QFontMetrics(font);
  opt.features = QStyleOptionViewItem::HasDisplay;
  opt.text = QStringLiteral("Xg");
  for (const ListColumn& col : format_.columns)
    if (col.icon || col.transparent_icon) {
      opt.features |= QStyleOptionViewItem::HasDecoration;
      int side = tree_->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree_);
      opt.decorationSize = tree_->iconSize().isValid() ? tree_->iconSize() : QSize(side, side);
      break;
    }
  return tree_->style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), tree_).height();
}

int ListControl::RowsShown(int height, const QFont& font) const {
  const int line = LineHeight(font);
  // What the headings, the band over them, the frame and a horizontal scroll bar in sight take;
  // the headings and the band grow with the font's height.
  const int grown = QFontMetrics(font).height() - tree_->fontMetrics().height();
  int taken = 2 * tree_->frameWidth();
  if (!tree_->isHeaderHidden()) taken += tree_->header()->sizeHint().height() + grown;
  if (!band_->isHidden()) taken += band_->sizeHint().height() + grown;
  if (tree_->horizontalScrollBar()->isVisible())
    taken += tree_->horizontalScrollBar()->sizeHint().height();
  // With a height of 200, a frame of 1, headings of 20 and lines of 18, (200 - 22) / 18 gives 9
  // rows. The result is at least 1, even when the headings alone fill the height.
  return std::max(1, (height - taken) / std::max(1, line));
}

void ListControl::ReportRowsShown() {
  if (!tree_->isVisible()) return;
  // The viewport already excludes headings, frame and scroll bars, so nothing is subtracted as in
  // RowsShown.
  const int rows =
      std::max(1, tree_->viewport()->height() / std::max(1, LineHeight(tree_->font())));
  // Resizing, showing and Apply can all lead here; the owner hears of a count only when it differs
  // from the last one sent.
  if (rows == reported_rows_) return;
  reported_rows_ = rows;
  mirror_.PostField(ev::RowsShown, control_, {}, 0, rows);
}

void ListControl::FitLastColumn() {
  if (last_column_ < 0) return;
  int used = 0;
  for (int j = 0; j < last_column_; ++j)
    if (!tree_->isColumnHidden(j)) used += tree_->columnWidth(j);
  // In a viewport of 300 with 180 used and an own width of 50, the column gets 120; with 280 used
  // it keeps 50, and the list scrolls sideways.
  int width = std::max(last_width_, tree_->viewport()->width() - used);
  if (tree_->columnWidth(last_column_) != width) tree_->setColumnWidth(last_column_, width);
  // Called even if the last width stayed the same, since resizing another column has moved the
  // cells after it.
  mirror_.PlaceOverCells(control_);
}

void ListControl::ApplyRows(const ControlState& c) {
  tree_->clear();
  int n = static_cast<int>(format_.columns.size());
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(c.rows.size()));
  for (const ListRow& row : c.rows) {
    auto* item = new QTreeWidgetItem;
    // A row with fewer cells than columns leaves the rest blank, and cells beyond the last column
    // are ignored.
    for (int j = 0; j < n && j < static_cast<int>(row.size()); ++j) {
      const ListCell& cell = row[j];
      const ListColumn& col = format_.columns[j];
      item->setText(j, QListText(cell.text));
      item->setTextAlignment(j, AlignmentOf(col.align));
      if (cell.colors.fg != kNoColor) item->setForeground(j, ToQColor(cell.colors.fg));
      if (cell.colors.bg != kNoColor) item->setBackground(j, ToQColor(cell.colors.bg));
      if (cell.colors.selected_fg != kNoColor)
        item->setData(j, kSelectedFgRole, ToQColor(cell.colors.selected_fg));
      if (cell.colors.selected_bg != kNoColor)
        item->setData(j, kSelectedBgRole, ToQColor(cell.colors.selected_bg));
      // Icon numbers count from 1 into the list's pictures, which travel as its choices.
      if (cell.icon > 0 && cell.icon <= static_cast<int>(c.choices.size()))
        item->setIcon(j, NamedIcon(c.choices[cell.icon - 1]));
      // A cell's own tip wins over the column's.
      const std::string& tip = !cell.tip.empty() ? cell.tip : col.default_tip;
      if (!tip.empty()) item->setToolTip(j, QListText(tip));
    }
    items.push_back(item);
  }
  // Adds the rows in one step and hands their ownership to the tree, which deletes them at the
  // next clear.
  tree_->addTopLevelItems(items);
}

}  // namespace merix::rt::qt
