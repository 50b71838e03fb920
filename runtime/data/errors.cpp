/*
 * Keeps one Status per thread, which SetErrorStatus replaces whole, ClearErrorStatus resets and
 * the getters copy from, so one thread's failure never shows in another. StatusFromErrno only
 * builds a value; the getters see it once it is passed to SetErrorStatus.
 */
#include "runtime/data/errors.h"

#include <cerrno>
#include <cstring>

#include "runtime/core/locale.h"

namespace merix::rt {
namespace {
thread_local Status t_status;
}

Status StatusFromErrno(int e) {
  int code = kDriverError;
  switch (e) {
    case ENOENT:
      code = kFileNotFound;
      break;
    case ENOTDIR:
      code = 3;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      code = kAccessDenied;
      break;
    case EMFILE:
    case ENFILE:
      code = 4;
      break;
    case ENAMETOOLONG:
      code = kBadFileName;
      break;
    default:
      break;
  }
  // The errno stays in file_code even when several share a code: EROFS gives code 5 with file_code
  // EROFS.
  return Status::Error(code, e, std::strerror(e));
}

int ErrorCode() {
  return t_status.code;
}
std::string Error() {
  return std::string(core::FileErrorText(t_status.code));
}
int FileErrorCode() {
  return t_status.file_code;
}
std::string FileErrorText() {
  return t_status.file_text;
}

void SetErrorStatus(const Status& status) {
  t_status = status;
}
void ClearErrorStatus() {
  t_status.code = 0;
  t_status.file_code = 0;
  t_status.file_text.clear();
}

}  // namespace merix::rt
