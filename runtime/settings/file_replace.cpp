#include "runtime/settings/file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "runtime/core/locale.h"
#include "runtime/settings/leftovers.h"

namespace merix::rt {
namespace fs = std::filesystem;

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string FailText(const char* what, const fs::path& path, int error) {
  return std::string(what) + " \"" + PathText(path) + "\": " + SystemErrorText(error) + ".";
}

std::optional<std::string> ReadDescriptor(int fd) {
  std::string content;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return content;
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

bool WriteAll(int fd, std::string_view content) {
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Opens and locks the file that `path` names now. A writer that waited for the lock while another
// replaced the file holds the lock of the old file; it notices and locks the new one.
// An owner-only file that is missing is made 0600 here, so that no other user can open it in the
// moment between its creation and its first write.
bool CreateOwnerOnly(const fs::path& path, int* error) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd.Get() < 0) {
    if (errno == EEXIST) return true;
    *error = errno;
    return false;
  }
  ::fchmod(fd.Get(), 0600);
  return true;
}

std::string OtherOwnerText(const fs::path& path) {
  return "El archivo \"" + PathText(path) +
         "\" pertenece a otro usuario: no se guarda en él ninguna contraseña.";
}

core::Outcome LockCurrentFile(const fs::path& path, int& fd_out, struct stat& info,
                              FileAccess access) {
  for (;;) {
    int created = 0;
    bool made = access == FileAccess::kOwnerOnly ? CreateOwnerOnly(path, &created)
                                                 : CreateWithFolderMode(path, &created);
    if (!made) return core::Outcome::Fail(FailText("No se pudo abrir el archivo", path, created));
    Descriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (fd.Get() < 0)
      return core::Outcome::Fail(FailText("No se pudo abrir el archivo", path, errno));
    int rc;
    do rc = ::flock(fd.Get(), LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
      return core::Outcome::Fail(FailText("No se pudo bloquear el archivo", path, errno));
    struct stat named;
    if (::fstat(fd.Get(), &info) != 0)
      return core::Outcome::Fail(FailText("No se pudo leer el archivo", path, errno));
    if (::stat(path.c_str(), &named) == 0 && named.st_dev == info.st_dev &&
        named.st_ino == info.st_ino) {
      fd_out = fd.Release();
      return {};
    }
  }
}

}  // namespace

// The reason of a failed system call, in Spanish where the user can act on it.
std::string SystemErrorText(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return std::string(core::FileErrorText(3));
    case EACCES:
    case EPERM:
      return std::string(core::FileErrorText(5));
    case EMFILE:
    case ENFILE:
      return std::string(core::FileErrorText(4));
    case ENOSPC:
      return "No queda espacio en el disco";
    case EDQUOT:
      return "Se agotó la cuota de disco del usuario";
    case EROFS:
      return "El disco es de sólo lectura";
    case ELOOP:
      return "Es un enlace a un archivo que no existe";
    default:
      return std::strerror(error);
  }
}

unsigned NewFileMode(const fs::path& folder) {
  struct stat info {};
  const fs::path where = folder.empty() ? fs::path(".") : folder;
  if (::stat(where.c_str(), &info) != 0) return 0600;
  return 0600u | (static_cast<unsigned>(info.st_mode) & 0060u);
}

unsigned NewFolderMode(const fs::path& folder) {
  struct stat info {};
  const fs::path where = folder.empty() ? fs::path(".") : folder;
  if (::stat(where.c_str(), &info) != 0) return 0700;
  return 0700u | (static_cast<unsigned>(info.st_mode) & 02070u);
}

bool CreateWithFolderMode(const fs::path& path, int* error) {
  const unsigned mode = NewFileMode(path.parent_path());
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (fd.Get() < 0) {
    int failure = errno;
    if (failure == EEXIST) {
      // A link to nothing would have the file made wherever it points, outside its folder.
      struct stat named {};
      if (::stat(path.c_str(), &named) == 0 || errno != ENOENT) return true;
      failure = ELOOP;
    }
    if (error) *error = failure;
    return false;
  }
  // The umask took bits from `mode`; the file gets what its folder allows.
  ::fchmod(fd.Get(), mode);
  return true;
}

