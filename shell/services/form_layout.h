// Where an update form's controls go: the rows of a tab in columns of a fixed width, prompts on
// the left and fields beside them, groups as framed boxes around their own rows, buttons side by
// side. A column that would pass the height a 1366x768 screen shows starts the next one to its
// right; a form that needs more columns than the screen's width holds is a declaration error.
// What the controls are bound to is the form's business (update_form_layout.cpp), not this file's.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/ui/window.h"

namespace merix::services {

// The largest form a 1366x768 screen shows whole with its buttons, in dialog units at the
// program's font (9 points: a dialog unit is some 1.5 pixels across), leaving room for the title
// bar, the frame's menu, toolbar and status bar and the desktop's panel.
inline constexpr int kFormMaxWidth = 720, kFormMaxHeight = 300;

// Layout measures in dialog units.
namespace medidas {
inline constexpr int kColumn = 340;  // a column of rows
inline constexpr int kPromptX = 6, kPromptWidth = 92, kFieldX = 100;
inline constexpr int kRowHeight = 12, kRowGap = 4, kTextHeight = 40;
inline constexpr int kSmallButton = 14, kDescriptionWidth = 110, kButtonHeight = 14;
inline constexpr int kGroupInset = 6, kGroupCaption = 10;
inline constexpr int kSheetY = 4, kFirstRow = kSheetY + 20;
// The bottom a row may reach: the sheet's edge, the OK row and the window's margin come below it.
inline constexpr int kRowsBottom = kFormMaxHeight - 34;
}  // namespace medidas

// A column's band for rows: its left and right edges (a group's are inside its frame).
struct Franja {
  int left = 0, right = medidas::kColumn;
  int PromptX() const { return left + medidas::kPromptX; }
  int FieldX() const { return left + medidas::kFieldX; }
  int FieldRight() const { return right - 12; }
};

// The rows of one tab as they are placed, top to bottom and then column by column.
//   Filas f(window); f.Open(); ...add a row's controls at f.Y()...; f.Close(height);
class Filas {
 public:
  explicit Filas(rt::Window& window) : w_(window) {}

  // Where the next row starts, and the band it goes in.
  int Y() const { return y_; }
  const Franja& Banda() const { return banda_; }
  // Opens a row: the controls added from now on up to Close belong to it.
  void Open() { first_ = w_.ControlCount() + 1; }
  // Closes the row opened last, `height` high from Y(). A row that would pass the bottom of its
  // column moves whole to the top of the next one (a row inside a group moves with its group).
  void Close(int height);
  // A group's frame, added at Y() just before: its rows go inside it until LeaveGroup, which
  // sizes the frame and closes it as one row.
  void EnterGroup(int group);
  void LeaveGroup();
  // The row closed last: its top, and the right edge of its controls (a control beside it goes
  // there); Extend when one is added.
  int RowTop() const { return row_top_; }
  int RowRight() const { return row_right_; }
  void Extend(int right) { row_right_ = std::max(row_right_, right); }

  int Columns() const { return column_ + 1; }
  int Lowest() const { return lowest_; }

 private:
  struct Grupo {
    int control, first, top;
    Franja outer;
  };
  void Place(int first, int height);

  rt::Window& w_;
  Franja banda_;
  std::vector<Grupo> grupos_;
  int y_ = medidas::kFirstRow;
  int column_ = 0;
  int first_ = 1;
  int row_top_ = medidas::kFirstRow, row_right_ = 0;
  int lowest_ = medidas::kFirstRow;
};

// Whether the controls of the window lie inside it and no two that the user sees together (same
// tab, neither holding the other) overlap; a text describing the first fault, "" when none.
std::string FallaDeDisposicion(const rt::Window& window);

}  // namespace merix::services
