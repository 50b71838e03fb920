// The lines queue of StringValue: reading, setting, adding and deleting single lines, joining
// them, and finding, filtering and sorting them. Cutting the value into lines is in split.cpp.
#include <algorithm>
#include <climits>

#include "runtime/core/locale.h"
#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

using detail::ClipView;
using detail::HasLetters;
using detail::UpperCopy;

namespace {

// The text a read sees: "" for an empty line.
std::string_view TextOf(const StringValue::Line& line) {
  return line.empty ? std::string_view() : std::string_view(line.text);
}

// An empty line is stored as one blank with the empty flag set, so its text still has a first and
// a last byte; readers go through TextOf or test the flag, or they would see that blank.
StringValue::Line MakeLine(std::string_view bytes) {
  StringValue::Line line;
  if (bytes.empty()) {
    line.text = " ";
    line.empty = true;
  } else {
    line.text.assign(bytes);
  }
  return line;
}

}  // namespace

long StringValue::LineCount() const {
  return lines_ ? static_cast<long>(lines_->size()) : 0;
}

const std::vector<StringValue::Line>& StringValue::Lines() const {
  // Without a queue the caller gets a reference to one shared empty vector, which outlives the
  // call.
  static const std::vector<Line> kNone;
  return lines_ ? *lines_ : kNone;
}

std::string StringValue::GetLine(long n) const {
  // A number outside 1..LineCount gives the same empty string as an empty line, so the result
  // alone does not tell them apart.
  if (n < 1 || n > LineCount()) return {};
  return std::string(TextOf((*lines_)[static_cast<std::size_t>(n - 1)]));
}

void StringValue::SetLine(long n, std::string_view bytes) {
  if (!lines_) FreeLines();
  if (n < 1 || n > LineCount()) {
    AddLine(n, bytes);
    return;
  }
  Line& line = (*lines_)[static_cast<std::size_t>(n - 1)];
  // MakeLine returns a fresh Line, so the quoted mark is carried over by hand; Join with mode 2
  // depends on it.
  const std::uint8_t quoted = line.quoted;
  line = MakeLine(bytes);
  line.quoted = quoted;
}

void StringValue::SetLine(long n, const StringValue& other) {
  SetLine(n, other.GetValuePtr());
}

void StringValue::SetLine(long n) {
  SetLine(n, std::string(GetValuePtr()));
}

// A position below 1 adds the line in front; one past the last line appends it.
void StringValue::AddLine(long position, std::string_view bytes) {
  if (!lines_) FreeLines();
  if (position < 1) position = 1;
  const auto at = static_cast<std::size_t>(position - 1);
  if (at >= lines_->size()) {
    lines_->push_back(MakeLine(bytes));
  } else {
    lines_->insert(lines_->begin() + static_cast<std::ptrdiff_t>(at), MakeLine(bytes));
  }
}

void StringValue::AddLine(std::string_view bytes) {
  // The largest long lies past the end of the queue, which makes AddLine take its push_back
  // branch.
  AddLine(LONG_MAX, bytes);
}

// Adds a copy of each of the other's lines after this object's lines (a snapshot first, so that
// an object may add its own lines).
void StringValue::AppendLinesOf(const StringValue& other) {
  if (!other.lines_ || other.lines_->empty()) return;
  const std::vector<Line> copy = *other.lines_;
  for (const Line& line : copy) AddLine(TextOf(line));
}

long StringValue::DeleteLine(long n) {
  // The result is a status, not a count: 1 when there is no such line, 0 after deleting it.
  if (n < 1 || n > LineCount()) return 1;
  lines_->erase(lines_->begin() + (n - 1));
  return 0;
}

long StringValue::RemoveEmptyLines() {
  return RemoveLines("");
}

long StringValue::RemoveLines(std::string_view characters) {
  if (!lines_) return 0;
  // The blank belongs to the set, so a line that mixes the given characters with blanks can still
  // be removed.
  std::string set = " ";
  set += characters;
  const std::string_view allowed = ClipView(set);
  const auto removable = [&](const Line& line) {
    const std::string_view text = TextOf(line);
    return ClipView(text).empty() || ContainsOnly(allowed, text);
  };
  const auto before = lines_->size();
  std::erase_if(*lines_, removable);
  return static_cast<long>(before - lines_->size());
}

std::string StringValue::GetLines(long from, long to, std::string_view separator) const {
  const long count = LineCount();
  if (count == 0) return {};
  // An end of 0 or past the last line means the last line; a negative end stays as it is, and the
  // loop then adds nothing.
  if (to == 0 || to > count) to = count;
  if (from < 1) from = 1;
  std::string out;
  for (long i = from; i <= to; ++i) {
    out += TextOf((*lines_)[static_cast<std::size_t>(i - 1)]);
    out += separator;
  }
  // Every line was followed by a separator, so the last one is cut off: a, b and c with ", " build
  // 9 bytes and keep 7. The size test covers a range that held no lines.
  if (!separator.empty() && out.size() >= separator.size())
    out.resize(out.size() - separator.size());
  return out;
}

