// WindowResizer: lets a window be resized, never below the size it was designed at, and keeps
// its controls usable at every larger size: each anchored control moves right or down, or
// stretches wider or taller, by what the window grew past its design. A window that lays itself
// out (the browses) only takes the minimum from it.
//
//   WindowResizer resizer(window);
//   resizer.Anchor(notes, kStretchWidth | kStretchHeight);
//   resizer.Anchor(ok, kMoveRight | kMoveDown);
//   resizer.Design();                       // once the window is laid out: the minimum
//   e = resizer.Resized(e);                 // on ev::Sized, before the framework sees it
#pragma once

#include <vector>

#include "runtime/threads/events.h"
#include "runtime/ui/window.h"

namespace merix::services {

enum AnchorRule : unsigned {
  kMoveRight = 1,
  kMoveDown = 2,
  kStretchWidth = 4,
  kStretchHeight = 8,
};

class WindowResizer {
 public:
  explicit WindowResizer(rt::Window& window) : window_(window) {}

  void Anchor(int control, unsigned rules);
  // Takes the window's present size, and its controls' places, as the design: the window becomes
  // resizable and is never made smaller than that.
  void Design();
  // A size event of the window: the size brought up to the design where it is smaller, and the
  // anchored controls placed for it. The event to hand on.
  rt::Event Resized(const rt::Event& e);

 private:
  struct Anchored {
    int control;
    unsigned rules;
    int x, y, width, height;  // as designed
  };
  rt::Window& window_;
  std::vector<Anchored> anchored_;
  int width_ = 0, height_ = 0;
};

}  // namespace merix::services
