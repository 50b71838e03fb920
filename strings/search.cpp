// Exact substring search: FindExact over the value or any block (memchr for one byte, memmem
// otherwise), the n-th and last occurrence with their replacements, and the raw range scans.
#include <cstring>
#include <string>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

using detail::FindBytes;
using detail::NormalizeRange;

namespace {

// Folds A to Z only; bytes above 127 compare exactly.
char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool EqualAsciiNoCase(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

}  // namespace

// Positions count from 1, which leaves 0 free to mean not found.
long StringValue::FindExact(std::string_view pattern, std::string_view block) {
  if (pattern.data() == nullptr || block.empty()) return 0;
  const std::size_t at = FindBytes(block, pattern);
  return at == std::string_view::npos ? 0 : static_cast<long>(at) + 1;
}

long StringValue::FindExact(std::string_view pattern, std::string_view block, long start,
                            long end) {
  if (block.data() == nullptr || block.empty()) return 0;
  const auto range = NormalizeRange(start, end, static_cast<long>(block.size()));
  if (range.Empty()) return 0;
  const long found = FindExact(pattern, block.substr(static_cast<std::size_t>(range.start - 1),
                                                     static_cast<std::size_t>(range.Size())));
  // Moves the position from the slice back to the block: found at 2 in a range starting at 5 gives
  // 6.
  return found == 0 ? 0 : found + range.start - 1;
}

long StringValue::FindExact(std::string_view pattern) const {
  return FindExact(pattern, GetValuePtr());
}

long StringValue::FindExact(std::string_view pattern, long start) const {
  return FindExact(pattern, GetValuePtr(), start, length_);
}

long StringValue::FindExact(std::string_view pattern, long start, long end) const {
  return FindExact(pattern, GetValuePtr(), start, end);
}

// Occurrences do not overlap. A negative n counts from the end: -1 is the last occurrence, -2 the
// one before it that does not overlap it, and so on.
long StringValue::FindNth(std::string_view text, long n, long start, long end, bool no_case) const {
  const auto m = static_cast<long>(text.size());
  if (m == 0 || n == 0) return 0;
  const auto range = NormalizeRange(start, end, length_);
  // More occurrences than the range has bytes cannot be there (and -n of the most negative n
  // would not be a number).
  if (n > range.Size() || n < -range.Size()) return 0;
  const long wanted = n < 0 ? -n : n;
  // The wanted occurrences need m * wanted bytes. Dividing avoids an overflow of that product: in
  // 7 bytes, 3 occurrences leave 7 / 3 = 2 bytes each, so a text of 3 cannot fit. wanted is at
  // least 1 here.
  if (m > range.Size() / wanted) return 0;
  if (n == -1) return FindLast(text, range.start, range.end, no_case);

  const detail::CaseFolded folded(text, GetValuePtr(range.start, range.end), no_case);
  const std::string_view needle = folded.Text();
  const std::string_view hay = folded.Hay();
  if (n > 0) {
    std::size_t from = 0;
    for (long k = 1;; ++k) {
      const std::size_t at = FindBytes(hay.substr(from), needle);
      if (at == std::string_view::npos) return 0;
      if (k == wanted) return range.start + static_cast<long>(from + at);
      // Continues after the whole match, which keeps occurrences apart: in "aaaaa" the second "aa"
      // is at position 3.
      from += at + static_cast<std::size_t>(m);
    }
  }
  // From the right, each match must end before the start of the one found previously. In "aaaaa",
  // n = -2 finds "aa" at offset 3, then searches the first 3 bytes and finds offset 1, position 2,
  // so the two directions can pair the bytes differently.
  std::size_t limit = hay.size();
  for (long k = 1;; ++k) {
    const std::size_t at = hay.substr(0, limit).rfind(needle);
    if (at == std::string_view::npos) return 0;
    if (k == wanted) return range.start + static_cast<long>(at);
    limit = at;
  }
}

long StringValue::FindLast(std::string_view text, long start, long end, bool no_case) const {
  return Instring(text, -1, start, end, false, no_case);
}

bool StringValue::ReplaceNth(std::string_view old_text, std::string_view new_text, long n,
                             long start, long end, bool no_case) {
  const long at = FindNth(old_text, n, start, end, no_case);
  if (at == 0) return false;
  // ReplaceSlice takes an inclusive end: 3 bytes found at 4 are the slice 4 to 6.
  ReplaceSlice(at, at + static_cast<long>(old_text.size()) - 1, new_text);
  return true;
}

bool StringValue::ReplaceLast(std::string_view old_text, std::string_view new_text, long start,
                              long end, bool no_case) {
  const long at = FindLast(old_text, start, end, no_case);
  if (at == 0) return false;
  ReplaceSlice(at, at + static_cast<long>(old_text.size()) - 1, new_text);
  return true;
}

// Modes 0 and 1 look for a zero byte, mode 2 for CR LF, giving the position of its first byte. If
// there is none, or for another mode, the result is the block's size, not 0; only a null block
// gives 0.
long StringValue::FindTerminator(long mode, std::string_view block) {
  if (block.data() == nullptr) return 0;
  std::size_t at = std::string_view::npos;
  if (mode == 0 || mode == 1) at = block.find('\0');
  if (mode == 2) at = FindBytes(block, "\r\n");
  return at == std::string_view::npos ? static_cast<long>(block.size()) : static_cast<long>(at) + 1;
}

const char* StringValue::ScanByteNoCase(std::string_view block, char byte) {
  if (block.empty()) return nullptr;
  const auto* hit = static_cast<const char*>(std::memchr(block.data(), byte, block.size()));
  if (hit == block.data()) return hit;
  const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
  if (letter) {
    // The other case matters only if it comes earlier, so just the bytes before the exact hit are
    // scanned, or the whole block without one. Flipping bit 0x20 switches an ASCII letter's case.
    const std::size_t before =
        hit == nullptr ? block.size() : static_cast<std::size_t>(hit - block.data());
    const auto* other = static_cast<const char*>(std::memchr(block.data(), byte ^ 0x20, before));
    if (other != nullptr) return other;
  }
  return hit;
}

// last is the last place where a match may start, not the last byte. The caller must have
// pattern.size() - 1 readable bytes after it: with last at first + 4 and a pattern of 3, 7 bytes
// are searched.
const char* StringValue::ScanRange(std::string_view pattern, const char* first, const char* last) {
  if (pattern.empty() || first == nullptr || last < first) return nullptr;
  const std::string_view block(first, static_cast<std::size_t>(last - first) + pattern.size());
  const std::size_t at = FindBytes(block, pattern);
  return at == std::string_view::npos ? nullptr : first + at;
}

// Takes the same bounds as ScanRange and reads as far past last. It jumps between candidates for
// the first byte and compares the remaining m - 1 bytes at each; for a single byte that comparison
// is empty and succeeds.
const char* StringValue::ScanRangeNoCase(std::string_view pattern, const char* first,
                                         const char* last) {
  if (pattern.empty() || first == nullptr || last < first) return nullptr;
  const std::size_t m = pattern.size();
  for (const char* p = first; p <= last;) {
    p = ScanByteNoCase(std::string_view(p, static_cast<std::size_t>(last - p) + 1), pattern[0]);
    if (p == nullptr) return nullptr;
    if (EqualAsciiNoCase(p + 1, pattern.data() + 1, m - 1)) return p;
    ++p;
  }
  return nullptr;
}

}  // namespace merix::strings
