// Fixed-size texts (STRING(n)) and the runtime's text functions over program text (UTF-8,
// counted in characters): CLIP, LEFT, RIGHT, CENTER, SUB, INSTRING, UPPER, LOWER. Byte strings
// of the string library do not use these; they have their own functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/core/cp1252.h"
#include "runtime/core/locale.h"

namespace merix::core {

// The text a STRING(n) keeps of `value`: characters outside Windows-1252 become "?", the text is
// cut after n characters, and trailing blanks are dropped (they are implied up to n).
std::string FitText(std::string_view value, std::size_t n);
// True when `value` is stored unchanged by a STRING(n) (apart from trailing blanks).
bool TextFits(std::string_view value, std::size_t n);

// STRING(N): at most N characters from the Windows-1252 repertoire, blank-padded. Comparisons
// ignore trailing blanks: FixedString<5>("abc") == "abc  ".
template <std::size_t N>
class FixedString {
 public:
  FixedString() = default;
  FixedString(std::string_view value) : value_(FitText(value, N)) {}  // NOLINT: like the runtime
  FixedString& operator=(std::string_view value) {
    value_ = FitText(value, N);
    return *this;
  }
  static constexpr std::size_t Size() { return N; }
  // The value without its trailing blanks.
  const std::string& Text() const { return value_; }
  operator std::string_view() const { return value_; }  // NOLINT
  // The value padded with blanks to N characters.
  std::string Padded() const { return value_ + std::string(N - CharCount(value_), ' '); }
  bool Empty() const { return value_.empty(); }
  void Clear() { value_.clear(); }

  friend bool operator==(const FixedString& a, std::string_view b) {
    return a.value_ == ClipView(b);
  }
  friend bool operator==(const FixedString& a, const FixedString& b) {
    return a.value_ == b.value_;
  }

 private:
  static std::string_view ClipView(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  }
  std::string value_;
};

// CLIP: without trailing blanks.
std::string Clip(std::string_view s);
// LEFT: leading blanks moved to the end; the result has `length` characters (default: as many as
// `s`), cut or blank-padded.
std::string Left(std::string_view s);
std::string Left(std::string_view s, std::size_t length);
// RIGHT: trailing blanks moved to the front.
std::string Right(std::string_view s);
std::string Right(std::string_view s, std::size_t length);
// CENTER: the text without outer blanks, centred in `length` characters.
std::string Center(std::string_view s);
std::string Center(std::string_view s, std::size_t length);
// SUB: `length` characters from 1-based `start`; a negative start counts from the end (-1 is the
// last character). Out-of-range parts are left out.
std::string Sub(std::string_view s, long start, long length);
// INSTRING: tries `sub` at start, start+step, ...; returns the step number (1-based) of the first
// match, 0 when none. A negative step searches backwards from `start`. Step 0 finds nothing.
long Instring(std::string_view sub, std::string_view s, long step = 1, long start = 1);
// Fits the value with whole-character counting: the number of characters of a text.
inline std::size_t Len(std::string_view s) {
  return CharCount(s);
}

}  // namespace merix::core
