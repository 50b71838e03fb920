#include "runtime/core/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace merix::core {

std::string FitText(std::string_view value, std::size_t n) {
  std::string out;
  FitTextInto(out, value, n);
  return out;
}

void FitTextInto(std::string& out, std::string_view value, std::size_t n) {
  out.clear();
  std::size_t pos = 0, count = 0;
  while (pos < value.size() && count < n) {
    // A run of ASCII stands as it is (every record read passes its texts through here), looked
    // over eight bytes at a time.
    const std::size_t limit = pos + std::min(value.size() - pos, n - count);
    std::size_t run = pos;
    for (std::uint64_t word; run + 8 <= limit; run += 8) {
      std::memcpy(&word, value.data() + run, 8);
      if (word & 0x8080808080808080u) break;
    }
    while (run < limit && static_cast<unsigned char>(value[run]) < 0x80) ++run;
    count += run - pos;
    // Blanks that end the text are not kept (nor copied first).
    std::string_view piece = value.substr(pos, run - pos);
    out.append(run == value.size() || count == n ? ClipBlanks(piece) : piece);
    pos = run;
    if (pos == value.size() || count == n) break;
    char32_t c = DecodeUtf8(value, pos);
    AppendUtf8(out, InCp1252(c) ? c : U'?');
    ++count;
  }
  out.resize(ClipBlanks(out).size());
}

bool TextFits(std::string_view value, std::size_t n) {
  return FitText(value, n) == ClipBlanks(value);
}

std::string Clip(std::string_view s) {
  return std::string(ClipBlanks(s));
}

namespace {

// A character in the capital of its Windows-1252 pair; others as they stand.
char32_t FoldName(char32_t c) {
  int byte = CharToCp1252(c);
  if (byte < 0) return c;
  return Cp1252ToChar(Cp1252UpperByte(static_cast<unsigned char>(byte)));
}

}  // namespace

bool SameCaseFree(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size())
    if (FoldName(DecodeUtf8(a, i)) != FoldName(DecodeUtf8(b, j))) return false;
  return i == a.size() && j == b.size();
}

std::string_view TrimBlanks(std::string_view s, std::string_view blanks) {
  while (!s.empty() && blanks.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  return ClipBlanks(s, blanks);
}

std::string_view ClipBlanks(std::string_view s, std::string_view blanks) {
  if (blanks.size() == 1) {  // the common case, without a search per character
    while (!s.empty() && s.back() == blanks.front()) s.remove_suffix(1);
    return s;
  }
  while (!s.empty() && blanks.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

std::vector<std::string> SplitBars(std::string_view text) {
  std::vector<std::string> out;
  for (;;) {
    std::size_t bar = text.find('|');
    out.emplace_back(text.substr(0, bar));
    if (bar == std::string_view::npos) return out;
    text.remove_prefix(bar + 1);
  }
}

namespace {

std::string PadOrCut(std::u32string text, std::size_t length) {
  if (text.size() > length)
    text.resize(length);
  else
    text.append(length - text.size(), U' ');
  return ToUtf8(text);
}

std::u32string Trimmed(std::string_view s) {
  std::u32string t = ToU32(s);
  std::size_t first = t.find_first_not_of(U' ');
  if (first == std::u32string::npos) return {};
  std::size_t last = t.find_last_not_of(U' ');
  return t.substr(first, last - first + 1);
}

}  // namespace

std::string Left(std::string_view s) {
  return Left(s, CharCount(s));
}

std::string Left(std::string_view s, std::size_t length) {
  std::u32string t = ToU32(s);
  std::size_t first = t.find_first_not_of(U' ');
  return PadOrCut(first == std::u32string::npos ? std::u32string() : t.substr(first), length);
}

std::string Right(std::string_view s) {
  return Right(s, CharCount(s));
}

std::string Right(std::string_view s, std::size_t length) {
  std::u32string t = Trimmed(s);
  if (t.size() >= length) return ToUtf8(t.substr(0, length));
  return ToUtf8(std::u32string(length - t.size(), U' ') + t);
}

std::string Center(std::string_view s) {
  return Center(s, CharCount(s));
}

std::string Center(std::string_view s, std::size_t length) {
  std::u32string t = Trimmed(s);
  if (t.size() >= length) return ToUtf8(t.substr(0, length));
  std::size_t before = (length - t.size()) / 2;
  return PadOrCut(std::u32string(before, U' ') + t, length);
}

std::string Sub(std::string_view s, long start, long length) {
  std::u32string t = ToU32(s);
  long size = static_cast<long>(t.size());
  if (start < 0) start = size + start + 1;
  if (length <= 0 || start > size) return {};
  long first = start, last = start + length - 1;  // 1-based, inclusive
  if (first < 1) first = 1;
  if (last > size) last = size;
  if (last < first) return {};
  return ToUtf8(
      t.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1)));
}

// Only the places where `sub` fits are tried, so that no step or start, however large, makes the
// search run past the text or a position overflow.
long Instring(std::string_view sub, std::string_view s, long step, long start) {
  std::u32string needle = ToU32(sub), hay = ToU32(s);
  const long n = static_cast<long>(needle.size());
  const long last = static_cast<long>(hay.size()) - n + 1;  // the last place `sub` fits
  if (step == 0 || n == 0 || start < 1 || last < 1) return 0;
  auto matches = [&](long pos) {
    return hay.compare(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(n), needle) == 0;
  };
  if (step > 0) {
    for (long pos = start; pos <= last; pos += step) {
      if (matches(pos)) return (pos - 1) / step + 1;
      if (step > last - pos) break;
    }
    return 0;
  }
  // Backwards: the first place tried is the first one the steps from `start` reach at or before
  // `last`.
  const unsigned long back = 0UL - static_cast<unsigned long>(step);
  long pos = start;
  if (pos > last) {
    const auto over = static_cast<unsigned long>(pos - last);
    const unsigned long skip = (over + back - 1) / back * back;
    if (skip >= static_cast<unsigned long>(pos)) return 0;
    pos -= static_cast<long>(skip);
  }
  for (; pos >= 1; pos += step) {
    if (matches(pos)) return pos;
    if (static_cast<unsigned long>(pos) <= back) break;
  }
  return 0;
}

}  // namespace merix::core
