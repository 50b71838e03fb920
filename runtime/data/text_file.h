// Plain-text files: a record is one line, the declaration's single STRING field. Lines are read
// in order (UTF-8, or Windows-1252 where a line is not valid UTF-8) and added at the end as
// UTF-8. Each ADD is one write of the whole line at the end of the file, so lines that threads
// and processes add at the same time never mix.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/data/declaration.h"
#include "runtime/data/errors.h"
#include "runtime/data/file.h"

namespace merix::rt {

class TextFile {
 public:
  TextFile(const FileDecl& decl, void* record);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // The disk name to use from the next OPEN on (the declaration's by default).
  void SetName(std::string disk_name) { name_ = std::move(disk_name); }
  const std::string& Name() const { return name_; }
  bool IsOpen() const { return open_; }

  // OPEN creates a missing file (2 when its folder does not exist either); 52 when open.
  bool Open(int mode = kSharedReadWrite);
  void Close();
  bool Create();  // an empty file
  void Set();     // NEXT reads from the first line
  bool Next();    // 33 after the last line
  bool Add();     // appends the record as a line
  std::int64_t Records();
  void Clear() { decl_.clear(record_); }

 private:
  bool Fail(const Status& s);
  const FileDecl& decl_;
  void* record_;
  std::string name_;
  bool open_ = false;
  int mode_ = kSharedReadWrite;
  std::FILE* reader_ = nullptr;
};

template <class Rec>
class Text : public TextFile {
 public:
  explicit Text(const FileDecl& decl) : TextFile(decl, &rec) {}
  Rec rec{};
};

}  // namespace merix::rt
