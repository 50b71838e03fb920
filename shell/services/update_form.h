// UpdateForm: the update form of one record of one data file, declared as data. A procedure
// describes its form in a FormDecl (title, file, tabs of prompt and field rows, lookups, e-mail
// field, audit code, delete style, options) and runs it; the frame does the rest the same way for
// every form: takes the request from the thread's SolicitudGlobal, opens the file with its related
// files, edits the record the browse primed and held (insert) or read (change), asks before
// closing a changed record, writes the audit lines, keeps the field history, looks codes up in
// their browses, and answers in RespuestaGlobal. A form whose Part departs from the pattern
// derives from UpdateForm and overrides the hooks only.
//
//   const FormDecl& Provincia() { static const FormDecl f = {...}; return f; }
//   void FormularioProvincia() { UpdateForm form(Provincia()); form.Run(); }
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dictionary/table_relations.h"
#include "runtime/data/declaration.h"
#include "shell/services/common_window.h"

namespace merix::services {

class EditGuardHold;

enum class FieldKind { kEntry, kText, kCheck, kSpin, kDropList };

// One prompt and field row of a tab: {"Nombre:", "CLI:Nombre", "@s40", "Nombre del cliente"},
// with what departs from a plain entry added: .Required(), .ReadOnly(), .As(FieldKind::kText).
struct FormField {
  FormField(std::string prompt_, std::string field_, std::string picture_, std::string tip_,
            std::string message_ = {})
      : prompt(std::move(prompt_)),
        field(std::move(field_)),
        picture(std::move(picture_)),
        tip(std::move(tip_)),
        message(std::move(message_)) {}
  FormField& Required() {
    required = true;
    return *this;
  }
  FormField& ReadOnly() {
    read_only = true;
    return *this;
  }
  FormField& As(FieldKind k) {
    kind = k;
    return *this;
  }
  FormField& WithoutHistory() {
    history = false;
    return *this;
  }
  FormField& Choices(std::string c) {
    choices = std::move(c);
    return *this;
  }
  // A calendar button beside a date entry; `title` names the date in the calendar's title.
  FormField& WithCalendar(std::string title) {
    calendar = std::move(title);
    return *this;
  }

