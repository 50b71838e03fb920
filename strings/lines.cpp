// The lines queue of StringValue: the records themselves, reading one line and adding lines.
#include <climits>

#include "strings/string_value.h"

namespace merix::strings {

long StringValue::LineCount() const {
  return lines_ ? static_cast<long>(lines_->size()) : 0;
}

std::string StringValue::GetLine(long n) const {
  if (n < 1 || n > LineCount()) return {};
  const Line& line = (*lines_)[static_cast<std::size_t>(n - 1)];
  if (line.empty) return {};
  return line.text;
}

void StringValue::AddLine(long position, std::string_view bytes) {
  if (!lines_) FreeLines();
  Line line;
  if (bytes.empty()) {
    line.text = " ";
    line.empty = true;
  } else {
    line.text.assign(bytes);
  }
  if (position < 1) position = 1;
  const auto at = static_cast<std::size_t>(position - 1);
  if (at >= lines_->size()) {
    lines_->push_back(std::move(line));
  } else {
    lines_->insert(lines_->begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  }
}

void StringValue::AddLine(std::string_view bytes) {
  AddLine(LONG_MAX, bytes);
}

// Adds a copy of each of the other's lines after this object's lines (a snapshot first, so that
// an object may add its own lines).
void StringValue::AppendLinesOf(const StringValue& other) {
  if (!other.lines_ || other.lines_->empty()) return;
  const std::vector<Line> copy = *other.lines_;
  for (const Line& line : copy) AddLine(line.empty ? std::string_view() : line.text);
}

}  // namespace merix::strings
