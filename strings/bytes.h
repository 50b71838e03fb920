// Byte helpers shared by the string library's source files: range normalisation and the
// Windows-1252 case tests the no-case paths use. Internal to strings/.
#pragma once

#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/core/locale.h"

namespace merix::strings::detail {

// A range in 1-based positions after the library's rule: start below 1 is 1, an end below 1 or
// past `length` is `length`. Empty when end < start.
struct Range {
  long start;
  long end;
  bool Empty() const { return end < start; }
  long Size() const { return end < start ? 0 : end - start + 1; }
};

// a + b and a - b for positions, lengths, counts and steps, which callers may give anywhere in
// the range of a LONG: a result past either end of that range stops at the end, so that a
// position far beyond the value stays far beyond it instead of wrapping to a small one.
inline long AddClamped(long a, long b) {
  long sum;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? LONG_MAX : LONG_MIN;
  return sum;
}
inline long SubClamped(long a, long b) {
  long difference;
  if (__builtin_sub_overflow(a, b, &difference)) return b < 0 ? LONG_MAX : LONG_MIN;
  return difference;
}

inline Range NormalizeRange(long start, long end, long length) {
  if (start < 1) start = 1;
  if (end < 1 || end > length) end = length;
  return {start, end};
}

inline unsigned char Upper(char c) {
  return core::Cp1252UpperByte(static_cast<unsigned char>(c));
}

// Copies whole values (the searches without case): by a table of its own, one look-up a byte.
inline std::string UpperCopy(std::string_view s) {
  static const std::array<char, 256> upper = [] {
    std::array<char, 256> table{};
    for (int b = 0; b < 256; ++b)
      table[static_cast<std::size_t>(b)] = static_cast<char>(Upper(static_cast<char>(b)));
    return table;
  }();
  std::string out(s);
  for (char& c : out) c = upper[static_cast<unsigned char>(c)];
  return out;
}

// True when some byte has another case form (the text is not the same upper- and lower-cased).
inline bool HasLetters(std::string_view s) {
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    if (core::Cp1252UpperByte(b) != core::Cp1252LowerByte(b)) return true;
  }
  return false;
}

// 0-based offset of the first occurrence of `pattern` in `block`, or npos. Candidates are found
// by scanning for the first byte (cheap for the short texts most callers look for); after a few
// candidates that do not match, memmem takes over, which stays linear on any input.
inline std::size_t FindBytes(std::string_view block, std::string_view pattern) {
  const std::size_t m = pattern.size();
  if (m > block.size() || m == 0) return std::string_view::npos;
  const char* const base = block.data();
  if (m == 1) {
    const void* hit = std::memchr(base, pattern[0], block.size());
    return hit == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - base);
  }
  const char* const last = base + block.size() - m;  // the last place an occurrence can begin
  const char* p = base;
  for (int misses = 0; misses < 16; ++misses, ++p) {
    p = static_cast<const char*>(
        std::memchr(p, pattern[0], static_cast<std::size_t>(last - p) + 1));
    if (p == nullptr) return std::string_view::npos;
    // The second byte is compared in place: most candidates fail there, and a two-byte text
    // (CR LF) needs no call at all.
    if (p[1] == pattern[1] && (m == 2 || std::memcmp(p + 2, pattern.data() + 2, m - 2) == 0))
      return static_cast<std::size_t>(p - base);
    if (p == last) return std::string_view::npos;
  }
  const void* hit = memmem(p, static_cast<std::size_t>(base + block.size() - p), pattern.data(), m);
  return hit == nullptr ? std::string_view::npos
                        : static_cast<std::size_t>(static_cast<const char*>(hit) - base);
}

// The looked-for text and the searched bytes for a search that may ignore case: both upper-cased
// copies when `no_case` is asked and the text has letters, otherwise the originals (no copy).
class CaseFolded {
 public:
  CaseFolded(std::string_view text, std::string_view hay, bool no_case) : text_(text), hay_(hay) {
    if (!no_case) return;
    text_copy_ = UpperCopy(text);
    if (!HasLetters(text_copy_)) return;
    hay_copy_ = UpperCopy(hay);
    text_ = text_copy_;
    hay_ = hay_copy_;
  }
  CaseFolded(const CaseFolded&) = delete;
  CaseFolded& operator=(const CaseFolded&) = delete;
  std::string_view Text() const { return text_; }
  std::string_view Hay() const { return hay_; }

 private:
  std::string text_copy_, hay_copy_;
  std::string_view text_, hay_;
};

inline bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The text of a failed allocation, reported under "_Malloc" by every operation that runs out.
inline std::string AllocationMessage(long size) {
  return "Memory allocation failed trying to get " + std::to_string(size) + " bytes.";
}

// The memory of value buffers (freed with std::free): malloc and realloc, null when there is none
// (a failed resize leaves `p` as it was). A block of tens of megabytes also asks the system for
// large pages, so that a pass over it spends less on address translation.
char* AllocateBlock(long n);
char* ResizeBlock(char* p, long n);

inline std::string_view ClipView(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace merix::strings::detail
