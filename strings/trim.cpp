// Shortening the value at its ends or at a position: Trim, Clip, RemoveFromEnd, RemoveFromStart,
// RemovePrefix and RemoveAt, the primitive most removals of the library end in.
#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/core/locale.h"
#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

// Cuts bytes off a value in place. Each method first works out what goes and only then changes the
// value, so a call that finds nothing to remove returns early or keeps the full length. Removal at
// the front runs from RemovePrefix and RemoveFromStart into RemoveAt, which closes the gap itself.
// Positions are 1-based, while buffer_ is indexed from 0.
bool In(std::string_view set, char c) {
  return set.find(c) != std::string_view::npos;
}

}  // namespace

void StringValue::Trim() {
  if (length_ == 0) return;
  if (buffer_[0] == ' ') {
    std::string_view text = detail::ClipView(GetValuePtr());
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    AssignBytes(text);
  } else if (buffer_[length_ - 1] == ' ') {
    ShrinkTo(ClipLength());
  }
}

// The blank test only picks the plain form; In searches the whole set, trailing blanks included.
// "xxabx" with the set "x" gives first 3 and last 4, so "ab" stays.
void StringValue::Trim(std::string_view characters) {
  if (detail::ClipView(characters).empty()) {
    Trim();
    return;
  }
  if (length_ == 0) return;
  long first = 1;
  while (first <= length_ && In(characters, buffer_[first - 1])) ++first;
  if (first > length_) {
    Clear();
    return;
  }
  // Stops at first at the latest, as that byte is known to be outside the set.
  long last = length_;
  while (last > first && In(characters, buffer_[last - 1])) --last;
  Crop(first, last);
}

void StringValue::Clip() {
  ShrinkTo(ClipLength());
}

void StringValue::Clip(std::string_view characters) {
  if (detail::ClipView(characters).empty()) {
    Clip();
    return;
  }
  long n = length_;
  while (n > 0 && In(characters, buffer_[n - 1])) --n;
  ShrinkTo(n);
}

long StringValue::RemoveFromEnd(long n) {
  if (n <= 0) return 0;
  if (n < length_) {
    SetLength(length_ - n, false);
    return n;
  }
  const long old = length_;
  Clear();
  return old;
}

long StringValue::RemoveFromStart(long n) {
  return RemoveAt(1, n);
}

bool StringValue::RemovePrefix(std::string_view prefix, bool no_case) {
  const auto p = static_cast<long>(prefix.size());
  if (p == 0 || length_ < p) return false;
  // Compares every byte before removing, so a mismatch leaves the value whole.
  for (long i = 0; i < p; ++i) {
    auto a = static_cast<unsigned char>(buffer_[i]);
    auto b = static_cast<unsigned char>(prefix[static_cast<std::size_t>(i)]);
    if (no_case) {
      a = core::Cp1252LowerByte(a);
      b = core::Cp1252LowerByte(b);
    }
    if (a != b) return false;
  }
  RemoveAt(1, p);
  return true;
}

// Positions before the first still take their share of the count: RemoveAt(-1, 4) removes the
// first two bytes.
long StringValue::RemoveAt(long position, long count) {
  const long total = length_;
  if (count <= 0 || position > total) return 0;
  // For RemoveAt(-1, 4) last is 2; position then becomes 1 and count 2.
  const long last = std::min(detail::AddClamped(position, count - 1), total);
  position = std::max(position, 1L);
  // The whole range lay before the first byte, as with RemoveAt(-5, 3), where last is -3.
  if (last < position) return 0;
  count = last - position + 1;
  if (count == total) {
    Clear();
    return count;
  }
  const long from = position - 1 + count;
  // Source and destination overlap, which memmove allows and memcpy does not.
  std::memmove(buffer_ + position - 1, buffer_ + from, static_cast<std::size_t>(total - from));
  ShrinkTo(total - count);
  return count;
}

}  // namespace merix::strings