// Mode 1 quotes every line, mode 2 those marked as quoted, and other modes those whose text
// contains the separator. An empty quote_start turns quoting off, as plain does.
void StringValue::Join(std::string_view separator, std::string_view quote_start,
                       std::string_view quote_end, bool plain, bool same_quote, long mode) {
  // The value is emptied before the lines are counted, so joining no lines leaves it empty.
  Clear();
  if (LineCount() == 0) return;
  const std::uint8_t was_buffered = USEBUFFER;
  // The flag is on only while the pieces are appended; the caller's setting then returns, and
  // Shrink runs only if it was off.
  USEBUFFER = 1;
  const bool quoting = !plain && !quote_start.empty();
  const char open = quoting ? quote_start[0] : '"';
  const char close = (same_quote || quote_end.empty()) ? open : quote_end[0];
  bool first = true;
  for (const Line& line : *lines_) {
    // Empty lines get their separator too: a, an empty line and b with "," give "a,,b".
    if (!first) Append(separator);
    first = false;
    const bool asked = quoting && (mode == 1 || (mode == 2 && line.quoted != 0));
    if (line.empty) {
      if (asked) {
        AppendChar(open);
        AppendChar(close);
      }
      continue;
    }
    const std::string_view text = line.text;
    const bool quote = asked || (quoting && mode != 1 && mode != 2 && !separator.empty() &&
                                 text.find(separator) != std::string_view::npos);
    // Each edge is tested separately, so a quote character already there is not doubled.
    if (quote && text.front() != open) AppendChar(open);
    Append(text);
    if (quote && text.back() != close) AppendChar(close);
  }
  USEBUFFER = was_buffered;
  if (!was_buffered) Shrink();
}

long StringValue::FindLine(std::string_view text, long step, long start, long end, bool clip,
                           long mode, bool exact, bool no_case) const {
  const long count = LineCount();
  if (count == 0) return 0;
  if (end < 1 || end > count) end = count;
  if (start < 1) start = 1;
  if (step == 0) step = 1;
  if (clip) text = ClipView(text);
  std::string upper;
  if (no_case) {
    upper = UpperCopy(text);
    // A text without letters turns folding off, which spares an upper-case copy of each line.
    no_case = HasLetters(upper);
    if (no_case) text = upper;
  }
  const auto matches = [&](const Line& line) {
    std::string_view candidate = TextOf(line);
    if (clip) candidate = ClipView(candidate);
    if (text.empty()) return candidate.empty();
    std::string folded;
    if (no_case) {
      folded = UpperCopy(candidate);
      candidate = folded;
    }
    if (candidate.size() < text.size()) return false;
    // At equal length the whole line must match whatever the mode; mode and exact matter only for
    // longer lines.
    if (candidate.size() == text.size()) return candidate == text;
    if (exact) return false;
    if (mode == 1) return candidate.starts_with(text);
    if (mode == 2) return candidate.ends_with(text);
    return candidate.find(text) != std::string_view::npos;
  };
  // A backward search visits the range from its higher end down, the last line at most.
  const long first = step > 0 ? start : std::min(std::max(start, end), count);
  const long last = step > 0 ? end : std::min(start, end);
  // From 2 to 5 with step -2 this visits 5 and 3. The clamped sum keeps a huge step from wrapping
  // back into the range.
  for (long i = first; step > 0 ? i <= last : i >= last; i = detail::AddClamped(i, step))
    if (matches((*lines_)[static_cast<std::size_t>(i - 1)])) return i;
  return 0;
}

void StringValue::FilterLines(std::string_view include, std::string_view exclude, bool no_case,
                              bool clip) {
  if (!lines_) return;
  if (clip) {
    include = ClipView(include);
    exclude = ClipView(exclude);
  }
  // These strings must outlive the filtering, because include and exclude become views of them.
  std::string upper_include, upper_exclude;
  if (no_case) {
    upper_include = UpperCopy(include);
    upper_exclude = UpperCopy(exclude);
    include = upper_include;
    exclude = upper_exclude;
  }
  std::erase_if(*lines_, [&](const Line& line) {
    std::string_view text = TextOf(line);
    std::string folded;
    if (no_case) {
      folded = UpperCopy(text);
      text = folded;
    }
    // A line stays if it contains include and lacks exclude; an empty one of the two sets no
    // condition.
    if (!include.empty() && text.find(include) == std::string_view::npos) return true;
    return !exclude.empty() && text.find(exclude) != std::string_view::npos;
  });
}

// Lines that compare equal keep their order.
void StringValue::Sort(long type) {
  if (!lines_ || (type != 1 && type != 2 && type != 4)) return;
  const auto less = [type](const Line& a, const Line& b) {
    const std::string_view x = TextOf(a), y = TextOf(b);
    if (type == 1) return core::CompareBytes(x, y, true) < 0;
    if (type == 4) {
      // Type 4 sorts by clipped length first and compares bytes only on a tie: "aaa", "c", "bb"
      // become "c", "bb", "aaa".
      const std::size_t lx = ClipView(x).size(), ly = ClipView(y).size();
      if (lx != ly) return lx < ly;
    }
    return core::CompareBytes(x, y, false) < 0;
  };
  std::stable_sort(lines_->begin(), lines_->end(), less);
}

}  // namespace merix::strings
