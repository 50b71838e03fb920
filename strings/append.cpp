// Appending and prepending. Every form ends in AppendBytes or PrependBytes, which grow the value
// through SetLength, so that many small pieces cost few reallocations. The common case, bytes that
// fit after the value, is AppendInPlace, inline in string_value.h so that a loop of small appends
// costs no call per piece.
//
// A value may be added to itself (or a part of itself): the bytes are copied aside whenever the
// buffer they live in is about to move or change first.
#include <cstring>
#include <string>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

using detail::ClipView;
using Opt = StringValue::AppendOption;

void StringValue::AppendBytes(const char* source, long n) {
  if (AppendInPlace(source, n)) return;
  if (stream_name_) {  // the buffer goes to the stream file instead of growing
    StreamAppend(source, n);
    return;
  }
  if (Owns(source)) {
    const std::string copy(source, static_cast<std::size_t>(n));
    AppendBytes(copy.data(), n);
    return;
  }
  const long old = length_;
  SetLength(old + n, false);
  if (length_ != old + n) return;  // no memory: the value is as it was
  std::memcpy(buffer_ + old, source, static_cast<std::size_t>(n));
}

void StringValue::Append(std::string_view bytes, long n) {
  const auto size = static_cast<long>(bytes.size());
  if (n < 0 || n > size) n = size;
  AppendBytes(bytes.data(), n);
}

void StringValue::Append(std::string_view text, long options, std::string_view separator) {
  if (options & Opt::kClip) text = ClipView(text);
  if (separator.empty()) {
    Append(text);
    return;
  }
  if (Owns(text.data()) || Owns(separator.data())) {
    const std::string text_copy(text), separator_copy(separator);
    Append(text_copy, options, separator_copy);
    return;
  }
  if (text.empty() && (options & Opt::kSkipEmpty)) return;
  if (length_ > 0) Append(separator);
  Append(text);
}

void StringValue::Append(std::string_view text, long options, std::string_view separator,
                         bool plain) {
  if ((!plain && !separator.empty()) || (options & Opt::kSkipEmpty)) {
    Append(text, options, separator);
  } else {
    Append((options & Opt::kClip) ? ClipView(text) : text);
  }
}

void StringValue::Append(const StringValue& other) {
  Append(other.GetValuePtr());
}

void StringValue::Append(const StringValue& other, long n) {
  Append(other.GetValuePtr(), n);
}

void StringValue::Append(const StringValue& other, long options, std::string_view separator) {
  if (&other == this) {  // the separator would change the value being appended
    StringValue snapshot;
    snapshot.SetValue(GetValuePtr());
    if (lines_) snapshot.AppendLinesOf(*this);
    Append(snapshot, options, separator);
    return;
  }
  if (other.Length() > 0) {
    const std::string_view value = other.GetValuePtr();
    if (length_ > 0) Append(separator);
    Append((options & Opt::kClip) ? ClipView(value) : value);
  } else if (length_ > 0 && !(options & Opt::kSkipEmpty)) {
    Append(separator);
  }
  if (options & Opt::kWithLines) AppendLinesOf(other);
}

void StringValue::Append(const StringValue& other, std::string_view separator) {
  Append(other, 0, separator);
}

void StringValue::AppendLong(std::int32_t value, long n) {
  if (n <= 0) return;
  if (n > 4) n = 4;
  const auto bits = static_cast<std::uint32_t>(value);
  char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  AppendBytes(bytes, n);
}

// ---- Prepending -------------------------------------------------------------------------------

void StringValue::Prepend(std::string_view bytes) {
  const auto n = static_cast<long>(bytes.size());
  if (n == 0 || bytes.data() == nullptr) return;
  if (stream_name_) {
    StreamPrepend(bytes);
    return;
  }
  if (Owns(bytes.data())) {
    const std::string copy(bytes);
    Prepend(copy);
    return;
  }
  const long old = length_;
  SetLength(old + n, false);
  if (length_ != old + n) return;  // no memory: the value is as it was
  std::memmove(buffer_ + n, buffer_, static_cast<std::size_t>(old));
  std::memcpy(buffer_, bytes.data(), static_cast<std::size_t>(n));
}

void StringValue::Prepend(std::string_view text, long options) {
  Prepend(text, options, "");
}

void StringValue::Prepend(std::string_view text, long options, std::string_view separator) {
  if (options != 0) text = ClipView(text);
  if (text.empty() || text.data() == nullptr) return;
  std::string front(text);
  if (length_ > 0) front += separator;
  Prepend(std::string_view(front));
}

void StringValue::Prepend(const StringValue& other) {
  Prepend(other.GetValuePtr());
}

void StringValue::Prepend(const StringValue& other, std::string_view separator) {
  Prepend(other, 0, separator);
}

void StringValue::Prepend(const StringValue& other, long options, std::string_view separator) {
  const std::string_view value = other.GetValuePtr();
  Prepend((options & Opt::kClip) ? ClipView(value) : value, 0, separator);
  if ((options & Opt::kWithLines) && other.LineCount() > 0) {
    std::vector<Line> front = *other.lines_;
    for (Line& line : front) line.quoted = 0;
    if (!lines_) FreeLines();
    lines_->insert(lines_->begin(), front.begin(), front.end());
  }
}

}  // namespace merix::strings
