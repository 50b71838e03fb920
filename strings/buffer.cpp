// The buffer policy of StringValue: how big a buffer is made for a wanted length, how the length
// grows and shrinks, and how the buffer is emptied. Setting and reading the value are in value.cpp.
//
// Buffers up to 1 MiB come from malloc; larger ones are mapped pages that grow with mremap, so a
// value that grows by 1 MiB at a time is never copied as a whole.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "strings/string_value.h"

namespace merix::strings {
namespace {

constexpr long kMiB = 1048576;

std::size_t PageRound(long n) {
  static const long page = sysconf(_SC_PAGESIZE);
  return static_cast<std::size_t>((n + page - 1) / page * page);
}

bool Mapped(long capacity) {
  return capacity > kMiB;
}

char* RawAlloc(long n) {
  if (!Mapped(n)) return static_cast<char*>(std::malloc(static_cast<std::size_t>(n)));
  void* p = mmap(nullptr, PageRound(n), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
}

void RawFree(char* p, long capacity) {
  if (p == nullptr) return;
  if (Mapped(capacity)) {
    munmap(p, PageRound(capacity));
  } else {
    std::free(p);
  }
}

// A buffer of `new_capacity` bytes whose first `keep` bytes are those of `p`. On failure `p` is
// left as it was and null is returned.
char* RawRealloc(char* p, long old_capacity, long new_capacity, long keep) {
  if (p == nullptr) return RawAlloc(new_capacity);
  if (Mapped(old_capacity) && Mapped(new_capacity)) {
    void* q = mremap(p, PageRound(old_capacity), PageRound(new_capacity), MREMAP_MAYMOVE);
    return q == MAP_FAILED ? nullptr : static_cast<char*>(q);
  }
  if (!Mapped(old_capacity) && !Mapped(new_capacity))
    return static_cast<char*>(std::realloc(p, static_cast<std::size_t>(new_capacity)));
  char* q = RawAlloc(new_capacity);
  if (q == nullptr) return nullptr;
  std::memcpy(q, p, static_cast<std::size_t>(keep));
  RawFree(p, old_capacity);
  return q;
}

std::string AllocationMessage(long size) {
  return "Memory allocation failed trying to get " + std::to_string(size) + " bytes.";
}

}  // namespace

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
  RawFree(buffer_, capacity_);
  buffer_ = nullptr;
  capacity_ = 0;
}

bool StringValue::Allocate(long n, bool exact) {
  ReleaseBuffer();
  length_ = 0;
  long size = SizeFor(n, exact);
  char* p = RawAlloc(size);
  if (p == nullptr && size > n) {
    size = n;
    p = RawAlloc(size);
  }
  if (p == nullptr) {
    ReportError("_Malloc", AllocationMessage(size), true);
    return false;
  }
  buffer_ = p;
  capacity_ = size;
  Blank(0, size);
  length_ = n;
  return true;
}

// Growing or shrinking keeps the value's first bytes. When no memory is to be had the value stays
// as it was (only the error is recorded), so a failed growth loses nothing.
bool StringValue::Reallocate(long n, bool exact) {
  const long keep = std::min(length_, n);
  long size = SizeFor(n, exact);
  char* p = RawRealloc(buffer_, capacity_, size, keep);
  if (p == nullptr && size > n) {
    size = n;
    p = RawRealloc(buffer_, capacity_, size, keep);
  }
  if (p == nullptr) {
    ReportError("_Malloc", AllocationMessage(size), true);
    return false;
  }
  buffer_ = p;
  capacity_ = size;
  Blank(keep, size);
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

long StringValue::AddLength(long n) {
  SetLength(length_ + n, false);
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
  if (USEBUFFER && !CLEANBUFFER) {
    length_ = 0;
  } else {
    FreeValue(false, false);
  }
}

void StringValue::ClearWithLines(bool lines) {
  if (USEBUFFER && !CLEANBUFFER) {
    length_ = 0;
    if (lines) FreeLines();
  } else {
    FreeValue(lines, false);
  }
}

void StringValue::FreeValue(bool lines, bool release) {
  if (lines && lines_) FreeLines();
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
