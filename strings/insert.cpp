// Putting text into the value at a position: Insert shifts the rest up, SetSlice overwrites a
// stretch of positions, InsertEvery puts a text after every n bytes, Str sets and returns.
#include <algorithm>
#include <cstring>
#include <string>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

void StringValue::Insert(long position, std::string_view bytes) {
  const auto m = static_cast<long>(bytes.size());
  if (m == 0 || bytes.data() == nullptr) return;
  if (position < 1) position = 1;
  if (position == 1) {
    Prepend(bytes);
  } else if (position > length_) {
    SetValueTail(position, bytes);
  } else {
    Splice(position - 1, 0, bytes);
  }
}

// Puts `bytes` at `position` past the end of the value; the gap is filled with blanks.
void StringValue::SetValueTail(long position, std::string_view bytes) {
  if (Owns(bytes.data())) {
    const std::string copy(bytes);
    SetValueTail(position, copy);
    return;
  }
  const long wanted = detail::AddClamped(position - 1, static_cast<long>(bytes.size()));
  SetLength(wanted, false);
  if (length_ != wanted) return;
  std::memcpy(buffer_ + position - 1, bytes.data(), bytes.size());
}

void StringValue::Insert(long position, const StringValue& other) {
  Insert(position, other.GetValuePtr());
}

// Positions start..end receive the bytes, cut or blank-padded to fit; the value never shrinks.
void StringValue::SetSlice(long start, long end, std::string_view bytes) {
  const auto m = static_cast<long>(bytes.size());
  if (start < 1) return;
  if (end == 0) end = m > 0 ? detail::AddClamped(start, m - 1) : start;
  if (end < start) return;
  if (Owns(bytes.data())) {
    const std::string copy(bytes);
    SetSlice(start, end, copy);
    return;
  }
  if (length_ < end) {
    SetLength(end, false);
    if (length_ != end) return;
  }
  const long width = end - start + 1;
  const long used = std::min(width, m);
  if (used > 0) std::memcpy(buffer_ + start - 1, bytes.data(), static_cast<std::size_t>(used));
  Blank(start - 1 + used, end);
}

void StringValue::SetSlice(long start, long end, const StringValue& other) {
  SetSlice(start, end, other.GetValuePtr());
}

// The text goes after every n-th byte but never at the very end: 'abcdefg' with n 2 and "-"
// gives 'ab-cd-ef-g'. An n below 1 names no place to insert and changes nothing.
void StringValue::InsertEvery(long n, std::string_view bytes) {
  const auto m = static_cast<long>(bytes.size());
  const long old = length_;
  if (n < 1) {
    ReportError("InsertEvery", "El intervalo debe ser mayor que 0.", false);
    return;
  }
  if (n >= old || m == 0 || bytes.data() == nullptr) return;
  if (Owns(bytes.data())) {
    const std::string copy(bytes);
    InsertEvery(n, copy);
    return;
  }
  const long k = old % n == 0 ? old / n - 1 : old / n;
  const long last = old % n == 0 ? n : old % n;
  SetLength(old + k * m, false);
  if (length_ != old + k * m) {
    ReportError("InsertEvery", "Unable to increase value size - probably out of memory", true);
    return;
  }
  for (long i = k; i >= 1; --i) {
    const long size = i == k ? last : n;
    char* target = buffer_ + i * (n + m);
    std::memmove(target, buffer_ + i * n, static_cast<std::size_t>(size));
    std::memcpy(target - m, bytes.data(), static_cast<std::size_t>(m));
  }
}

std::string StringValue::Str(std::string_view bytes) {
  SetValue(bytes);
  return GetValue();
}

}  // namespace merix::strings
