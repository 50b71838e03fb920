// Replace: every occurrence of a text by another within a range, occurrences found left to right.
//   - same length: each occurrence is overwritten in place;
//   - shorter: the text between occurrences is moved down as the pass goes, the value shrinks once;
//   - longer: the occurrences are counted, the value grows once and is rebuilt from its end; for
//     a text whose occurrences may overlap ("aa"), the part from the first occurrence on is copied
//     aside once instead and the value built again by appending.
// The repeated form, the forms that work inside or outside delimited sections, the character
// translations and ReplaceSlice's object form are here too.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

using detail::HasLetters;
using detail::Upper;
using detail::UpperCopy;

namespace {

// 0-based offset of the next occurrence of `needle` in `hay` at or after `from`, or -1.
long Next(std::string_view hay, std::string_view needle, long from) {
  if (from < 0 || from + static_cast<long>(needle.size()) > static_cast<long>(hay.size()))
    return -1;
  const std::size_t found = detail::FindBytes(hay.substr(static_cast<std::size_t>(from)), needle);
  return found == std::string_view::npos ? -1 : from + static_cast<long>(found);
}

// True when a proper prefix of the text is also its suffix ("aba", "aa"), so that occurrences
// may overlap and the leftmost-first reading matters.
bool HasBorder(std::string_view text) {
  for (std::size_t i = 1; i < text.size(); ++i)
    if (text.substr(0, i) == text.substr(text.size() - i)) return true;
  return false;
}

// Offset of the last occurrence of `needle` that lies in [from, limit), or -1. Offsets are those
// of the value; hay[0] stands at offset `base`.
long Previous(std::string_view hay, long base, std::string_view needle, long from, long limit) {
  const auto m = static_cast<long>(needle.size());
  const char* const first = hay.data() + (from - base);
  for (long last = limit - m; last >= from;) {
    const auto* p = static_cast<const char*>(
        memrchr(first, needle[0], static_cast<std::size_t>(last - from + 1)));
    if (p == nullptr) return -1;
    const long at = base + (p - hay.data());
    if (std::memcmp(p, needle.data(), needle.size()) == 0) return at;
    last = at - 1;
  }
  return -1;
}

}  // namespace

void StringValue::ShrinkTo(long n) {
  if (n >= length_) return;
  if (USEBUFFER) {
    if (CLEANBUFFER) Blank(n, length_);
    length_ = n;
  } else {
    SetLength(n, false);
  }
}

long StringValue::Replace(std::string_view old_text, std::string_view new_text, long count,
                          long start, long end, bool no_case) {
  const std::uint8_t was_buffered = USEBUFFER;
  USEBUFFER = 1;
  const long replaced = ReplacePass(old_text, new_text, count, start, end, no_case);
  USEBUFFER = was_buffered;
  if (!was_buffered && capacity_ != length_) SetLength(length_, true);
  return replaced;
}

