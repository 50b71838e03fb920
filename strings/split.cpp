// Cutting the value into lines. Split picks one of three strategies:
//   - plain: cut at every separator;
//   - one-character quote: a one-byte separator does not cut between the quote characters;
//   - quote lists: several quote pairs ("(|[" with ")|]" and the list separator "|"), nesting,
//     separators of any length.
// Every piece becomes one line; an empty piece an empty line, so 'a,,b,' gives four lines.
// ENDOFLASTLINE is left where the last piece begins.
#include <new>
#include <string>
#include <vector>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

// With clip, left drops the leading blanks; without it, left moves them to the end of the piece.
struct SplitOptions {
  bool remove_quotes, left, clip;
};

// Builds the lines of one split: each piece with its quotes removed when asked, justified or
// clipped, and marked empty when nothing is left.
class Pieces {
 public:
  // Keeps a view of the value, not a copy, so the value must not change until the last Add is
  // done.
  Pieces(std::string_view value, SplitOptions options) : value_(value), options_(options) {}

  // Takes the 0-based range from..to, to excluded. An empty or reversed range is an empty piece,
  // as after a separator that ends the value.
  void Add(long from, long to, std::string_view quote_start, std::string_view quote_end,
           bool quote_seen) {
    if (to > static_cast<long>(value_.size())) to = static_cast<long>(value_.size());
    std::string_view piece = to > from ? value_.substr(static_cast<std::size_t>(from),
                                                       static_cast<std::size_t>(to - from))
                                       : std::string_view();
    StringValue::Line line;
    // Quotes are looked for at the two ends of the piece, and just when the scan met an opening
    // one in it. The piece "a,b" in double quotes becomes a,b with quoted 3.
    if (options_.remove_quotes && quote_seen) {
      if (!quote_start.empty() && piece.starts_with(quote_start)) {
        piece.remove_prefix(quote_start.size());
        line.quoted |= 1;
      }
      // The opening quote is already gone here, so a piece that is a single quote character counts
      // as opening (1) and not as both.
      if (!quote_end.empty() && piece.ends_with(quote_end)) {
        piece.remove_suffix(quote_end.size());
        line.quoted |= 2;
      }
    }
    // Clipping follows the removal of quotes, so with left the blanks just inside an opening quote
    // go too.
    if (options_.clip) {
      piece = detail::ClipView(piece);
      if (options_.left)
        while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    }
    if (piece.empty()) {
      line.text = " ";
      // The flag is what tells an empty piece from a piece that really is one blank.
      line.empty = true;
    } else if (options_.left && !options_.clip) {
      // The leading blanks are put back at the end, so the length stays the same: two blanks and
      // "ab" become "ab" and two blanks.
      std::size_t blanks = 0;
      while (blanks < piece.size() && piece[blanks] == ' ') ++blanks;
      line.text.assign(piece.substr(blanks));
      line.text.append(blanks, ' ');
    } else {
      line.text.assign(piece);
    }
    lines_.push_back(std::move(line));
  }

  void Reserve(long n) { lines_.reserve(static_cast<std::size_t>(n)); }
  std::vector<StringValue::Line> Take() { return std::move(lines_); }

 private:
  std::string_view value_;
  SplitOptions options_;
  std::vector<StringValue::Line> lines_;
};

// An empty text matches nowhere; otherwise an empty entry in a quote list would open a quote at
// every position.
bool At(std::string_view value, long i, std::string_view text) {
  return !text.empty() && value.substr(static_cast<std::size_t>(i)).starts_with(text);
}

// Empty entries are kept, since starts and ends are paired by index. The separator must not be
// empty: the search would succeed without advancing and the loop would not end.
std::vector<std::string> PlainList(std::string_view text, std::string_view separator) {
  std::vector<std::string> out;
  for (std::size_t from = 0;;) {
    const std::size_t at = text.find(separator, from);
    out.emplace_back(text.substr(from, at == std::string_view::npos ? text.npos : at - from));
    if (at == std::string_view::npos) return out;
    from = at + separator.size();
  }
}

}  // namespace

