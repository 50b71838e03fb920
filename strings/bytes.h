// Byte helpers shared by the string library's source files: range normalisation and the
// Windows-1252 case tests the no-case paths use. Internal to strings/.
#pragma once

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

inline Range NormalizeRange(long start, long end, long length) {
  if (start < 1) start = 1;
  if (end < 1 || end > length) end = length;
  return {start, end};
}

inline unsigned char Upper(char c) {
  return core::Cp1252UpperByte(static_cast<unsigned char>(c));
}

inline std::string UpperCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(Upper(c));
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

inline std::string_view ClipView(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace merix::strings::detail
