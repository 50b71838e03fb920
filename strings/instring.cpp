// Instring and Count: the general search with a step, a range, whole words and case-free
// comparison. The plain case (step 1, case kept, no whole-word test) goes straight to the byte
// scans of FindChar and FindExact.
#include <algorithm>
#include <cstring>
#include <string>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

using detail::HasLetters;
using detail::IsAsciiAlnum;
using detail::Upper;
using detail::UpperCopy;

long StringValue::Instring(std::string_view text) const {
  if (text.size() == 1) return FindChar(text[0]);
  return FindExact(text);
}

long StringValue::Instring(std::string_view text, long step) const {
  if (step == 1) return Instring(text);
  return Instring(text, step, 1, length_, false, false);
}

long StringValue::Instring(std::string_view text, long step, long start) const {
  if (step != 1) return Instring(text, step, start, 0, false, false);
  if (start < 1) start = 1;
  if (text.size() == 1) return FindChar(text[0], start);
  return FindExact(text, start);
}

long StringValue::Instring(std::string_view text, long step, long start, long end) const {
  if (step != 1) return Instring(text, step, start, end, false, false);
  if (text.size() == 1) return FindChar(text[0], start, end);
  return FindExact(text, start, end);
}

long StringValue::Instring(std::string_view text, long step, long start, long end,
                           bool no_case) const {
  if (no_case || step != 1) return Instring(text, step, start, end, false, no_case);
  return Instring(text, step, start, end);
}

// The full form. A whole word is bounded on both sides by the value's ends or by bytes that are
// not ASCII letters or digits; a match that is not a whole word lets the search go on from the
// next position of the step.
long StringValue::Instring(std::string_view text, long step, long start, long end, bool whole_word,
                           bool no_case) const {
  const auto m = static_cast<long>(text.size());
  if (end < 1 || end > length_) end = length_;
  if (start < 1) start = 1;
  if (length_ == 0 || m == 0 || end - start + 1 < m) return 0;
  std::string upper;
  std::string_view t = text;
  if (no_case) {
    upper = UpperCopy(text);
    no_case = HasLetters(upper);
    if (no_case) t = upper;
  }
  const auto exact = [&](long from, long to) {
    return m == 1 ? FindChar(t[0], from, to) : FindExact(t, from, to);
  };
  if (step == 1 && !no_case && !whole_word) return exact(start, end);

  const char* const v = buffer_;
  const auto matches_at = [&](long p) {
    const char* at = v + p - 1;
    if (!no_case) return at[0] == t[0] && std::memcmp(at, t.data(), t.size()) == 0;
    for (long i = 0; i < m; ++i)
      if (Upper(at[i]) != static_cast<unsigned char>(t[static_cast<std::size_t>(i)])) return false;
    return true;
  };
  const auto is_whole = [&](long f) {
    if (f > 1 && IsAsciiAlnum(v[f - 2])) return false;
    if (f + m - 1 < length_ && IsAsciiAlnum(v[f + m - 1])) return false;
    return true;
  };
  for (;;) {
    long found = 0;
    if (step == 1 && !no_case) {
      found = exact(start, end);
    } else if (step > 0) {
      // The last place the text fits; a step past it ends the search before p could overflow.
      const long last = end - m + 1;
      for (long p = start; p <= last; p += step) {
        if (matches_at(p)) {
          found = p;
          break;
        }
        if (step > last - p) break;
      }
    } else if (step == 0) {
      found = matches_at(start) ? start : 0;
    } else {
      for (long p = end - m + 1; p >= start; p += step) {
        if (matches_at(p)) {
          found = p;
          break;
        }
      }
    }
    if (found == 0) return 0;
    if (!whole_word || is_whole(found)) return found;
    if (step == 0) return 0;
    if (step > 0) {
      if (step > end - found) return 0;
      start = found + step;
    } else {
      end = found + step + m - 1;
    }
    if (end - start + 1 < m) return 0;
  }
}

// Counts occurrences of `text` in start..end. Without overlap an occurrence resumes the search
// after its end; with a step above 1 only positions on the step from the range start count, and
// the distance to the next candidate is rounded up to a whole number of steps.
long StringValue::Count(std::string_view text, long step, long start, long end, bool overlap,
                        bool end_is_last_start, bool no_case) const {
  const auto m = static_cast<long>(text.size());
  if (length_ == 0 || m == 0) return 0;
  if (start < 1) start = 1;
  if (step < 1) step = 1;
  if (end < 1 || end > length_) {
    end = length_;
  } else if (end_is_last_start && m > 1) {
    end = std::min(end + m - 1, length_);
  }
  if (end - start + 1 < m) return 0;

  const detail::CaseFolded folded(text, GetValuePtr(start, end), no_case);
  const std::string_view needle = folded.Text();
  const std::string_view hay = folded.Hay();
  if (m == 1 && step == 1) return CountChar(needle[0], 1, 0, hay);

  long skip = m;
  if (m == 1) {
    skip = 1;
  } else if (overlap) {
    const std::size_t next = needle.find(needle[0], 1);
    if (next != std::string_view::npos) skip = static_cast<long>(next);
  }
  if (skip < step) skip = step;
  if (step > 1 && skip % step != 0) skip += step - skip % step;

  long count = 0;
  const auto size = static_cast<long>(hay.size());
  if (step == 1) {
    for (long from = 0; from + m <= size;) {
      const long found = FindExact(needle, hay.substr(static_cast<std::size_t>(from)));
      if (found == 0) break;
      ++count;
      from += found - 1 + skip;
    }
    return count;
  }
  for (long p = 0; p + m <= size;) {
    long next = step;
    if (std::memcmp(hay.data() + p, needle.data(), needle.size()) == 0) {
      ++count;
      next = skip;
    }
    if (next > size - p) break;  // past the end (p + next could overflow)
    p += next;
  }
  return count;
}

}  // namespace merix::strings
