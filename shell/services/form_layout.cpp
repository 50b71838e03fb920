// The rows of a form placed in columns, and the check that a laid-out window keeps its controls
// inside it and apart. A row is placed where the last one ended; one that would pass the bottom a
// screen shows moves, with everything added for it, to the top of the next column.
#include "shell/services/form_layout.h"

namespace merix::services {

using namespace medidas;

void Filas::Close(int height) {
  Place(first_, height);
}

void Filas::EnterGroup(int group) {
  grupos_.push_back({group, group, y_, banda_});
  rt::ControlState& g = w_.Control(group);
  g.x = banda_.left + 4, g.y = y_, g.width = banda_.right - banda_.left - 8;
  banda_ = {banda_.left + kGroupInset, banda_.right - kGroupInset};
  y_ += kGroupCaption;
}

void Filas::LeaveGroup() {
  Grupo g = grupos_.back();
  grupos_.pop_back();
  int height = std::max(y_ - kRowGap - g.top + 4, kGroupCaption + 4);
  w_.Control(g.control).height = height;
  banda_ = g.outer;
  y_ = g.top;
  Place(g.first, height);
}

void Filas::Place(int first, int height) {
  int top = y_;
  if (grupos_.empty() && top + height > kRowsBottom && top > kFirstRow) {
    const int dx = kColumn, dy = kFirstRow - top;
    for (int id = first; id <= w_.ControlCount(); ++id) {
      rt::ControlState& c = w_.Control(id);
      c.x += dx, c.y += dy;
    }
    ++column_;
    banda_.left += kColumn, banda_.right += kColumn;
    top = kFirstRow;
  }
  row_top_ = top;
  row_right_ = 0;
  for (int id = first; id <= w_.ControlCount(); ++id) {
    const rt::ControlState& c = w_.Control(id);
    row_right_ = std::max(row_right_, c.x + c.width);
  }
  y_ = top + height + kRowGap;
  // A row inside a group counts with its group, placed once the group is closed: the group may
  // still move whole to the next column.
  if (grupos_.empty()) lowest_ = std::max(lowest_, top + height);
}

namespace {

bool Holds(const rt::Window& w, int outer, int inner) {
  for (int p = w.Control(inner).parent; p != 0; p = w.Control(p).parent)
    if (p == outer) return true;
  return false;
}

// The tab a control shows on, 0 for the window itself.
int TabOf(const rt::Window& w, int id) {
  for (int p = w.Control(id).parent; p != 0; p = w.Control(p).parent)
    if (w.Control(p).type == rt::ControlType::Tab) return p;
  return 0;
}

bool Placed(const rt::ControlState& c) {
  switch (c.type) {
    case rt::ControlType::Menubar:
    case rt::ControlType::Menu:
    case rt::ControlType::Item:
    case rt::ControlType::Toolbar:
    case rt::ControlType::Tab:
      return false;
    default:
      return !c.hidden;
  }
}

}  // namespace

std::string FallaDeDisposicion(const rt::Window& w) {
  const rt::WindowState& s = w.State();
  for (int id = 1; id <= w.ControlCount(); ++id) {
    const rt::ControlState& c = w.Control(id);
    if (!Placed(c)) continue;
    if (c.x < 0 || c.y < 0 || c.x + c.width > s.width || c.y + c.height > s.height)
      return c.name + " sale de la ventana";
    for (int other = 1; other < id; ++other) {
      const rt::ControlState& o = w.Control(other);
      if (!Placed(o) || Holds(w, other, id) || Holds(w, id, other)) continue;
      if (TabOf(w, id) != TabOf(w, other) && TabOf(w, id) != 0 && TabOf(w, other) != 0) continue;
      // A region laid over its picture (the e-mail link) is meant to cover it.
      if (c.type == rt::ControlType::Region || o.type == rt::ControlType::Region) continue;
      bool apart = c.x >= o.x + o.width || o.x >= c.x + c.width || c.y >= o.y + o.height ||
                   o.y >= c.y + c.height;
      if (!apart) return c.name + " se superpone a " + o.name;
    }
  }
  return "";
}

}  // namespace merix::services
