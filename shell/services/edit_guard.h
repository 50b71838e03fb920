// The edit guard of a record: a BYTE flag stored in the record, set to 1 while a station edits it,
// and beside it a hold on the record by the thread that set it, which says who holds the guard.
// A flag whose holder has ended (killed, the power went) is taken over at once; one whose holder
// runs, or one set with no holder known, refuses. On a database server a holder's hold ends with
// its connection, so there a set flag that no one holds is one whose holder has ended. The update
// form takes and releases the guard (update_form_parts.cpp); a browse asks GuardHeldByLiveStation
// of its highlighted row.
//
//   EditGuardHold guard(ComprasDecl(), "CMP:EnEdicion");
//   guard.Take(record);       // kTaken: the stored flag is 1 and held; kRefused: another
//   ...                       // station edits the record
//   guard.Release();          // the stored flag back to 0, the hold let go (also when destroyed)
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runtime/data/declaration.h"
#include "runtime/data/file.h"

namespace merix::services {

// Whether the record with the primary key values of `record` has its guard (the BYTE field
// `flag_field`) held by a station that runs: the stored flag is set and its holder runs, or was
// never known. False for a record that is gone or whose holder has ended.
bool GuardHeldByLiveStation(const rt::FileDecl& file, std::string_view flag_field,
                            const void* record);

// The hold that says who holds one record's guard, kept on a file object of its own so that
// nothing the form reads or writes lets go of it.
class EditGuardHold {
 public:
  EditGuardHold(const rt::FileDecl& file, std::string_view flag_field);
  ~EditGuardHold();
  EditGuardHold(const EditGuardHold&) = delete;
  EditGuardHold& operator=(const EditGuardHold&) = delete;

  enum class TakeResult {
    kTaken,      // held by this thread now: a free record, or a flag whose holder has ended
    kRefused,    // another station holds the guard (or the flag has no known holder)
    kNotInFile,  // no record has those key values
    kFailed,     // the record could not be read or held for another reason (error status set)
  };
  // Holds the record with the primary key values of `record` and sets its stored flag, inside the
  // caller's transaction (the hold and the flag go together). Only the flag is written: the
  // caller's record buffer is not.
  TakeResult Take(const void* record);
  // Clears the stored flag of the record held (wherever its key went since) and lets go of it.
  void Release();

 private:
  const rt::FileDecl& file_;
  int flag_;
  std::shared_ptr<void> buffer_;
  rt::DataFile data_;
};

}  // namespace merix::services
