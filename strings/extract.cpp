// The part of the value before or after a delimiter, or between two delimiters. Start and end
// bound only the search; the part taken always runs to the very beginning or end of the value.
//
//   value 'a=1;b=2': After("=", 5, 0, false) == "2"; Before("=", 1, 0, false) == "a"
#include <string>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

using detail::HasLetters;
using detail::UpperCopy;

// Gives the 1-based position of the first match, or 0 for none, the form that the Before, After
// and Between helpers take.
long StringValue::FindDelimiter(std::string_view delimiter, long start, long end,
                                bool no_case) const {
  // An empty delimiter counts as not found, so Before and After give an empty text for it.
  if (delimiter.empty()) return 0;
  // Upper and lower case can only differ where the delimiter has letters; one such as "=" takes
  // the exact search even with no_case set.
  if (no_case && HasLetters(UpperCopy(delimiter)))
    return Instring(delimiter, 1, start, end, false, true);
  if (delimiter.size() == 1) return FindChar(delimiter[0], start, end);
  return FindExact(delimiter, start, end);
}

namespace {

// Positions count from 1, so a delimiter at 2 keeps one byte. Not found (0) and found at the very
// start (1) both give an empty text.
std::string BeforePart(std::string_view value, long at) {
  return at <= 1 ? std::string() : std::string(value.substr(0, static_cast<std::size_t>(at - 1)));
}

std::string AfterPart(std::string_view value, long at, std::string_view delimiter) {
  // Without this test, at - 1 would wrap to a huge unsigned offset.
  if (at == 0) return {};
  // Zero-based offset of the first byte past the delimiter: in 'a=1;b=2' the second "=" is at 6,
  // so from is 5 + 1 = 6 and "2" remains.
  const auto from = static_cast<std::size_t>(at - 1) + delimiter.size();
  return from >= value.size() ? std::string() : std::string(value.substr(from));
}

}  // namespace

// An empty result does not tell a missing delimiter from one that starts the value; the return
// code of SetBefore does.
std::string StringValue::Before(std::string_view delimiter, long start, long end,
                                bool no_case) const {
  return BeforePart(GetValuePtr(), FindDelimiter(delimiter, start, end, no_case));
}

std::string StringValue::BeforeLast(std::string_view delimiter, long start, long end,
                                    bool no_case) const {
  return BeforePart(GetValuePtr(), FindLast(delimiter, start, end, no_case));
}

std::string StringValue::BeforeNth(std::string_view delimiter, long n, long start, long end,
                                   bool no_case) const {
  return BeforePart(GetValuePtr(), FindNth(delimiter, n, start, end, no_case));
}

std::string StringValue::After(std::string_view delimiter, long start, long end,
                               bool no_case) const {
  return AfterPart(GetValuePtr(), FindDelimiter(delimiter, start, end, no_case), delimiter);
}

std::string StringValue::AfterLast(std::string_view delimiter, long start, long end,
                                   bool no_case) const {
  return AfterPart(GetValuePtr(), FindLast(delimiter, start, end, no_case), delimiter);
}

std::string StringValue::AfterNth(std::string_view delimiter, long n, long start, long end,
                                  bool no_case) const {
  return AfterPart(GetValuePtr(), FindNth(delimiter, n, start, end, no_case), delimiter);
}

namespace {

// Success is zero, so a caller must not test these results as a bool.
constexpr long kFound = 0;
constexpr long kNotFound = 2;

// Keeps what precedes the delimiter found at `at`.
long KeepBefore(StringValue& s, long at, bool clear) {
  // `clear` matters only here: without it a failed search leaves the value as it was.
  if (at == 0) {
    if (clear) s.Clear();
    return kNotFound;
  }
  s.SetLength(at - 1, false);
  return kFound;
}

}  // namespace

// The search finishes before KeepBefore changes the value, so the position still fits the text
// being cut.
long StringValue::SetBefore(std::string_view delimiter, long start, long end, bool no_case,
                            bool clear) {
  return KeepBefore(*this, FindDelimiter(delimiter, start, end, no_case), clear);
}

long StringValue::SetBeforeLast(std::string_view delimiter, long start, long end, bool no_case,
                                bool clear) {
  return KeepBefore(*this, FindLast(delimiter, start, end, no_case), clear);
}

