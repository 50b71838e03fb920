// A list control's texts as the tests read them, without the blanks that pad them to their
// columns: one column of every row shown, and the highlighted row's cell.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/core/text.h"
#include "runtime/ui/control.h"

namespace merix::testing {

inline std::vector<std::string> ColumnTexts(const rt::ControlState& list, std::size_t column) {
  std::vector<std::string> out;
  for (const rt::ListRow& r : list.rows) out.emplace_back(core::TrimBlanks(r[column].text));
  return out;
}

// "(ninguna)" when no row is highlighted.
inline std::string SelectedText(const rt::ControlState& list, std::size_t column) {
  if (list.selected < 1 || list.selected > static_cast<int>(list.rows.size())) return "(ninguna)";
  return std::string(
      core::TrimBlanks(list.rows[static_cast<std::size_t>(list.selected) - 1][column].text));
}

}  // namespace merix::testing
