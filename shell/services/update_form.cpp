// The update form frame: its life (Init, the close handling, Kill), the requests, OK and the
// audit lines. The window built from the declaration lives in update_form_layout.cpp; lookups,
// the e-mail link, the shared toolbar and the edit guard in update_form_parts.cpp; the declared
// buttons and the lookups' own checks in update_form_controls.cpp.
#include "shell/services/update_form.h"

#include <map>

#include "dictionary/agrega_log.h"
#include "dictionary/error_reporter.h"
#include "dictionary/por_hilo.h"
#include "runtime/core/locale.h"
#include "runtime/core/text.h"
#include "shell/services/calendario.h"
#include "shell/services/form_fields.h"

namespace merix::services {
namespace {

// The copy of the last record completed, per file and thread, for the field history.
std::shared_ptr<void>& SavedCopy(const rt::FileDecl& decl) {
  thread_local std::map<const rt::FileDecl*, std::shared_ptr<void>> copies;
  return copies[&decl];
}

const rt::FieldDecl& FieldOf(const rt::FileDecl& decl, std::string_view label) {
  int i = decl.FieldIndex(label);
  if (i < 0)
    throw std::logic_error("El archivo " + decl.label + " no tiene el campo " + std::string(label));
  return decl.fields[i];
}

}  // namespace

std::string PalabraAccion(int request) {
  switch (request) {
    case rt::RequestInsert:
      return "Insertar";
    case rt::RequestDelete:
      return "Borrar";
    case rt::RequestChange:
      return "Modificar";
    case rt::RequestView:
      return "Ver";
    default:
      return "Indeterminado";
  }
}

std::string PalabraResultado(int response) {
  switch (response) {
    case rt::ResponseCompleted:
      return "Aceptado";
    case rt::ResponseCancelled:
      return "Cancelado";
    default:
      return "Indeterminado";
  }
}

UpdateForm::UpdateForm(const FormDecl& decl)
    : CommonWindow(decl.options.kind, decl.title, decl.procedure, decl.options.window),
      decl_(decl),
      relations_(dictionary::Relations(*decl.file)),
      name_caps_(core::Upper(decl.procedure)) {
  Build();
}

UpdateForm::~UpdateForm() = default;

int UpdateForm::ControlOf(std::string_view field) const {
  return GetWindow().Find("?" + std::string(field));
}

int UpdateForm::Run() {
  int response = CommonWindow::Run();
  dictionary::RespuestaGlobal() = static_cast<std::uint8_t>(response);
  return response;
}

int UpdateForm::Init() {
  SetRequest(dictionary::SolicitudGlobal());
  if (int rv = CommonWindow::Init(); rv != rt::kLevelBenign) return rv;
  dictionary::SolicitudGlobal() = 0;
  dictionary::RespuestaGlobal() = 0;
  AddButtonResponse(cancel_, rt::ResponseCancelled);

  // The field history over the record and this thread's copy of the last one completed.
  const rt::FileDecl& file = *decl_.file;
  void* record = Access().Record();
  std::shared_ptr<void>& saved = SavedCopy(file);
  InitFieldHistory(
      decl_.options.history_key,
      [&file, &saved, record] {
        if (!saved) saved = file.make_record();
        file.copy(saved.get(), record);
      },
      [&file, &saved, record](int field) {
        if (!saved || field < 1 || field > static_cast<int>(file.fields.size())) return false;
        const rt::FieldDecl& f = file.fields[field - 1];
        WriteField(f, record, ReadField(f, saved.get()));
        return true;
      });
  for (const FormTab& tab : decl_.tabs)
    for (const FormField& f : tab.fields)
      if (f.history && !f.read_only)
        AddFieldHistory(ControlOf(f.field), file.FieldIndex(f.field) + 1);

  // The caller finds its buffer as it left it.
  std::shared_ptr<void> caller = file.make_record();
  file.copy(caller.get(), record);
  AddBufferedFile([&file, caller, record] { file.copy(record, caller.get()); });

  if (!relations_.ForceOpen()) return rt::kLevelProgram;
  if (!relations_.OpenAll()) {
    relations_.CloseAll();
    return rt::kLevelProgram;
  }
  files_opened_ = true;
  for (const FormLookup& l : decl_.lookups) {
    dictionary::TableAccess& a = dictionary::Access(*l.related);
    if (a.Open()) lookup_files_.push_back(&a);
    for (const FormChain& c : l.chained) {
      dictionary::TableAccess& chained = dictionary::Access(*c.related);
      if (chained.Open()) lookup_files_.push_back(&chained);
    }
  }

  if (Request() == rt::RequestView) {
    SetOkControl(0);
  } else {
    SetOkControl(ok_);
    SetCloseQuestion(decl_.options.close_question, [this] {
      return RecordValues(*decl_.file, Access().Record()) != start_values_;
    });
    if (PrepareRecord() != rt::kLevelBenign) return rt::kLevelNotify;
  }
  // An insert left without OK has been cancelled: its held record goes.
  if (Request() == rt::RequestInsert) SetResponse(rt::ResponseCancelled);
  if (!decl_.edit_guard_field.empty() && Request() != rt::RequestView && !TakeEditGuard())
    return rt::kLevelProgram;

  start_values_ = RecordValues(file, record);
  code_text_ =
      decl_.audit_field.empty() ? "" : PlainField(FieldOf(file, decl_.audit_field), record);
  if (decl_.options.title_by_request) {
    switch (Request()) {
      case rt::RequestView:
        GetWindow().State().title = "Ver Registro";
        break;
      case rt::RequestInsert:
        GetWindow().State().title = "Agregando Registro";
        break;
      case rt::RequestChange:
        GetWindow().State().title = "Modificando Registro";
        break;
      default:
        break;
    }
  }
  // Grey from the start, so the title bar never offers a close box that does nothing.
  if (decl_.options.window.grey_close) GetWindow().State().close_enabled = false;
  OpenAtDesignSize();
  WriteAuditLine(PalabraAccion(Request()), "Ingreso");
  PrepareOpenedWindow();
  return rt::kLevelBenign;
}

void UpdateForm::OwnInitSteps() {
  OwnSteps();
}

int UpdateForm::PrepareRecord() {
  switch (Request()) {
    case rt::RequestInsert:
      for (const auto& [field, value] : decl_.new_values)
        WriteField(FieldOf(*decl_.file, field), Access().Record(), value);
      return PrimeRecord();
    case rt::RequestDelete:
      if (decl_.delete_style == DeleteStyle::kOnForm) {
        Access().File().WatchCurrent();  // deleted on OK only as it was read
        return rt::kLevelBenign;
      }
      // The framework asks, deletes under the relation rules and ends without the window.
      SetResponse(relations_.Delete(true) ? rt::ResponseCompleted : rt::ResponseCancelled);
      return rt::kLevelNotify;
    default:
      // The record as the caller read it: OK writes over it only if no one changed it since.
      if (Request() != rt::RequestView) Access().File().WatchCurrent();
      return rt::kLevelBenign;
  }
}

int UpdateForm::OnAccepted(int control) {
  int rv = CommonWindow::OnAccepted(control);
  if (control == ok_ && Request() == rt::RequestView) {
    Post(rt::ev::CloseWindow);  // OK in view mode only closes
    return rt::kLevelNotify;
  }
  if (rv == rt::kLevelNotify) return rv;
  for (auto [c, l] : lookup_entries_)
    if (c == control) return LookupEntry(l, control);
  for (auto [b, l] : lookup_buttons_)
    if (b == control) return LookupButton(l);
  for (auto [b, f] : calendar_buttons_) {
    if (b != control) continue;
    Update();
    const rt::FieldDecl& fd = FieldOf(*decl_.file, f->field);
    void* record = Access().Record();
    ElegirFecha(
        *this, ControlOf(f->field), f->calendar,
        [&fd, record] { return static_cast<long>(std::get<std::int64_t>(ReadField(fd, record))); },
        [&fd, record](long fecha) { WriteField(fd, record, std::int64_t{fecha}); });
    return rt::kLevelBenign;
  }
  if (control == email_region_ && email_region_ != 0) OpenMail();
  if (int declared = PressDeclared(control); declared != rt::kLevelBenign) return declared;
  return rv;
}

bool UpdateForm::Complete() {
  return AcceptAll() && CompleteAccepted();
}

bool UpdateForm::CompleteAccepted() {
  bool done = false;
  if (Request() == rt::RequestDelete) {
    done = relations_.Delete(false);
  } else {
    if (!ValidateFields()) return false;
    if (Request() == rt::RequestInsert)
      done = relations_.Insert();
    else
      done = relations_.Update(decl_.options.changed_elsewhere);
  }
  if (!done) {
    GetWindow().Display();  // another station's record, when it changed there
    return false;
  }
  return CommonWindow::Complete();
}

// The file's own rules, field by field: the first that fails keeps the form open on its control,
// marked; a field that passes loses its mark.
bool UpdateForm::ValidateFields() {
  for (int i = 0; i < static_cast<int>(decl_.file->fields.size()); ++i) {
    const std::string& label = decl_.file->fields[i].label;
    int c = ControlOf(label);
    const FormLookup* checked = nullptr;
    for (const FormLookup& l : decl_.lookups)
      if (l.validate && core::SameCaseFree(l.field, label)) checked = &l;
    bool passed = checked ? LookupChecked(*checked) : Access().ValidateField(i, true);
    if (passed) {
      if (c) ClearFailed(c);
      continue;
    }
    if (c) {
      MarkFailed(c);
      GetWindow().Select(c);
    }
    return false;
  }
  return true;
}

void UpdateForm::MarkFailed(int control) {
  for (const Failed& f : failed_)
    if (f.control == control) return;
  rt::ControlState& c = GetWindow().Control(control);
  failed_.push_back({control, c.bg});
  c.bg = kColorFallido;
}

void UpdateForm::ClearFailed(int control) {
  for (auto it = failed_.begin(); it != failed_.end(); ++it) {
    if (it->control != control) continue;
    GetWindow().Control(control).bg = it->color;
    failed_.erase(it);
    return;
  }
}

int UpdateForm::OnCloseWindow() {
  int rv = CommonWindow::OnCloseWindow();
  if (rv == rt::kLevelBenign && Request() == rt::RequestInsert &&
      Response() != rt::ResponseCompleted && Access().Held() && !Access().CancelInsert()) {
    dictionary::ErroresGlobales().ShowPending();
    rv = rt::kLevelNotify;  // the held record stays: so does the form
  }
  WriteAuditLine(PalabraResultado(Response()), "Salida");
  return rv;
}

void UpdateForm::Refresh() {
  if (!AcceptingAll()) ShowDescriptions();
  CommonWindow::Refresh();
}

int UpdateForm::Kill() {
  if (guard_taken_) ReleaseEditGuard();
  int rv = CommonWindow::Kill();
  if (files_opened_) {
    for (dictionary::TableAccess* a : lookup_files_) a->Close();
    lookup_files_.clear();
    relations_.CloseAll();
    files_opened_ = false;
  }
  return rv;
}

void UpdateForm::WriteAuditLine(std::string_view word, std::string_view end) {
  auto trimmed = [](std::string_view s) { return std::string(core::TrimBlanks(s)); };
  dictionary::AgregaLog(trimmed(name_caps_) + " - " + trimmed(word) + " - Cod. " +
                        trimmed(code_text_) + " - " + std::string(end));
}

}  // namespace merix::services
