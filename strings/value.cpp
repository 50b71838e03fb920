// Setting, reading, measuring and cropping the value of a StringValue, its construction and reset,
// and the small file-name and code-page helpers of the core.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

using detail::ClipView;

StringValue::StringValue() = default;

StringValue::~StringValue() {
  FreeValue(false, true);
}

void StringValue::Reset(bool release) {
  FreeValue(true, release);
  // AdoptValue relies on this whole reset before it installs a block, so a flag set earlier does
  // not carry over to the adopted bytes. USEBUFFER is the one flag that goes back to 1, and the
  // last error becomes a single blank rather than an empty string.
  EndStream();
  BASE64 = BASE64NOWRAP = BASE64URLSAFE = 0;
  BYTES = 0;
  CLEANBUFFER = GZIPPED = ENCODING = ENDIAN = LOGERRORS = 0;
  CODEPAGE = 0;
  win_error_code_ = 0;
  win_error_pending_ = false;
  first_sized_ = false;
  USEBUFFER = 1;
  last_error_.assign(1, ' ');
}

// Encoding -1 stands for the value's own ENCODING. Encoding 1 is counted as UTF-8 by skipping
// continuation bytes (128 to 191): the bytes C3 A9 count as one character. Encoding 2 halves the
// byte count, so a surrogate pair counts as two and an odd last byte is dropped.
long StringValue::CountChars(std::string_view text, long encoding, bool use_value) const {
  const std::string_view bytes = (use_value || text.empty()) ? GetValuePtr() : text;
  if (encoding == -1) encoding = ENCODING;
  if (encoding == 1) {
    return static_cast<long>(std::count_if(bytes.begin(), bytes.end(), [](char c) {
      const auto b = static_cast<unsigned char>(c);
      return b < 128 || b >= 192;
    }));
  }
  const auto n = static_cast<long>(bytes.size());
  return encoding == 2 ? n / 2 : n;
}

long StringValue::ClipLength() const {
  return ClipLength(GetValuePtr());
}

long StringValue::ClipLength(std::string_view bytes) {
  if (bytes.data() == nullptr) return 0;
  return static_cast<long>(ClipView(bytes).size());
}

// ---- Setting ----------------------------------------------------------------------------------

void StringValue::AssignBytes(std::string_view bytes) {
  if (stream_name_) {  // the old value goes to the stream file first
    StreamAssign(bytes);
    return;
  }
  const auto n = static_cast<long>(bytes.size());
  if (n == 0 || bytes.data() == nullptr) {
    Clear();
    return;
  }
  // The block is reused when the bytes fit. The source may be a part of this same buffer, so the
  // copy has to allow overlap, and the old length is needed for blanking the leftover tail before
  // it is replaced.
  if (USEBUFFER && n <= capacity_) {
    std::memmove(buffer_, bytes.data(), static_cast<std::size_t>(n));
    if (CLEANBUFFER) Blank(n, length_);
    length_ = n;
    return;
  }
  if (Owns(bytes.data())) {  // the source is about to be freed: copy it aside
    // The copy has storage of its own, so the nested call gets past this test and can replace the
    // buffer.
    const std::string copy(bytes);
    AssignBytes(copy);
    return;
  }
  // With USEBUFFER on, this point is reached only when the bytes exceed the capacity. With it off,
  // a value of the same length is overwritten in place and any other length gets a new block.
  if (USEBUFFER || n != length_) {
    if (!Allocate(n, !USEBUFFER)) return;
  }
  std::memcpy(buffer_, bytes.data(), static_cast<std::size_t>(n));
  length_ = n;
}

void StringValue::SetValue(std::string_view bytes, bool clip) {
  AssignBytes(clip ? ClipView(bytes) : bytes);
  BASE64 = 0;
}

void StringValue::SetValue(const StringValue& other) {
  // AssignBytes is called directly, and the flags are copied after it, so the source's BASE64 mark
  // survives; the overload for plain bytes would clear it.
  if (&other != this) AssignBytes(other.GetValuePtr());
  GZIPPED = other.GZIPPED;
  BASE64 = other.BASE64;
  ENCODING = other.ENCODING;
  ENDIAN = other.ENDIAN;
  CODEPAGE = other.CODEPAGE;
}

void StringValue::SetValue(const StringValue& other, long options) {
  SetValue(other);
  // The lines already held stay when the source has none. The self test matters because FreeLines
  // would otherwise destroy the lines about to be appended.
  if ((options & SetValueOption::kWithLines) && &other != this && other.LineCount() > 0) {
    FreeLines();
    AppendLinesOf(other);
  }
}

