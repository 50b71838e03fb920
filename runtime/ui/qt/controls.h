// The widgets of each control type: how a control's state becomes a widget (a line edit, a push
// button, a list, a menu item, ...) and how its later changes are applied, and what the user does
// to each widget, posted to the owning thread. Used by WindowMirror on the UI server thread.
#pragma once

#include <string>

#include "runtime/ui/control.h"

class QMenuBar;
class QWidget;

namespace merix::rt::qt {

class WindowMirror;
struct ControlWidgets;

class ControlBuilder {
 public:
  explicit ControlBuilder(WindowMirror& mirror) : mirror_(mirror) {}
  // Makes the widgets of a new control.
  void Make(ControlWidgets& cw);
  // Applies the control's state; `before` is what was applied last, null the first time.
  void Apply(ControlWidgets& cw, const ControlState* before);
  // The text the user left in an editable control.
  static std::string Value(const ControlWidgets& cw);
  // The widget that takes the keyboard for the control (the edit line of a combo box).
  static QWidget* FocusTarget(const ControlWidgets& cw);

 private:
  // One adapter per control kind, and the table that finds it (controls.cpp).
  struct Changes;
  struct Adapter;
  struct Kinds;
  static const Adapter& AdapterFor(ControlType type);

  void ApplyColours(QWidget* w, const ControlState& c);
  QMenuBar* Menubar();
  void MakeMenu(ControlWidgets& cw);

  WindowMirror& mirror_;
};

}  // namespace merix::rt::qt
