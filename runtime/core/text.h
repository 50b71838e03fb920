// Fixed-size texts (STRING(n)) and the runtime's text functions over program text (UTF-8,
// counted in characters): CLIP, LEFT, RIGHT, CENTER, SUB, INSTRING, UPPER, LOWER; and the few
// helpers every part of the program uses on names and lists: case-free comparison, blanks at the
// ends, lists split at "|". Byte strings of the string library do not use these; they have their
// own functions.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/cp1252.h"
#include "runtime/core/locale.h"

namespace merix::core {

// The text a STRING(n) keeps of `value`: characters outside Windows-1252 become "?", the text is
// cut after n characters, and trailing blanks are dropped (they are implied up to n).
std::string FitText(std::string_view value, std::size_t n);
// The same into `out`, whose room is used again (a record read fits every text it loads). `value`
// may not lie in `out`.
void FitTextInto(std::string& out, std::string_view value, std::size_t n);
// True when `value` is stored unchanged by a STRING(n) (apart from trailing blanks).
bool TextFits(std::string_view value, std::size_t n);

// `s` without the characters of `blanks` at both ends (TrimBlanks), or at its end (ClipBlanks):
// TrimBlanks("  a b ") is "a b"; TrimBlanks("\tx ", " \t") is "x".
std::string_view TrimBlanks(std::string_view s, std::string_view blanks = " ");
std::string_view ClipBlanks(std::string_view s, std::string_view blanks = " ");

// STRING(N): at most N characters from the Windows-1252 repertoire, blank-padded. Comparisons
// ignore trailing blanks: FixedString<5>("abc") == "abc  ".
template <std::size_t N>
class FixedString {
 public:
  FixedString() = default;
  FixedString(std::string_view value) : value_(FitText(value, N)) {}  // NOLINT: like the runtime
  FixedString& operator=(std::string_view value) {
    if (std::less<const char*>()(value.data(), value_.data() + value_.capacity()) &&
        !std::less<const char*>()(value.data(), value_.data()))
      value_ = FitText(value, N);  // a piece of its own text
    else
      FitTextInto(value_, value, N);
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
    return a.value_ == ClipBlanks(b);
  }
  friend bool operator==(const FixedString& a, const FixedString& b) {
    return a.value_ == b.value_;
  }

 private:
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

// Case-free comparison of names (controls, files, labels, switches, INI sections and keys) as the
// system compares them: each letter of Windows-1252 equals its pair, SameCaseFree("?Año", "?AÑO")
// and SameCaseFree("à", "À") are true; other characters compare as they stand. Values the user
// typed compare in the locale's order instead (CompareText), whose case pairs are fewer.
bool SameCaseFree(std::string_view a, std::string_view b);
// The pieces of a list split at each "|", blanks kept: SplitBars("a||b ") gives "a", "", "b ";
// an empty text gives one empty piece.
std::vector<std::string> SplitBars(std::string_view text);

}  // namespace merix::core