// Works on a view of the value, which stays as it is, and replaces the lines. An empty value or
// separator leaves no lines at all, not one empty line.
void StringValue::Split(std::string_view separator, std::string_view quote_start,
                        std::string_view quote_end, std::string_view quote_list_separator,
                        bool plain, bool same_quote, bool remove_quotes, bool nested, bool no_lists,
                        bool left, bool clip) {
  FreeLines();
  if (length_ == 0 || separator.empty()) return;
  const std::string_view value = GetValuePtr();
  const auto n = static_cast<long>(value.size());
  const auto m = static_cast<long>(separator.size());
  // The 0-based start of the current piece; ENDOFLASTLINE gets the same place as a 1-based
  // position. For 'a,b' the cut leaves piece 2 and ENDOFLASTLINE 3.
  long piece = 0;

  // A one-character quote that does not occur in the value cannot protect a separator, so the
  // plain cut gives the same pieces faster.
  if (plain || quote_start.empty() ||
      (m == 1 && quote_start.size() == 1 && value.find(quote_start[0]) == std::string_view::npos)) {
    // Quote removal is off on this path, whatever the caller asked for.
    Pieces pieces(value, {false, left, clip});
    if (m == 1) pieces.Reserve(CountChar(separator[0]) + 1);
    for (;;) {
      // The position found is 1-based and relative to the rest of the value. When the value ends
      // in a separator, piece equals n and the rest is an empty view.
      const long at =
          piece > n ? 0 : FindExact(separator, value.substr(static_cast<std::size_t>(piece)));
      if (at == 0) break;
      pieces.Add(piece, piece + at - 1, {}, {}, false);
      piece += at - 1 + m;
      ENDOFLASTLINE = piece + 1;
    }
    pieces.Add(piece, n, {}, {}, false);
    *lines_ = pieces.Take();
    return;
  }

  Pieces pieces(value, {remove_quotes, left, clip});
  if (m == 1 && quote_start.size() == 1 && (same_quote || quote_end.size() <= 1)) {
    const char open = quote_start[0];
    const char close = (same_quote || quote_end.empty()) ? open : quote_end[0];
    const std::string_view open_text = quote_start.substr(0, 1);
    const std::string close_text(1, close);
    // With equal quotes a closing one would be taken for a further opening one, and the section
    // would never close.
    nested = nested && open != close;
    // inside is the state at the current byte; seen remembers until the next cut that the piece
    // had an opening quote, which Add needs to know.
    bool inside = false, seen = false;
    long depth = 0;
    for (long i = 0; i < n; ++i) {
      const char c = value[static_cast<std::size_t>(i)];
      if (!inside) {
        if (c == separator[0]) {
          pieces.Add(piece, i, open_text, close_text, seen);
          seen = false;
          piece = i + 1;
          ENDOFLASTLINE = piece + 1;
        } else if (c == open) {
          seen = inside = true;
        }
      } else if (nested && c == open) {
        // With nested parentheses as quotes, '(a(b,c),d),e' is cut once, before e. Without nesting
        // the first ")" ends the section and there are three pieces.
        ++depth;
      } else if (c == close) {
        if (depth == 0) {
          inside = false;
        } else {
          --depth;
        }
      }
    }
    // A quote left open protects everything after it: 'a,(b,c' gives a and (b,c before any quote
    // removal.
    pieces.Add(piece, n, open_text, close_text, seen);
    *lines_ = pieces.Take();
    return;
  }

  // Quote lists: alternative pairs of quote texts.
  const bool same = same_quote || quote_end.empty();
  std::vector<std::string> starts{std::string(quote_start)};
  std::vector<std::string> ends{std::string(same ? quote_start : quote_end)};
  if (same) nested = false;
  if (!no_lists && !quote_list_separator.empty() &&
      quote_start.find(quote_list_separator) != std::string_view::npos) {
    // The starts "(|[" and ends ")|]" with "|" become the pairs ( ) and [ ]. Without the list
    // separator in the start text, the whole texts form one pair.
    starts = PlainList(quote_start, quote_list_separator);
    ends = PlainList(same ? quote_start : quote_end, quote_list_separator);
  }
  if (starts.size() < 2 && starts[0] == ends[0]) nested = false;
  // The pair opened last. It outlives the closing quote because Add needs it at the next cut to
  // remove the quotes.
  std::string current_start, current_end;
  bool inside = false, seen = false;
  long depth = 0;
  // No step in the loop head: separators and quotes may be several bytes long, so each branch
  // advances by what it consumed.
  for (long i = 0; i < n;) {
    if (!inside) {
      // The separator is tried before the quotes, so a text that could be either one cuts.
      if (At(value, i, separator)) {
        pieces.Add(piece, i, current_start, current_end, seen);
        seen = false;
        piece = i + m;
        ENDOFLASTLINE = piece + 1;
        i = piece;
        continue;
      }
      bool opened = false;
      // The first start that matches wins, in list order. When one start is the beginning of
      // another, the longer has to come first to be found.
      for (std::size_t k = 0; k < starts.size() && !opened; ++k) {
        if (!At(value, i, starts[k])) continue;
        current_start = starts[k];
        // A start whose end is missing or empty is closed by the start text itself.
        current_end = k < ends.size() && !ends[k].empty() ? ends[k] : starts[k];
        opened = seen = inside = true;
        depth = 0;
        i += static_cast<long>(current_start.size());
      }
      if (!opened) ++i;
      continue;
    }
    // Inside a section just the pair that opened it matters; other quotes of the list are ordinary
    // text there.
    if (nested && current_start != current_end && At(value, i, current_start)) {
      ++depth;
      i += static_cast<long>(current_start.size());
    } else if (At(value, i, current_end)) {
      i += static_cast<long>(current_end.size());
      if (depth == 0) {
        inside = false;
      } else {
        --depth;
      }
    } else {
      ++i;
    }
  }
  pieces.Add(piece, n, current_start, current_end, seen);
  *lines_ = pieces.Take();
}

