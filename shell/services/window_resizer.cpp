/*
 * Resizes by difference: Design records the window's size and each anchored control's place, and
 * Resized adds the growth since then, so Anchor calls must come before Design.
 */
#include "shell/services/window_resizer.h"

#include <algorithm>

namespace merix::services {

void WindowResizer::Anchor(int control, unsigned rules) {
  if (control == 0) return;  // a control this window does not have
  anchored_.push_back({control, rules, 0, 0, 0, 0});
}

void WindowResizer::Design() {
  rt::WindowState& s = window_.State();
  width_ = s.width;
  height_ = s.height;
  s.resizable = true;
  s.min_width = width_;
  s.min_height = height_;
  for (Anchored& a : anchored_) {
    const rt::ControlState& c = window_.Control(a.control);
    a.x = c.x, a.y = c.y, a.width = c.width, a.height = c.height;
  }
}

rt::Event WindowResizer::Resized(const rt::Event& e) {
  rt::Event out = e;
  out.x = std::max(e.x, width_);
  out.y = std::max(e.y, height_);
  const int dx = out.x - width_, dy = out.y - height_;
  for (const Anchored& a : anchored_) {
    rt::ControlState& c = window_.Control(a.control);
    // Computed from the designed place, not the present one, so repeated events do not add up: x
    // 210 with dx 40 is 250 however often it runs.
    c.x = a.x + ((a.rules & kMoveRight) ? dx : 0);
    c.y = a.y + ((a.rules & kMoveDown) ? dy : 0);
    c.width = a.width + ((a.rules & kStretchWidth) ? dx : 0);
    c.height = a.height + ((a.rules & kStretchHeight) ? dy : 0);
  }
  return out;
}

}  // namespace merix::services
