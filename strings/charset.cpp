// Keeping, removing and replacing bytes by their membership in a set. A set is a list of bytes or
// an alphabet, where 'a-z' stands for the codes from "a" to "z". Every form ends in a character
// map of 256 entries applied by _removeMatchingChars or _replaceMatchingChars.
#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/core/locale.h"
#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

constexpr std::size_t kMapSize = 256;
constexpr char kMapMessage[] = "Character Map parameter must be a string of size 256.";

// A map with every entry `others`, and the listed bytes `listed`.
std::string MapOf(std::string_view list, char listed, char others) {
  std::string map(kMapSize, others);
  // The cast keeps the index in 0..255; a signed char above 127 would index below the map. A byte
  // listed twice just sets the same entry again.
  for (char c : list) map[static_cast<unsigned char>(c)] = listed;
  return map;
}

// A range needs three characters, so "-" or "a-" is treated as a plain list in which the dash
// stands for itself. Any longer alphabet with a dash goes to the parser, even if the dash turns
// out not to form a range.
bool HasRanges(std::string_view alphabet) {
  return alphabet.size() > 2 && alphabet.find('-') != std::string_view::npos;
}

std::string Quoted(std::string_view text) {
  std::string out(1, '"');
  out.append(text);
  out.push_back('"');
  return out;
}

}  // namespace

// Replaces each byte whose map entry is not 0 and returns how many bytes really changed. The
// caller's map is modified on the way.
long StringValue::_replaceMatchingChars(std::string& map, char fill) {
  if (length_ == 0) return 0;
  if (map.size() != kMapSize) {
    ReportError("_replaceMatchingChars", kMapMessage, true);
    return 0;
  }
  // The fill byte is taken out of the map, so bytes that already equal it are neither rewritten
  // nor counted.
  map[static_cast<unsigned char>(fill)] = 0;
  long count = 0;
  for (long i = 0; i < length_; ++i) {
    if (map[static_cast<unsigned char>(buffer_[i])] != 0) {
      buffer_[i] = fill;
      ++count;
    }
  }
  return count;
}

// Removes the bytes whose entry is exactly 1; another non-zero entry keeps the byte here, although
// _replaceMatchingChars would act on it.
long StringValue::_removeMatchingChars(const std::string& map) {
  if (length_ == 0) return 0;
  if (map.size() != kMapSize) {
    ReportError("_removeMatchingChars", kMapMessage, true);
    return 0;
  }
  long write = 0;
  for (long i = 0; i < length_; ++i) {
    // Kept bytes slide down within the same buffer. `write` never passes `i`, so no byte is
    // overwritten before it has been read.
    if (map[static_cast<unsigned char>(buffer_[i])] != 1) buffer_[write++] = buffer_[i];
  }
  const long removed = length_ - write;
  ShrinkTo(write);
  return removed;
}

// Moves whole stretches between hits rather than single bytes. Removing "-" from "a-b-c" moves "b"
// to offset 1 and "c" to offset 2; `write` ends at 3 of 5, so 2 is returned.
long StringValue::RemoveChar(char byte) {
  if (length_ == 0) return 0;
  const char* const end = buffer_ + length_;
  char* hit = static_cast<char*>(std::memchr(buffer_, byte, static_cast<std::size_t>(length_)));
  if (hit == nullptr) return 0;
  char* write = hit;
  const char* read = hit + 1;
  while (read < end) {
    const auto* next =
        static_cast<const char*>(std::memchr(read, byte, static_cast<std::size_t>(end - read)));
    const char* stop = next == nullptr ? end : next;
    // Source and destination can overlap when a stretch is longer than the gap before it, which
    // memmove allows and memcpy does not.
    std::memmove(write, read, static_cast<std::size_t>(stop - read));
    write += stop - read;
    read = stop == end ? end : stop + 1;
  }
  const long removed = end - write;
  ShrinkTo(length_ - removed);
  return removed;
}

long StringValue::RemoveCharRange(std::uint8_t first, std::uint8_t last) {
  if (last < first || length_ == 0) return 0;
  std::string map(kMapSize, 0);
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end when `last` is 255.
  for (int b = first; b <= last; ++b) map[static_cast<std::size_t>(b)] = 1;
  return _removeMatchingChars(map);
}

