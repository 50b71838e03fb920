// The parts of the update form frame that not every form uses: lookups through the related
// files' browses, the descriptions they show, the e-mail link, the shared toolbar and the edit
// guard that keeps two stations from editing one record.
#include <cstdio>
#include <optional>

#include "dictionary/entorno.h"
#include "dictionary/error_reporter.h"
#include "dictionary/por_hilo.h"
#include "runtime/data/transaction.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "shell/services/edit_guard.h"
#include "shell/services/form_fields.h"
#include "shell/services/toolbar_state.h"
#include "shell/services/update_form.h"

namespace merix::services {
namespace {

const rt::FieldDecl& PartFieldOf(const rt::FileDecl& decl, std::string_view label) {
  return decl.fields.at(static_cast<std::size_t>(decl.FieldIndex(label)));
}

bool IsText(const rt::FieldDecl& f) {
  return f.type == rt::FieldType::kString || f.type == rt::FieldType::kCString ||
         f.type == rt::FieldType::kMemo;
}

// The code of a lookup copied between the form's field and the related file's, which may hold it
// as text on one side and as a number on the other (a locality's province "12" and the province
// 12): a text that is no number is code 0.
void CopyCode(const rt::FieldDecl& from, const void* from_record, const rt::FieldDecl& to,
              void* to_record) {
  rt::Value v = ReadField(from, from_record);
  if (IsText(to) && !std::holds_alternative<std::string>(v)) {
    v = PlainField(from, from_record);
  } else if (!IsText(to) && std::holds_alternative<std::string>(v)) {
    std::optional<core::Decimal> d = core::PictureValue(std::get<std::string>(v)).AsDecimal();
    std::int64_t code = 0;
    if (d && *d == core::Decimal(d->ToInt64())) code = d->ToInt64();
    v = code;
  }
  WriteField(to, to_record, v);
}

bool KeepsInMailLink(unsigned char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
         ch == '-' || ch == '.' || ch == '_' || ch == '~' || ch == '@';
}

}  // namespace

std::string EnlaceCorreo(std::string_view address) {
  std::string link = "mailto:";
  for (unsigned char ch : address) {
    if (ch == '\r' || ch == '\n' || ch == '?' || ch == '&') return "";
    if (KeepsInMailLink(ch)) {
      link += static_cast<char>(ch);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", ch);
      link += hex;
    }
  }
  return link;
}

// ---- lookups ------------------------------------------------------------------------------------

int UpdateForm::RunUpdate(int number, int request) {
  if (Request() == rt::RequestView || number < 1 || number > static_cast<int>(decl_.lookups.size()))
    return rt::ResponseCancelled;
  dictionary::SolicitudGlobal() = static_cast<std::uint8_t>(request);
  dictionary::RespuestaGlobal() = 0;
  const FormLookup& l = decl_.lookups[number - 1];
  rt::CallProcedure(l.browse, l.arguments);
  return dictionary::RespuestaGlobal();
}

int UpdateForm::LookupEntry(std::size_t index, int control) {
  const FormLookup& l = decl_.lookups[index];
  const rt::FieldDecl& field = PartFieldOf(*decl_.file, l.field);
  const rt::FieldDecl& code = PartFieldOf(*l.related, l.related_field);
  void* record = Access().Record();
  dictionary::TableAccess& related = dictionary::Access(*l.related);
  if (!l.zero_looked_up && IsZero(field, record) && !GetWindow().Control(control).required)
    return rt::kLevelBenign;
  CopyCode(field, record, code, related.Record());
  if (!related.FetchByKey(l.related_key)) {
    if (RunUpdate(static_cast<int>(index) + 1, rt::RequestSelect) != rt::ResponseCompleted)
      return SelectAgain(control);  // the typed value stays, to be corrected
    CopyCode(code, related.Record(), field, record);
  }
  if (l.validate) {
    if (!LookupChecked(l)) {
      MarkFailed(control);
      return SelectAgain(control);
    }
    ClearFailed(control);
  }
  return rt::kLevelBenign;
}

int UpdateForm::LookupButton(std::size_t index) {
  Update();
  const FormLookup& l = decl_.lookups[index];
  const rt::FieldDecl& field = PartFieldOf(*decl_.file, l.field);
  const rt::FieldDecl& code = PartFieldOf(*l.related, l.related_field);
  void* record = Access().Record();
  dictionary::TableAccess& related = dictionary::Access(*l.related);
  CopyCode(field, record, code, related.Record());
  if (RunUpdate(static_cast<int>(index) + 1, rt::RequestSelect) == rt::ResponseCompleted)
    CopyCode(code, related.Record(), field, record);
  return rt::kLevelBenign;
}

void UpdateForm::ShowDescriptions() {
  void* record = Access().Record();
  for (const FormLookup& l : decl_.lookups) {
    if (l.descriptions.empty() && l.chained.empty() && !Displayed(*l.related)) continue;
    dictionary::TableAccess& related = dictionary::Access(*l.related);
    CopyCode(PartFieldOf(*decl_.file, l.field), record, PartFieldOf(*l.related, l.related_field),
             related.Record());
    (void)related.FetchOrClear(l.related_key);  // nothing found shows nothing
    ShowChained(l);
  }
}

// Each chained record is read by the code in a record before it; one not found is cleared and
// shows nothing, so those chained after it look up a blank code.
void UpdateForm::ShowChained(const FormLookup& l) {
  std::vector<const rt::FileDecl*> read = {l.related};
  for (const FormChain& c : l.chained) {
    dictionary::TableAccess& chained = dictionary::Access(*c.related);
    const rt::FileDecl* from = nullptr;
    for (const rt::FileDecl* f : read)
      if (HasField(*f, c.from)) from = f;
    if (!from) throw std::logic_error("La cadena de " + l.field + " no tiene el campo " + c.from);
    CopyCode(PartFieldOf(*from, c.from), dictionary::Access(*from).Record(),
             PartFieldOf(*c.related, c.related_field), chained.Record());
    (void)chained.FetchOrClear(c.related_key);
    read.push_back(c.related);
  }
}

// ---- the e-mail link ----------------------------------------------------------------------------

void UpdateForm::OpenMail() {
  std::string address = PlainField(PartFieldOf(*decl_.file, decl_.email_field), Access().Record());
  std::string link = EnlaceCorreo(address);
  if (link.empty()) {
    rt::Message("La dirección de correo \"" + address +
                    "\" contiene caracteres que no puede llevar un enlace de correo.",
                "Correo", rt::kIconExclamation);
    return;
  }
  (void)dictionary::AbrirDocumento(GetWindow().Id(), link);  // a refusal is traced there
}

// ---- the shared toolbar -------------------------------------------------------------------------

namespace {

// The shared toolbar's buttons that complete the form, by the request it was opened with.
bool CompletesForm(int request, int button) {
  switch (request) {
    case rt::RequestInsert:
      return button == barra::Insertar || button == barra::Siguiente;
    case rt::RequestChange:
      return button == barra::Insertar || button == barra::Primera || button == barra::Ultima ||
             button == barra::PaginaAnterior || button == barra::PaginaSiguiente ||
             button == barra::Anterior || button == barra::Siguiente;
    default:
      return false;
  }
}

}  // namespace

OfertaBarra OfertaDeFormulario(int request) {
  OfertaBarra o;
  o.habilitados = Bit(barra::ValorAnterior);
  for (int b = barra::Insertar; b <= barra::Ayuda; ++b)
    if (CompletesForm(request, b)) o.habilitados |= Bit(b);
  o.deshabilitados = kTodosLosBotones & ~o.habilitados;
  if (request == rt::RequestChange) o.deshabilitados &= ~Bit(barra::Localizar);
  return o;
}

int UpdateForm::ToolbarButton(int button) {
  if (button == barra::ValorAnterior) {
    History().RestoreFocused();
    return rt::kLevelNotify;
  }
  if (!CompletesForm(Request(), button)) return rt::kLevelNotify;
  dictionary::SolicitudNavegacion() = button;
  if (Complete())
    Post(rt::ev::CloseWindow);
  else
    dictionary::SolicitudNavegacion() = 0;
  return rt::kLevelNotify;
}

// ---- the edit guard -----------------------------------------------------------------------------

// Taken in one transaction that holds the files for writing from its start: the flag is read as
// stored and set only while it is free, so two stations (or two threads) cannot both take it. A
// record hold taken with the flag names the holder; a flag whose holder has ended is taken over
// (edit_guard.h). The refusal is shown once the transaction has ended.
bool UpdateForm::TakeEditGuard() {
  rt::Transaction transaction;
  if (!transaction.Started()) {
    dictionary::ErroresGlobales().Show(dictionary::MessageId::kTransactionFailed,
                                       dictionary::MessageContext::ForFile(decl_.file->label));
    return false;
  }
  // A change starts from the record as stored; a new record keeps the values it was primed with.
  const bool inserting = Request() == rt::RequestInsert;
  if (!inserting && !Access().FetchByKey(0)) return true;  // gone: the write will say so
  guard_hold_ = std::make_shared<EditGuardHold>(*decl_.file, decl_.edit_guard_field);
  switch (guard_hold_->Take(Access().Record())) {
    case EditGuardHold::TakeResult::kTaken:
      break;
    case EditGuardHold::TakeResult::kNotInFile:  // a new record not added yet: nobody else sees it
      guard_hold_.reset();
      return true;
    case EditGuardHold::TakeResult::kRefused:
      transaction.Rollback();
      guard_hold_.reset();
      refused_ = true;
      rt::AfterTransaction([] { rt::Message(kTextoEnEdicion, kTituloEnEdicion, rt::kIconHand); });
      return false;
    case EditGuardHold::TakeResult::kFailed: {
      dictionary::MessageContext failure = dictionary::MessageContext::ForFile(decl_.file->label);
      transaction.Rollback();
      guard_hold_.reset();
      dictionary::ErroresGlobales().Show(dictionary::MessageId::kUpdateFailed, failure);
      return false;
    }
  }
  if (!transaction.Commit()) {
    guard_hold_.reset();
    dictionary::ErroresGlobales().Show(dictionary::MessageId::kTransactionFailed,
                                       dictionary::MessageContext::ForFile(decl_.file->label));
    return false;
  }
  guard_taken_ = true;
  if (inserting) {
    WriteField(PartFieldOf(*decl_.file, decl_.edit_guard_field), Access().Record(),
               std::int64_t{1});
    return true;
  }
  // The form goes on from the record as stored now, flag set, and its OK writes over it only if
  // no one changed it since.
  rt::DataFile& file = Access().File();
  file.Watch();
  (void)file.Reget(file.Position());
  return true;
}

// Clears the flag of the record as stored (the one written on OK, else the one the guard was
// taken on; edits that were cancelled are not written) and lets go of the hold.
void UpdateForm::ReleaseEditGuard() {
  guard_taken_ = false;
  guard_hold_.reset();
}

}  // namespace merix::services
