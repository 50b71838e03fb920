// Streaming: the value's buffer, of a fixed size, stands in front of the end of a file. What is
// set or appended collects in the buffer; when it would overflow, the buffer goes to the file
// (Flush) and blocks as large as the buffer go straight to the file (StreamWrite). Emptying the
// value with release, Reset and destruction flush and end streaming; EndStream ends it without
// writing.
//
// A flush that fails keeps the bytes it could not write; appends while the file cannot be
// written keep theirs too, the buffer growing up to sixteen times its size, past which they are
// refused and reported. Every later flush tries again.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/core/cp1252.h"
#include "runtime/settings/paths.h"
#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

namespace {

constexpr long kMiB = 1048576;
constexpr long kDefaultMiB = 10;
constexpr long kMaxMiB = 500;
constexpr long kKeptBuffers = 16;  // how many buffers' worth is kept while the file fails

bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (detail::Upper(a[i]) != detail::Upper(b[i])) return false;
  }
  return true;
}

}  // namespace

long StringValue::Stream(std::string_view name, long size_mib, bool append) {
  if (!USEBUFFER) {
    ReportError("Stream", "Cannot Stream if UseBuffer not true", true);
    return 1;
  }
  const std::string_view clipped = detail::ClipView(name);
  if (clipped.find_first_not_of(' ') == std::string_view::npos) {
    ReportError("Stream", "No filename specified", true);
    return 1;
  }
  const bool was_streaming = stream_name_ != nullptr;
  if (was_streaming) {
    Flush();  // the old file receives what it was sent
    if (!SameNameNoCase(*stream_name_, clipped)) *stream_name_ = std::string(clipped);
  } else {
    stream_name_ = std::make_unique<std::string>(clipped);
  }
  // The new file is started before a value already present is written into it. Only a file (or
  // a link) is removed: a device or a FIFO is written to as it stands.
  if (!append) {
    const rt::ResolvedPath resolved = rt::ResolvePath(core::Cp1252ToUtf8(*stream_name_));
    struct stat info;
    const bool removable = resolved && ::lstat(resolved.path.c_str(), &info) == 0 &&
                           (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode));
    if (removable && ::unlink(resolved.path.c_str()) != 0 && errno != ENOENT) {
      const int error = errno;
      ReportError("Stream",
                  "Warning: unable to remove existing stream file " + *stream_name_ +
                      " Errorcode=" + std::to_string(error) + " Error=" + WinErrorText(error),
                  true);
    }
  }
  if (!was_streaming) Flush();
  if (size_mib < 1 || size_mib > kMaxMiB) size_mib = kDefaultMiB;
  stream_size_ = size_mib * kMiB;
  if (length_ == 0 && capacity_ != stream_size_ && !AllocateUninitialized(stream_size_)) {
    ReportError("Stream", detail::AllocationMessage(stream_size_), true);
    EndStream();
    return 1;
  }
  if (CLEANBUFFER) Blank(length_, capacity_);
  return 0;
}

long StringValue::Flush() {
  if (!stream_name_) {
    ReportError("Flush", "flush ignored as not currently streaming", true);
    return 1;
  }
  if (length_ == 0) return 0;
  if (!SaveFile(*stream_name_, length_, buffer_, true, length_)) {
    SetWinErrorCode(WINERRORCODE());
    ReportError("Flush", LASTERROR(), true);
    return 1;  // the bytes stay for the next try
  }
  if (CLEANBUFFER) Blank(0, length_);
  length_ = 0;
  // A buffer grown while the file could not be written goes back to its size.
  if (capacity_ > stream_size_ && stream_size_ > 0) {
    Reallocate(stream_size_, true);
    length_ = 0;
  }
  return 0;
}

long StringValue::FlushAndKeep() {
  if (!stream_name_) {
    ReportError("FlushAndKeep", "flush ignored as not currently streaming", true);
    return 1;
  }
  if (length_ == 0) return 0;
  if (!SaveFile(*stream_name_, length_, buffer_, true, length_)) {
    SetWinErrorCode(WINERRORCODE());
    ReportError("FlushAndKeep", LASTERROR(), true);
    return 1;
  }
  return 0;
}