void ApplyFolderMode(const fs::path& path) {
  ::chmod(path.c_str(), NewFileMode(path.parent_path()));
}

core::Outcome RestrictToOwner(const fs::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return core::Outcome::Fail(FailText("No se pudo leer el archivo", path, errno));
  }
  if (info.st_uid != ::geteuid()) return core::Outcome::Fail(OtherOwnerText(path));
  if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), 0600) != 0)
    return core::Outcome::Fail(FailText("No se pudo proteger el archivo", path, errno));
  return {};
}

std::optional<std::string> ReadWholeFile(const fs::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) return std::nullopt;
  return ReadDescriptor(fd.Get());
}

core::Outcome ReplaceFileLocked(const fs::path& named_path,
                                const std::function<std::string(const std::string&)>& edit,
                                FileAccess access) {
  // A link keeps pointing at the file it names: the file behind it is the one replaced.
  std::error_code ec;
  fs::path path = named_path;
  if (fs::is_symlink(named_path, ec)) path = fs::canonical(named_path, ec);
  if (path.empty())
    return core::Outcome::Fail(FailText("No se pudo abrir el archivo", named_path, ec.value()));
  int raw_fd = -1;
  struct stat info;
  if (core::Outcome locked = LockCurrentFile(path, raw_fd, info, access); !locked) return locked;
  Descriptor fd(raw_fd);  // the lock lasts until this closes, after the rename
  unsigned mode = info.st_mode & 07777;
  if (access == FileAccess::kOwnerOnly) {
    if (info.st_uid != ::geteuid()) return core::Outcome::Fail(OtherOwnerText(path));
    // Narrowed before the new content exists anywhere, so the old file's readers lose it first.
    if ((mode & 077) != 0 && ::fchmod(fd.Get(), 0600) != 0)
      return core::Outcome::Fail(FailText("No se pudo proteger el archivo", path, errno));
    mode = 0600;
  }

  std::optional<std::string> content = ReadDescriptor(fd.Get());
  if (!content) return core::Outcome::Fail(FailText("No se pudo leer el archivo", path, errno));
  std::string changed = edit(*content);
  if (changed == *content) return {};

  const ReplaceResult replaced = ReplaceFileContent(path, changed, mode);
  if (replaced) return {};
  if (replaced.failed == ReplaceResult::Step::kCreate)
    return core::Outcome::Fail(
        FailText("No se pudo escribir en la carpeta de", path, replaced.error));
  return core::Outcome::Fail(FailText("No se pudo guardar el archivo", path, replaced.error));
}

ReplaceResult ReplaceFileContent(const fs::path& path, std::string_view bytes,
                                 std::optional<unsigned> mode) {
  using Step = ReplaceResult::Step;
  // The temporary name carries this process's mark, so that a later run can tell a leftover of a
  // killed writer (SweepLeftovers) from the file of one still writing.
  fs::path temp_path;
  const int raw_fd = OpenTemporaryBeside(path, temp_path);
  if (raw_fd < 0) return {Step::kCreate, errno};
  const std::string temp_name = temp_path.string();
  Descriptor temp(raw_fd);
  const unsigned bits = mode ? *mode : NewFileMode(path.parent_path());
  bool written =
      ::fchmod(temp.Get(), bits) == 0 && WriteAll(temp.Get(), bytes) && ::fsync(temp.Get()) == 0;
  int error = errno;
  if (::close(temp.Release()) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && ::rename(temp_name.c_str(), path.c_str()) == 0) return {};
  const Step step = written ? Step::kRename : Step::kWrite;
  if (written) error = errno;
  ::unlink(temp_name.c_str());
  return {step, error};
}

}  // namespace merix::rt
