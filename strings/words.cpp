// Words: runs of bytes that are not delimiters. One scanner serves every member: it holds the
// delimiter table of the word type (or of the caller's list), the apostrophe and numbers rules,
// and, for markup text (type 1), where the next ";" lies, so that skipping entities never reads
// a long text again for every "&" in it.
//
//   '  hello, world': WordStart(1, 0, 1) == 3, WordEnd(3, 0) == 7, GetWord(2, 1, 0) == "world".
#include <array>
#include <cstring>
#include <string>

#include "runtime/core/locale.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

constexpr std::string_view kStandardSeparators = ". \r\n\t,-;\"'!?&()*/+=<>:";
constexpr std::string_view kMarkup = ". \r\n\t,-;\"'!?()*/+=<>:";
constexpr std::string_view kPrintable = ". ,-;\"'!?&()*/+=<>:";

bool IsWordDigit(char c) {
  return c >= '0' && c <= '9';
}

class WordScanner {
 public:
  WordScanner(std::string_view text, long type, std::string_view delimiters, bool numbers)
      : text_(text), length_(static_cast<long>(text.size())), type_(type), numbers_(numbers) {
    std::string_view set = type == 1 ? kMarkup : type == 8 ? kPrintable : kStandardSeparators;
    if (!delimiters.empty()) set = delimiters;
    if (type == 2) set = " ";
    for (char c : set) delimiter_[static_cast<unsigned char>(c)] = true;
    if (type == 8)
      for (int c = 0; c < 32; ++c) delimiter_[static_cast<std::size_t>(c)] = true;
    apostrophe_rule_ =
        type != 2 && !delimiters.empty() && delimiters.find('\'') != std::string_view::npos;
  }

  long Length() const { return length_; }

  // 1-based positions throughout, as the members take them.
  long Start(long s, long direction) {
    if (s < 1 || s > length_) return 0;
    return direction < 0 ? StartBackward(s) : StartForward(s);
  }

  long End(long s) const {
    if (s < 1 || s > length_) return 0;
    long i = s;
    while (i <= length_ && !EndsBefore(i, s)) ++i;
    if (i > length_) return length_;
    return i == s ? 0 : i - 1;
  }

  // The next word at or after `start`; false when there is none.
  bool NextWord(long start, long& first, long& last) {
    first = Start(start, 1);
    if (first == 0) return false;
    last = End(first);
    return last >= first;
  }

 private:
  char At(long i) const { return text_[static_cast<std::size_t>(i - 1)]; }
  bool Delimiter(long i) const { return delimiter_[static_cast<unsigned char>(At(i))]; }

  // Whether the delimiter at i stays inside the word that began at s (the numbers and the
  // apostrophe rules).
  bool Joins(long i, long s) const {
    const char c = At(i);
    if (numbers_ && i > s && i < length_ && (c == ',' || c == '.' || c == '/' || c == ':') &&
        IsWordDigit(At(i - 1)) && IsWordDigit(At(i + 1)))
      return true;
    if (c != '\'' || !apostrophe_rule_) return false;
    if (i < length_ && core::Cp1252IsLetter(static_cast<unsigned char>(At(i + 1)))) return true;
    return i >= s + 2 && core::Cp1252LowerByte(static_cast<unsigned char>(At(i - 2))) == 'i' &&
           core::Cp1252LowerByte(static_cast<unsigned char>(At(i - 1))) == 'n';
  }

  bool EndsBefore(long i, long s) const { return Delimiter(i) && !Joins(i, s); }

  // Position of the first ";" at or after i, 0 when none. The answer for one position is kept:
  // a later question for a position before it searches only up to it, one after it only when
  // the ";" found lies before that position.
  long NextSemicolon(long i) {
    if (searched_from_ == 0 || (i > searched_from_ && semicolon_ != 0 && semicolon_ < i)) {
      semicolon_ = Find(';', i, length_);
    } else if (i < searched_from_) {
      const long closer = Find(';', i, searched_from_ - 1);
      if (closer != 0) semicolon_ = closer;
    } else if (semicolon_ == 0 || semicolon_ >= i) {
      return semicolon_;
    }
    searched_from_ = i;
    return semicolon_;
  }

