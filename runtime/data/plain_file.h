// What text files and byte files share: the record buffer, the disk name (changeable before an
// OPEN) and its path on this system, and the error status of their operations.
#pragma once

#include <string>

#include "runtime/data/declaration.h"
#include "runtime/data/errors.h"

namespace merix::rt {

class PlainFile {
 public:
  PlainFile(const PlainFile&) = delete;
  PlainFile& operator=(const PlainFile&) = delete;

  // The disk name to use from the next OPEN on (the declaration's by default).
  void SetName(std::string disk_name) { name_ = std::move(disk_name); }
  const std::string& Name() const { return name_; }
  // CREATE: an empty file (an existing one is emptied).
  bool Create();
  // CLEAR: the record buffer as the struct is constructed.
  void Clear() { decl_.clear(record_); }

 protected:
  PlainFile(const FileDecl& decl, void* record)
      : decl_(decl), record_(record), name_(decl.disk_name) {}
  ~PlainFile() = default;

  bool Fail(const Status& s);
  // The disk name as a path of this system, into path_; 45 when it has no place here.
  bool Resolve();

  const FileDecl& decl_;
  void* record_;
  std::string name_;
  std::string path_;
};

}  // namespace merix::rt
