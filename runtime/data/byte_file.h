// Byte files: the file is plain bytes read and written one record at a time, the record being
// the declaration's fields laid out one after another (integers little-endian, REAL as an IEEE
// double, STRING(n) as n Windows-1252 bytes padded with blanks). Positions count bytes from 1.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/data/declaration.h"
#include "runtime/data/errors.h"
#include "runtime/data/file.h"
#include "runtime/data/plain_file.h"

namespace merix::rt {

class ByteFile : public PlainFile {
 public:
  ByteFile(const FileDecl& decl, void* record);
  ~ByteFile();

  bool IsOpen() const { return fd_ >= 0; }
  std::size_t RecordBytes() const { return record_bytes_; }

  bool Open(int mode = kSharedReadWrite);  // creates a missing file
  void Close();
  void Set();                            // NEXT reads from the first byte
  bool Next();                           // 33 at the end; a short last record is read as it is
  bool Get(std::int64_t byte_position);  // the record starting at that byte (1-based)
  bool Add();                            // appends the record
  bool Put();                            // writes over the record last read
  std::int64_t Records();                // whole or partial records in the file
  std::size_t Bytes() const { return last_bytes_; }  // bytes of the last read
  std::int64_t Pointer() const { return current_ + 1; }

 private:
  bool ReadAt(std::int64_t offset);
  std::string Encode() const;
  bool WriteAt(const std::string& bytes, std::int64_t offset);
  int fd_ = -1;
  int mode_ = kSharedReadWrite;
  std::size_t record_bytes_ = 0;
  std::int64_t next_ = 0;      // offset of the next sequential read
  std::int64_t current_ = -1;  // offset of the record last read
  std::size_t last_bytes_ = 0;
};

template <class Rec>
class Bytes : public ByteFile {
 public:
  explicit Bytes(const FileDecl& decl) : ByteFile(decl, &rec) {}
  Rec rec{};
};

}  // namespace merix::rt
