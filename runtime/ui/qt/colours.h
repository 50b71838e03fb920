// The runtime's colour values as Qt colours. Kept apart from the control builder so that the
// list, the window mirror and the dialogs can take it without including the builder, which
// includes them.
#pragma once

#include <QColor>

#include "runtime/ui/control.h"

namespace merix::rt::qt {

// A 0x00BBGGRR colour: ToQColor(0x0000FF) is pure red.
inline QColor ToQColor(Color c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace merix::rt::qt
