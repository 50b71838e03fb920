// Windows a test looks at after they closed: a progress or wait window that stood only while its
// thread worked is still known to the headless back end by its number, with its last texts.
#pragma once

#include <stdexcept>
#include <string_view>

#include "runtime/ui/headless/headless.h"

namespace merix::testing {

// The first window numbered after `after` with that title, open or closed; 0 when none of the
// `span` windows after it has it.
inline int WindowAfter(const rt::HeadlessDriver& ui, int after, std::string_view title,
                       int span = 40) {
  for (int id = after + 1; id <= after + span; ++id) {
    try {
      if (ui.Window(id).title == title) return id;
    } catch (const std::logic_error&) {
    }
  }
  return 0;
}

}  // namespace merix::testing
