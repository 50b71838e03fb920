// The list control of the Qt back end: the columns of the list's format string (widths in dialog
// units, alignment and indent, headers, hidden and resizable columns), the headings that group
// columns, per-cell colours (selected ones too), icons and tips, and the owner's scroll protocol:
// a list shows the rows its owner loaded, and scrolling past them (keys, wheel, scroll bar) posts
// ScrollUp, ScrollDown, PageUp, PageDown, ScrollTop or ScrollBottom to the owner, which loads
// more. Within those rows the list moves the row itself; NewSelection then carries the key that
// moved it (0 for the mouse), so that the owner knows the list was scrolled by the keyboard.
// Mouse events carry the row under the cursor. Once in sight, and whenever its size or font
// changes the rows it shows whole, it posts RowsShown with that number, so that its owner loads as
// many. UI server thread only.
#pragma once

#include <QWidget>
#include <vector>

#include "runtime/ui/control.h"
#include "runtime/ui/listformat.h"
#include "runtime/ui/qt/fonts.h"

class QTreeWidget;

namespace merix::rt::qt {

class WindowMirror;
class ListTree;
class GroupBand;
class CellDelegate;

class ListControl : public QWidget {
 public:
  ListControl(WindowMirror& mirror, int control, QWidget* parent);

  void Apply(const ControlState& now, const ControlState* before);
  QTreeWidget* Tree() const;
  // The 1-based row at a point of the rows' viewport, 0 for none.
  int RowAt(QPoint viewport_point) const;
  const ListFormat& Format() const { return format_; }
  // The cell of a row shown (0-based; one past the last lies where it would follow) and a column
  // (0-based), in the coordinates of `in`; empty when there is no such column.
  QRect CellRect(int row, int column, const QWidget* in) const;
  bool Applying() const { return applying_ > 0; }
  // The rows the list shows whole when it is `height` pixels high at `font` (at least one).
  int RowsShown(int height, const QFont& font) const;
  // Tells the owner how many rows the list shows whole now (ev::RowsShown), when that changed
  // since it last told it; nothing while the list is out of sight.
  void ReportRowsShown();

  // From the rows' widget.
  void Scroll(int event_code);
  void Mouse(int event_code, QPoint viewport_point, Qt::MouseButton button);
  void RowChosen(int row);
  // The key the rows' widget is handling now (0 after it): a row it chooses was moved to by it.
  void MovingKey(int keycode) { moving_key_ = keycode; }
  // Characters typed into the list, or Backspace: the owner's locator takes them.
  void Typed(const std::string& text, int keycode);
  // After the list or a column changed width.
  void FitLastColumn();

 private:
  void ApplyFormat(const ControlState& c);
  int ColumnWidth(const ListColumn& col, const DialogUnits& u) const;
  // The height of a row at `font`, as the rows show one.
  int LineHeight(const QFont& font) const;
  void ApplyRows(const ControlState& c);

  WindowMirror& mirror_;
  int control_;
  ListTree* tree_;
  GroupBand* band_;
  CellDelegate* delegate_;
  ListFormat format_;
  int applying_ = 0;
  int moving_key_ = 0;
  int last_column_ = -1;  // the last column shown, and its own width in pixels
  int last_width_ = 0;
  int reported_rows_ = 0;  // the rows shown last told to the owner
};

}  // namespace merix::rt::qt