long StringValue::ReplacePass(std::string_view old_text, std::string_view new_text, long count,
                              long start, long end, bool no_case) {
  const auto m = static_cast<long>(old_text.size());
  const auto added = static_cast<long>(new_text.size());
  if (start < 1) start = 1;
  if (end < 1 || end > length_) end = length_;
  if (m == 0 || count < 0 || detail::AddClamped(start, m - 1) > end) return 0;
  if (Owns(new_text.data()) || Owns(old_text.data())) {
    const std::string old_copy(old_text), new_copy(new_text);
    return ReplacePass(old_copy, new_copy, count, start, end, no_case);
  }

  std::string needle_text(old_text);
  if (no_case) {
    needle_text = UpperCopy(old_text);
    no_case = HasLetters(needle_text);
    if (!no_case) needle_text = old_text;
  }
  if (added == m && !no_case && old_text == new_text) return 0;
  if (added == m && no_case && m == 1 && Upper(new_text[0]) == Upper(needle_text[0])) {
    // Only the bytes in the other case of the new character need changing.
    const auto c = static_cast<unsigned char>(new_text[0]);
    const unsigned char upper = core::Cp1252UpperByte(c);
    needle_text.assign(1, static_cast<char>(upper == c ? core::Cp1252LowerByte(c) : upper));
    no_case = false;
  }
  const std::string_view needle = needle_text;

  // Occurrences are searched in the value's first `end` bytes, or in an upper-cased copy of
  // start..end whose offsets are shifted by `base`.
  std::string upper;
  long base = 0;
  if (no_case) {
    upper = UpperCopy(GetValuePtr(start, end));
    base = start - 1;
  }
  const auto find = [&](long from) {
    if (no_case) {
      const long at = Next(upper, needle, from - base);
      return at < 0 ? -1 : at + base;
    }
    return Next(std::string_view(buffer_, static_cast<std::size_t>(end)), needle, from);
  };
  const auto more = [&](long n) { return count == 0 || n < count; };

  long n = 0;
  if (added == m) {
    for (long at = find(start - 1); at >= 0 && more(n); at = find(at + m)) {
      std::memcpy(buffer_ + at, new_text.data(), static_cast<std::size_t>(m));
      ++n;
    }
    return n;
  }
  if (added < m) {
    long write = -1, read = 0;
    for (long at = find(start - 1); at >= 0 && more(n); at = find(read)) {
      if (write < 0) {
        write = at;
      } else {
        std::memmove(buffer_ + write, buffer_ + read, static_cast<std::size_t>(at - read));
        write += at - read;
      }
      if (added > 0) std::memcpy(buffer_ + write, new_text.data(), static_cast<std::size_t>(added));
      write += added;
      read = at + m;
      ++n;
    }
    if (n == 0) return 0;
    std::memmove(buffer_ + write, buffer_ + read, static_cast<std::size_t>(length_ - read));
    ShrinkTo(write + length_ - read);
    return n;
  }

  const long first = find(start - 1);
  if (first < 0) return 0;
  const long old_length = length_;
  if (!HasBorder(needle)) {
    // The occurrences found from the right are then those found from the left: count them, grow
    // the value once and rebuild it from its end, moving every byte once. The places of the first
    // occurrences are kept (in a buffer of the thread, reused), the others searched again.
    thread_local std::vector<long> places;
    constexpr std::size_t kKept = 1 << 20;
    places.clear();
    long stop = first;
    for (long at = first; at >= 0 && more(n); at = find(at + m)) {
      if (places.size() < kKept) places.push_back(at);
      ++n;
      stop = at + m;
    }
    const long grown = old_length + n * (added - m);
    SetLength(grown, false);
    if (length_ != grown) return 0;  // no memory: the value is as it was
    const std::string_view hay = no_case ? std::string_view(upper) : GetValuePtr();
    const long hay_base = no_case ? base : 0;
    long read = old_length, write = grown, limit = stop;
    for (long i = n - 1; i >= 0; --i) {
      const long at = static_cast<std::size_t>(i) < places.size()
                          ? places[static_cast<std::size_t>(i)]
                          : Previous(hay, hay_base, needle, start - 1, limit);
      const long tail = read - at - m;
      std::memmove(buffer_ + write - tail, buffer_ + at + m, static_cast<std::size_t>(tail));
      write -= tail + added;
      std::memcpy(buffer_ + write, new_text.data(), static_cast<std::size_t>(added));
      read = limit = at;
    }
    if (places.capacity() > 65536) std::vector<long>().swap(places);  // keep no large buffer
    return n;
  }
  std::string rest;
  try {
    rest.assign(buffer_ + first, static_cast<std::size_t>(old_length - first));
  } catch (const std::bad_alloc&) {
    ReportError("Replace", detail::AllocationMessage(old_length - first), true);
    return 0;
  }
  // From here on the search runs in the copy (case kept) or the upper-cased copy.
  const auto find_rest = [&](long from) {
    if (no_case) return find(from);
    const long limit = end - first;
    const long at = Next(std::string_view(rest).substr(0, static_cast<std::size_t>(limit)), needle,
                         from - first);
    return at < 0 ? -1 : at + first;
  };
  length_ = first;
  long from = first;
  for (long at = first; at >= 0 && more(n); at = find_rest(from)) {
    AppendBytes(rest.data() + (from - first), at - from);
    AppendBytes(new_text.data(), added);
    from = at + m;
    ++n;
  }
  AppendBytes(rest.data() + (from - first), old_length - from);
  if (length_ != old_length + n * (added - m)) {  // out of memory: put the value back as it was
    std::memcpy(buffer_ + first, rest.data(), rest.size());
    if (length_ > old_length && CLEANBUFFER) Blank(old_length, length_);
    length_ = old_length;
    return 0;
  }
  return n;
}

