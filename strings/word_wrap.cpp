// WordWrap: lines of at most `width` bytes, broken at blanks and tabs, CR LF between them.
//
// The value is read once as its pieces between CR LF pairs:
//   1. a piece that a CR LF ends loses its trailing blanks and tabs; with trim every piece loses
//      its leading and trailing ones;
//   2. re-flow (unless keep-breaks is set, or the value holds one of the bytes sequences that
//      mark paragraphs while re-flowing, 0 34 1 4 or CR LF CR LF 251 3): a single line end joins
//      its two pieces with a blank (none when the second begins with one); a run of two or more
//      line ends stays as it is;
//   3. every line so made is cut in order, each cut adding the wrapped line it ends to the
//      lines queue and going on with the rest of the line;
//   4. the queue is joined with CR LF into the value.
//
//   'the quick brown fox' with width 10 gives 'the quick' CR LF 'brown fox'.
#include <string>
#include <vector>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

bool IsBlankChar(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlankChar(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view TrimBoth(std::string_view s) {
  s = TrimRight(s);
  while (!s.empty() && IsBlankChar(s.front())) s.remove_prefix(1);
  return s;
}

// The pieces of the value between its CR LF pairs, trimmed as step 1 says.
std::vector<std::string_view> Pieces(std::string_view text, bool trim) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0;;) {
    const std::size_t found = detail::FindBytes(text.substr(at), "\r\n");
    if (found == std::string_view::npos) {
      const std::string_view last = text.substr(at);
      pieces.push_back(trim ? TrimBoth(last) : last);
      return pieces;
    }
    const std::string_view piece = TrimRight(text.substr(at, found));
    pieces.push_back(trim ? TrimBoth(piece) : piece);
    at += found + 2;
  }
}

bool HoldsParagraphMarks(std::string_view text, const std::vector<std::string_view>& pieces) {
  if (detail::FindBytes(text, std::string_view("\0\x22\x01\x04", 4)) != std::string_view::npos)
    return true;
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i)
    if (pieces[i].empty() && pieces[i + 1].starts_with("\xFB\x03")) return true;
  return false;
}

// The lines before cutting: the pieces themselves, or re-flowed.
std::vector<std::string> FlowedLines(const std::vector<std::string_view>& pieces, bool reflow) {
  std::vector<std::string> lines;
  if (!reflow) {
    lines.reserve(pieces.size());
    for (std::string_view piece : pieces) lines.emplace_back(piece);
    return lines;
  }
  std::string current(pieces[0]);
  for (std::size_t i = 1; i < pieces.size();) {
    std::size_t j = i;
    while (j + 1 < pieces.size() && pieces[j].empty()) ++j;
    const std::size_t breaks = j - i + 1;  // the line ends in this run
    if (breaks == 1) {
      if (!pieces[j].starts_with(' ')) current += ' ';
      current += pieces[j];
    } else {
      lines.push_back(std::move(current));
      lines.resize(lines.size() + breaks - 1);
      current.assign(pieces[j]);
    }
    i = j + 1;
  }
  lines.push_back(std::move(current));
  return lines;
}

// Where a line longer than `width` is cut: the last blank at a position up to width + 1, else
// the first one after; 0 when the line has no blank after its first byte (positions 1-based,
// the first and last bytes never count).
std::size_t BreakOf(std::string_view line, std::size_t width) {
  const std::size_t last = line.size() - 1;
  std::size_t found = 0;
  for (std::size_t p = std::min(width + 1, last); p >= 2; --p) {
    if (IsBlankChar(line[p - 1])) {
      found = p;
      break;
    }
  }
  if (found != 0) return found;
  for (std::size_t p = width + 2; p <= last; ++p)
    if (IsBlankChar(line[p - 1])) return p;
  return 0;
}

void AddWrapped(std::vector<StringValue::Line>& lines, std::string_view text) {
  StringValue::Line line;
  if (text.empty()) {
    line.text = " ";
    line.empty = true;
  } else {
    line.text.assign(text);
  }
  lines.push_back(std::move(line));
}

}  // namespace

void StringValue::WordWrap(long width, bool keep_breaks, bool trim) {
  if (width < 1 || (keep_breaks && length_ <= width)) return;
  const std::string_view text = GetValuePtr();
  const std::vector<std::string_view> pieces = Pieces(text, trim);
  const bool reflow = !keep_breaks && !HoldsParagraphMarks(text, pieces);
  const std::vector<std::string> flowed = FlowedLines(pieces, reflow);
  std::vector<Line> wrapped;
  wrapped.reserve(flowed.size());
  const auto limit = static_cast<std::size_t>(width);
  for (const std::string& whole : flowed) {
    std::string_view rest = whole;
    for (;;) {
      if (trim) rest = TrimBoth(rest);
      const std::size_t cut = rest.size() > limit ? BreakOf(rest, limit) : 0;
      if (cut == 0) {
        AddWrapped(wrapped, rest);
        break;
      }
      AddWrapped(wrapped, rest.substr(0, cut - 1));
      rest.remove_prefix(cut);
    }
  }
  // The joined value's size, taken at once: grown line by line, a value of many megabytes
  // would be copied again for every megabyte added.
  long total = 0;
  for (const Line& line : wrapped)
    total += line.empty ? 2 : static_cast<long>(line.text.size()) + 2;
  Reserve(total);
  FreeLines();
  *lines_ = std::move(wrapped);
  Join("\r\n", "", "", true, false, 0);
}

}  // namespace merix::strings
