/*
 * Answers size, placement and row requests by arithmetic on constants alone, with no font or
 * screen consulted, so equal requests get equal replies.
 */
#include "runtime/ui/metrics.h"

#include <algorithm>

#include "runtime/core/cp1252.h"

namespace merix::rt {

UiReply FixedMetricsReply(const UiRequest& request) {
  UiReply r;
  switch (request.kind) {
    case RequestKind::TextExtent: {
      std::string_view text = request.text;
      if (text.ends_with("\r\n"))
        text.remove_suffix(2);
      else if (text.ends_with("\n"))
        text.remove_suffix(1);
      int lines = 0;
      std::size_t widest = 0;
      std::size_t start = 0;
      for (;;) {
        // "ab\r\ncde" gives lines of 2 and 3 characters, so 12 wide by 20 high. Empty text still
        // passes once through the loop and counts as one line, 0 by 10.
        std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        widest = std::max(widest, core::CharCount(line));
        ++lines;
        if (nl == std::string_view::npos) break;
        start = nl + 1;
      }
      r.width = static_cast<int>(widest) * kFixedCharWidth;
      r.height = lines * kFixedLineHeight;
      break;
    }
    case RequestKind::DefaultPlacement:
      r.x = (kFixedScreenWidth - request.width) / 2;
      r.y = (kFixedScreenHeight - request.height) / 2;
      break;
    case RequestKind::ListRows:
      // A height of 50 gives 50 / 10 - 1 = 4 rows; a height of 0 would give -1 and is raised to 1.
      r.number = std::max(1, request.height / kFixedLineHeight - 1);
      break;
    default:
      break;
  }
  return r;
}

}  // namespace merix::rt