long StringValue::Replace(std::string_view old_text, std::string_view new_text, long count,
                          long start, long end, bool repeat, bool no_case) {
  if (!repeat || old_text.empty()) return Replace(old_text, new_text, count, start, end, no_case);
  const bool recursive = no_case
                             ? UpperCopy(new_text).find(UpperCopy(old_text)) != std::string::npos
                             : new_text.find(old_text) != std::string_view::npos;
  if (count == 0 && recursive) {
    ReportError("Replace",
                "Invalid recursive replacement - the value being replaced is a substring of the "
                "new value. This will result in an infinite loop",
                true);
    return 0;
  }
  // An end of 0 (or past the value) means the end of the value on every pass, however the value
  // grows; a given end moves with the change of the value's length.
  const bool to_end = end < 1 || end > length_;
  const long first_length = length_;
  long total = 0;
  for (;;) {
    const long pass_end = to_end ? 0 : end + (length_ - first_length);
    const long n = Replace(old_text, new_text, count == 0 ? 0 : count - total, start,
                           pass_end < 1 ? 0 : pass_end, no_case);
    total += n;
    if (n == 0 || (count > 0 && total >= count)) return total;
  }
}

long StringValue::ReplaceBetween(std::string_view left, std::string_view right,
                                 std::string_view old_text, std::string_view new_text,
                                 bool same_delimiter, long count, long start, bool whole,
                                 bool no_case, long end) {
  if (end == 0 || end > length_) end = length_;  // the range follows the value's end as it moves
  if (start < 1) start = 1;
  if (end < start || left.empty() || old_text == new_text) return 0;
  if (same_delimiter || right.empty()) right = left;
  const long tail = length_ - end;
  long total = 0;
  while (start < end) {
    const long l = Instring(left, 1, start, end, false, no_case);
    if (l == 0) break;
    const long section = l + static_cast<long>(left.size());
    const long r = section > end ? 0 : Instring(right, 1, section, end, false, no_case);
    if (r == 0) break;
    const long before = length_;
    if (r > section) {
      if (whole) {
        ReplaceSlice(section, r - 1, new_text);
        total += 1;
      } else if (!old_text.empty()) {
        total +=
            Replace(old_text, new_text, count == 0 ? 0 : count - total, section, r - 1, no_case);
      } else {
        Insert(section, new_text);
        total += 1;
      }
    } else if (whole || old_text.empty()) {
      Insert(section, new_text);
      total += 1;
    }
    if (count > 0 && total >= count) break;
    start = r + (length_ - before) + static_cast<long>(right.size());
    end = length_ - tail;
  }
  return total;
}

long StringValue::ReplaceOutside(std::string_view left, std::string_view right,
                                 std::string_view old_text, std::string_view new_text,
                                 bool same_delimiter, long count, long start, bool no_case,
                                 long end) {
  if (end == 0 || end > length_) end = length_;
  if (start < 1) start = 1;
  if (end < start || left.empty() || old_text.empty() || old_text == new_text) return 0;
  if (same_delimiter || right.empty()) right = left;
  const long tail = length_ - end;
  long total = 0;
  while (start <= end) {
    const long l = Instring(left, 1, start, end, false, no_case);
    const long section = l + static_cast<long>(left.size());
    const long r = (l == 0 || section > end) ? 0 : Instring(right, 1, section, end, false, no_case);
    const long remaining = count == 0 ? 0 : count - total;
    if (r == 0) {
      total += Replace(old_text, new_text, remaining, start, end, no_case);
      break;
    }
    const long before = length_;
    if (start < l) {
      total += Replace(old_text, new_text, remaining, start, l - 1, no_case);
      if (count > 0 && total >= count) break;
    }
    start = r + (length_ - before) + static_cast<long>(right.size());
    end = length_ - tail;
  }
  return total;
}

long StringValue::ReplaceSingleChars(std::string_view from, std::string_view to) {
  if (from.size() != to.size()) {
    ReportError("ReplaceSingleChars", "Called with Mismatching String Lengths", false);
    return -1;
  }
  long total = 0;
  for (std::size_t i = 0; i < from.size(); ++i) total += ReplaceChar(from[i], to[i]);
  return total;
}

long StringValue::TranslateChars(std::string_view from, std::string_view to, bool one_pass) {
  if (!one_pass || from.size() != to.size() || from.size() < 2) return ReplaceSingleChars(from, to);
  int map[256];
  for (int& entry : map) entry = -1;
  for (std::size_t i = from.size(); i-- > 0;)
    map[static_cast<unsigned char>(from[i])] = static_cast<unsigned char>(to[i]);
  long changed = 0;
  for (long i = 0; i < length_; ++i) {
    const int target = map[static_cast<unsigned char>(buffer_[i])];
    if (target >= 0 && target != static_cast<unsigned char>(buffer_[i])) {
      buffer_[i] = static_cast<char>(target);
      ++changed;
    }
  }
  return changed;
}

void StringValue::ReplaceSlice(long start, long end, const StringValue& other) {
  ReplaceSlice(start, end, other.GetValuePtr());
}

}  // namespace merix::strings
