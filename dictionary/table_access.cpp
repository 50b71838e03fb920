// The thread's objects, opening and closing by use counts, reads by key and field validation. The
// writing operations (priming, insert, change, delete) are in table_access_write.cpp.
#include "dictionary/table_access.h"

#include <stdexcept>
#include <vector>

#include "dictionary/actualizacion.h"
#include "dictionary/archivos.h"
#include "dictionary/campos.h"
#include "dictionary/error_reporter.h"
#include "dictionary/reglas_campos.h"
#include "runtime/data/errors.h"
#include "runtime/data/expression_bindings.h"
#include "runtime/threads/context.h"

namespace merix::dictionary {
namespace {

// The calling thread's objects, in the order they were first used.
struct ThreadTables {
  // Held by pointer so that an object keeps its address when the vector grows; callers and copy
  // objects hold on to those addresses.
  std::vector<std::unique_ptr<TableAccess>> objects;
  ~ThreadTables() {
    // Copies refer to the objects of the files they copy: release the later ones first.
    while (!objects.empty()) objects.pop_back();
  }
};

// Compares the declaration's address, not its label, so two declarations with the same label would
// get separate objects.
TableAccess* Find(ThreadTables& tables, const rt::FileDecl& decl) {
  for (auto& object : tables.objects)
    if (&object->Decl() == &decl) return object.get();
  return nullptr;
}

}  // namespace

// The record buffer is made before the DataFile that is given its address. Members are destroyed
// in reverse order, so the DataFile also goes before the buffer.
TableAccess::TableAccess(const rt::FileDecl& decl, TableAccess* copied)
    : decl_(decl), copied_(copied), record_(decl.make_record()) {
  if (decl.driver != rt::DriverKind::kIndexed)
    throw std::invalid_argument("sin acceso por claves para " + decl.label);
  file_ = std::make_unique<rt::DataFile>(decl_, record_.get());
}

TableAccess::~TableAccess() = default;

TableAccess& Access(const rt::FileDecl& decl) {
  auto& tables = rt::CurrentThread().Slot<ThreadTables>();
  if (TableAccess* found = Find(tables, decl)) return *found;
  TableAccess* copied = nullptr;
  const DataFileEntry* entry = FindDataFile(decl.label);
  // The copied file's object is obtained before this one is added, so it stands earlier in the
  // list; releasing from the back depends on that order. A declaration that merely shares a label
  // with a known file is not linked to a copied object.
  if (entry && entry->decl == &decl && entry->copy_of) copied = &Access(*entry->copy_of);
  tables.objects.push_back(std::make_unique<TableAccess>(decl, copied));
  return *tables.objects.back();
}

void ReleaseThreadAccess() {
  auto& objects = rt::CurrentThread().Slot<ThreadTables>().objects;
  while (!objects.empty()) objects.pop_back();
}

std::size_t ThreadAccessCount() {
  return rt::CurrentThread().Slot<ThreadTables>().objects.size();
}

TableAccess* AccessByLabel(std::string_view label) {
  const DataFileEntry* entry = FindDataFile(label);
  // Text and byte files give nullptr here, where Access would throw for them.
  if (!entry || entry->decl->driver != rt::DriverKind::kIndexed) return nullptr;
  return &Access(*entry->decl);
}

// ---- opening ---------------------------------------------------------------------------------

bool TableAccess::Open() {
  // The count rises only after a successful open. The fields are bound again even when the file
  // was already open, because the current bind scope may differ from that of the earlier use.
  if (uses_ == 0 && !OpenFile()) return false;
  ++uses_;
  BindFields();
  return true;
}

void TableAccess::BindFields() {
  for (const rt::FieldDecl& f : decl_.fields) {
    // Array fields and fields without a binding are skipped.
    if (!f.bind || f.elements != 1) continue;
    // A copy's memos are not known by name: filters read them through the file it copies.
    if (f.type == rt::FieldType::kMemo && copied_) continue;
    rt::Bind(f.label, rt::FieldAccessor(f, record_.get()));
  }
}

void TableAccess::Close() {
  // A Close without a matching Open is ignored, so the count cannot go below zero.
  if (uses_ == 0) return;
  if (--uses_ == 0) file_->Close();
}

// Tries to open the file and, on a failure it has a remedy for, applies the remedy and tries
// again. Denied access first gets the lock recovery, then a read-only open; a missing file is
// created; damaged keys are rebuilt. The flags keep a remedy from repeating, so an error that
// persists ends in kOpenFailed.
bool TableAccess::OpenFile() {
  int mode = open_mode;
  bool recovered = false, created = false, rebuilt = false;
  ErrorReporter& errors = ErroresGlobales();
  // Each remedy is tried once, so the loop ends after at most four attempts.
  for (;;) {
    // An already open file counts as success. The write is marked as denied only if the mode had
    // to change, so a caller who asked for read-only from the start is not marked.
    if (OpenWithUpgrade(*file_, mode) || rt::ErrorCode() == rt::kFileAlreadyOpen) {
      opened_mode_ = mode;
      write_denied_ = mode != open_mode;
      return true;
    }
    MessageContext failure = MessageContext::ForFile(Label());
    switch (failure.error_code) {
      case rt::kAccessDenied:
        if (!recovered) {
          recovered = true;
          file_->Send("Recover=" + std::to_string(lock_recover));
          continue;
        }
        if ((mode & 0x0F) != rt::kReadOnly) {
          errors.Show(MessageId::kWriteDenied, failure);
          // Replaces the access part in the low four bits and keeps the high four as the caller
          // set them. When the low part is already read-only there is nothing left to fall back
          // to.
          mode = (mode & 0xF0) | rt::kReadOnly;
          continue;
        }
        break;
      case rt::kFileNotFound:
        if (created) break;
        created = true;
        if (file_->Create()) continue;
        // The context is built afresh so that it describes the failed creation and not the earlier
        // failed open.
        errors.Show(MessageId::kCreateFailed, MessageContext::ForFile(Label()));
        return false;
      case rt::kRebuildKeys:
        if (rebuilt) break;
        rebuilt = true;
        errors.Show(MessageId::kInvalidKey, failure);
        if (file_->Build()) continue;
        errors.Show(MessageId::kKeyNotRebuilt, MessageContext::ForFile(Label()));
        return false;
      default:
        break;
    }
    errors.Show(MessageId::kOpenFailed, failure);
    return false;
  }
}

bool TableAccess::WriteRefused() {
  // The mark survives closing, so it counts only while the object has uses. A copy is refused as
  // well when the file it copies was denied.
  auto denied = [](const TableAccess& t) { return t.uses_ > 0 && t.write_denied_; };
  if (!denied(*this) && !(copied_ && denied(*copied_))) return false;
  // Set before the context is built, since no file operation has failed at this point to leave an
  // error behind.
  rt::SetErrorStatus(rt::Status::Error(rt::kAccessDenied));
  ErroresGlobales().Show(MessageId::kWriteDenied, MessageContext::ForFile(Label()));
  return true;
}

// ---- reading by key --------------------------------------------------------------------------

bool TableAccess::FetchByKey(int key) {
  return file_->Get(key);
}

bool TableAccess::FetchByKey(std::string_view key) {
  return FetchByKey(decl_.KeyIndex(key));
}

bool TableAccess::FetchOrClear(int key) {
  if (FetchByKey(key)) return true;
  file_->Clear();
  return false;
}

bool TableAccess::FetchOrClear(std::string_view key) {
  return FetchOrClear(decl_.KeyIndex(key));
}

// ---- validation ------------------------------------------------------------------------------

namespace {

void ShowRuleFailure(const RuleFailure& failure, const std::string& file) {
  MessageContext c;
  c.file = file;
  c.field = failure.field;
  c.message = failure.text;
  ErroresGlobales().Show(failure.message, c);
}

}  // namespace

// The lookup passed to CheckField runs only for must-exist rules and reads through the parent's
// object on this same thread.
bool TableAccess::ValidateField(int field, bool messages) {
  // A copy's fields carry the copied file's rules (reglas_campos.h maps them by label).
  auto failure = CheckField(decl_, field, record_.get(),
                            [this](std::string_view parent, std::string_view key,
                                   std::int64_t code) { return ParentHas(parent, key, code); });
  if (failure && messages) ShowRuleFailure(*failure, Label());
  return !failure;
}

bool TableAccess::ValidateRecord(bool messages) {
  for (int i = 0; i < static_cast<int>(decl_.fields.size()); ++i)
    if (!ValidateField(i, messages)) return false;
  return true;
}

// Looks the code up in the parent's own buffer, which a form may be using, so the contents are
// saved first and put back before returning. The code goes into the first field of the key and the
// other fields stay cleared. Open and Close are paired, so a parent already in use stays open. An
// unknown file or key, or a failed open, counts as not found.
bool TableAccess::ParentHas(std::string_view parent, std::string_view key, std::int64_t code) {
  TableAccess* other = AccessByLabel(parent);
  if (!other) return false;
  int k = other->decl_.KeyIndex(key);
  if (k < 0 || other->decl_.keys[static_cast<std::size_t>(k)].parts.empty()) return false;
  if (!other->Open()) return false;
  auto saved = other->SaveRecord();
  other->file_->Clear();
  WriteInteger(other->decl_, other->decl_.keys[static_cast<std::size_t>(k)].parts.front().field,
               other->record_.get(), code);
  bool found = other->file_->Get(k);
  other->RestoreRecord(saved);
  other->Close();
  return found;
}

// ---- helpers ---------------------------------------------------------------------------------

std::shared_ptr<void> TableAccess::SaveRecord() const {
  auto saved = decl_.make_record();
  // The record's type is not known here, so the declaration's own copy function does the copying.
  decl_.copy(saved.get(), record_.get());
  return saved;
}

void TableAccess::RestoreRecord(const std::shared_ptr<void>& saved) {
  decl_.copy(record_.get(), saved.get());
}

bool TableAccess::HasAutoNumber() const {
  for (const auto& key : decl_.keys)
    if (key.auto_number != rt::AutoNumber::kNone) return true;
  return false;
}

int TableAccess::DuplicatedKey(std::int64_t except) {
  auto saved = SaveRecord();
  int found = -1;
  for (int k = 0; k < static_cast<int>(decl_.keys.size()) && found < 0; ++k) {
    if (!decl_.keys[static_cast<std::size_t>(k)].unique) continue;
    // A successful Get overwrites the buffer, so it is restored after each key and the next one is
    // tested with the caller's values. A hit at `except` is the record itself: when a record is
    // changed without touching its key, it finds itself and is not a duplicate.
    if (file_->Get(k) && file_->Position().position != except) found = k;
    RestoreRecord(saved);
  }
  return found;
}

void TableAccess::ShowDuplicate(int key) {
  MessageContext c = MessageContext::ForFile(Label());
  // With -1 the message goes out without naming a key; otherwise the key's description is used, or
  // its label when that is empty.
  if (key >= 0) {
    const rt::KeyDecl& k = decl_.keys[static_cast<std::size_t>(key)];
    c.message = k.description.empty() ? k.label : k.description;
  }
  ErroresGlobales().Show(MessageId::kDuplicateKey, c);
}

}  // namespace merix::dictionary
