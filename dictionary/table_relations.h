// `TableRelations`: a data file together with the files related to it. Each thread has one object
// per indexed data file (beside its TableAccess). The object opens and closes the file with every
// file its relations lead to, and changes and deletes the file's records under the integrity
// rules of the relation table: a deletion is refused while a related record names the record
// (Restrict, message 36), and a change of a linking code is written into the related records
// (Cascade) or refused (Restrict, message 37), all inside one transaction, so that a refusal or
// a failure part-way leaves every file as it was. Program code inserts, changes and deletes
// records only through these objects.
//
//   TableRelations& iva = Relations(CategIVADecl());
//   iva.OpenAll();                 // CategIVA and the files its relations lead to
//   ... read category 1 into iva.Access()'s buffer ...
//   iva.Delete(true);              // asks 11; refused with 36 naming "Clientes" while a
//                                  // customer uses it
//   iva.CloseAll();
//
// The relation table itself is RelationTable(); the per-file access is table_access.h.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "dictionary/table_access.h"
#include "runtime/data/declaration.h"

namespace merix::dictionary {

// What a change of the linking code, or a deletion, does to the related records.
enum class RelationRule { kNone = 0, kClear = 1, kRestrict = 2, kCascade = 3 };

// One relation of the table: `file`'s field `field` is held by `related_field` of `related`,
// found through `related_key`. A relation without rules has only the two files.
struct RelationEntry {
  std::string_view file;
  std::string_view field;
  std::string_view related;
  std::string_view related_field;
  std::string_view related_key;
  RelationRule update = RelationRule::kNone;
  RelationRule remove = RelationRule::kNone;
};

// Every relation of the dictionary: first those with rules, in the order they apply, then those
// that only open the related file with the file.
const std::vector<RelationEntry>& RelationTable();

class TableRelations {
 public:
  // `copied`: for a copy file, the same thread's object of the file it copies, whose rules a
  // change or deletion through the copy obeys (they are the same records).
  explicit TableRelations(TableAccess& access, TableRelations* copied = nullptr);
  ~TableRelations();
  TableRelations(const TableRelations&) = delete;
  TableRelations& operator=(const TableRelations&) = delete;

  TableAccess& Access() { return access_; }
  const rt::FileDecl& Decl() const { return access_.Decl(); }
  TableRelations* Copied() const { return copied_; }

  // The file's relations, declared the first time they are needed.
  struct Relation {
    const RelationEntry* entry = nullptr;
    TableRelations* related = nullptr;
    int field = -1;          // the linking field in this file
    int related_field = -1;  // and in the related file
    int related_key = -1;
  };
  const std::vector<Relation>& List();

  // Opens the file alone now, counting one use; an OpenAll that follows counts no second use of
  // it, so that ForceOpen, OpenAll and CloseAll leave the file as it was.
  [[nodiscard]] bool ForceOpen();
  // Opens the file and then every file its relations lead to, each once. False (already shown)
  // when one cannot be opened; the opens of this call are undone then.
  [[nodiscard]] bool OpenAll();
  // Undoes one OpenAll.
  void CloseAll();

  // Adds the record in the buffer (writing over the one Access().PrepareInsert() primed) after the
  // file's field rules; with Codes::kAsGiven as it stands, numbers included. No relation rule
  // acts on an insert. False when refused or failed, already shown.
  [[nodiscard]] bool Insert(Codes codes = Codes::kNumbered);
  // Writes the changed record in the buffer over the one read, under the update rules. False when
  // refused or failed, already shown; nothing has changed on disk then.
  [[nodiscard]] bool Update(ChangedElsewhere mode = ChangedElsewhere::kNotice);
  // Deletes the current record under the delete rules, asking message 11 first when `confirm`
  // (the caller says: a browse asks, an in-place editor does not). False when the user said no,
  // or when refused or failed (already shown); nothing has changed on disk then.
  [[nodiscard]] bool Delete(bool confirm);

  // ---- details only past this point ----------------------------------------------------------
 private:
  struct Walk;
  bool Visit(Walk& walk);
  TableRelations& RulesOwner() { return copied_ ? *copied_ : *this; }
  TableAccess& RelatedAccess(const Relation& r);
  bool Begin();
  bool ApplyDeleteRules();
  enum class RuleResult { kDone, kRefused, kFailed };
  RuleResult ApplyUpdateRules(const void* old_record);
  RuleResult CascadeInto(const Relation& r, const void* old_record, const void* new_record,
                         bool clear);
  bool ReadStored(void* into);

  TableAccess& access_;
  TableRelations* copied_;
  std::vector<Relation> list_;
  bool declared_ = false;
  bool forced_ = false;  // a ForceOpen's use that the next OpenAll takes as its own
  unsigned pass_ = 0;
  std::unique_ptr<rt::DataFile> stored_;  // reads the record as stored, before a change
  std::shared_ptr<void> stored_record_;
};

// The calling thread's object of an indexed data file, built (with its TableAccess) on first use.
TableRelations& Relations(const rt::FileDecl& decl);
// The calling thread's object of the file with this label; nullptr for an unknown label or a
// file that is not indexed.
TableRelations* RelationsByLabel(std::string_view label);
// Destroys every relations object of the calling thread (their TableAccess objects stay).
void ReleaseThreadRelations();

}  // namespace merix::dictionary
