// The relation table, the per-thread relations objects, opening along relations, and changes and
// deletions under the integrity rules.
#include "dictionary/table_relations.h"

#include <stdexcept>
#include <string>

#include "dictionary/archivos.h"
#include "dictionary/campos.h"
#include "dictionary/error_reporter.h"
#include "runtime/core/locale.h"
#include "runtime/core/text.h"
#include "runtime/data/errors.h"
#include "runtime/data/file.h"
#include "runtime/data/transaction.h"
#include "runtime/threads/context.h"

namespace merix::dictionary {

// Keeps linked files consistent when a record is changed or deleted, driven by one static table of
// links. Relations() builds one object per file and thread, and List() turns that file's rows into
// pointers and field indexes on first use. OpenAll() and CloseAll() follow those rows from file to
// file, stamping each object with the thread's pass number so that cycles end. Delete() and
// Update() open that set of files, run the rules and the write inside a transaction, and close the
// set again. The rules search through the related file's shared buffer and put its contents back
// afterwards.
const std::vector<RelationEntry>& RelationTable() {
  using R = RelationRule;
  // The last two columns of a row are the rule for a change, then the rule for a deletion. "C, X"
  // on Localidades and Agenda means that a changed postal code is written into the Agenda records,
  // while deleting a locality that an Agenda record uses is refused.
  constexpr R N = R::kNone, X = R::kRestrict, C = R::kCascade;
  static const std::vector<RelationEntry> table = {
      // With rules, in the order they apply within each file.
      {"Ventas", "VEN:Cod_CpteVenta_NC", "Copia_Ventas", "C_VEN:Cod_CpteVenta", "C_VEN:VEN01", N,
       X},
      {"RubrosComerciales", "RCM:Cod_RubComercial", "Clientes", "CLI:COD_RUBCOMERCIAL", "CLI:CLI13",
       N, X},
      {"Usuarios", "USU:Cod_Usuario", "LogSistema", "LOG:COD_USUARIO", "LOG:LOG03", N, X},
      {"Usuarios", "USU:Cod_Usuario", "Ventas", "VEN:Cod_Usuario", "VEN:VEN07", N, X},
      {"Usuarios", "USU:Cod_Usuario", "Compras", "CMP:Cod_Usuario", "CMP:CMP06", N, X},
      {"Usuarios", "USU:Cod_Usuario", "AgendaRecordatoria", "AGG:COD_USUARIO", "AGG:AGG04", N, X},
      {"Proveedores", "PRO:Cod_Proveedor", "Copia_Compras", "C_CMP:Cod_Proveedor", "C_CMP:CMP02", N,
       X},
      {"Proveedores", "PRO:Cod_Proveedor", "Ventas", "VEN:Cod_Proveedor", "VEN:VEN15", N, X},
      {"Proveedores", "PRO:Cod_Proveedor", "Clientes", "CLI:COD_PROVEEDOR", "CLI:CLI10", N, X},
      {"Proveedores", "PRO:Cod_Proveedor", "Compras", "CMP:Cod_Proveedor", "CMP:CMP02", N, X},
      {"CategIVA", "IVA:Cod_Iva", "Ventas", "VEN:Cod_Iva", "VEN:VEN09", N, X},
      {"CategIVA", "IVA:Cod_Iva", "Proveedores", "PRO:COD_IVA", "PRO:PRO04", N, X},
      {"CategIVA", "IVA:Cod_Iva", "Clientes", "CLI:COD_IVA", "CLI:CLI04", N, X},
      {"MediosFinancieros", "MED:Cod_Medio", "Proveedores", "PRO:COD_MEDIO", "PRO:PRO09", N, X},
      {"MediosFinancieros", "MED:Cod_Medio", "Compras", "CMP:Cod_Medio", "CMP:CMP05", N, X},
      {"Compras", "CMP:Cod_Compra", "Copia_Compras", "C_CMP:Cod_OrdenCompra", "C_CMP:CMP08", N, X},
      {"RubrosAgenda", "RAG:Cod_RubroAgenda", "Agenda", "AGE:COD_RUBROAGENDA", "AGE:AGE04", N, X},
      {"Localidades", "LOC:Cod_Postal", "Agenda", "AGE:COD_POSTAL", "AGE:AGE03", C, X},
      {"Localidades", "LOC:Cod_Postal", "Proveedores", "PRO:COD_POSTAL", "PRO:PRO03", C, X},
      {"Localidades", "LOC:Cod_Postal", "Clientes", "CLI:COD_POSTAL", "CLI:CLI03", C, X},
      {"Provincias", "PRV:Cod_Provincia", "Localidades", "LOC:COD_PROVINCIA", "LOC:LOC02", N, X},
      {"Clientes", "CLI:Cod_Cliente", "Ventas", "VEN:Cod_Cliente", "VEN:VEN03", N, X},
      {"ClasificadorCliente", "CLC:COD_CLASIFICADOR", "Clientes", "CLI:COD_CLASIFICADOR",
       "CLI:CLI11", N, X},
      {"TiposDocumento", "TDO:IdTipoDoc", "Proveedores", "PRO:IDTIPODOC", "PRO:PRO06", N, X},
      {"TiposDocumento", "TDO:IdTipoDoc", "Clientes", "CLI:IDTIPODOC", "CLI:CLI17", N, X},
      {"CondicionesPago", "CON:COD_CONDICIONESPAGO", "Clientes", "CLI:COD_CONDICIONESPAGO",
       "CLI:CLI06", N, X},
      {"CondicionesPago", "CON:COD_CONDICIONESPAGO", "Ventas", "VEN:Cod_CondicionesPago",
       "VEN:VEN08", N, X},
      // Without rules: the related file opens and closes with the file.
      {"Ventas", "", "Proveedores", "", "", N, N},
      {"Ventas", "", "CategIVA", "", "", N, N},
      {"Ventas", "", "CondicionesPago", "", "", N, N},
      {"Ventas", "", "Clientes", "", "", N, N},
      {"Ventas", "", "Usuarios", "", "", N, N},
      {"AgendaRecordatoria", "", "Usuarios", "", "", N, N},
      {"Proveedores", "", "MediosFinancieros", "", "", N, N},
      {"Proveedores", "", "Localidades", "", "", N, N},
      {"Proveedores", "", "CategIVA", "", "", N, N},
      {"Proveedores", "", "TiposDocumento", "", "", N, N},
      {"Compras", "", "Usuarios", "", "", N, N},
      {"Compras", "", "MediosFinancieros", "", "", N, N},
      {"Compras", "", "Proveedores", "", "", N, N},
      {"Localidades", "", "Provincias", "", "", N, N},
      {"Agenda", "", "RubrosAgenda", "", "", N, N},
      {"Agenda", "", "Localidades", "", "", N, N},
      {"Clientes", "", "RubrosComerciales", "", "", N, N},
      {"Clientes", "", "ClasificadorCliente", "", "", N, N},
      {"Clientes", "", "Proveedores", "", "", N, N},
      {"Clientes", "", "CondicionesPago", "", "", N, N},
      {"Clientes", "", "Localidades", "", "", N, N},
      {"Clientes", "", "CategIVA", "", "", N, N},
      {"Clientes", "", "TiposDocumento", "", "", N, N},
      {"LogSistema", "", "Usuarios", "", "", N, N},
      {"Copia_Ventas", "", "Ventas", "", "", N, N},
      {"Copia_Compras", "", "Proveedores", "", "", N, N},
      {"Copia_Compras", "", "Compras", "", "", N, N},
  };
  // The table is built once and never altered, so the RelationEntry pointers that List() keeps
  // stay valid.
  return table;
}

namespace {

// The calling thread's relations objects and its pass counter for the walks along relations.
struct ThreadRelations {
  std::vector<std::unique_ptr<TableRelations>> objects;
  // Counts up before each walk, so the first walk is pass 1 and a new object, whose pass_ is 0,
  // does not look visited.
  unsigned pass = 0;
  // Newest first: Relations() adds the object of a copied file before the copy's own, so a copy
  // goes before the object its copied_ points to.
  ~ThreadRelations() {
    while (!objects.empty()) objects.pop_back();
  }
};

ThreadRelations& Mine() {
  return rt::CurrentThread().Slot<ThreadRelations>();
}

// The field of `decl` with the column a label of another prefix names ("VEN:X" in Copia_Ventas).
int FieldByColumn(const rt::FileDecl& decl, std::string_view label) {
  // Rules reached through a copy name columns with the original's prefix, so only the part after
  // the colon is looked up: "VEN:Cod_Cliente" becomes "Cod_Cliente". A label without a colon is
  // looked up whole.
  auto colon = label.find(':');
  return decl.FieldIndex(colon == std::string_view::npos ? label : label.substr(colon + 1));
}

// The text a linking field holds, compared as keys compare texts: case-free, trailing blanks off.
std::string LinkText(const rt::FileDecl& decl, int field, const void* record) {
  // Both sides of a link comparison must go through this function; with one side left unfolded,
  // "ab1" and "AB1" would count as different codes.
  return core::Upper(ReadText(decl, field, record));
}

std::string DescribeValue(const rt::FileDecl& decl, int field, const void* record) {
  return ReadText(decl, field, record);
}

}  // namespace

// ---- objects ---------------------------------------------------------------------------------

TableRelations::TableRelations(TableAccess& access, TableRelations* copied)
    : access_(access), copied_(copied) {}

TableRelations::~TableRelations() {
  // stored_ is null until the first ReadStored(). It is closed here because members are destroyed
  // in reverse order: stored_record_, the buffer it was given, goes before stored_ itself.
  if (stored_) stored_->Close();
}

TableRelations& Relations(const rt::FileDecl& decl) {
  TableAccess& access = Access(decl);  // before the slot: the objects it refers to go last
  // Objects are matched by the address of the declaration, so callers must pass the dictionary's
  // own FileDecl and not a copy of it.
  for (auto& object : Mine().objects)
    if (&object->Decl() == &decl) return *object;
  TableRelations* copied = nullptr;
  const DataFileEntry* entry = FindDataFile(decl.label);
  // For a copy file the original's object is built first, by recursion, and the new object keeps a
  // pointer to it. RulesOwner() later follows that pointer to find the rules.
  if (entry && entry->decl == &decl && entry->copy_of) copied = &Relations(*entry->copy_of);
  auto& objects = Mine().objects;
  objects.push_back(std::make_unique<TableRelations>(access, copied));
  return *objects.back();
}

TableRelations* RelationsByLabel(std::string_view label) {
  const DataFileEntry* entry = FindDataFile(label);
  // A null result is an ordinary answer to other callers, but List() treats it as a broken
  // relation table and throws.
  if (!entry || entry->decl->driver != rt::DriverKind::kIndexed) return nullptr;
  return &Relations(*entry->decl);
}

void ReleaseThreadRelations() {
  // References obtained from Relations() on this thread dangle after this. The pass counter goes
  // on counting, so objects built later are not taken for visited ones.
  auto& objects = Mine().objects;
  while (!objects.empty()) objects.pop_back();
}

const std::vector<TableRelations::Relation>& TableRelations::List() {
  if (declared_) return list_;
  declared_ = true;
  for (const RelationEntry& e : RelationTable()) {
    // Rows are taken in table order, and the rules later run in that order. It decides which
    // related file a refusal names when several hold the record.
    if (!core::SameCaseFree(e.file, Decl().label)) continue;
    Relation r;
    r.entry = &e;
    r.related = RelationsByLabel(e.related);
    // An unknown file, field or key is a mistake in the table and not a condition of the data, so
    // it throws instead of showing a message.
    if (!r.related)
      throw std::logic_error("relación con un archivo desconocido: " + std::string(e.related));
    // Rows without rules have blank labels. Their indexes stay at -1 and they serve only the
    // opening and closing walks.
    if (!e.field.empty()) {
      const rt::FileDecl& other = r.related->Decl();
      r.field = Decl().FieldIndex(e.field);
      r.related_field = other.FieldIndex(e.related_field);
      r.related_key = other.KeyIndex(e.related_key);
      if (r.field < 0 || r.related_field < 0 || r.related_key < 0)
        throw std::logic_error("relación mal declarada: " + std::string(e.file) + " - " +
                               std::string(e.related));
    }
    list_.push_back(r);
  }
  return list_;
}

// ---- opening and closing with the related files ------------------------------------------------

struct TableRelations::Walk {
  unsigned pass = 0;
  bool open = true;
  // The accesses this walk has opened so far, so that a failure part-way can undo exactly those.
  std::vector<TableAccess*> opened;
};

bool TableRelations::Visit(Walk& walk) {
  if (pass_ == walk.pass) return true;  // each file once per walk: relations make cycles
  // Stamped before going on to the related files. Localidades leads to Clientes, which leads back
  // to Localidades; with a later stamp that round would never end.
  pass_ = walk.pass;
  if (walk.open) {
    if (!access_.Open()) return false;
    walk.opened.push_back(&access_);
  } else {
    access_.Close();
  }
  // Rows with rules are followed as well as those without, which is how the files that the delete
  // and update rules search come to be open.
  for (const Relation& r : List())
    if (!r.related->Visit(walk)) return false;
  return true;
}

bool TableRelations::ForceOpen() {
  if (!access_.Open()) return false;
  forced_ = true;
  return true;
}

bool TableRelations::OpenAll() {
  Walk walk{++Mine().pass, true, {}};
  const bool forced = forced_;
  // Only the object OpenAll() is called on gives up its ForceOpen's use. Files reached by the walk
  // are opened with a use of their own, whatever their forced_ says.
  forced_ = false;
  if (forced) {
    // The file is open with the ForceOpen's use: the walk goes on from its relations.
    pass_ = walk.pass;
    bool ok = true;
    for (const Relation& r : List())
      if (ok) ok = r.related->Visit(walk);
    if (ok) return true;
  } else if (Visit(walk)) {
    return true;
  }
  // A file opened by ForceOpen() is not in this list, so it stays open, and forced_ is put back so
  // that a later OpenAll() can still take over that use.
  for (TableAccess* a : walk.opened) a->Close();
  forced_ = forced;
  return false;
}

void TableRelations::CloseAll() {
  Walk walk{++Mine().pass, false, {}};
  // The result can be ignored: Visit() returns false only when an Open() fails, and a closing walk
  // opens nothing.
  Visit(walk);
}

// ---- transactions ----------------------------------------------------------------------------

namespace {

// A transaction of its own unless the thread runs one (a cascade inside a change); false, with
// message 27 shown, when none can be begun.
bool Started(const rt::Transaction& t, const TableAccess& access) {
  if (t.Started()) return true;
  ErroresGlobales().Show(MessageId::kTransactionFailed, MessageContext::ForFile(access.Label()));
  return false;
}

void ShowDoesNotFit(std::string_view file, std::string_view field, const std::string& value) {
  MessageContext c;
  c.file = std::string(file);
  c.field = std::string(field);
  c.message = value;
  ErroresGlobales().Show(MessageId::kLinkDoesNotFit, c);
}

}  // namespace

TableAccess& TableRelations::RelatedAccess(const Relation& r) {
  TableAccess& related = r.related->Access();
  // A copy deleting or changing under its file's rules meets itself as the related file (the
  // credit notes of Ventas are found through Copia_Ventas): it reads the same disk file through
  // the other buffer, so that its own current record stays where it is.
  if (&related == &access_ && copied_) return copied_->Access();
  return related;
}

// ---- deleting ----------------------------------------------------------------------------------

bool TableRelations::Delete(bool confirm) {
  // The question comes before any file is opened or transaction begun, so neither is held while
  // the user decides.
  if (confirm && ErroresGlobales().Show(MessageId::kConfirmDelete,
                                        MessageContext::ForFile(access_.Label())) != Answer::kYes)
    return false;
  // These uses are taken in addition to any the caller holds. From here on each way out of the
  // loop is a break, so that CloseAll() gives them back.
  if (!OpenAll()) return false;
  bool deleted = false;
  // Each attempt has its own transaction and checks the rules again, since related records may
  // have been added while the retry question was on screen. A refusal by a rule leaves the loop
  // without that question.
  for (;;) {
    rt::Transaction t;
    if (!Started(t, access_)) break;
    // The checks run inside the deleting transaction, so that no related record can be added
    // between the check and the deletion.
    if (!ApplyDeleteRules()) break;
    if (access_.Delete()) {
      if (t.Commit()) {
        deleted = true;
        break;
      }
      // Left pending like a failure of access_.Delete(), so the ShowPending() below serves both.
      // The context is built before the rollback, while the commit's error is still the latest
      // one.
      ErroresGlobales().SetPending(MessageId::kDeleteFailed,
                                   MessageContext::ForFile(access_.Label()));
    }
    t.Rollback();
    ErroresGlobales().ShowPending();
    if (ErroresGlobales().Show(MessageId::kDeleteRetry, MessageContext::ForFile(access_.Label())) !=
        Answer::kYes)
      break;
  }
  CloseAll();
  return deleted;
}

// Checks the record in this object's buffer against each relation that has a delete rule, stopping
// at the first refusal. Deleting a CategIVA record looks in Ventas, then Proveedores, then
// Clientes; if a sale uses the code, the message names Ventas and the other two are not searched.
// It opens no transaction and undoes nothing itself, so the caller must hold one and abandon it on
// false.
bool TableRelations::ApplyDeleteRules() {
  // For a copy file the relations come from the original, while the field and the record are the
  // copy's own.
  TableRelations& rules = RulesOwner();
  const rt::FileDecl& decl = Decl();
  void* record = access_.Record();
  for (const Relation& r : rules.List()) {
    if (r.entry->remove == RelationRule::kNone) continue;
    TableAccess& other = RelatedAccess(r);
    const rt::FileDecl& od = other.Decl();
    const std::string& related_label = r.related->Decl().label;
    const int related_field = FieldByColumn(od, r.entry->related_field);
    const int related_key = od.KeyIndex(r.entry->related_key);
    const int field = FieldByColumn(decl, r.entry->field);
    const std::string value = LinkText(decl, field, record);
    // The related file's buffer is shared by the whole thread and may hold a record in use
    // elsewhere, so it is saved here and put back on the paths out below.
    auto saved = od.make_record();
    od.copy(saved.get(), other.Record());
    // Put the value into the related field, and find the records that hold it by its key.
    other.File().Clear();
    // The text is written as it stands in the record; only the comparisons use the folded form.
    WriteText(od, related_field, other.Record(), ReadText(decl, field, record));
    if (LinkText(od, related_field, other.Record()) != value) {
      // The related field cannot hold the value (a province code over two digits): looking up
      // a cut value would judge the wrong records, so the deletion is refused.
      od.copy(other.Record(), saved.get());
      ShowDoesNotFit(related_label, r.entry->related_field, DescribeValue(decl, field, record));
      return false;
    }
    // SetAt() takes its key values from the buffer, which is why the buffer was cleared first:
    // leftovers of an earlier record in other key components would shift the starting point.
    other.File().SetAt(related_key);
    // A successful Next() is not enough. When no record holds code 12 it can bring the one with
    // 15, which must not count as a reference.
    bool holds = other.File().Next() && LinkText(od, related_field, other.Record()) == value;
    bool ok = true;
    if (holds) {
      switch (r.entry->remove) {
        case RelationRule::kRestrict: {
          MessageContext c = MessageContext::ForFile(related_label);
          ErroresGlobales().Show(MessageId::kReferencedOnDelete, c);
          ok = false;
          break;
        }
        case RelationRule::kClear:
        case RelationRule::kCascade:
          // The first matching record is already in the buffer, so it is handled before Next() is
          // called again.
          do {
            if (r.entry->remove == RelationRule::kCascade) {
              // The related record's own delete rules run first, so a refusal further down stops
              // the cascade before this record is deleted.
              ok = r.related->ApplyDeleteRules() && other.Delete();
              if (!ok) ErroresGlobales().ShowPending();
            } else {
              WriteText(od, related_field, other.Record(), "");
              ok = other.Update(ChangedElsewhere::kNotice);
            }
          } while (ok && other.File().Next() &&
                   LinkText(od, related_field, other.Record()) == value);
          break;
        case RelationRule::kNone:
          break;
      }
    }
    od.copy(other.Record(), saved.get());
    if (!ok) return false;
  }
  return true;
}

// ---- inserting ---------------------------------------------------------------------------------

bool TableRelations::Insert(Codes codes) {
  return access_.Insert(codes);
}

// ---- changing ----------------------------------------------------------------------------------

bool TableRelations::Update(ChangedElsewhere mode) {
  if (!OpenAll()) return false;
  bool written = false;
  {
    rt::Transaction t;
    if (Started(t, access_)) {
      bool acting = false;
      // The stored record is needed only when some relation acts on changes. In the present table
      // that is the case for Localidades alone; other files skip the extra read.
      for (const Relation& r : RulesOwner().List())
        acting |= r.entry->update != RelationRule::kNone;
      std::shared_ptr<void> old;
      bool ok = true;
      if (acting) {
        // This must come before access_.Update(): once the record is written, the old linking code
        // can no longer be read from disk, and the rules need it to find the related records.
        old = Decl().make_record();
        if (!ReadStored(old.get())) {
          ErroresGlobales().Show(MessageId::kUpdateFailed,
                                 MessageContext::ForFile(access_.Label()));
          ok = false;
        }
      }
      ok = ok && access_.Update(mode);
      // Refused and failed end alike here, without a commit, because the message has already been
      // shown where the rule stopped.
      if (ok && acting) ok = ApplyUpdateRules(old.get()) == RuleResult::kDone;
      if (ok) {
        written = t.Commit();
        if (!written)
          ErroresGlobales().Show(MessageId::kUpdateFailed,
                                 MessageContext::ForFile(access_.Label()));
      }
    }
  }
  // The transaction's block has ended by now, so the files are not closed underneath it.
  CloseAll();
  return written;
}

// Reads through a second DataFile with its own buffer. The buffer of access_ already holds the
// user's changes, and reading the record there would overwrite them.
bool TableRelations::ReadStored(void* into) {
  if (!stored_) {
    stored_record_ = Decl().make_record();
    stored_ = std::make_unique<rt::DataFile>(Decl(), stored_record_.get());
  }
  if (!stored_->IsOpen() && !stored_->Open(rt::kSharedReadWrite)) return false;
  rt::FilePosition where;
  where.position = access_.File().Position().position;
  bool ok = stored_->Reget(where);
  if (ok) Decl().copy(into, stored_record_.get());
  // Closed whether or not the record was found. The object and its buffer are kept for the next
  // change.
  stored_->Close();
  return ok;
}

TableRelations::RuleResult TableRelations::ApplyUpdateRules(const void* old_record) {
  const rt::FileDecl& decl = Decl();
  for (const Relation& r : RulesOwner().List()) {
    if (r.entry->update == RelationRule::kNone) continue;
    const int field = FieldByColumn(decl, r.entry->field);
    // Compared in folded form, so correcting "ab1" to "AB1" leaves the related records untouched.
    if (LinkText(decl, field, old_record) == LinkText(decl, field, access_.Record())) continue;
    RuleResult o =
        CascadeInto(r, old_record, access_.Record(), r.entry->update == RelationRule::kClear);
    if (o != RuleResult::kDone) return o;
  }
  return RuleResult::kDone;
}

TableRelations::RuleResult TableRelations::CascadeInto(const Relation& r, const void* old_record,
                                                       const void* new_record, bool clear) {
  const rt::FileDecl& decl = Decl();
  const int field = FieldByColumn(decl, r.entry->field);
  TableAccess& other = RelatedAccess(r);
  const rt::FileDecl& od = other.Decl();
  const std::string& related_label = r.related->Decl().label;
  const int related_field = FieldByColumn(od, r.entry->related_field);
  const int related_key = od.KeyIndex(r.entry->related_key);
  const std::string old_value = LinkText(decl, field, old_record);
  auto saved = od.make_record();
  od.copy(saved.get(), other.Record());
  // Every return below goes through this, so the related file's buffer gets its contents back
  // whatever the outcome.
  auto finish = [&](RuleResult o) {
    od.copy(other.Record(), saved.get());
    return o;
  };

  other.File().Clear();
  WriteText(od, related_field, other.Record(), ReadText(decl, field, old_record));
  // If the related field cannot hold the old code, no record there can carry it and there is
  // nothing to change. The delete rules refuse in the same situation.
  if (LinkText(od, related_field, other.Record()) != old_value) return finish(RuleResult::kDone);
  const std::string new_text = clear ? std::string() : ReadText(decl, field, new_record);
  other.File().SetAt(related_key);
  while (other.File().Next() && LinkText(od, related_field, other.Record()) == old_value) {
    // Tested inside the loop, so a change is refused only once a related record with the old code
    // has been found.
    if (r.entry->update == RelationRule::kRestrict) {
      ErroresGlobales().Show(MessageId::kReferencedOnUpdate,
                             MessageContext::ForFile(related_label));
      // The record's linking field goes back to the value it had.
      WriteText(decl, field, access_.Record(), ReadText(decl, field, old_record));
      return finish(RuleResult::kRefused);
    }
    WriteText(od, related_field, other.Record(), new_text);
    // Reading the field back shows whether the new code was cut. If a field keeps only "1234" of
    // "12345", the change is refused before the related record is written. Clearing has no code to
    // fit and skips the test.
    if (!clear && LinkText(od, related_field, other.Record()) != core::Upper(new_text)) {
      ShowDoesNotFit(related_label, r.entry->related_field, new_text);
      return finish(RuleResult::kRefused);
    }
    // The related record is written under its own file's rules, inside this transaction.
    TableRelations& writer = &other == &r.related->Access() ? *r.related : Relations(od);
    // This is a full Update() of the related file, so its own update rules can carry the change
    // further. It has shown its own message when it returns false.
    if (!writer.Update()) return finish(RuleResult::kFailed);
  }
  return finish(RuleResult::kDone);
}

}  // namespace merix::dictionary
