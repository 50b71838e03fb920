/*
 * Reads and appends text files whose record is one line, moving the text between the record's
 * field and the line through two small row adapters. Open checks the declaration and the path but
 * keeps no descriptor: each Add opens, writes, syncs and closes by itself. Reading has a stream of
 * its own, which Set opens at the first line and Next advances, so Set must come before Next.
 * AppendTextLine uses the same write without a declaration or an open file.
 */
#include "runtime/data/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/core/cp1252.h"
#include "runtime/data/storage.h"
#include "runtime/settings/file_replace.h"

namespace merix::rt {
namespace {

// `line` and a line end written at the end of the file at `path` in one write (created when
// missing, emptied first with `replace`); a line break inside becomes a blank. The status of a
// failure; `sync` waits until the line is on disk.
Status WriteLine(const std::string& path, std::string line, bool replace, bool sync) {
  // Each break character is replaced by itself, so "a\r\nb" is written as "a", two blanks and "b".
  for (auto& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  line += '\n';
  CreateWithFolderMode(path);  // a new file gets what its folder allows; the open says why not
  // O_APPEND makes the system place each write at the current end of the file, even when another
  // process has just extended it; a separate seek would leave a gap between the two steps.
  int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_APPEND), 0644);
  if (fd < 0) return StatusFromErrno(errno);
  ssize_t written = ::write(fd, line.data(), line.size());
  // Saved at once, since fsync and close may change errno.
  int e = errno;
  bool done = written == static_cast<ssize_t>(line.size()) && (!sync || ::fsync(fd) == 0);
  ::close(fd);
  if (done) return Status();
  // The saved errno belongs to the write alone, so it serves only when write returned -1. A short
  // count or a failed sync gets the general error.
  return written < 0 ? StatusFromErrno(e) : Status::Error(kDriverError, 0, "Escritura incompleta");
}

// Shows one line as a row: any column asked for gives the whole text. It holds a view, so the
// string behind it must live until the load has finished.
class LineIn final : public RowIn {
 public:
  explicit LineIn(std::string_view line) : line_(line) {}
  std::int64_t Int(int) const override { return 0; }
  double Real(int) const override { return 0; }
  std::string_view Text(int) const override { return line_; }

 private:
  std::string_view line_;
};

// Catches the text that a field's store function hands out, copied so that it can be used after
// that call returns.
class LineOut final : public RowOut {
 public:
  std::string line;
  void Int(int, std::int64_t) override {}
  void Real(int, double) override {}
  void Text(int, std::string_view v) override { line = v; }
};

bool SingleTextField(const FileDecl& d) {
  return d.fields.size() == 1 && d.fields[0].elements == 1 &&
         (d.fields[0].type == FieldType::kString || d.fields[0].type == FieldType::kCString);
}

}  // namespace

TextFile::TextFile(const FileDecl& decl, void* record) : PlainFile(decl, record) {}

TextFile::~TextFile() {
  Close();
}

bool TextFile::Open(int mode) {
  ClearErrorStatus();
  if (open_) return Fail(Status::Error(kFileAlreadyOpen));
  if (!SingleTextField(decl_)) return Fail(Status::Error(kRecordMismatch));
  if (!Resolve()) return false;
  const std::string& path = path_;
  CreateWithFolderMode(path);
  // Opened for writing only to create the file and learn at once whether it can be written; the
  // descriptor is closed again below.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    int e = errno;
    // Read-only opens of an existing file need no write access.
    if (!((mode & 0x0F) == kReadOnly && ::access(path.c_str(), R_OK) == 0))
      return Fail(StatusFromErrno(e));
  } else {
    ::close(fd);
  }
  open_ = true;
  mode_ = mode;
  return true;
}

void TextFile::Close() {
  if (reader_) std::fclose(reader_);
  reader_ = nullptr;
  open_ = false;
}

void TextFile::Set() {
  ClearErrorStatus();
  if (!open_) {
    Fail(Status::Error(kFileNotOpen));
    return;
  }
  // Calling Set again starts over on a fresh stream, at the first line of whatever file the path
  // names now.
  if (reader_) std::fclose(reader_);
  reader_ = std::fopen(path_.c_str(), "rbe");
  if (!reader_) Fail(StatusFromErrno(errno));
}

bool TextFile::Next() {
  ClearErrorStatus();
  if (!open_) return Fail(Status::Error(kFileNotOpen));
  if (!reader_) return Fail(Status::Error(kRecordNotAvailable));
  std::string line;
  int c;
  // Tells an empty line from the end of the file: "a\n\nb" gives "a", an empty record and "b",
  // although no line end follows "b", and only the fourth call fails.
  bool any = false;
  while ((c = std::fgetc(reader_)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!any) return Fail(Status::Error(kRecordNotAvailable));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::string text = core::TextLineToUtf8(line);
  const auto& f = decl_.fields[0];
  f.load(static_cast<char*>(record_) + f.offset, f, LineIn(text), 0);
  return true;
}

bool TextFile::Add() {
  ClearErrorStatus();
  if (!open_) return Fail(Status::Error(kFileNotOpen));
  if ((mode_ & 0x0F) == kReadOnly) return Fail(Status::Error(kAccessDenied));
  // Checked before anything is written, so a text that is too long leaves the file as it was.
  if (auto reason = TextTooLong(decl_, record_); !reason.empty())
    return Fail(Status::Error(kDriverError, 0, reason));
  const auto& f = decl_.fields[0];
  LineOut out;
  f.store(static_cast<const char*>(record_) + f.offset, f, out, 0);
  // A line break inside the text would split the record in two.
  Status status = WriteLine(path_, out.line, false, true);
  return status.ok() ? true : Fail(status);
}

std::int64_t TextFile::Records() {
  ClearErrorStatus();
  if (!open_) {
    Fail(Status::Error(kFileNotOpen));
    return 0;
  }
  // A separate stream, so counting does not move the place where Next reads.
  std::FILE* in = std::fopen(path_.c_str(), "rbe");
  if (!in) {
    Fail(StatusFromErrno(errno));
    return 0;
  }
  std::int64_t lines = 0;
  // Starting from a line end makes an empty file count 0. "a\nb" has one line end and a last
  // character other than '\n', which adds the unfinished line and gives 2, the same as "a\nb\n".
  int c, last = '\n';
  while ((c = std::fgetc(in)) != EOF) {
    if (c == '\n') ++lines;
    last = c;
  }
  if (last != '\n') ++lines;
  std::fclose(in);
  return lines;
}

bool AppendTextLine(std::string_view name, std::string_view line, bool replace) {
  std::string why;
  // An empty name is not resolved; it ends in the same bad-name error, with no reason text.
  std::string path = name.empty() ? std::string() : ResolveDiskPath(std::string(name), &why);
  if (path.empty()) {
    SetErrorStatus(Status::Error(kBadFileName, 0, why));
    return false;
  }
  // Not synced, unlike Add: success means that the system took the line, not that it is on disk
  // yet.
  Status status = WriteLine(path, std::string(line), replace, false);
  if (!status.ok()) SetErrorStatus(status);
  return status.ok();
}

}  // namespace merix::rt
