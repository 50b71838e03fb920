#include "runtime/data/plain_file.h"

#include "runtime/data/storage.h"

namespace merix::rt {

bool PlainFile::Fail(const Status& s) {
  SetErrorStatus(s);
  return false;
}

bool PlainFile::Resolve() {
  std::string why;
  path_ = name_.empty() ? std::string() : ResolveDiskPath(name_, &why);
  if (path_.empty()) return Fail(Status::Error(kBadFileName, 0, why));
  return true;
}

}  // namespace merix::rt