void StringValue::SetValueFromLine(long n) {
  if (!lines_ || n < 1 || n > LineCount()) {
    Clear();
  } else {
    const Line& line = (*lines_)[static_cast<std::size_t>(n - 1)];
    // A line marked empty is stored as one blank and reads back as an empty value; a line whose
    // real text is one blank lacks the mark and keeps it.
    if (line.empty && line.text == " ") {
      Clear();
    } else {
      AssignBytes(line.text);
    }
  }
  BASE64 = 0;
}

void StringValue::SetValueFromCString(const void* address, long encoding) {
  if (encoding != -1) ENCODING = static_cast<std::uint8_t>(encoding);
  if (address == nullptr) {
    Clear();
    BASE64 = 0;
    return;
  }
  const auto* p = static_cast<const char*>(address);
  // The terminator is one zero unit, tested at whole-unit steps. In two-byte text the bytes 41 00
  // 00 01 hold two zeros in a row, but they straddle two units and do not end the string.
  std::size_t unit = 1;
  if (ENCODING == 2) unit = 2;
  if (ENCODING == 4) unit = 4;
  std::size_t n = 0;
  static constexpr char kZero[4] = {0, 0, 0, 0};
  while (std::memcmp(p + n, kZero, unit) != 0) n += unit;
  AssignBytes(std::string_view(p, n));
  BASE64 = 0;
}

void StringValue::TakeValue(StringValue& other) {
  if (&other == this) return;
  ReleaseBuffer();
  buffer_ = other.buffer_;
  capacity_ = other.capacity_;
  length_ = other.length_;
  // The block must have one owner, so the source forgets it at once. The source's flags are left
  // as they are, and lines are not moved.
  other.buffer_ = nullptr;
  other.capacity_ = 0;
  other.length_ = 0;
  if (!USEBUFFER && capacity_ > length_) SetLength(length_, true);
  GZIPPED = other.GZIPPED;
  BASE64 = other.BASE64;
  ENCODING = other.ENCODING;
  ENDIAN = other.ENDIAN;
  CODEPAGE = other.CODEPAGE;
}

// Lets go of the buffer without freeing it: it is the block being handed over, or the caller of
// SetValuePointer_ holds its address. A stream's bytes reach the file first.
void StringValue::DetachBuffer() {
  if (stream_name_) Flush();
  buffer_ = nullptr;
  capacity_ = 0;
  length_ = 0;
}

// The block becomes the buffer; ownership is described in the header.
void StringValue::AdoptValue(long size, void* address, bool reset) {
  auto* block = static_cast<char*>(address);
  // If the block is already this object's buffer, it must be let go first, or the release below
  // would free the memory being adopted.
  if (block != nullptr && block == buffer_) DetachBuffer();
  if (reset) {
    Reset(true);
  } else {
    if (stream_name_) Flush();
    ReleaseBuffer();
  }
  length_ = 0;
  if (block == nullptr || size < 1) {
    std::free(block);
    return;
  }
  buffer_ = block;
  capacity_ = length_ = size;
}

void StringValue::SetValuePointer_(void* address, long size, long length, bool free_first) {
  auto* block = static_cast<char*>(address);
  const bool same = block != nullptr && block == buffer_;
  if (block == nullptr || size < 0) size = 0;
  if (same && !stream_name_) size = std::min(size, capacity_);
  // The size is final and not negative here, as the clamp requires. For the object's own block
  // with capacity 100, a size of 200 and a length of 150 both become 100.
  length = std::clamp(length, 0L, size);
  if (stream_name_) {
    // Set as SetValue sets bytes while streaming: the stream's buffer stays the object's own.
    if (same) length = std::min(length, capacity_);
    StreamAssign(std::string_view(block, static_cast<std::size_t>(length)));
    // The bytes have been handed to the stream by now, so a foreign block can go; the object's own
    // buffer must stay.
    if (!same) std::free(block);
    ReportError("_SetValuePointer", "Error: Incorrect use when streaming to " + *stream_name_,
                true);
    return;
  }
  if (!USEBUFFER) size = length;
  // Detaching leaves the old block allocated, either because it is the one being set or because
  // the caller keeps it.
  if (same || !free_first) {
    DetachBuffer();
  } else {
    FreeValue(true, true);
  }
  if (free_first && lines_) FreeLines();
  if (size < 1) {
    std::free(block);
    return;
  }
  buffer_ = block;
  capacity_ = size;
  length_ = length;
  if (CLEANBUFFER) Blank(length_, capacity_);
}

// Positions are 1-based and inclusive. The end is cut first, so the start still refers to the
// original positions and only wanted bytes are moved: "abcdef" with 3 and 5 becomes "abcde", then
// "cde".
void StringValue::Crop(long start, long end) {
  if (end <= 0 || end > length_) end = length_;
  if (start <= 0) start = 1;
  if (end < start) {
    Clear();
    return;
  }
  if (end < length_) {
    if (USEBUFFER) {
      if (CLEANBUFFER) Blank(end, length_);
      length_ = end;
    } else {
      SetLength(end, false);
    }
  }
  if (start > 1) {
    const long cut = start - 1;
    const long rest = length_ - cut;
    std::memmove(buffer_, buffer_ + cut, static_cast<std::size_t>(rest));
    if (USEBUFFER) {
      if (CLEANBUFFER) Blank(rest, length_);
      length_ = rest;
    } else {
      SetLength(rest, false);
    }
  }
}

