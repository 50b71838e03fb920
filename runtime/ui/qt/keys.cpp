/*
 * Translates between Qt key presses and the runtime's key codes, in both directions. Letters,
 * digits and function keys are consecutive in both numberings and are converted by an offset; the
 * remaining keys share one table. Shift+Tab needs its own step each way, because Qt reports it as
 * Key_Backtab.
 */
#include "runtime/ui/qt/keys.h"

#include <array>

#include "runtime/threads/events.h"

namespace merix::rt::qt {
namespace {

// Two Qt keys may share a code, and KeyPressFor takes the first: Return must stand before Enter,
// and Apostrophe before QuoteDbl.
struct KeyPair {
  int qt;
  int code;
};

// Keys whose virtual-key number is not their character.
constexpr std::array kKeys = {
    KeyPair{Qt::Key_Backspace, 8}, KeyPair{Qt::Key_Tab, 9},          KeyPair{Qt::Key_Return, 13},
    KeyPair{Qt::Key_Enter, 13},    KeyPair{Qt::Key_Pause, 19},       KeyPair{Qt::Key_Escape, 27},
    KeyPair{Qt::Key_Space, 32},    KeyPair{Qt::Key_PageUp, 33},      KeyPair{Qt::Key_PageDown, 34},
    KeyPair{Qt::Key_End, 35},      KeyPair{Qt::Key_Home, 36},        KeyPair{Qt::Key_Left, 37},
    KeyPair{Qt::Key_Up, 38},       KeyPair{Qt::Key_Right, 39},       KeyPair{Qt::Key_Down, 40},
    KeyPair{Qt::Key_Insert, 45},   KeyPair{Qt::Key_Delete, 46},      KeyPair{Qt::Key_Plus, 187},
    KeyPair{Qt::Key_Comma, 188},   KeyPair{Qt::Key_Minus, 189},      KeyPair{Qt::Key_Period, 190},
    KeyPair{Qt::Key_Slash, 191},   KeyPair{Qt::Key_Apostrophe, 222}, KeyPair{Qt::Key_QuoteDbl, 222},
};

}  // namespace

int KeyCode(const QKeyEvent& event) {
  int k = event.key();
  Qt::KeyboardModifiers mods = event.modifiers();
  int code = 0;
  if (k == Qt::Key_Backtab) {
    code = key::Tab;
    // Added even when the event does not carry Shift, so Backtab gives 265 either way.
    mods |= Qt::ShiftModifier;
  } else if (k >= Qt::Key_A && k <= Qt::Key_Z) {
    code = 'A' + (k - Qt::Key_A);
  } else if (k >= Qt::Key_0 && k <= Qt::Key_9) {
    code = '0' + (k - Qt::Key_0);
  } else if (k >= Qt::Key_F1 && k <= Qt::Key_F24) {
    // F1 is 112, so Alt+F4 gives 112 + 3 + 1024 = 1139.
    code = key::F1 + (k - Qt::Key_F1);
  } else {
    for (const auto& p : kKeys)
      if (p.qt == k) code = p.code;
  }
  // Leaves before the modifiers are added; otherwise a lone Shift would give 256.
  if (code == 0) return 0;
  if (mods & Qt::ShiftModifier) code += key::Shift;
  if (mods & Qt::ControlModifier) code += key::Ctrl;
  if (mods & Qt::AltModifier) code += key::Alt;
  return code;
}

std::unique_ptr<QKeyEvent> KeyPressFor(int keycode) {
  Qt::KeyboardModifiers mods;
  if (keycode & key::Shift) mods |= Qt::ShiftModifier;
  if (keycode & key::Ctrl) mods |= Qt::ControlModifier;
  if (keycode & key::Alt) mods |= Qt::AltModifier;
  int code = keycode & 0xFF;
  int qt_key = 0;
  QString text;
  if (code >= 'A' && code <= 'Z') {
    // The text is what the key would type: code 66 gives "b", with Shift "B", and with Ctrl or Alt
    // none.
    qt_key = Qt::Key_A + (code - 'A');
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier)))
      text = QChar((mods & Qt::ShiftModifier) ? code : code + 32);
  } else if (code >= '0' && code <= '9') {
    qt_key = Qt::Key_0 + (code - '0');
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) text = QChar(code);
  } else if (code >= key::F1 && code < key::F1 + 24) {
    qt_key = Qt::Key_F1 + (code - key::F1);
  } else {
    for (const auto& p : kKeys)
      if (p.code == code) {
        qt_key = p.qt;
        break;
      }
    if (qt_key == Qt::Key_Tab && (mods & Qt::ShiftModifier)) qt_key = Qt::Key_Backtab;
    if (qt_key == Qt::Key_Return) text = QStringLiteral("\r");
    if (qt_key == Qt::Key_Space) text = QStringLiteral(" ");
  }
  // Callers must expect null, for instance for a code that holds only modifier bits.
  if (qt_key == 0) return nullptr;
  return std::make_unique<QKeyEvent>(QEvent::KeyPress, qt_key, mods, text);
}

}  // namespace merix::rt::qt