void StringValue::EndStream() {
  stream_name_.reset();
  stream_size_ = 0;
}

long StringValue::StreamWrite(std::string_view bytes) {
  if (Owns(bytes.data())) {
    const std::string copy(bytes);
    return StreamWrite(copy);
  }
  if (Flush() != 0) {
    if (!stream_name_) return 1;
    KeepUnwritten(bytes);
    return 1;
  }
  if (bytes.empty()) return 0;
  const auto n = static_cast<long>(bytes.size());
  if (SaveFile(*stream_name_, n, bytes.data(), true, n)) return 0;
  SetWinErrorCode(WINERRORCODE());
  ReportError("StreamWrite", LASTERROR(), true);
  KeepUnwritten(bytes);
  return 1;
}

long StringValue::StreamWrite(long length, const void* address) {
  if (address == nullptr || length < 0) length = 0;
  return StreamWrite(
      std::string_view(static_cast<const char*>(address), static_cast<std::size_t>(length)));
}

long StringValue::StreamWrite(const StringValue& other) {
  return StreamWrite(other.GetValuePtr());
}

// Bytes the file would not take stay after the value, up to the bound; past it they are refused.
void StringValue::KeepUnwritten(std::string_view bytes) {
  const auto n = static_cast<long>(bytes.size());
  if (n == 0) return;
  if (length_ + n > kKeptBuffers * stream_size_) {
    ReportError("StreamWrite",
                "The stream file " + *stream_name_ + " cannot be written; " + std::to_string(n) +
                    " bytes were refused.",
                true);
    return;
  }
  const long old = length_;
  if (old + n > capacity_) {  // grown by doubling, never past the bound
    const long bound = kKeptBuffers * stream_size_;
    if (!Reallocate(std::min(std::max(old + n, 2 * capacity_), bound), true)) return;
  }
  std::memcpy(buffer_ + old, bytes.data(), static_cast<std::size_t>(n));
  length_ = old + n;
}

// An append that does not fit in the buffer: the buffer goes to the file first; a block as
// large as the buffer goes straight to the file.
void StringValue::StreamAppend(const char* source, long n) {
  if (Owns(source)) {
    const std::string copy(source, static_cast<std::size_t>(n));
    StreamAppend(copy.data(), n);
    return;
  }
  if (n >= stream_size_) {
    StreamWrite(std::string_view(source, static_cast<std::size_t>(n)));
    return;
  }
  if (Flush() != 0) {
    KeepUnwritten(std::string_view(source, static_cast<std::size_t>(n)));
    return;
  }
  SetLength(n, false);  // within the buffer, unless it was emptied with release meanwhile
  if (length_ == n) std::memcpy(buffer_, source, static_cast<std::size_t>(n));
}

// Setting while streaming: the old value goes to the file, then the new one is appended. A
// source inside the value stays in place after the old value was written.
void StringValue::StreamAssign(std::string_view bytes) {
  if (Owns(bytes.data())) {
    FlushAndKeep();
    const auto n = static_cast<long>(bytes.size());
    std::memmove(buffer_, bytes.data(), static_cast<std::size_t>(n));
    if (CLEANBUFFER) Blank(n, length_);
    length_ = n;
    return;
  }
  Flush();
  AppendBytes(bytes.data(), static_cast<long>(bytes.size()));
}

// Prepending while streaming: the old value goes to the file and the prepended bytes become the
// value (once only: the old value is not set again after them).
void StringValue::StreamPrepend(std::string_view bytes) {
  const std::string copy(bytes);
  Flush();
  AppendBytes(copy.data(), static_cast<long>(copy.size()));
  ReportError("Prepend", "Warning: Dubious use of prepend when streaming to " + *stream_name_,
              true);
}

}  // namespace merix::strings
