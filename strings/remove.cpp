// Remove: every occurrence of a text, or every section from a left delimiter to the next right
// delimiter (sections do not nest: the first right delimiter closes the section). One pass moves
// each kept byte down at most once; the value shrinks once at the end.
#include <cstring>
#include <string>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

using detail::HasLetters;
using detail::UpperCopy;

long StringValue::Remove(std::string_view text) {
  return Remove(text, "", true, false, false, 0);
}

long StringValue::Remove(std::string_view left, std::string_view right) {
  return Remove(left, right, right.empty(), false, false, 0);
}

long StringValue::Remove(std::string_view left, std::string_view right, bool no_case) {
  return Remove(left, right, right.empty(), no_case, false, 0);
}

long StringValue::Remove(std::string_view left, std::string_view right, bool no_case,
                         bool keep_delimiters) {
  return Remove(left, right, right.empty(), no_case, keep_delimiters, 0);
}

// Without a right delimiter this is plain removal: a single case-sensitive byte with no limit goes
// to RemoveChar, which takes no count, and the rest is a Replace by an empty text over the whole
// value.
long StringValue::Remove(std::string_view left, std::string_view right, bool left_only,
                         bool no_case, bool keep_delimiters, long count) {
  const auto a = static_cast<long>(left.size());
  if (a == 0) return 0;
  if (left_only || right.empty()) {
    if (length_ < a) return 0;
    if (a == 1 && !no_case && count <= 0) return RemoveChar(left[0]);
    return Replace(left, "", count, 1, 0, no_case);
  }
  if (length_ < a + static_cast<long>(right.size())) return 0;
  return RemoveSections(left, right, no_case, keep_delimiters, count);
}

long StringValue::RemoveSections(std::string_view left, std::string_view right, bool no_case,
                                 bool keep_delimiters, long count) {
  const auto a = static_cast<long>(left.size());
  const auto b = static_cast<long>(right.size());
  std::string upper_left, upper_right, upper_value;
  std::string_view hay = GetValuePtr();
  if (no_case) {
    upper_left = UpperCopy(left);
    upper_right = UpperCopy(right);
    // Without letters in either delimiter, folding changes nothing and the value need not be
    // copied. Offsets found in the copy are applied to buffer_, so UpperCopy must keep the length.
    if (HasLetters(upper_left) || HasLetters(upper_right)) {
      left = upper_left;
      right = upper_right;
      upper_value = UpperCopy(hay);
      hay = upper_value;
    }
  }
  // Turns FindExact's position (from 1, 0 for none) into an offset in the whole value, or -1. The
  // length check also keeps substr from throwing.
  const auto next = [&](std::string_view needle, long from) -> long {
    if (from + static_cast<long>(needle.size()) > static_cast<long>(hay.size())) return -1;
    const long found = FindExact(needle, hay.substr(static_cast<std::size_t>(from)));
    return found == 0 ? -1 : from + found - 1;
  };
  // Removing "(" to ")" from "a(b)c(d)": the first cut sets write 1 and read 4, the second moves
  // "c" to 1 and sets write 2 and read 8, and the value shrinks to 2 bytes. Writes stay below
  // cursor, so the search still meets unmoved bytes.
  long write = -1, read = 0, cursor = 0, removed = 0;
  for (;;) {
    const long l = next(left, cursor);
    if (l < 0 || l > length_ - a - b) break;
    const long r = next(right, l + a);
    if (r < 0) break;
    cursor = r + b;
    const long cut_from = keep_delimiters ? l + a : l;
    const long cut_to = keep_delimiters ? r : r + b;
    // An empty section with kept delimiters has nothing to cut and is not counted; cursor is
    // already past it.
    if (cut_to == cut_from) continue;
    if (write < 0) {
      write = cut_from;
    } else {
      std::memmove(buffer_ + write, buffer_ + read, static_cast<std::size_t>(cut_from - read));
      write += cut_from - read;
    }
    read = cut_to;
    ++removed;
    if (count > 0 && removed >= count) break;
  }
  // With no cut made, write is still -1 and must not reach the move below.
  if (removed == 0) return 0;
  std::memmove(buffer_ + write, buffer_ + read, static_cast<std::size_t>(length_ - read));
  ShrinkTo(write + length_ - read);
  return removed;
}

}  // namespace merix::strings
