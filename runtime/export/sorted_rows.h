// Rows in a chosen order without holding them all: SortRows reads its source in runs of at most
// `run_rows` rows, sorts each run in memory and writes it to an unnamed temporary file, then
// merges the runs. Keys are cells of the row read by their pictures: numbers and dates by value,
// other texts in the locale's order without regard to case; equal keys keep the source's order.
//
//   RowSource sorted = SortRows(source, {{.cell = 2, .picture = "@n12.2", .descending = true}});
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/export/export.h"

namespace merix::rt::exports {

struct SortKey {
  std::size_t cell = 0;  // the key's place in the row
  std::string picture;
  bool descending = false;
};

// A source of the rows of `source` in key order (the first key first). When a temporary file
// cannot be written the rows end early and `error` (when given) says why; a caller that gets
// an error must not take the rows it wrote for the whole.
RowSource SortRows(RowSource source, std::vector<SortKey> keys, std::size_t run_rows = 20000,
                   std::shared_ptr<std::string> error = nullptr);

}  // namespace merix::rt::exports
