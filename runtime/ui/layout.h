// Structural layout of a window in dialog units, for windows declared as structure rather than
// drawn: rows of controls from the top, each control at its own size; a row whose one control
// takes the height left over (a list); rows of buttons at the right edge; a frame control (a
// sheet, a group) around a run of rows. Apply places every control for a window size and is run
// again when the window is resized. Explicit geometry (the message window) does not use it.
//
//   Layout l;
//   l.Row({hint});
//   int first = l.Row({prompt, locator});
//   int last = l.Fill(list, 60);
//   l.Enclose(sheet, first, last);       // the sheet's tab strip above the prompt
//   l.Buttons({insert, change, close});
//   l.Apply(window);                      // and again with the new size on ev::Sized
#pragma once

#include <vector>

#include "runtime/ui/window.h"

namespace merix::rt {

class Layout {
 public:
  explicit Layout(int margin = 4, int gap = 4) : margin_(margin), gap_(gap) {}

  // A row of controls side by side at their widths and heights; its index.
  int Row(std::vector<int> controls);
  // A row whose one control takes the whole width and the height left (at least `min_height`);
  // the `beside` controls stand at its right edge, one under the other at their own sizes, the
  // last one as high as what is left of the row.
  int Fill(int control, int min_height, std::vector<int> beside = {});
  // A row whose one control takes the whole width at its own height (a text box under a list).
  int Span(int control);
  // A row of buttons against the right edge.
  int Buttons(std::vector<int> buttons);
  // `control` frames rows first..last, with a band `top` high above them (a sheet's tab strip).
  void Enclose(int control, int first, int last, int top = 14);

  // Places the controls for a client area of `width` by `height` (the window's own size when
  // 0), never smaller than the least size, which the window's size becomes when it was smaller.
  void Apply(Window& window, int width = 0, int height = 0) const;
  // The least client size that shows every row, a filling row at its least height.
  int MinWidth(const Window& window) const;
  int MinHeight(const Window& window) const;

 private:
  enum class Kind { kRow, kFill, kButtons, kSpan };
  struct RowDecl {
    Kind kind = Kind::kRow;
    std::vector<int> controls;
    int min_height = 0;
    std::vector<int> beside = {};  // kFill
  };
  int BesideWidth(const Window& w, const RowDecl& r) const;
  void PlaceBeside(Window& w, const RowDecl& r, int right, int y, int h) const;
  struct Frame {
    int control = 0;
    int first = 0, last = 0, top = 0;
  };
  int RowHeight(const Window& w, const RowDecl& r) const;
  int Depth(int row) const;  // frames around the row

  int margin_, gap_;
  std::vector<RowDecl> rows_;
  std::vector<Frame> frames_;
};

}  // namespace merix::rt
