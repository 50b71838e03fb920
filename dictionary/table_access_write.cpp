// TableAccess's writing operations: priming a new record with its initial values and numbers,
// insert, change and delete.
#include <limits>
#include <string>

#include "dictionary/campos.h"
#include "dictionary/error_reporter.h"
#include "dictionary/reglas_campos.h"
#include "dictionary/table_access.h"
#include "runtime/core/clock.h"
#include "runtime/core/locale.h"
#include "runtime/data/errors.h"
#include "runtime/data/transaction.h"

namespace merix::dictionary {
namespace {

constexpr int kNumberingAttempts = 3;

// The largest value a numbered field can hold.
std::int64_t MaxOf(const rt::FieldDecl& f) {
  switch (f.type) {
    case rt::FieldType::kByte:
      return std::numeric_limits<std::uint8_t>::max();
    case rt::FieldType::kShort:
      return std::numeric_limits<std::int16_t>::max();
    case rt::FieldType::kUShort:
      return std::numeric_limits<std::uint16_t>::max();
    case rt::FieldType::kULong:
      return std::numeric_limits<std::uint32_t>::max();
    case rt::FieldType::kDecimal: {
      std::int64_t max = 1;  // 2n-1 digits, counted in units of the last place
      for (int i = 0; i < 2 * f.size - 1 && i < 18; ++i) max *= 10;
      return max - 1;
    }
    case rt::FieldType::kReal:
      return std::int64_t{1} << 53;
    default:
      return std::numeric_limits<std::int32_t>::max();
  }
}

bool SameValue(const rt::FileDecl& decl, int field, const void* a, const void* b) {
  return core::Upper(ReadText(decl, field, a)) == core::Upper(ReadText(decl, field, b));
}

}  // namespace

// ---- priming ---------------------------------------------------------------------------------

bool TableAccess::PrepareInsert(bool keep_values) {
  if (WriteRefused()) return false;
  if (copied_) return PrimeThroughCopied(keep_values);
  held_.reset();
  if (!keep_values) file_->Clear();
  PrimeInitialValues(decl_, record_.get(), core::Today());
  if (!HasAutoNumber()) return true;
  return NumberAndAdd(Priming::kPrimed);
}

bool TableAccess::PrimeThroughCopied(bool keep_values) {
  TableAccess& original = *copied_;
  held_.reset();
  auto saved = original.SaveRecord();
  if (keep_values) decl_.copy(original.record_.get(), record_.get());
  bool ok = original.PrepareInsert(keep_values);
  if (ok) {
    decl_.copy(record_.get(), original.record_.get());
    if (original.held_) {
      // The copy holds the new record from now on: its own file is placed on it, so that its
      // Insert writes over it and its CancelInsert deletes it.
      rt::FilePosition where = *original.held_;
      original.held_.reset();
      auto mine = SaveRecord();
      if (file_->Reget(where)) held_ = where;
      RestoreRecord(mine);
    }
  }
  original.RestoreRecord(saved);
  return ok;
}

// Takes the next number of every numbered key into the buffer; on failure, the message to show.
std::optional<TableAccess::NumberingFailure> TableAccess::TakeNumbers() {
  for (int k = 0; k < static_cast<int>(decl_.keys.size()); ++k) {
    const rt::KeyDecl& key = decl_.keys[static_cast<std::size_t>(k)];
    if (key.auto_number == rt::AutoNumber::kNone || key.parts.empty()) continue;
    const int numbered = key.parts.back().field;
    const rt::FieldDecl& field = decl_.fields[static_cast<std::size_t>(numbered)];
    auto saved = SaveRecord();
    bool found;
    if (key.auto_number == rt::AutoNumber::kLast) {
      file_->Set(k);
      found = file_->Previous();
    } else {
      // The last record whose other components equal the new record's.
      WriteInteger(decl_, numbered, record_.get(), MaxOf(field));
      file_->SetAt(k);
      found = file_->Previous();
    }
    if (!found && rt::ErrorCode() != rt::kRecordNotAvailable &&
        rt::ErrorCode() != rt::kRecordNotFound) {
      NumberingFailure failure{MessageId::kReadFailed, MessageContext::ForFile(Label())};
      RestoreRecord(saved);
      return failure;
    }
    std::int64_t last = 0;
    if (found) {
      last = ReadInteger(decl_, numbered, record_.get());
      for (std::size_t p = 0; p + 1 < key.parts.size(); ++p)
        if (!SameValue(decl_, key.parts[p].field, record_.get(), saved.get())) last = 0;
    }
    RestoreRecord(saved);
    if (last >= MaxOf(field)) {
      // The field is full: wrapping round would hand out numbers already in use.
      NumberingFailure full{MessageId::kAddFailed, MessageContext::ForFile(Label())};
      full.context.error_text = "el número siguiente no cabe en el campo " + field.label +
                                " (máximo " + std::to_string(MaxOf(field)) + ")";
      return full;
    }
    WriteInteger(decl_, numbered, record_.get(), last + 1);
  }
  return std::nullopt;
}

// The highest numbers are read and the record added under the data set's writer lock, so that no
// other station or thread adds a record in between: stations never take the same number. A
// message is shown only once the lock is let go, so that nobody waits on the files while the user
// reads it.
bool TableAccess::NumberAndAdd(Priming priming) {
  for (;;) {
    MessageContext failure;
    for (int attempt = 0; attempt < kNumberingAttempts; ++attempt) {
      std::optional<NumberingFailure> refused;
      bool added = false;
      bool ok = file_->Atomically([&] {
        refused = TakeNumbers();
        if (refused) return false;
        added = priming == Priming::kPrimed ? file_->AddPrimed() : file_->Add();
        return added;
      });
      if (refused) {
        ErroresGlobales().Show(refused->id, refused->context);
        return false;
      }
      if (ok) {
        held_ = file_->Position();
        return true;
      }
      failure = MessageContext::ForFile(Label());
      if (added || failure.error_code != rt::kDuplicateKey) continue;
      // A duplicate on a key that is not numbered cannot go away by numbering again.
      int key = DuplicatedKey(0);
      if (key >= 0 &&
          decl_.keys[static_cast<std::size_t>(key)].auto_number == rt::AutoNumber::kNone) {
        ShowDuplicate(key);
        return false;
      }
    }
    if (ErroresGlobales().Show(MessageId::kAutoNumberFailed, failure) != Answer::kYes) return false;
  }
}

bool TableAccess::CancelInsert() {
  if (!held_) return true;
  rt::FilePosition where = *held_;
  held_.reset();
  auto saved = SaveRecord();
  bool ok = file_->Reget(where) && file_->Delete();
  if (!ok) ErroresGlobales().SetPending(MessageId::kDeleteFailed, MessageContext::ForFile(Label()));
  RestoreRecord(saved);
  return ok;
}

// ---- insert, change, delete ------------------------------------------------------------------

bool TableAccess::Insert(Codes codes) {
  if (WriteRefused()) return false;
  const bool as_given = codes == Codes::kAsGiven;
  if (!as_given && !ValidateRecord(true)) return false;
  bool ok;
  std::int64_t except = 0;
  if (held_) {
    // Write the form's values over the primed record, wherever the file was moved since.
    except = held_->position;
    auto values = SaveRecord();
    ok = file_->Reget(*held_);
    RestoreRecord(values);
    ok = ok && file_->PutPrimed();
    if (ok) held_.reset();
  } else if (HasAutoNumber() && !as_given) {
    if (!NumberAndAdd(Priming::kFinal)) return false;
    held_.reset();
    return true;
  } else {
    ok = file_->Add();
  }
  if (ok) return true;
  MessageContext failure = MessageContext::ForFile(Label());
  if (failure.error_code == rt::kDuplicateKey) {
    ShowDuplicate(DuplicatedKey(except));
  } else {
    ErroresGlobales().Show(MessageId::kAddFailed, failure);
  }
  return false;
}

bool TableAccess::Update(ChangedElsewhere mode) {
  if (WriteRefused()) return false;
  if (!ValidateRecord(true)) return false;
  ErrorReporter& errors = ErroresGlobales();
  // A change is never written outside a transaction: inside the caller's when it runs one.
  rt::Transaction t;
  if (!t.Started()) {
    errors.Show(MessageId::kTransactionFailed, MessageContext::ForFile(Label()));
    return false;
  }
  if (file_->Put()) {
    if (t.Commit()) return true;
    errors.Show(MessageId::kUpdateFailed, MessageContext::ForFile(Label()));
    return false;
  }
  MessageContext failure = MessageContext::ForFile(Label());
  t.Rollback();
  if (failure.error_code == rt::kChangedByOther) {
    errors.Show(mode == ChangedElsewhere::kNotice ? MessageId::kChangedElsewhere
                                                  : MessageId::kChangedElsewhereShown,
                failure);
    file_->Watch();
    // The other station's record comes into the buffer. When it deleted the record meanwhile
    // there is nothing to show, and the buffer keeps what the user typed.
    static_cast<void>(file_->Reget(file_->Position()));
  } else if (failure.error_code == rt::kDuplicateKey) {
    // As an insert says it: the key the change would duplicate, not the driver's own words.
    ShowDuplicate(DuplicatedKey(file_->Position().position));
  } else {
    errors.Show(MessageId::kUpdateFailed, failure);
  }
  return false;
}

bool TableAccess::Delete() {
  if (WriteRefused()) return false;
  std::int64_t position = file_->Position().position;
  if (!file_->Delete()) {
    ErroresGlobales().SetPending(MessageId::kDeleteFailed, MessageContext::ForFile(Label()));
    return false;
  }
  if (held_ && held_->position == position) held_.reset();
  return true;
}

}  // namespace merix::dictionary
