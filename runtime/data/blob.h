// The contents of a BLOB field of a record: bytes of any value (zero bytes included) and any
// size, with the size property and the byte-range read and write that code outside the record
// files uses (the string library's FromBlob and ToBlob). The record files store the bytes as
// they are; nothing here touches storage.
//
//   Blob b;
//   b.Write(0, "abc");
//   b.Write(5, "z");   // b.Size() == 6; b.Read(0, 6) == std::string("abc\0\0z", 6)
//   b.SetSize(2);      // b.Bytes() == "ab"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace merix::rt {

class Blob {
 public:
  std::size_t Size() const { return bytes_.size(); }
  // Cuts the contents to `size` bytes or extends them with zero bytes.
  void SetSize(std::size_t size) { bytes_.resize(size, '\0'); }
  // The bytes from `offset` (0-based) for `length` bytes, fewer where the contents end.
  std::string Read(std::size_t offset, std::size_t length) const {
    return offset < bytes_.size() ? bytes_.substr(offset, length) : std::string();
  }
  // Writes `bytes` from `offset`, extending the contents (with zero bytes up to the offset).
  void Write(std::size_t offset, std::string_view bytes) {
    if (offset + bytes.size() > bytes_.size()) bytes_.resize(offset + bytes.size(), '\0');
    bytes_.replace(offset, bytes.size(), bytes);
  }
  std::string_view Bytes() const { return bytes_; }
  void Assign(std::string_view bytes) { bytes_.assign(bytes); }
  bool operator==(const Blob&) const = default;

 private:
  std::string bytes_;
};

}  // namespace merix::rt
