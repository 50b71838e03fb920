// The structural layout: two passes over the rows, one for the height the fixed rows take, one
// that places every control with the filling rows sharing what is left.
#include "runtime/ui/layout.h"

#include <algorithm>

namespace merix::rt {

// The index returned is what Enclose takes as its first or last row; it stays good because rows
// are only appended.
int Layout::Row(std::vector<int> controls) {
  rows_.push_back({Kind::kRow, std::move(controls), 0});
  return static_cast<int>(rows_.size()) - 1;
}

int Layout::Fill(int control, int min_height, std::vector<int> beside) {
  rows_.push_back({Kind::kFill, {control}, min_height, std::move(beside)});
  return static_cast<int>(rows_.size()) - 1;
}

int Layout::Span(int control) {
  rows_.push_back({Kind::kSpan, {control}, 0});
  return static_cast<int>(rows_.size()) - 1;
}

// The widest control beside a filling row, with the gap before it; 0 for none shown.
int Layout::BesideWidth(const Window& w, const RowDecl& r) const {
  int widest = 0;
  for (int c : r.beside)
    if (!w.Control(c).hidden) widest = std::max(widest, w.Control(c).width);
  return widest ? widest + gap_ : 0;
}

void Layout::PlaceBeside(Window& w, const RowDecl& r, int right, int y, int h) const {
  int bottom = y + h;
  // The stretched control is the last one shown, not the last one declared, so hiding the final
  // control hands its role to the one before it.
  int last = 0;
  for (int c : r.beside)
    if (!w.Control(c).hidden) last = c;
  for (int id : r.beside) {
    ControlState& c = w.Control(id);
    if (c.hidden) continue;
    c.x = right - c.width, c.y = y;
    // Clamped at 0 because the controls above may already use up the row's height.
    if (id == last) c.height = std::max(bottom - y, 0);
    y += c.height + gap_;
  }
}

int Layout::Buttons(std::vector<int> buttons) {
  rows_.push_back({Kind::kButtons, std::move(buttons), 0});
  return static_cast<int>(rows_.size()) - 1;
}

void Layout::Enclose(int control, int first, int last, int top) {
  frames_.push_back({control, first, last, top});
}

int Layout::RowHeight(const Window& w, const RowDecl& r) const {
  // The declared minimum, not the control's height: Apply overwrites that height with the
  // stretched one, and reading it back here would keep the window from ever shrinking.
  if (r.kind == Kind::kFill) return r.min_height;
  if (r.kind == Kind::kSpan)
    return w.Control(r.controls.front()).hidden ? 0 : w.Control(r.controls.front()).height;
  int h = 0;
  for (int c : r.controls)
    if (!w.Control(c).hidden) h = std::max(h, w.Control(c).height);
  return h;
}

// Both ends of a frame count as inside it, so a frame's own first row already has that frame in
// its depth.
int Layout::Depth(int row) const {
  int d = 0;
  for (const Frame& f : frames_) d += row >= f.first && row <= f.last;
  return d;
}

// Walks rows and frames with the same steps as Apply, which takes the difference between the two
// as the spare height; a change to the spacing in one has to be made in the other. With margin and
// gap 4, rows of 10 and 20 need 4 + 10 + 4 + 20 + 4 = 42. A row with all its controls hidden still
// costs its gap.
int Layout::MinHeight(const Window& w) const {
  int y = margin_;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    int row = static_cast<int>(i);
    for (const Frame& f : frames_)
      if (f.first == row) y += f.top;
    y += RowHeight(w, rows_[i]) + gap_;
    for (const Frame& f : frames_)
      if (f.last == row) y += margin_;
  }
  return y - gap_ + margin_;
}

int Layout::MinWidth(const Window& w) const {
  int widest = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].kind == Kind::kFill || rows_[i].kind == Kind::kSpan) {
      // A list keeps some room beside what stands at its right.
      int beside = rows_[i].kind == Kind::kFill ? BesideWidth(w, rows_[i]) : 0;
      if (beside)
        widest = std::max(widest, beside + 40 + 2 * margin_ * (1 + Depth(static_cast<int>(i))));
      // The control's own width is left out since Apply sets it from the window's width.
      continue;
    }
    int sum = 0;
    for (int c : rows_[i].controls)
      if (!w.Control(c).hidden) sum += w.Control(c).width + gap_;
    // Each control added a gap after it, so one is taken off: widths 30 and 50 outside any frame
    // give 34 + 54 - 4 + 8 = 92.
    widest = std::max(widest, sum - gap_ + 2 * margin_ * (1 + Depth(static_cast<int>(i))));
  }
  return widest;
}

void Layout::Apply(Window& w, int width, int height) const {
  WindowState& s = w.State();
  width = std::max(width ? width : s.width, MinWidth(w));
  height = std::max(height ? height : s.height, MinHeight(w));
  s.width = width;
  s.height = height;
  int fills = 0;
  for (const RowDecl& r : rows_) fills += r.kind == Kind::kFill;
  // Not negative, since the height was raised to the minimum above.
  int extra = height - MinHeight(w);
  std::vector<int> frame_top(frames_.size());
  int y = margin_;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    int row = static_cast<int>(i);
    for (std::size_t f = 0; f < frames_.size(); ++f)
      if (frames_[f].first == row) {
        // The frame starts here, above its band; its height is known only once its last row is
        // placed, so the top is kept until then.
        frame_top[f] = y;
        y += frames_[f].top;
      }
    const RowDecl& r = rows_[i];
    int left = margin_ * (1 + Depth(row));
    int right = width - left;
    int h = RowHeight(w, r);
    if (r.kind == Kind::kFill) {
      // Divides what remains by the filling rows still to come: 10 spare units over three rows go
      // out as 3, 3 and 4.
      int share = fills ? extra / fills : 0;
      if (--fills == 0) share = extra;  // the last takes what the division left
      extra -= share;
      h += share;
      int beside = BesideWidth(w, r);
      ControlState& c = w.Control(r.controls.front());
      c.x = left, c.y = y, c.width = right - left - beside, c.height = h;
      if (beside) PlaceBeside(w, r, right, y, h);
    } else if (r.kind == Kind::kSpan) {
      ControlState& c = w.Control(r.controls.front());
      c.x = left, c.y = y, c.width = right - left;
    } else if (r.kind == Kind::kButtons) {
      // Placed from the right edge backwards, so the last button declared ends at the edge and the
      // declared order still reads left to right.
      int x = right;
      for (auto it = r.controls.rbegin(); it != r.controls.rend(); ++it) {
        ControlState& c = w.Control(*it);
        if (c.hidden) continue;
        x -= c.width;
        c.x = x, c.y = y;
        x -= gap_;
      }
    } else {
      int x = left;
      for (int id : r.controls) {
        ControlState& c = w.Control(id);
        if (c.hidden) continue;
        c.x = x, c.y = y;
        x += c.width + gap_;
      }
    }
    y += h + gap_;
    for (std::size_t f = 0; f < frames_.size(); ++f)
      if (frames_[f].last == row) {
        // Depth counts the frame itself, so this is one margin less than the rows inside: at depth
        // 1 the frame stands at 4 and its rows at 8.
        int outer = margin_ * (1 + Depth(frames_[f].first) - 1);
        ControlState& c = w.Control(frames_[f].control);
        c.x = outer, c.y = frame_top[f];
        c.width = width - 2 * outer;
        // y is already past the last row's gap; that gap is replaced by a bottom margin inside the
        // frame.
        c.height = y - gap_ + margin_ - frame_top[f];
        y += margin_;
      }
  }
}

}  // namespace merix::rt
