// Plain-text files: a record is one line, the declaration's single STRING field. Lines are read
// in order (UTF-8, or Windows-1252 where a line is not valid UTF-8) and added at the end as
// UTF-8. Each ADD is one write of the whole line at the end of the file, so lines that threads
// and processes add at the same time never mix.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/data/declaration.h"
#include "runtime/data/errors.h"
#include "runtime/data/file.h"
#include "runtime/data/plain_file.h"

namespace merix::rt {

class TextFile : public PlainFile {
 public:
  TextFile(const FileDecl& decl, void* record);
  ~TextFile();

  bool IsOpen() const { return open_; }

  // OPEN creates a missing file (2 when its folder does not exist either); 52 when open.
  bool Open(int mode = kSharedReadWrite);
  void Close();
  void Set();   // NEXT reads from the first line
  bool Next();  // 33 after the last line
  bool Add();   // appends the record as a line
  std::int64_t Records();

 private:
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

// A log line without a declaration: `line` added at the end of the text file `name` (program
// text, ".\name" or an absolute path), which is created when missing and emptied first when
// `replace` is set. Like ADD, one write of the whole line; a line break inside becomes a blank.
// False, with the file error status set, when the line could not be written.
bool AppendTextLine(std::string_view name, std::string_view line, bool replace = false);

}  // namespace merix::rt
