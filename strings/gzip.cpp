// Gzip compression of the value in place, and expansion of gzip or zlib data, over zlib.
//
// GZip writes one complete gzip member (header, deflate data, CRC-32 and length), which any gzip
// reader takes. Gunzip reads every member of concatenated gzip data, zlib data, and the older
// form that stops at a sync flush without a trailer (accepted only when the data ends with the
// sync marker 00 00 FF FF, so that a truncated stream is not taken for a whole one). Its output is
// limited (1 GiB unless set), so that a small hostile input cannot exhaust memory.
//
// zlib counts bytes in 32 bits: values larger than that are fed and collected in pieces. Every
// failure leaves the value as it was and returns zlib's code (or -98 / -4 for memory).
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

namespace {

constexpr std::int64_t kDefaultGunzipLimit = std::int64_t{1} << 30;
constexpr std::size_t kPiece = std::size_t{1} << 30;  // the most bytes handed to zlib at once
constexpr std::size_t kMinOutput = 65536;
constexpr int kGzipWindow = 31;       // 32 KiB window, gzip header and trailer
constexpr int kAnyHeaderWindow = 47;  // 32 KiB window, gzip or zlib header recognised

std::atomic<std::int64_t> gunzip_limit{kDefaultGunzipLimit};

// An output buffer that grows by doubling up to a ceiling; frees itself unless released.
class Output {
 public:
  explicit Output(std::size_t ceiling) : ceiling_(ceiling) {}
  ~Output() { std::free(data_); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  bool Reserve(std::size_t size) {
    size = std::min(size, ceiling_);
    if (size <= capacity_) return true;
    char* p = detail::ResizeBlock(data_, static_cast<long>(size));
    if (p == nullptr) return false;
    data_ = p;
    capacity_ = size;
    return true;
  }
  // Doubles the room; false when the ceiling is reached or memory is short.
  bool Grow() { return capacity_ < ceiling_ && Reserve(std::max(capacity_ * 2, kMinOutput)); }
  char* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }
  std::size_t used = 0;
  char* Release() { return std::exchange(data_, nullptr); }

  // Points zlib's output at the free room (at most one piece).
  void Aim(z_stream& zs) const {
    zs.next_out = reinterpret_cast<Bytef*>(data_ + used);
    zs.avail_out = static_cast<uInt>(std::min(capacity_ - used, kPiece));
  }
  void Collect(const z_stream& zs) {
    used = static_cast<std::size_t>(reinterpret_cast<char*>(zs.next_out) - data_);
  }

 private:
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t ceiling_;
};

// The input, handed to zlib one piece at a time.
struct Input {
  const char* next;
  std::size_t left;
  void Feed(z_stream& zs) {
    if (zs.avail_in != 0 || left == 0) return;
    const std::size_t n = std::min(left, kPiece);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
    zs.avail_in = static_cast<uInt>(n);
    next += n;
    left -= n;
  }
  std::size_t Remaining(const z_stream& zs) const { return left + zs.avail_in; }
};

bool EndsWithSyncMarker(std::string_view data) {
  return data.size() >= 4 && data.substr(data.size() - 4) == std::string_view("\0\0\xFF\xFF", 4);
}

bool AtGzipMember(const z_stream& zs) {
  return zs.avail_in >= 2 && zs.next_in[0] == 0x1F && zs.next_in[1] == 0x8B;
}

}  // namespace

void StringValue::SetGunzipLimit(std::int64_t bytes) {
  gunzip_limit.store(bytes > 0 ? bytes : kDefaultGunzipLimit);
}

long StringValue::GZip(long level) {
  if (GZIPPED || length_ < 1) return 0;
  z_stream zs{};
  int rc =
      deflateInit2(&zs, static_cast<int>(level), Z_DEFLATED, kGzipWindow, 9, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) return rc;
  const auto size = static_cast<std::size_t>(length_);
  const std::size_t bound = deflateBound(&zs, size);
  Output out(SIZE_MAX);
  if (!out.Reserve(bound)) {
    deflateEnd(&zs);
    ReportError("GZip",
                "Failed to get enough ram for gzip output - trying to get " +
                    std::to_string(bound) + " bytes",
                true);
    return -98;
  }
  Input in{buffer_, size};
  do {
    in.Feed(zs);
    if (out.used == out.capacity() && !out.Grow()) {
      rc = Z_MEM_ERROR;
      break;
    }
    out.Aim(zs);
    rc = deflate(&zs, in.left == 0 ? Z_FINISH : Z_NO_FLUSH);  // the last piece is fed
    out.Collect(zs);
  } while (rc == Z_OK || rc == Z_BUF_ERROR);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) return rc == Z_MEM_ERROR ? -98 : rc;
  const auto produced = static_cast<long>(out.used);
  const auto capacity = static_cast<long>(out.capacity());
  ReleaseBuffer();
  buffer_ = out.Release();
  capacity_ = capacity;
  length_ = produced;
  if (!USEBUFFER) Shrink();
  GZIPPED = 1;
  return 0;
}

long StringValue::Gunzip(long offset) {
  if (length_ < 1 || offset >= length_) return 0;
  offset = std::max(offset, 0L);
  z_stream zs{};
  int rc = inflateInit2(&zs, kAnyHeaderWindow);
  if (rc != Z_OK) return rc;
  const auto kept = static_cast<std::size_t>(offset);
  const std::size_t compressed = static_cast<std::size_t>(length_) - kept;
  // One byte past the limit shows that the data would go beyond it.
  const auto limit = static_cast<std::size_t>(gunzip_limit.load());
  Output out(kept + limit + 1);
  if (!out.Reserve(kept + std::max(kMinOutput, compressed * 4))) {
    inflateEnd(&zs);
    ReportError(
        "Gunzip",
        "StringValue failed to get memory trying to get " + std::to_string(length_) + " bytes",
        true);
    return -4;
  }
  std::memcpy(out.data(), buffer_, kept);
  out.used = kept;
  Input in{buffer_ + kept, compressed};
  for (;;) {
    in.Feed(zs);
    if (out.used == out.capacity() && !out.Grow()) {
      rc = Z_MEM_ERROR;
      break;
    }
    out.Aim(zs);
    rc = inflate(&zs, Z_NO_FLUSH);
    out.Collect(zs);
    if (out.used - kept > limit) {
      rc = Z_MEM_ERROR;
      break;
    }
    if (rc == Z_STREAM_END) {
      in.Feed(zs);
      if (!AtGzipMember(zs)) break;  // the end, or bytes that are no member: ignored
      rc = inflateReset(&zs);
      if (rc != Z_OK) break;
    } else if (rc == Z_BUF_ERROR && in.Remaining(zs) == 0) {
      // All input read without the stream's end: whole only when it stopped at a sync flush.
      if (EndsWithSyncMarker(std::string_view(buffer_ + kept, compressed))) rc = Z_STREAM_END;
      break;
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      break;
    }
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) {
    if (rc == Z_MEM_ERROR)
      ReportError("Gunzip",
                  "The expanded data would take more than " + std::to_string(limit) +
                      " bytes, or memory ran short.",
                  true);
    return rc;
  }
  const auto produced = static_cast<long>(out.used);
  const auto capacity = static_cast<long>(out.capacity());
  ReleaseBuffer();
  buffer_ = out.Release();
  capacity_ = capacity;
  length_ = produced;
  if (!USEBUFFER) Shrink();
  GZIPPED = 0;
  return 0;
}

}  // namespace merix::strings