// ---- Reading ----------------------------------------------------------------------------------

std::string StringValue::GetValue() const {
  return std::string(GetValuePtr());
}

std::string StringValue::GetValue(long n) const {
  if (n < 1 || length_ < 1) return {};
  return std::string(buffer_, static_cast<std::size_t>(std::min(n, length_)));
}

std::string StringValue::SubString(long start, long length) const {
  if (start < 1) start = 1;
  if (length_ < 1 || start > length_) return {};
  // Comparing with what remains avoids adding start and length, which could overflow. In "abcdef",
  // start 5 and length 10 give min(10, 2), so "ef".
  length = std::min(length, length_ - start + 1);
  if (length < 1) return {};
  return std::string(buffer_ + start - 1, static_cast<std::size_t>(length));
}

std::string StringValue::Slice(long start, long end) const {
  return std::string(GetValuePtr(start < 1 ? 1 : start, end < 1 ? length_ : end));
}

// The view points into the buffer and is good only until the value changes. An empty value gives a
// view with a null address.
std::string_view StringValue::GetValuePtr() const {
  if (length_ < 1) return {};
  return {buffer_, static_cast<std::size_t>(length_)};
}

std::string_view StringValue::GetValuePtr(long start) const {
  return GetValuePtr(start, 0);
}

// An end past the value is taken as the value's end: the reference never shows the spare part of
// the buffer.
std::string_view StringValue::GetValuePtr(long start, long end) const {
  if (start < 1) start = 1;
  if (length_ < 1 || start > length_) return {};
  // Only 0 stands for the value's end here; a negative end gives an empty view, whereas Slice
  // turns any end below 1 into the full length.
  if (end == 0 || end > length_) end = length_;
  if (end < start) return {};
  return {buffer_ + start - 1, static_cast<std::size_t>(end - start + 1)};
}

std::unique_ptr<char[]> StringValue::ToCString() const {
  if (length_ < 1) return nullptr;
  const std::string_view text = ClipView(GetValuePtr());
  // Two zero bytes close the text, so it is also terminated when read as two-byte characters.
  auto out = std::make_unique<char[]>(text.size() + 2);
  std::memcpy(out.get(), text.data(), text.size());
  out[text.size()] = 0;
  out[text.size() + 1] = 0;
  return out;
}

long StringValue::TruncateAtSpace(long n, long back, long forward) {
  if (n < 2) {
    SetLength(0, false);
    return 0;
  }
  if (n >= length_) return length_;
  const auto at = [this](long position) { return buffer_[position - 1]; };
  if (at(n) == ' ') {
    SetLength(n - 1, false);
    return length_;
  }
  // The search widens from n one step at a time, and the backward blank wins a tie. For "one two
  // three" and n 6, back 2 finds position 4 and leaves "one"; back 0 with forward 2 finds position
  // 8 and leaves "one two".
  for (long i = 1; (i <= back || i <= forward) && i <= n && n + i <= length_; ++i) {
    if (i <= back && i < n && at(n - i) == ' ') {
      SetLength(n - i - 1, false);
      return length_;
    }
    if (i <= forward && at(n + i) == ' ') {
      SetLength(n + i - 1, false);
      return length_;
    }
  }
  SetLength(n, false);
  return length_;
}

// ---- File names and code pages ----------------------------------------------------------------

std::string StringValue::ExtensionPart(std::string_view name, bool use_value) const {
  if (use_value || name.empty()) name = GetValuePtr();
  name = ClipView(name);
  if (name.empty()) return {};
  const char last = name.back();
  if (last == '/' || last == '\\' || last == '.') return {};
  // The last character was checked above, so the scan starts one before it. Whichever comes first
  // from the right decides: "a.tar.gz" gives "gz", while "dir.d/file" meets the slash first and
  // has no extension.
  for (std::size_t i = name.size() - 1; i-- > 0;) {
    if (name[i] == '.') return std::string(name.substr(i + 1));
    if (name[i] == '/' || name[i] == '\\') return {};
  }
  return {};
}

// The program's character set is Windows-1252 (character set 0), so the current one maps to 1252.
long StringValue::CharsetToCodePage(long charset, bool use_current) {
  if (use_current) charset = 0;
  switch (charset) {
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    // Character set 0, and with it the current one, arrives here together with unlisted numbers.
    default:
      return 1252;
  }
}

}  // namespace merix::strings