  std::string prompt;  // "" for none
  std::string field;   // the record's field, "PRV:Provincia"; the control is "?PRV:Provincia"
  std::string picture;
  std::string tip;  // help texts: the tooltip and the status-bar message (the tip when "")
  std::string message;
  FieldKind kind = FieldKind::kEntry;
  bool required = false;
  bool read_only = false;
  bool history = true;   // paired with its field in the field history
  std::string choices;   // drop lists: "Text|#value|..."
  std::string calendar;  // the calendar's title; "" for no calendar button
};

struct FormTab {
  std::string caption;
  std::vector<FormField> fields;
};

// A description of a looked-up record shown beside its code.
struct FormDescription {
  std::string control;  // "?PRV:Provincia"
  std::string field;    // the related file's field
  std::string picture;
};

// A field whose code is looked up in a related file, through that file's browse.
struct FormLookup {
  std::string field;   // the form's field
  std::string button;  // its lookup button, "" for none
  std::string button_text;
  int key = 0;         // the button's own key, 0 for none
  std::string browse;  // the browse procedure, called by name in select mode
  const rt::FileDecl* related = nullptr;
  std::string related_key;      // the related file's key on its code
  std::string related_field;    // the code's field there
  bool zero_looked_up = false;  // a zero code is looked up too
  bool validate = false;        // then checked by the file's own field rule
  std::vector<FormDescription> descriptions;
};

// Who deletes: the framework after its question, without the window; or the form, which opens
// showing the record and deletes it on OK.
enum class DeleteStyle { kFramework, kOnForm };

struct FormOptions {
  WindowOptions window;
  rt::CloseQuestion close_question = rt::CloseQuestion::kSave;
  bool title_by_request = false;  // "Agregando Registro", "Modificando Registro", "Ver Registro"
  int history_key = rt::key::CtrlQuote;  // recalls a field from the last record accepted
  dictionary::ChangedElsewhere changed_elsewhere = dictionary::ChangedElsewhere::kNotice;
};

struct FormDecl {
  std::string procedure;  // "FormularioProvincia"
  std::string title;
  const rt::FileDecl* file = nullptr;
  std::vector<FormTab> tabs;
  std::vector<FormLookup> lookups;
  // Values a new record gets on top of the file's initial ones (then PrimeRecord runs).
  std::vector<std::pair<std::string, rt::Value>> new_values;
  std::string email_field;  // "" for none
  std::string audit_field;  // the code written in the audit lines
  DeleteStyle delete_style = DeleteStyle::kFramework;
  std::string edit_guard_field;  // a BYTE flag set while a station edits the record; "" for none
  FormOptions options;
};

// The action word of the opening audit line, and the outcome word of a closing one.
std::string PalabraAccion(int request);
std::string PalabraResultado(int response);

// The "mailto:" link of an address: percent-encoded, "" when the address holds CR, LF, "?" or
// "&" (a field must not add headers or attachments to the mail).
std::string EnlaceCorreo(std::string_view address);

// The background of a control whose check failed, until it passes; it then has its colour back.
inline constexpr rt::Color kColorFallido = 0x8080FF;  // light red

// The messages of the edit guard.
inline constexpr const char* kTituloEnEdicion = "Registro en Edición";
inline constexpr const char* kTextoEnEdicion =
    "El registro que está intentando acceder|ya está en edición en otra terminal.";

class UpdateForm : public CommonWindow {
 public:
  explicit UpdateForm(const FormDecl& decl);
  ~UpdateForm() override;

  // Runs the form and leaves its answer in RespuestaGlobal.
  int Run() override;

  int Init() override;
  int Kill() override;
  int OnAccepted(int control) override;
  int OnCloseWindow() override;
  void Refresh() override;
  int RunUpdate(int number, int request) override;
  int PrepareRecord() override;
  bool Complete() override;

  const FormDecl& Decl() const { return decl_; }
  dictionary::TableRelations& Relations() { return relations_; }
  dictionary::TableAccess& Access() { return relations_.Access(); }
  // The control of a field ("PRV:Provincia"), 0 when the form has none.
  int ControlOf(std::string_view field) const;

 protected:
  int ToolbarButton(int button) override;
  void OwnInitSteps() override;
  // The form's own steps at the end of Init, before Esc is alerted.
  virtual void OwnSteps() {}

 private:
  struct Failed {
    int control;
    rt::Color color;
  };
  void Build();
  int LookupEntry(std::size_t index, int control);
  int LookupButton(std::size_t index);
  void ShowDescriptions();
  bool TakeEditGuard();
  void ReleaseEditGuard();
  bool ValidateFields();
  void MarkFailed(int control);
  void ClearFailed(int control);
  void OpenMail();
  void WriteAuditLine(std::string_view word, std::string_view end);

  const FormDecl& decl_;
  dictionary::TableRelations& relations_;
  std::string name_caps_;
  std::string code_text_;
  bool files_opened_ = false;
  bool guard_taken_ = false;
  bool refused_ = false;
  std::shared_ptr<EditGuardHold> guard_hold_;  // the guard's hold, kept while the form is open
  std::vector<rt::Value> start_values_;
  std::vector<Failed> failed_;
  std::vector<std::pair<int, std::size_t>> lookup_entries_;  // control -> lookup
  std::vector<std::pair<int, std::size_t>> lookup_buttons_;
  std::vector<std::pair<int, const FormField*>> calendar_buttons_;  // button -> its date field
  int ok_ = 0;
  int cancel_ = 0;
  int email_region_ = 0;
  std::vector<dictionary::TableAccess*> lookup_files_;
};

}  // namespace merix::services
