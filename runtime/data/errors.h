// The error status of the calling thread's last file operation: ERRORCODE, ERROR, FILEERRORCODE
// and FILEERROR. Every file operation clears it first and sets it when it fails; the texts are
// the runtime's Spanish file-error texts.
#pragma once

#include <string>
#include <string_view>

namespace merix::rt {

// Error codes of the file drivers.
enum FileError : int {
  kNoError = 0,
  kFileNotFound = 2,
  kAccessDenied = 5,
  kRecordNotAvailable = 33,
  kRecordNotFound = 35,
  kInvalidDataFile = 36,
  kFileNotOpen = 37,
  kDuplicateKey = 40,
  kRecordHeld = 43,
  kFileLocked = 32,
  kBadFileName = 45,
  kRebuildKeys = 46,
  kRecordMismatch = 47,
  kTransactionNotSaved = 48,
  kFileAlreadyOpen = 52,
  kTransactionActive = 56,
  kRollbackFailed = 65,
  kUnsupported = 80,
  kChangedByOther = 89,
  kDriverError = 90,
};

// What a failed operation leaves: the runtime's code and, from the storage engine, its own code
// and text (zero and empty when the engine had nothing to add).
struct Status {
  int code = 0;
  int file_code = 0;
  std::string file_text;
  bool ok() const { return code == 0; }
  static Status Error(int code, int file_code = 0, std::string file_text = {}) {
    return Status{code, file_code, std::move(file_text)};
  }
};

// The status of a failed system call on a plain file (errno).
Status StatusFromErrno(int error_number);

int ErrorCode();
std::string Error();  // the Spanish text of ErrorCode(); "" when it is 0
int FileErrorCode();
std::string FileErrorText();

// Sets the calling thread's status (drivers call these).
void SetErrorStatus(const Status& status);
void ClearErrorStatus();

}  // namespace merix::rt
