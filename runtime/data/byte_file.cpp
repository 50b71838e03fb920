/*
 * Reads and writes fixed-width binary records in a plain file, converting between the record
 * struct in memory and its byte layout on disk. WidthOf gives the width of each field to the
 * record length, the decoder and the encoder alike, so the three agree. Reads go through ReadAt
 * and writes through Encode and WriteAt, at explicit offsets. Two offsets carry state between
 * calls: next_ for sequential reading and current_ for the record that Put overwrites.
 */
#include "runtime/data/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/core/cp1252.h"
#include "runtime/data/storage.h"
#include "runtime/settings/file_replace.h"

namespace merix::rt {
namespace {

std::size_t WidthOf(const FieldDecl& f) {
  switch (f.type) {
    case FieldType::kByte:
      return 1;
    case FieldType::kShort:
    case FieldType::kUShort:
      return 2;
    case FieldType::kLong:
    case FieldType::kULong:
    case FieldType::kDate:
    case FieldType::kTime:
      return 4;
    case FieldType::kReal:
      return 8;
    case FieldType::kString:
      return static_cast<std::size_t>(f.size);
    default:
      // Zero marks a type without a fixed width here (DECIMAL, CSTRING, memo, BLOB); Open refuses
      // a declaration that contains one.
      return 0;  // no fixed layout
  }
}

// One field element's bytes, in and out of the record.
class BytesOut final : public RowOut {
 public:
  BytesOut(char* at, std::size_t width) : at_(at), width_(width) {}
  void Int(int, std::int64_t v) override {
    // Lowest byte first: 258 in a two-byte field is stored as 02 01, and higher bits that do not
    // fit the width are dropped.
    for (std::size_t i = 0; i < width_; ++i)
      at_[i] = static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
  }
  void Real(int, double v) override { std::memcpy(at_, &v, 8); }
  void Text(int, std::string_view v) override {
    std::string bytes = core::Utf8ToCp1252(v);
    // Blanks go in first so that a short text ends up padded; a longer one is cut at width_ bytes,
    // counted after the conversion to Windows-1252.
    std::memset(at_, ' ', width_);
    std::memcpy(at_, bytes.data(), std::min(width_, bytes.size()));
  }

 private:
  char* at_;
  std::size_t width_;
};

class BytesIn final : public RowIn {
 public:
  BytesIn(const char* at, std::size_t width, bool is_signed)
      : at_(at), width_(width), signed_(is_signed) {
    // Converted up front and kept in a member because Text hands out a view, which must stay valid
    // while the field's load function uses it.
    text_ = core::Cp1252ToUtf8(std::string_view(at, width));
  }
  std::int64_t Int(int) const override {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width_; ++i)
      v |= static_cast<std::uint64_t>(static_cast<unsigned char>(at_[i])) << (8 * i);
    // Extends the sign bit: the bytes FE FF give 0xFFFE, bit 15 is set, the upper 48 bits are
    // filled and the result is -2 instead of 65534.
    if (signed_ && width_ < 8 && (v >> (8 * width_ - 1)) & 1)
      v |= ~std::uint64_t{0} << (8 * width_);
    return static_cast<std::int64_t>(v);
  }
  double Real(int) const override {
    double d;
    std::memcpy(&d, at_, 8);
    return d;
  }
  std::string_view Text(int) const override { return text_; }

 private:
  const char* at_;
  std::size_t width_;
  bool signed_;
  std::string text_;
};

bool IsSigned(FieldType t) {
  return t == FieldType::kShort || t == FieldType::kLong || t == FieldType::kDate ||
         t == FieldType::kTime;
}

}  // namespace

ByteFile::ByteFile(const FileDecl& decl, void* record) : PlainFile(decl, record) {
  for (const auto& f : decl_.fields)
    record_bytes_ += WidthOf(f) * static_cast<std::size_t>(f.elements);
}

ByteFile::~ByteFile() {
  Close();
}

bool ByteFile::Open(int mode) {
  ClearErrorStatus();
  if (fd_ >= 0) return Fail(Status::Error(kFileAlreadyOpen));
  for (const auto& f : decl_.fields)
    if (WidthOf(f) == 0) return Fail(Status::Error(kRecordMismatch));
  if (record_bytes_ == 0) return Fail(Status::Error(kRecordMismatch));
  if (!Resolve()) return false;
  const std::string& path = path_;
  int flags = (mode & 0x0F) == kReadOnly ? O_RDONLY : (O_RDWR | O_CREAT);
  if (flags & O_CREAT) CreateWithFolderMode(path);  // with what the folder allows
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd_ < 0) return Fail(StatusFromErrno(errno));
  mode_ = mode;
  next_ = 0;
  // No current record yet, so Put is refused until a read or an Add has set one.
  current_ = -1;
  return true;
}

void ByteFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void ByteFile::Set() {
  ClearErrorStatus();
  next_ = 0;
}

bool ByteFile::ReadAt(std::int64_t offset) {
  std::string buf(record_bytes_, ' ');
  ssize_t n = ::pread(fd_, buf.data(), buf.size(), offset);
  if (n < 0) return Fail(StatusFromErrno(errno));
  if (n == 0) return Fail(Status::Error(kRecordNotAvailable));
  last_bytes_ = static_cast<std::size_t>(n);
  std::size_t at = 0;
  auto* base = static_cast<char*>(record_);
  for (const auto& f : decl_.fields) {
    std::size_t w = WidthOf(f);
    for (int e = 0; e < f.elements; ++e, at += w)
      f.load(base + f.offset + static_cast<std::size_t>(e) * f.stride, f,
             BytesIn(buf.data() + at, w, IsSigned(f.type)), 0);
  }
  current_ = offset;
  // Advances by the bytes really read. With 10-byte records and a 25-byte file, reads start at 0,
  // 10 and 20, the last returns 5 bytes, and the next one, at 25, fails with kRecordNotAvailable.
  next_ = offset + n;
  return true;
}

bool ByteFile::Next() {
  ClearErrorStatus();
  if (fd_ < 0) return Fail(Status::Error(kFileNotOpen));
  return ReadAt(next_);
}

bool ByteFile::Get(std::int64_t byte_position) {
  ClearErrorStatus();
  if (fd_ < 0) return Fail(Status::Error(kFileNotOpen));
  if (byte_position < 1) return Fail(Status::Error(kRecordNotFound));
  if (!ReadAt(byte_position - 1)) return Fail(Status::Error(kRecordNotFound));
  return true;
}

std::string ByteFile::Encode() const {
  std::string buf(record_bytes_, ' ');
  std::size_t at = 0;
  const auto* base = static_cast<const char*>(record_);
  for (const auto& f : decl_.fields) {
    std::size_t w = WidthOf(f);
    for (int e = 0; e < f.elements; ++e, at += w) {
      BytesOut out(buf.data() + at, w);
      f.store(base + f.offset + static_cast<std::size_t>(e) * f.stride, f, out, 0);
    }
  }
  return buf;
}

// Succeeds only once the complete record is written and synced; then current_ points at it, so a
// Put after an Add rewrites the added record. next_ is left alone, and sequential reading
// continues where it was.
bool ByteFile::WriteAt(const std::string& bytes, std::int64_t offset) {
  ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), offset);
  if (n != static_cast<ssize_t>(bytes.size()))
    return Fail(n < 0 ? StatusFromErrno(errno)
                      : Status::Error(kDriverError, 0, "Escritura incompleta"));
  if (::fsync(fd_) != 0) return Fail(StatusFromErrno(errno));
  current_ = offset;
  return true;
}

bool ByteFile::Add() {
  ClearErrorStatus();
  if (fd_ < 0) return Fail(Status::Error(kFileNotOpen));
  if ((mode_ & 0x0F) == kReadOnly) return Fail(Status::Error(kAccessDenied));
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return Fail(StatusFromErrno(errno));
  return WriteAt(Encode(), static_cast<std::int64_t>(st.st_size));
}

bool ByteFile::Put() {
  ClearErrorStatus();
  if (fd_ < 0) return Fail(Status::Error(kFileNotOpen));
  if ((mode_ & 0x0F) == kReadOnly) return Fail(Status::Error(kAccessDenied));
  if (current_ < 0) return Fail(Status::Error(kRecordNotAvailable));
  return WriteAt(Encode(), current_);
}

std::int64_t ByteFile::Records() {
  ClearErrorStatus();
  if (fd_ < 0) {
    Fail(Status::Error(kFileNotOpen));
    return 0;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    Fail(StatusFromErrno(errno));
    return 0;
  }
  auto size = static_cast<std::int64_t>(st.st_size);
  auto width = static_cast<std::int64_t>(record_bytes_);
  // Rounds up to count a partial last record: 25 bytes at width 10 give (25 + 9) / 10 = 3. The
  // width cannot be zero here because Open refuses an empty record.
  return (size + width - 1) / width;
}

}  // namespace merix::rt
