/*
 * Creates or empties the disk file behind a record file. Each attempt clears the error status,
 * resolves the disk name to a path again and only then opens it; a failed step leaves its status
 * set.
 */
#include "runtime/data/plain_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/data/storage.h"
#include "runtime/settings/file_replace.h"

namespace merix::rt {

bool PlainFile::Fail(const Status& s) {
  SetErrorStatus(s);
  return false;
}

bool PlainFile::Resolve() {
  std::string why;
  path_ = name_.empty() ? std::string() : ResolveDiskPath(name_, &why);
  // An empty name skips the resolver and fails here without a reason.
  if (path_.empty()) return Fail(Status::Error(kBadFileName, 0, why));
  return true;
}

bool PlainFile::Create() {
  ClearErrorStatus();
  if (!Resolve()) return false;
  CreateWithFolderMode(path_);  // a new file gets what its folder allows; the open says why not
  int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(StatusFromErrno(errno));
  ::close(fd);
  return true;
}

}  // namespace merix::rt
