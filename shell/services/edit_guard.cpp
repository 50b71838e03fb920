// The edit guard's holder: a record hold taken with the flag on a file object of the guard's own.
// Its lock recovery is 0, because whether the holder runs is looked up first: a hold is taken
// over only from a process that has ended, never from one that runs.
#include "shell/services/edit_guard.h"

#include "dictionary/campos.h"
#include "runtime/data/errors.h"

namespace merix::services {
namespace {

bool FlagSet(const rt::FileDecl& file, int flag, const void* record) {
  return dictionary::ReadInteger(file, flag, record) != 0;
}

// Reads the stored record with the key values of `record` into `data`'s buffer.
bool ReadStored(const rt::FileDecl& file, rt::DataFile& data, void* buffer, const void* record) {
  file.copy(buffer, record);
  return data.Get(0);
}

}  // namespace

bool GuardHeldByLiveStation(const rt::FileDecl& file, std::string_view flag_field,
                            const void* record) {
  const int flag = file.FieldIndex(flag_field);
  if (!FlagSet(file, flag, record)) return false;
  std::shared_ptr<void> buffer = file.make_record();
  rt::DataFile data(file, buffer.get());
  if (!data.Open(rt::kReadOnly | rt::kDenyNone)) return true;  // as the list shows it
  if (!ReadStored(file, data, buffer.get(), record)) return false;
  if (!FlagSet(file, flag, buffer.get())) return false;
  const rt::HolderState holder = data.Holder();
  return holder != rt::HolderState::kDead &&
         !(holder == rt::HolderState::kNone && data.HoldsEndWithHolder());
}

EditGuardHold::EditGuardHold(const rt::FileDecl& file, std::string_view flag_field)
    : file_(file),
      flag_(file.FieldIndex(flag_field)),
      buffer_(file.make_record()),
      data_(file, buffer_.get()) {}

EditGuardHold::~EditGuardHold() {
  Release();
}

EditGuardHold::TakeResult EditGuardHold::Take(const void* record) {
  if (!data_.IsOpen()) {
    if (!data_.Open(rt::kSharedReadWrite)) return TakeResult::kFailed;
    data_.Send("RECOVER=0");
  }
  if (!ReadStored(file_, data_, buffer_.get(), record))
    return rt::ErrorCode() == rt::kRecordNotFound ? TakeResult::kNotInFile : TakeResult::kFailed;
  const rt::HolderState holder = data_.Holder();
  const bool flag = FlagSet(file_, flag_, buffer_.get());
  // A set flag is free only when its holder is known to have ended (or, on a server, when no one
  // holds it); a clear one unless another runs that holds the record.
  const bool free = holder == rt::HolderState::kDead ||
                    (!flag && holder != rt::HolderState::kLive) ||
                    (holder == rt::HolderState::kNone && data_.HoldsEndWithHolder());
  if (!free) return TakeResult::kRefused;
  data_.Hold();
  if (!ReadStored(file_, data_, buffer_.get(), record))
    return rt::ErrorCode() == rt::kRecordHeld ? TakeResult::kRefused : TakeResult::kFailed;
  dictionary::WriteInteger(file_, flag_, buffer_.get(), 1);
  if (data_.Put()) return TakeResult::kTaken;
  data_.Release();
  return TakeResult::kFailed;
}

void EditGuardHold::Release() {
  if (!data_.IsOpen()) return;
  if (data_.Held() && data_.Reget(data_.Position()) && FlagSet(file_, flag_, buffer_.get())) {
    dictionary::WriteInteger(file_, flag_, buffer_.get(), 0);
    (void)data_.Put();
  }
  data_.Close();  // lets go of the hold
}

}  // namespace merix::services
