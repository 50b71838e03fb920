// The fixed metrics that the headless back end answers with (and the null back end before any
// is installed): every character 4 dialog units wide, every line 10 high, a screen of 1000 by 700.
// They make layouts in dialog units testable; the Qt back end measures the real font instead.
#pragma once

#include "runtime/ui/backend.h"

namespace merix::rt {

inline constexpr int kFixedCharWidth = 4;
inline constexpr int kFixedLineHeight = 10;
inline constexpr int kFixedScreenWidth = 1000;
inline constexpr int kFixedScreenHeight = 700;

// TextExtent: the widest line times the character width by the lines times the line height
// (lines end at CR LF or LF; a line break at the very end adds no line). DefaultPlacement: the
// window centred on the screen. ListRows: a line a row, less one for the headings (at least one
// row). Others: an empty reply.
UiReply FixedMetricsReply(const UiRequest& request);

}  // namespace merix::rt
