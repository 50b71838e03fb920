#include "runtime/core/text.h"

namespace merix::core {

std::string FitText(std::string_view value, std::size_t n) {
  std::string out;
  out.reserve(value.size());
  std::size_t pos = 0, count = 0;
  while (pos < value.size() && count < n) {
    char32_t c = DecodeUtf8(value, pos);
    AppendUtf8(out, InCp1252(c) ? c : U'?');
    ++count;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool TextFits(std::string_view value, std::size_t n) {
  std::string_view clipped = value;
  while (!clipped.empty() && clipped.back() == ' ') clipped.remove_suffix(1);
  return FitText(value, n) == clipped;
}

std::string Clip(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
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

long Instring(std::string_view sub, std::string_view s, long step, long start) {
  std::u32string needle = ToU32(sub), hay = ToU32(s);
  long size = static_cast<long>(hay.size()), n = static_cast<long>(needle.size());
  if (step == 0 || n == 0 || start < 1) return 0;
  for (long pos = start; pos >= 1; pos += step) {
    if (pos + n - 1 <= size &&
        hay.compare(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(n), needle) == 0)
      return step > 0 ? (pos - 1) / step + 1 : pos;
    if (step > 0 && pos + n - 1 >= size) break;
  }
  return 0;
}

}  // namespace merix::core