long StringValue::ReplaceChar(char byte, char with) {
  if (byte == with || length_ == 0) return 0;
  long count = 0;
  char* p = buffer_;
  const char* const end = buffer_ + length_;
  // When the last byte was a hit, p equals end and memchr gets a length of 0, which yields null
  // and stops the loop.
  while ((p = static_cast<char*>(std::memchr(p, byte, static_cast<std::size_t>(end - p))))) {
    *p++ = with;
    ++count;
  }
  return count;
}

long StringValue::RemoveChars(std::string_view list) {
  if (length_ == 0 || list.empty()) return 0;
  if (list.size() == 1) return RemoveChar(list[0]);
  return _removeMatchingChars(MapOf(list, 1, 0));
}

long StringValue::ReplaceChars(std::string_view list, std::string_view replacement) {
  // An empty replacement means removal. Otherwise only its first byte is used, so the length of
  // the value stays the same.
  if (replacement.empty()) return RemoveChars(list);
  if (length_ == 0 || list.empty()) return 0;
  if (list.size() == 1) return ReplaceChar(list[0], replacement[0]);
  std::string map = MapOf(list, 1, 0);
  return _replaceMatchingChars(map, replacement[0]);
}

long StringValue::RemoveAlphabet(std::string_view alphabet) {
  if (HasRanges(alphabet)) return ProcessCharRanges(alphabet, "", true, true);
  return RemoveChars(alphabet);
}

long StringValue::ReplaceAlphabet(std::string_view alphabet, std::string_view replacement) {
  if (HasRanges(alphabet)) return ProcessCharRanges(alphabet, replacement, true, false);
  return ReplaceChars(alphabet, replacement);
}

long StringValue::KeepChars(std::string_view list) {
  if (length_ == 0) return 0;
  const long old = length_;
  if (list.empty()) {
    Clear();
    return old;
  }
  if (list.size() == 1) {
    // What remains is just k copies of one byte, so counting is enough and nothing has to be
    // moved. Keeping "a" in "abcaa" gives k = 3, writes "aaa" and returns 2.
    const long k = CountChar(list[0]);
    if (k != old) {
      std::memset(buffer_, list[0], static_cast<std::size_t>(k));
      ShrinkTo(k);
    }
    return old - k;
  }
  return _removeMatchingChars(MapOf(list, 0, 1));
}

long StringValue::KeepChars(std::string_view list, std::string_view replacement) {
  if (replacement.empty()) return KeepChars(list);
  if (length_ == 0) return 0;
  // With an empty list no byte is kept, so the whole value turns into the replacement byte. Bytes
  // that already equal it are not counted.
  if (list.empty()) {
    long changed = 0;
    for (long i = 0; i < length_; ++i) {
      if (buffer_[i] != replacement[0]) {
        buffer_[i] = replacement[0];
        ++changed;
      }
    }
    return changed;
  }
  // The map is the reverse of the one in ReplaceChars: listed bytes get 0 and stay, and the others
  // get 1 and are acted on.
  std::string map = MapOf(list, 0, 1);
  return _replaceMatchingChars(map, replacement[0]);
}

// With `alphanumerics` the letters and digits of Windows-1252 stay as well as the listed bytes.
long StringValue::KeepChars(std::string_view list, std::string_view replacement,
                            bool alphanumerics) {
  if (!alphanumerics) return KeepChars(list, replacement);
  if (length_ == 0) return 0;
  // An empty list is fine here: the map then starts with 1 everywhere, and the loop below clears
  // the letters and digits.
  std::string map = MapOf(list, 0, 1);
  for (std::size_t b = 0; b < kMapSize; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    if (core::Cp1252IsLetter(byte) || core::Cp1252IsDigit(byte)) map[b] = 0;
  }
  if (replacement.empty()) return _removeMatchingChars(map);
  return _replaceMatchingChars(map, replacement[0]);
}

long StringValue::KeepAlphabet(std::string_view alphabet) {
  if (HasRanges(alphabet)) return ProcessCharRanges(alphabet, "", false, true);
  return KeepChars(alphabet);
}

long StringValue::KeepAlphabet(std::string_view alphabet, std::string_view replacement) {
  if (HasRanges(alphabet))
    return ProcessCharRanges(alphabet, replacement, false, replacement.empty());
  return KeepChars(alphabet, replacement);
}

