// Loading a file (or a byte range of it) into the value, saving the value or a text to a file,
// and a file's size.
//
// A name is Windows-1252 text in the program's form; it is converted to UTF-8 and resolved by the
// runtime (".\name" is the data folder's file, a drive letter is refused) and used whole. A save
// that replaces a regular file writes a new file beside it and renames it over the old one, so a
// failed save leaves the old file as it was; other targets (a device, a file in a folder we may
// not write) are written in place. Appends write at the end of the file.
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/cp1252.h"
#include "runtime/settings/file_replace.h"
#include "runtime/settings/paths.h"
#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

namespace fs = std::filesystem;

namespace {

std::string_view TrimName(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  return detail::ClipView(name);
}

// Closes a descriptor when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int Get() const { return fd_; }
  // Closes now; false (errno set) when the system reports a failure of the earlier writes.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Writes everything; false with errno set when the system refuses.
bool WriteAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t written = ::write(fd, data, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    data += written;
    n -= static_cast<std::size_t>(written);
  }
  return true;
}

// Opens the file with `mode_flags` (append, or truncate to write in place) and writes the bytes.
bool WriteDirect(const fs::path& path, std::string_view bytes, int mode_flags, int& error,
                 bool& opened) {
  FileHandle fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode_flags, 0666));
  opened = fd.Get() >= 0;
  if (opened && WriteAll(fd.Get(), bytes.data(), bytes.size()) && fd.Close()) return true;
  error = errno;
  return false;
}

bool WriteInPlace(const fs::path& path, std::string_view bytes, int& error, bool& opened) {
  return WriteDirect(path, bytes, O_TRUNC, error, opened);
}

// Replaces the file through a temporary file beside it when the target is a regular file (or
// none) and its folder lets us make one; otherwise writes in place.
bool ReplaceFile(fs::path path, std::string_view bytes, int& error, bool& opened) {
  struct stat info;
  bool found = ::lstat(path.c_str(), &info) == 0;
  if (found && S_ISLNK(info.st_mode)) {
    std::error_code ec;
    fs::path target = fs::canonical(path, ec);
    if (ec) return WriteInPlace(path, bytes, error, opened);  // a dangling link: made through it
    path = target;
    found = ::stat(path.c_str(), &info) == 0;
  }
  std::optional<unsigned> mode;
  if (found) {
    if (!S_ISREG(info.st_mode)) return WriteInPlace(path, bytes, error, opened);
    mode = info.st_mode & 07777;
  }
  const rt::ReplaceResult replaced = rt::ReplaceFileContent(path, bytes, mode);
  if (replaced) return true;
  if (replaced.failed == rt::ReplaceResult::Step::kCreate &&
      (replaced.error == EACCES || replaced.error == EPERM || replaced.error == EROFS))
    return WriteInPlace(path, bytes, error, opened);
  opened = replaced.failed != rt::ReplaceResult::Step::kCreate;
  error = replaced.error;
  return false;
}

}  // namespace

// ---- Loading ----------------------------------------------------------------------------------

bool StringValue::AllocateUninitialized(long n) {
  ReleaseBuffer();
  length_ = 0;
  char* p = detail::AllocateBlock(n);
  if (p == nullptr) return false;
  buffer_ = p;
  capacity_ = n;
  return true;
}

