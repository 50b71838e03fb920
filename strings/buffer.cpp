// The buffer policy of StringValue: how big a buffer is made for a wanted length, how the length
// grows and shrinks, and how the buffer is emptied. Setting and reading the value are in value.cpp.
//
// Buffers grow with realloc, which moves large blocks by remapping their pages, so a value that
// grows by 1 MiB at a time is not copied as a whole each time (the large-page advice below keeps
// each block one mapping for that reason). New bytes of the value are blank;
// the spare part of the buffer is kept blank only with CLEANBUFFER (nothing else shows it), so
// that memory the value never reaches is never touched.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

using detail::AllocationMessage;
namespace {

constexpr long kMiB = 1048576;

void RawFree(char* p) {
  std::free(p);
}

// Asks for large pages for a block of tens of megabytes, over the whole mapping that holds it.
// Advice on a part of a mapping splits it in pieces, and realloc can then no longer grow the block
// by remapping its pages (that needs one mapping): it copies the block at every step instead. A
// block with a mapping of its own begins a few bytes into the mapping's first page, and its usable
// size ends on a page boundary; a block inside the heap shares its pages with other blocks and is
// not advised. Where the system has no large pages, nothing changes.
char* AdviseLarge(char* p, long n) {
  constexpr long kLarge = 16 * kMiB;
  constexpr std::uintptr_t kMostHeader = 64;  // the allocator's bytes in front of a mapped block
  if (p == nullptr || n < kLarge) return p;
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = start & ~(page - 1);
  const std::uintptr_t end = start + ::malloc_usable_size(p);
  if (start - first > kMostHeader || end % page != 0) return p;
  (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  return p;
}

}  // namespace

char* detail::AllocateBlock(long n) {
  return AdviseLarge(static_cast<char*>(std::malloc(static_cast<std::size_t>(n))), n);
}

// Large blocks are moved by remapping their pages, not by copying.
char* detail::ResizeBlock(char* p, long n) {
  return AdviseLarge(static_cast<char*>(std::realloc(p, static_cast<std::size_t>(n))), n);
}

long StringValue::NextCapacity(long n) {
  if (buffer_ == nullptr && !first_sized_) {
    first_sized_ = true;
    return n;
  }
  if (n < 0 || n > kMiB) return n > LONG_MAX - kMiB ? n : n + kMiB;
  if (n <= 50) return 50;
  if (n <= 255) return 255;
  if (n <= 511) return 511;
  if (n <= 1024) return 1024;
  if (n <= 16384) return 16384;
  return 2 * n;
}

// The size of a buffer made for `n` bytes. The buffer being replaced counts as gone already, so
// the first buffer an object sizes by the table is exact.
long StringValue::SizeFor(long n, bool exact) {
  if (!USEBUFFER || exact) return n;
  char* const saved = buffer_;
  buffer_ = nullptr;
  const long size = NextCapacity(n);
  buffer_ = saved;
  return size;
}

void StringValue::Blank(long from, long to) {
  if (to > from) std::memset(buffer_ + from, ' ', static_cast<std::size_t>(to - from));
}

void StringValue::ReleaseBuffer() {
  RawFree(buffer_);
  buffer_ = nullptr;
  capacity_ = 0;
}

bool StringValue::Allocate(long n, bool exact) {
  ReleaseBuffer();
  length_ = 0;
  long size = SizeFor(n, exact);
  char* p = detail::AllocateBlock(size);
  if (p == nullptr && size > n) {
    size = n;
    p = detail::AllocateBlock(size);
  }
  if (p == nullptr) {
    ReportError("_Malloc", AllocationMessage(size), true);
    return false;
  }
  buffer_ = p;
  capacity_ = size;
  if (CLEANBUFFER) Blank(n, size);
  length_ = n;
  return true;
}

// Growing or shrinking keeps the value's first bytes. When no memory is to be had the value stays
// as it was (only the error is recorded), so a failed growth loses nothing.
bool StringValue::Reallocate(long n, bool exact) {
  const long keep = std::min(length_, n);
  long size = SizeFor(n, exact);
  char* p = detail::ResizeBlock(buffer_, size);
  if (p == nullptr && size > n) {
    size = n;
    p = detail::ResizeBlock(buffer_, size);
  }
  if (p == nullptr) {
    ReportError("_Malloc", AllocationMessage(size), true);
    return false;
  }
  buffer_ = p;
  capacity_ = size;
  Blank(keep, CLEANBUFFER ? size : n);
  length_ = n;
  return true;
}

void StringValue::SetLength(long n, bool exact) {
  if (n < 1) {
    FreeValue(false, exact);
    return;
  }
  if (USEBUFFER) {
    if (exact) {
      if (n != capacity_) {
        Reallocate(n, true);
        return;
      }
      if (!CLEANBUFFER) Blank(length_, n);
      length_ = n;
      return;
    }
    if (n == length_) return;
    if (n < length_) {
      if (CLEANBUFFER) Blank(n, length_);
      length_ = n;
    } else if (n <= capacity_) {
      if (!CLEANBUFFER) Blank(length_, n);
      length_ = n;
    } else {
      Reallocate(n, false);
    }
    return;
  }
  if (n != capacity_) Reallocate(n, true);
}

// A length past the largest LONG is asked for as the largest, which no memory holds: the value
// stays and the failed allocation is reported.
long StringValue::AddLength(long n) {
  SetLength(detail::AddClamped(length_, n), false);
  return length_;
}

void StringValue::Reserve(long n) {
  if (capacity_ >= n) return;
  const long old = length_;
  SetLength(n, true);
  SetLength(old, false);
}

void StringValue::Shrink() {
  if (capacity_ > length_) SetLength(length_, true);
}

void StringValue::Clear() {
  if (USEBUFFER && !CLEANBUFFER && !stream_name_) {
    length_ = 0;
  } else {
    FreeValue(false, false);
  }
}

void StringValue::ClearWithLines(bool lines) {
  if (USEBUFFER && !CLEANBUFFER && !stream_name_) {
    length_ = 0;
    if (lines) FreeLines();
  } else {
    FreeValue(lines, false);
  }
}

void StringValue::FreeValue(bool lines, bool release) {
  if (lines && lines_) FreeLines();
  if (stream_name_) {  // the value goes to the stream file; with release streaming ends
    Flush();
    if (release) EndStream();
  }
  if (USEBUFFER && !release) {
    if (CLEANBUFFER) Blank(0, length_);
  } else {
    ReleaseBuffer();
  }
  length_ = 0;
}

void StringValue::FreeLines() {
  if (!lines_) {
    lines_ = std::make_unique<std::vector<Line>>();
  } else {
    lines_->clear();
  }
}

}  // namespace merix::strings