long StringValue::SetBeforeNth(std::string_view delimiter, long n, long start, long end,
                               bool no_case, bool clear) {
  return KeepBefore(*this, FindNth(delimiter, n, start, end, no_case), clear);
}

namespace {

// Keeps what follows the delimiter found at `at`.
long KeepAfter(StringValue& s, long at, std::string_view delimiter, bool clear) {
  if (at == 0) {
    if (clear) s.Clear();
    return kNotFound;
  }
  // Number of leading bytes to drop, the delimiter included: one byte found at 6 gives 5 + 1 = 6.
  const long cut = at - 1 + static_cast<long>(delimiter.size());
  // A delimiter that ends the value leaves nothing after it; that still counts as found, whatever
  // `clear` says.
  if (cut >= s.Length()) {
    s.Clear();
  } else {
    s.RemoveAt(1, cut);
  }
  return kFound;
}

}  // namespace

long StringValue::SetAfter(std::string_view delimiter, long start, long end, bool no_case,
                           bool clear) {
  return KeepAfter(*this, FindDelimiter(delimiter, start, end, no_case), delimiter, clear);
}

long StringValue::SetAfterLast(std::string_view delimiter, long start, long end, bool no_case,
                               bool clear) {
  return KeepAfter(*this, FindLast(delimiter, start, end, no_case), delimiter, clear);
}

long StringValue::SetAfterNth(std::string_view delimiter, long n, long start, long end,
                              bool no_case, bool clear) {
  return KeepAfter(*this, FindNth(delimiter, n, start, end, no_case), delimiter, clear);
}

// The range of the first left delimiter and the first right one after it: with `exclusive` only
// the text between them, otherwise both delimiters included. start is 0 when not found.
void StringValue::FindBetween(std::string_view left, std::string_view right, long& start, long& end,
                              bool no_case, bool exclusive) const {
  if (length_ == 0) {
    start = 0;
    return;
  }
  if (start < 1) start = 1;
  // An end of zero, below zero or past the value means the whole rest. start has no such upper
  // limit, so it can end up beyond end.
  if (end < 1 || end > length_) end = length_;
  // With an empty left delimiter the range begins at start itself; with an empty right one it runs
  // to end.
  if (!left.empty()) {
    start = FindDelimiter(left, start, end, no_case);
    if (start == 0) return;
  }
  if (!right.empty()) {
    // The search for the right delimiter begins past the whole left one, so equal delimiters, such
    // as a pair of quotes, match two separate places.
    const long from = start + static_cast<long>(left.size());
    // When the left delimiter reaches the search's end there is no room for a right one, which
    // counts as not found.
    const long at = from > end ? 0 : FindDelimiter(right, from, end, no_case);
    if (at == 0) {
      start = 0;
      return;
    }
    end = at;
  }
  // In 'a=1;b=2' with "=" and ";", start is 2 and end is 4 here. Exclusive makes both 3, giving
  // "1"; otherwise they stay 2 and 4, giving "=1;". Delimiters side by side leave end one below
  // start: found, but empty.
  if (exclusive) {
    start += static_cast<long>(left.size());
    if (!right.empty()) end -= 1;
  } else if (!right.empty()) {
    end += static_cast<long>(right.size()) - 1;
  }
}

// start and end are also results: the caller gets back the 1-based, inclusive range, with start 0
// when nothing was found.
std::string StringValue::Between(std::string_view left, std::string_view right, long& start,
                                 long& end, bool no_case, bool exclusive) const {
  FindBetween(left, right, start, end, no_case, exclusive);
  if (start == 0 || end < start) return {};
  return std::string(GetValuePtr(start, end));
}

std::string StringValue::Between(std::string_view left, std::string_view right, const long& start,
                                 const long& end, bool no_case, bool exclusive) const {
  // The copies keep the caller's bounds unchanged and, being non-const, select the overload above
  // instead of calling this one again.
  long from = start, to = end;
  return Between(left, right, from, to, no_case, exclusive);
}

long StringValue::SetBetween(std::string_view left, std::string_view right, long start, long end,
                             bool no_case, bool exclusive, bool clear) {
  FindBetween(left, right, start, end, no_case, exclusive);
  if (start == 0) {
    if (clear) Clear();
    return kNotFound;
  }
  // An empty range between found delimiters empties the value even without `clear`, and reports
  // success.
  if (end < start) {
    Clear();
  } else {
    Crop(start, end);
  }
  return kFound;
}

}  // namespace merix::strings