  long Find(char c, long from, long to) const {
    if (from > to) return 0;
    const void* hit =
        std::memchr(text_.data() + (from - 1), c, static_cast<std::size_t>(to - from + 1));
    return hit == nullptr ? 0 : static_cast<const char*>(hit) - text_.data() + 1;
  }

  long StartForward(long s) {
    for (long i = s; i <= length_;) {
      if (type_ == 1 && At(i) == '&') {
        const long semicolon = NextSemicolon(i + 1);
        i = semicolon == 0 ? i + 1 : semicolon + 1;
        continue;
      }
      if (!Delimiter(i)) return i;
      ++i;
    }
    return 0;
  }

  // Type 1: an entity is no word; it is skipped as the forward search skips it, or, with no ";"
  // after it, only its "&" is dropped.
  long StartBackward(long s) {
    for (;;) {
      const long i = WordBackward(s);
      if (i == 0 || type_ != 1 || At(i) != '&') return i;
      if (NextSemicolon(i + 1) == 0) return i + 1 <= s && !Delimiter(i + 1) ? i + 1 : 0;
      if (i == 1) return 0;
      s = i - 1;
    }
  }

  long WordBackward(long s) const {
    long i = s;
    while (i >= 1 && Delimiter(i)) --i;
    if (i < 1) return 0;
    // Down through the word: a delimiter joins it when a word byte stands before it.
    while (i > 1 && (!Delimiter(i - 1) || (i > 2 && !Delimiter(i - 2) && Joins(i - 1, 1)))) --i;
    return i;
  }

  std::string_view text_;
  long length_;
  long type_;
  bool numbers_;
  bool apostrophe_rule_ = false;
  std::array<bool, 256> delimiter_{};
  long searched_from_ = 0;  // NextSemicolon's last question (0: none yet) and its answer
  long semicolon_ = 0;
};

}  // namespace

long StringValue::WordStart(long start, long type, long direction, std::string_view delimiters) {
  WordScanner scanner(GetValuePtr(), type, delimiters, false);
  return scanner.Start(start, direction);
}

long StringValue::WordEnd(long start, long type, std::string_view delimiters, bool numbers) {
  const WordScanner scanner(GetValuePtr(), type, delimiters, numbers);
  return scanner.End(start);
}

std::string StringValue::GetWord(long n, long start, long type, std::string_view delimiters,
                                 bool numbers) {
  long first = 0, last = 0;
  return GetWord(n, start, type, delimiters, numbers, first, last);
}

std::string StringValue::GetWord(long n, long start, long type, std::string_view delimiters,
                                 bool numbers, long& first, long& last) {
  first = last = 0;
  if (n == 0 || length_ == 0) return {};
  WordScanner scanner(GetValuePtr(), type, delimiters, numbers);
  if (start < 1) start = n > 0 ? 1 : length_;
  if (start > length_) start = length_;
  long w = 0, e = 0;
  if (n > 0) {
    for (long found = 0; found < n; ++found) {
      if (start > length_ || !scanner.NextWord(start, w, e)) return {};
      start = e + 1;
    }
  } else {
    for (long found = 0; found < -n; ++found) {
      w = start < 1 ? 0 : scanner.Start(start, -1);
      if (w == 0) return {};
      e = scanner.End(w);
      start = w - 1;
    }
  }
  first = w;
  last = e;
  return SubString(w, e - w + 1);
}

long StringValue::CountWords(long start, long type, std::string_view delimiters, bool numbers) {
  if (start < 1 || start > length_) return 0;
  WordScanner scanner(GetValuePtr(), type, delimiters, numbers);
  long count = 0, w = 0, e = 0;
  while (start <= length_ && scanner.NextWord(start, w, e)) {
    ++count;
    start = e + 1;
  }
  return count;
}

void StringValue::NormalizeWords(long type, std::string_view delimiters, bool numbers) {
  if (length_ == 0) return;
  WordScanner scanner(GetValuePtr(), type, delimiters, numbers);
  long write = 0, start = 1, w = 0, e = 0;
  while (start <= length_ && scanner.NextWord(start, w, e)) {
    if (write > 0) buffer_[write++] = ' ';
    std::memmove(buffer_ + write, buffer_ + (w - 1), static_cast<std::size_t>(e - w + 1));
    write += e - w + 1;
    start = e + 1;
  }
  ShrinkTo(write);
}

}  // namespace merix::strings