// Works on the clipped part of the text and pads the result with spaces to its old size. If that
// part is "a1b" in a text of 5 bytes, keeping "ab" leaves "ab" and three spaces and returns 1. An
// empty clipped part leaves the text untouched.
long StringValue::KeepCharsIn(std::string& text, std::string_view list,
                              std::string_view replacement, bool alphanumerics) {
  const std::size_t size = text.size();
  const std::string_view clipped = detail::ClipView(text);
  if (clipped.empty()) return 0;
  StringValue work;
  work.SetValue(clipped);
  const long result = work.KeepChars(list, replacement, alphanumerics);
  text = work.GetValue();
  if (text.size() < size) text.resize(size, ' ');
  return result;
}

// An empty `text` stands for the object's own value. If the alphabet or both texts are empty the
// answer is false. Ranges are not expanded here, so a dash matches only a dash.
bool StringValue::ContainsOnly(std::string_view alphabet, std::string_view text, bool clip) const {
  if (clip) alphabet = detail::ClipView(alphabet);
  if (alphabet.empty()) return false;
  if (text.empty()) text = GetValuePtr();
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(),
                     [&](char c) { return alphabet.find(c) != std::string_view::npos; });
}

bool StringValue::ContainsAny(std::string_view alphabet, std::string_view text, bool clip) const {
  if (clip) alphabet = detail::ClipView(alphabet);
  if (alphabet.empty()) return false;
  if (text.empty()) text = GetValuePtr();
  if (text.empty()) return false;
  return text.find_first_of(alphabet) != std::string_view::npos;
}

// Reads an alphabet: "a-z" is a range, a "-" first or last names itself, "---" names "-", and
// "x---" names x and "-". Any other "-" makes the alphabet invalid.
long StringValue::ProcessCharRanges(std::string_view alphabet, std::string_view replacement,
                                    bool listed, bool remove) {
  const auto k = static_cast<long>(alphabet.size());
  if (length_ == 0 || k == 0) return 0;
  // Whether the alphabet names bytes to act on or bytes to keep, the finished map holds 1 for the
  // bytes to act on. For "keep", the named bytes get 0 and the rest start at 1.
  const char named = listed ? 1 : 0;
  std::string map(kMapSize, static_cast<char>(1 - named));
  const auto c = [&](long i) { return alphabet[static_cast<std::size_t>(i - 1)]; };
  const auto name = [&](char ch) { map[static_cast<unsigned char>(ch)] = named; };
  long i = 1;
  // The loop stops before the last character because each branch looks at c(i + 1). The last one
  // is named after the loop; if it was already the end of a range, naming it again changes
  // nothing.
  while (i <= k - 1) {
    // A single dash is accepted only at position 1. In "a-z-9" the range moves i to 4, where the
    // dash is followed by "9", and the call returns 0 with the value unchanged.
    if (c(i) == '-' && c(i + 1) != '-') {
      if (i != 1) {
        ReportError("_ProcessCharRanges",
                    "INVALID alphabet parameter : \"-\" character at position " +
                        std::to_string(i) + " in " + Quoted(alphabet),
                    true);
        return 0;
      }
      name('-');
      i += 1;
    } else if (c(i) == '-' && i < k - 1 && c(i + 2) == '-') {
      name('-');
      i += 3;
    } else if (c(i + 1) != '-' || i == k - 1) {
      name(c(i));
      // This test must come before the range branch, which would otherwise read the start of
      // "x---" as a range from "x" to "-".
      i += 1;
    } else if (i < k - 2 && c(i + 2) == '-' && c(i + 3) == '-') {
      name(c(i));
      name('-');
      i += 4;
    } else {
      const auto low = static_cast<unsigned char>(c(i));
      const auto high = static_cast<unsigned char>(c(i + 2));
      // A reversed range such as "z-a" ends the call before the map is applied, so the value is
      // not partly changed.
      if (high < low) {
        ReportError("_ProcessCharRanges",
                    "INVALID range in alphabet parameter : chars " +
                        Quoted(alphabet.substr(static_cast<std::size_t>(i - 1), 3)) + " in " +
                        Quoted(alphabet),
                    true);
        return 0;
      }
      for (int b = low; b <= high; ++b) map[static_cast<std::size_t>(b)] = named;
      i += 3;
    }
  }
  name(c(k));
  // An empty replacement leads to removal even when `remove` is false.
  if (remove || replacement.empty()) return _removeMatchingChars(map);
  return _replaceMatchingChars(map, replacement[0]);
}

}  // namespace merix::strings