bool StringValue::LoadFile(std::string_view name, double offset, long length, bool remove_bom) {
  Reset(true);
  const std::string_view trimmed = TrimName(name);
  const std::string shown(trimmed);
  const auto refuse = [this](const std::string& message) {
    SetWinErrorCode(0);
    ReportError("LoadFile", message, false);
    return false;
  };
  const auto fail = [this](const std::string& message, int error) {
    SetWinErrorCode(error);
    ReportError("LoadFile", message + ": " + WinErrorText(error), false);
    return false;
  };
  if (trimmed.empty()) return refuse("Cannot load the file, the name is blank.");
  const rt::ResolvedPath resolved = rt::ResolvePath(core::Cp1252ToUtf8(trimmed));
  if (!resolved) return refuse(core::Utf8ToCp1252(resolved.error));

  struct stat info;
  if (::stat(resolved.path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      return refuse("Cannot load the file, the file [" + shown + "] does not exist.");
    return fail("Error loading the file, could not open " + shown, errno);
  }
  // A FIFO or a device would block the read or never end: only regular files are read.
  if (!S_ISREG(info.st_mode))
    return refuse("Error loading the file, " + shown + " is not a regular file.");
  FileHandle fd(::open(resolved.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.Get() < 0) return fail("Error loading the file, could not open " + shown, errno);
  if (::fstat(fd.Get(), &info) != 0)
    return fail("Error loading the file, could not open " + shown, errno);
  if (!S_ISREG(info.st_mode))
    return refuse("Error loading the file, " + shown + " is not a regular file.");

  const long long size = info.st_size;
  if (size == 0)
    return refuse("Error loading the file, the file size is zero. no data to read (" + shown +
                  ").");
  // The range: a negative offset counts from the end, and one beyond the start of the file reads
  // from the start; a length limits what the offset leaves.
  const double whole = std::trunc(offset);
  long long start = 0;
  long long available = size;
  if (whole > 0) {
    start = whole >= static_cast<double>(size) ? size : static_cast<long long>(whole);
    available = size - start;
  } else if (whole < 0 && -whole < static_cast<double>(size)) {
    available = static_cast<long long>(-whole);
    start = size - available;
  }
  if (length > 0 && length < available) available = length;
  if (available <= 0)
    return refuse("Error loading the file, the offset is greater than the file length.");
  if (available > static_cast<long long>(LONG_MAX)) available = LONG_MAX;
  EOF_ = start + available >= size ? 1 : 0;
  BASE64 = 0;

  const auto n = static_cast<long>(available);
  if (!AllocateUninitialized(n)) return refuse("Error loading the file, not enough memory to load");
  long done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd.Get(), buffer_ + done, static_cast<std::size_t>(n - done),
                                static_cast<off_t>(start + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      length_ = 0;
      return fail("Error loading the file, the ReadFile API failed", error);
    }
    if (got == 0) {  // the file shrank under us: the value is what there was
      EOF_ = 1;
      break;
    }
    done += static_cast<long>(got);
  }
  length_ = done;
  BYTES = done;
  RemoveBOM(remove_bom);
  return true;
}

// ---- Saving -----------------------------------------------------------------------------------

bool StringValue::SaveFile(std::string_view name, bool append) {
  const long n = length_;
  return SaveFile(name, n, buffer_, append, n > 0 ? n : -1);
}

bool StringValue::SaveFile(std::string_view text, std::string_view name, bool append) {
  const auto n = static_cast<long>(text.size());
  return SaveFile(name, n, text.data(), append, n > 0 ? n : -1);
}

bool StringValue::SaveFile(std::string_view name, long length, const void* address, bool append,
                           long count) {
  const std::string_view trimmed = TrimName(name);
  const std::string shown(trimmed);
  if (trimmed.empty()) {
    SetWinErrorCode(0);
    ReportError("SaveFile", "Cannot save the file, the file name passed is blank.", false);
    return false;
  }
  const rt::ResolvedPath resolved = rt::ResolvePath(core::Cp1252ToUtf8(trimmed));
  if (!resolved) {
    SetWinErrorCode(0);
    ReportError("SaveFile", core::Utf8ToCp1252(resolved.error), false);
    return false;
  }
  // Never more bytes than were given.
  long n = count > 0 ? count : (count == 0 ? length : 0);
  if (address == nullptr || length < 0) n = 0;
  n = std::min(n, length);
  const std::string_view bytes(static_cast<const char*>(address), static_cast<std::size_t>(n));
  int error = 0;
  bool opened = false;
  const bool saved = append ? WriteDirect(resolved.path, bytes, O_APPEND, error, opened)
                            : ReplaceFile(resolved.path, bytes, error, opened);
  if (saved) return true;
  SetWinErrorCode(error);
  const std::string message =
      opened ? "Failed to save the file, WriteFile failed to write to " + shown
             : "Could not save the file, the CreateFile API failed to create " + shown;
  ReportError("SaveFile", message + ": " + WinErrorText(error), false);
  return false;
}

// ---- Size -------------------------------------------------------------------------------------

double StringValue::FileSize(std::string_view name) {
  const std::string_view trimmed = TrimName(name);
  if (trimmed.empty()) return -1;
  const rt::ResolvedPath resolved = rt::ResolvePath(core::Cp1252ToUtf8(trimmed));
  if (!resolved) return -1;
  struct stat info;
  const std::string pattern = resolved.path.filename().string();
  if (pattern.find_first_of("*?") == std::string::npos) {
    return ::stat(resolved.path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) : -1;
  }
  // A pattern: the first matching name in name order, as case-free as the resolver's names.
  std::error_code ec;
  std::vector<fs::path> matches;
  for (const fs::directory_entry& entry : fs::directory_iterator(resolved.path.parent_path(), ec)) {
    if (::fnmatch(pattern.c_str(), entry.path().filename().c_str(), FNM_PERIOD | FNM_CASEFOLD) == 0)
      matches.push_back(entry.path());
  }
  std::sort(matches.begin(), matches.end());
  for (const fs::path& match : matches) {
    if (::stat(match.c_str(), &info) == 0) return static_cast<double>(info.st_size);
  }
  return -1;
}

}  // namespace merix::strings
