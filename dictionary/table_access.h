// `TableAccess`: how a procedure reaches a data file on its own thread. Each thread has one object
// per indexed data file, with its own record buffer, position and use count; `Access(decl)` gives
// the calling thread's object, built on its first use and released when the thread ends.
//
// The object counts the thread's uses of the file and opens it with the first (creating a missing
// file, retrying a denied open after the lock-recovery command, falling back to read-only), primes
// new records with the file's initial values and the next number of its numbered keys (adding the
// record at once so that nobody else takes the number), and validates records with the file's
// field rules (reglas_campos.h) before it adds or changes them; those writes are made for the
// file's TableRelations object (table_relations.h), the one way program code writes a record.
// Failures are shown through `ErroresGlobales()` with the numbered messages.
//
//   TableAccess& cli = Access(ClientesDecl());
//   cli.Open();
//   cli.PrepareInsert();            // Cod_Cliente 1 in an empty file, CATEGORIA_CLIENTE 10;
//                                   // the record is already in the file
//   cli.Buffer<ClientesRecord>().Nombre_Cliente = "Pérez";
//   Relations(ClientesDecl()).Insert();  // validates, then writes over the primed record
//   cli.Close();
//
// A copy file (`Copia_Ventas`) has an object of its own whose priming and validation go through
// the object of the file it copies. Relations between files and their rules are TableRelations'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dictionary/error_reporter.h"
#include "runtime/data/declaration.h"
#include "runtime/data/file.h"

namespace merix::dictionary {

// How Insert gives a record of a numbered file its numbers: the next ones, or those the buffer
// holds already (the default categories the program seeds with fixed codes).
enum class Codes { kNumbered, kAsGiven };

// Which message Update shows when another station changed the record after it was read.
enum class ChangedElsewhere {
  kNotice,       // 7: the record may have been changed
  kShowChanges,  // 8: the other station's record is shown now
};

class TableAccess {
 public:
  // `copied`: for a copy file, the same thread's object of the file it copies.
  TableAccess(const rt::FileDecl& decl, TableAccess* copied = nullptr);
  ~TableAccess();
  TableAccess(const TableAccess&) = delete;
  TableAccess& operator=(const TableAccess&) = delete;

  const rt::FileDecl& Decl() const { return decl_; }
  const std::string& Label() const { return decl_.label; }
  rt::DataFile& File() { return *file_; }
  void* Record() { return record_.get(); }
  // The record buffer as the file's struct; another struct throws std::logic_error.
  template <class Rec>
  Rec& Buffer() {
    rt::RequireRecord<Rec>(decl_);
    return *static_cast<Rec*>(record_.get());
  }
  TableAccess* Copied() const { return copied_; }

  // The open mode of the next first open (shared reading and writing) and the lock recovery.
  int open_mode = rt::kSharedReadWrite;
  int lock_recover = 10;

  // Counts one use, opening the file with the first; false (already shown) when it cannot be
  // opened, the use not counted then. Every open makes the record's fields and memos known to
  // the expression evaluator in the thread's current bind scope (BindFields).
  [[nodiscard]] bool Open();
  // Drops one use; the last closes the file.
  void Close();
  // Binds each field by its label ("VEN:Fecha", case-free) to the record buffer, so that filters
  // read the buffer in place: a DECIMAL reads as its exact decimal (VEN:MontoTotal 123.45), a
  // date as its day number, a memo as its text. A copy file's memos are left out.
  void BindFields();
  int UseCount() const { return uses_; }
  // The mode the file is open in: read-only after a denied write access (message 2), when
  // every write (priming, insert, change, delete) is refused with message 2 again. A file that
  // a procedure opens read-only itself just fails its writes.
  int OpenedMode() const { return opened_mode_; }

  // Primes a new record: clears the buffer (unless `keep_values`), sets the file's initial values
  // and, for a numbered file, takes the next numbers and adds the record at once, which is then
  // held for TableRelations::Insert or CancelInsert. False when it failed, already shown, and
  // nothing is held.
  [[nodiscard]] bool PrepareInsert(bool keep_values = false);
  // True while a primed record is in the file waiting for Insert or CancelInsert.
  bool Held() const { return held_.has_value(); }
  // Deletes the held record (the form was cancelled); false with message 13 pending on failure.
  [[nodiscard]] bool CancelInsert();

