// Replacing a set of files together through a note of the set; see file_set.h for the steps. The
// folder itself is locked (flock) while a set is replaced or completed, so two runs on one folder
// take turns, and a killed run's lock ends with it.
#include "runtime/settings/file_set.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "runtime/settings/file_replace.h"
#include "runtime/settings/leftovers.h"
#include "runtime/settings/paths.h"

namespace merix::rt {
namespace fs = std::filesystem;

// Named, not anonymous: the library is built as one unit with its neighbours.
namespace file_set {

constexpr std::string_view kNoteEnd = ".juego";

// The folder open and locked for the life of the object; Get() is -1 when it could not be.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      ::close(std::exchange(fd_, -1));
      return;
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  int Get() const { return fd_; }
  int Error() const { return error_ ? error_ : errno; }

 private:
  int fd_;
  int error_ = 0;
};

// A name the note may hold: one entry of the folder itself.
bool PlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\t\n\r") == std::string_view::npos;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A new temporary beside `target` holding `bytes`, flushed to disk, with the folder's mode for a
// new file. Its path, or empty with `error` set.
fs::path WriteTemporary(const fs::path& target, std::string_view bytes, int& error) {
  fs::path temp;
  const int fd = OpenTemporaryBeside(target, temp);
  if (fd < 0) {
    error = errno;
    return {};
  }
  bool ok = ::fchmod(fd, NewFileMode(target.parent_path())) == 0 && WriteAll(fd, bytes) &&
            ::fsync(fd) == 0;
  if (!ok) error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok) return temp;
  ::unlink(temp.c_str());
  return {};
}

// The pairs (temporary, file) a note holds; empty when it is not a note of ours.
std::vector<std::pair<std::string, std::string>> ReadNote(const fs::path& note) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const std::optional<std::string> text = ReadWholeFile(note);
  if (!text) return {};
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return {};  // a note is stored whole, or it is not ours
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return {};
    const std::string_view temp = line.substr(0, tab), name = line.substr(tab + 1);
    if (!PlainName(temp) || !PlainName(name)) return {};
    pairs.emplace_back(temp, name);
  }
  return pairs;
}

// Renames what is left of the note's temporaries over their files, then removes the note.
bool Complete(const fs::path& folder, const fs::path& note) {
  const auto pairs = ReadNote(note);
  if (pairs.empty()) return false;
  for (const auto& [temp, name] : pairs) {
    const fs::path from = folder / temp;
    if (::rename(from.c_str(), (folder / name).c_str()) != 0 && errno != ENOENT) return false;
  }
  return ::unlink(note.c_str()) == 0;
}

int CompleteLocked(const fs::path& folder) {
  int completed = 0;
  std::error_code ec;
  std::vector<fs::path> notes;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > kNoteEnd.size() + 1 && name.front() == '.' && name.ends_with(kNoteEnd) &&
        entry.is_regular_file(ec))
      notes.push_back(entry.path());
  }
  for (const fs::path& note : notes) completed += Complete(folder, note) ? 1 : 0;
  return completed;
}

std::string Reason(const char* what, const fs::path& path, int error) {
  return std::string(what) + " \"" + PathText(path) + "\": " + SystemErrorText(error) + ".";
}

}  // namespace file_set

int CompleteFileSets(const fs::path& folder) {
  file_set::FolderLock lock(folder);
  if (lock.Get() < 0) return 0;
  return file_set::CompleteLocked(folder);
}

FileSetResult ReplaceFileSet(const fs::path& folder, std::string_view set_name,
                             const std::vector<FileSetPart>& parts,
                             const std::function<void(FileSetStep, int)>& reached) {
  FileSetResult result;
  result.errors.resize(parts.size());
  auto fail_all = [&](const std::string& reason) {
    for (std::string& e : result.errors)
      if (e.empty()) e = reason;
    return result;
  };
  file_set::FolderLock lock(folder);
  if (lock.Get() < 0)
    return fail_all(file_set::Reason("No se pudo abrir la carpeta", folder, lock.Error()));
  file_set::CompleteLocked(folder);
  SweepLeftovers(folder, kReplacement);

  // 1. Every new content beside its file; a part that cannot be written leaves the old set.
  std::vector<fs::path> temps;
  bool written = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const fs::path target = folder / parts[i].name;
    int error = 0;
    fs::path temp = file_set::PlainName(parts[i].name)
                        ? file_set::WriteTemporary(target, parts[i].bytes, error)
                        : fs::path();
    if (temp.empty()) {
      result.errors[i] = file_set::Reason("No se pudo escribir", target, error ? error : EINVAL);
      written = false;
      break;
    }
    temps.push_back(std::move(temp));
  }
  auto drop_temps = [&] {
    for (const fs::path& t : temps) ::unlink(t.c_str());
  };
  if (!written) {
    drop_temps();
    return fail_all("No se reemplazó ninguno de los archivos del juego: los anteriores quedan.");
  }
  if (reached) reached(FileSetStep::kTemporariesWritten, -1);

  // 2. The note: from here on the set counts as replaced.
  std::string note_text;
  for (std::size_t i = 0; i < parts.size(); ++i)
    note_text += temps[i].filename().string() + "\t" + parts[i].name + "\n";
  std::string note_name = ".";
  note_name.append(set_name).append(file_set::kNoteEnd);
  const fs::path note = folder / note_name;
  if (const ReplaceResult r = ReplaceFileContent(note, note_text, std::nullopt); !r) {
    drop_temps();
    return fail_all(file_set::Reason("No se pudo guardar", note, r.error) +
                    " No se reemplazó ninguno de los archivos del juego.");
  }
  ::fsync(lock.Get());
  if (reached) reached(FileSetStep::kNoteStored, -1);

  // 3. The renames; one that fails leaves the note, for the next run to complete.
  bool renamed = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const fs::path target = folder / parts[i].name;
    if (::rename(temps[i].c_str(), target.c_str()) != 0) {
      result.errors[i] = file_set::Reason("No se pudo reemplazar", target, errno);
      renamed = false;
      continue;
    }
    if (reached) reached(FileSetStep::kRenamed, static_cast<int>(i));
  }
  if (!renamed) return result;
  ::unlink(note.c_str());
  ::fsync(lock.Get());
  if (reached) reached(FileSetStep::kNoteRemoved, -1);
  result.replaced = true;
  return result;
}

}  // namespace merix::rt