// When the memory for a line runs out, no lines are left (rather than part of them) and the
// failure is reported; the lines go first, so that reporting has memory to work with.
void StringValue::SplitEvery(long n) {
  // The last line may be shorter: 'abcde' by 2 gives ab, cd and e. A size below 1 leaves no lines.
  FreeLines();
  if (n < 1) return;
  const std::string_view value = GetValuePtr();
  const auto size = static_cast<std::size_t>(n);
  try {
    for (std::size_t from = 0; from < value.size(); from += size)
      lines_->push_back({std::string(value.substr(from, size)), false, 0});
  } catch (const std::bad_alloc&) {
    // Swapping with a temporary gives the memory back, whereas clear() would keep the vector's
    // storage.
    std::vector<Line>().swap(*lines_);
    constexpr int kInsufficientMemory = 8;  // the runtime's error number
    ReportError("SplitEvery",
                "Add to Lines queue failed: err" + std::to_string(kInsufficientMemory), true);
  }
}

void StringValue::SplitBetween(std::string_view left, std::string_view right, bool no_case,
                               bool exclusive) {
  FreeLines();
  for (long from = 1; from <= length_;) {
    long start = from, end = length_;
    // start and end go in as the range to search and come back as the range found, with start 0
    // when there is none.
    FindBetween(left, right, start, end, no_case, exclusive);
    if (start == 0) break;
    AddLine(end < start ? std::string_view() : GetValuePtr(start, end));
    // An exclusive range stops before the right delimiter, which must be skipped as well. In
    // '[a][b]' the first range is 2..2 and the search resumes at 4.
    const long next = end + 1 + (exclusive ? static_cast<long>(right.size()) : 0);
    // Moves on by at least one position, so an empty range cannot repeat forever.
    from = next > from ? next : from + 1;
  }
}

// The regular expression acts as the separator: 'a1b22c' with [0-9]+ gives a, b and c.
void StringValue::SplitByMatch(std::string_view pattern, bool no_case) {
  FreeLines();
  for (long from = 1;;) {
    long start = from, end = length_;
    if (from <= length_) FindMatch(pattern, start, end, MatchMode::kRegex, no_case);
    if (from > length_ || start == 0) {
      // An end of 0 means the end of the value. After a match that ends the value this adds an
      // empty line, and an empty value gets one too, unlike in Split.
      AddLine(GetValuePtr(from, 0));
      return;
    }
    // A match right at the start of the piece needs the explicit empty text: at position 1 the end
    // would be 0, which stands for the whole length.
    AddLine(start > from ? GetValuePtr(from, start - 1) : std::string_view());
    from = end + 1;
  }
}

void StringValue::SortItems(std::string_view separator, std::string_view quote_start,
                            std::string_view quote_end, long sort_type, bool left, bool clip) {
  // The quotes come off so that they do not take part in the sorting; each line's quoted flag
  // records what was removed.
  Split(separator, quote_start, quote_end, "", false, false, true, false, true, left, clip);
  Sort(sort_type);
  // Mode 2 puts quotes back on the lines that lost them: '"c,d",b' sorts to 'b,"c,d"'.
  Join(separator, quote_start, quote_end, false, false, 2);
  // The queue was working space: lines the object held before the call are gone as well.
  FreeLines();
}

}  // namespace merix::strings