  // Reads the record whose values of key `key` (its index in the declaration, or its label) are
  // in the buffer. False when there is none; nothing is shown and the buffer stays as it was.
  [[nodiscard]] bool FetchByKey(int key);
  [[nodiscard]] bool FetchByKey(std::string_view key);
  // As FetchByKey, but clears the buffer when nothing is found.
  [[nodiscard]] bool FetchOrClear(int key);
  [[nodiscard]] bool FetchOrClear(std::string_view key);

  // The file's rule for one field (its index in the declaration), and every field in order
  // stopping at the first failure; with `messages`, a failure is shown (18, 19 or 20).
  [[nodiscard]] bool ValidateField(int field, bool messages = true);
  [[nodiscard]] bool ValidateRecord(bool messages = true);

  // ---- details only past this point ----------------------------------------------------------
 private:
  // The writes, for TableRelations alone: program code inserts, changes and deletes through it,
  // so that the relation rules always apply.
  friend class TableRelations;

  // Validates the record and adds it (writing over the held one after priming). False when
  // refused, already shown: a rule's message, 15 on a duplicate key, 4 on any other failure.
  // With Codes::kAsGiven the record goes in as it is: no numbers taken, no rules checked.
  [[nodiscard]] bool Insert(Codes codes = Codes::kNumbered);
  // Validates the record and writes it over the one read, inside a transaction (the caller's,
  // or one of its own). False when refused, already shown: a rule's message, 27 when no
  // transaction can be started, 7 or 8 when another station changed it (the buffer then holds
  // the other station's record), 31 on any other failure.
  [[nodiscard]] bool Update(ChangedElsewhere mode);
  // Deletes the current record; false on failure with message 13 pending
  // (ErroresGlobales().ShowPending()). Confirming first is TableRelations::Delete's.
  [[nodiscard]] bool Delete();

  bool OpenFile();
  // True, with message 2 shown, when the file (or the file it copies) is open read-only because
  // it could not be opened for writing: every write is refused with the message the open showed.
  bool WriteRefused();
  bool HasAutoNumber() const;
  bool PrimeThroughCopied(bool keep_values);
  struct NumberingFailure {
    MessageId id;
    MessageContext context;
  };
  std::optional<NumberingFailure> TakeNumbers();
  // Adds the record with the next numbers: a primed record keeps its number for a form and is
  // marked as such (deleted when its process ends before the form writes over it).
  enum class Priming { kPrimed, kFinal };
  bool NumberAndAdd(Priming priming);
  // The first unique key (in key order) whose values in the buffer another record already has,
  // other than the record at `except`; -1 when none.
  int DuplicatedKey(std::int64_t except);
  void ShowDuplicate(int key);
  bool ParentHas(std::string_view parent, std::string_view key, std::int64_t code);
  std::shared_ptr<void> SaveRecord() const;
  void RestoreRecord(const std::shared_ptr<void>& saved);

  const rt::FileDecl& decl_;
  TableAccess* copied_;
  std::shared_ptr<void> record_;
  std::unique_ptr<rt::DataFile> file_;
  int uses_ = 0;
  int opened_mode_ = rt::kSharedReadWrite;
  bool write_denied_ = false;             // opened read-only because writing was denied (message 2)
  std::optional<rt::FilePosition> held_;  // where the primed record is
};

// The calling thread's object of an indexed data file, built on first use. The declaration must
// be one of the program's (or outlive the thread); a text or byte file has none
// (std::invalid_argument).
TableAccess& Access(const rt::FileDecl& decl);
// The calling thread's object of the file with this label; nullptr for an unknown label.
TableAccess* AccessByLabel(std::string_view label);
// Closes and destroys every object of the calling thread, copies before the files they copy.
// The thread's end does it (por_hilo.h); names they bound for filters must not be used after.
void ReleaseThreadAccess();
// How many objects the calling thread has.
std::size_t ThreadAccessCount();

}  // namespace merix::dictionary
