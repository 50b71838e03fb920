// UpdateForm: the update form of one record of one data file, declared as data. A procedure
// describes its form in a FormDecl (title, file, tabs of prompt and field rows, lookups, e-mail
// field, audit code, delete style, options) and runs it; the frame does the rest the same way for
// every form: takes the request from the thread's SolicitudGlobal, opens the file with its related
// files, edits the record the browse primed and held (insert) or read (change), asks before
// closing a changed record, writes the audit lines, keeps the field history, looks codes up in
// their browses, and answers in RespuestaGlobal. Beyond the field rows a form may declare
// buttons with their routines, groups, entries on variables of its own and displays of records
// chained to a lookup; it opens as a dialog or as a child window of the frame. A form that
// departs from the pattern derives from UpdateForm and overrides the hooks only.
//
//   const FormDecl& Provincia() { static const FormDecl f = {...}; return f; }
//   void FormularioProvincia() { UpdateForm form(Provincia()); form.Run(); }
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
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
  // On the row before it, to its right, while the band has room (amounts two to a row).
  FormField& Beside() {
    beside = true;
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
  bool history = true;  // paired with its field in the field history
  bool beside = false;
  std::string choices;   // drop lists: "Text|#value|..."
  std::string calendar;  // the calendar's title; "" for no calendar button
};

// A description of a looked-up record shown beside its code.
struct FormDescription {
  std::string control;  // "?PRV:Provincia"
  std::string field;    // the related file's field
  std::string picture;
};

// A record reached from a looked-up one, read on every refresh after it: the customer's locality
// by the customer's postcode. `from` is a field of the lookup's record or of a chain before it.
struct FormChain {
  std::string from;  // "CLI:COD_POSTAL"
  const rt::FileDecl* related = nullptr;
  std::string related_key;    // "LOC:LOC01"
  std::string related_field;  // the code's field there, "LOC:Cod_Postal"
};

// What a lookup's check by the file's own field rule says when it fails: the rule's numbered
// message, a message of the form's own, or nothing (the entry is marked and keeps the focus).
enum class LookupMessage { kRule, kOwn, kNone };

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
  std::vector<std::string> arguments;  // passed to the browse: {"F"}, taxpayer categories only
  LookupMessage message = LookupMessage::kRule;
  std::string message_text;  // kOwn: the text ("|" breaks the line) and the title
  std::string message_title;
  std::vector<FormChain> chained;
};

// A control beyond the field rows, placed by the frame after the rows of its tab or group:
//   FormControl::Button("?BUTTON5", "Confirmar Encabezado").Icon("WAOK.ICO").OnPress(hook)
//   FormControl::Group("?ENCABEZADO", "Encabezado:", {rows...}, {controls...})
//   FormControl::Variable("Prefijo:", "LOC:PrefijoFactura", "@n4", "Punto de venta")
//   FormControl::Display("Localidad:", "LOC:NombreLocalidad", "@s50")
// A variable names a field of the form's own variables (FormDecl::locals); a display names a
// field of a looked-up or chained file, or of the own variables, and is never typed in.
enum class FormControlKind { kButton, kGroup, kVariable, kDisplay };

class UpdateForm;
struct FormControl {
  // The routine of a button (after the screen's values went into the record) or of an accepted
  // variable entry: it answers as OnAccepted does, kLevelNotify when it ended the event.
  using Routine = std::function<int(UpdateForm&, int control)>;

  static FormControl Button(std::string name, std::string text);
  static FormControl Group(std::string name, std::string text, std::vector<FormField> fields,
                           std::vector<FormControl> controls = {});
  static FormControl Variable(std::string prompt, std::string field, std::string picture,
                              std::string tip);
  static FormControl Display(std::string prompt, std::string field, std::string picture);

  FormControl& Icon(std::string i) {
    icon = std::move(i);
    return *this;
  }
  FormControl& Key(int k) {
    key = k;
    return *this;
  }
  FormControl& Tip(std::string t) {
    tip = std::move(t);
    return *this;
  }
  FormControl& OnPress(Routine r) {
    routine = std::move(r);
    return *this;
  }
  // On the row of the control before it, to its right.
  FormControl& Beside() {
    beside = true;
    return *this;
  }
  FormControl& Hidden() {
    hidden = true;
    return *this;
  }

  FormControlKind kind = FormControlKind::kButton;
  std::string name;  // "?BUTTON5"; variables and displays: "?" and their field
  std::string text;  // a button's or group's caption; the prompt of a variable or display
  std::string field;
  std::string picture;
  std::string tip;
  std::string icon;
  int key = 0;
  bool beside = false;
  bool hidden = false;
  Routine routine;
  std::vector<FormField> fields;      // a group's field rows
  std::vector<FormControl> controls;  // a group's controls, after its rows
};

struct FormTab {
  FormTab() = default;
  FormTab(std::string caption_, std::vector<FormField> fields_,
          std::vector<FormControl> controls_ = {})
      : caption(std::move(caption_)), fields(std::move(fields_)), controls(std::move(controls_)) {}

  std::string caption;
  std::vector<FormField> fields;
  std::vector<FormControl> controls;  // after the field rows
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
  // A dialog over its caller, or a child window of the program's frame (the agenda's form).
  rt::WindowKind kind = rt::WindowKind::Dialog;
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
  // The form's own wording of the frame's controls ("?OK", "?CANCEL"), over the frame's.
  std::vector<ControlTexts> texts;
  // The form's own variables, declared as a record of their own (no data file holds it): the
  // frame keeps one per form, cleared at the start, for FormControl::Variable to bind.
  const rt::FileDecl* locals = nullptr;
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

class Filas;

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
  // The form's own variables (FormDecl::locals); `T` is their declared struct.
  template <class T>
  T& Locals() {
    if (!decl_.locals || !decl_.locals->template HoldsRecord<T>())
      throw std::logic_error("El formulario " + decl_.procedure + " no tiene esas variables");
    return *static_cast<T*>(locals_.get());
  }

 protected:
  int ToolbarButton(int button) override;
  void OwnInitSteps() override;
  // The form's own steps at the end of Init, before Esc is alerted.
  virtual void OwnSteps() {}
  // The file's own rules, field by field, as OK checks them before the write.
  bool ValidateFields();
  // What OK does once every control has been accepted: the file's rules, then the insert, change
  // or delete. A form that writes inside a transaction of its own accepts the controls before it
  // begins, so that no control's check shows a message while the files are held.
  bool CompleteAccepted();

 private:
  struct Failed {
    int control;
    rt::Color color;
  };
  void Build();
  void AddFieldRow(Filas& filas, const FormField& f, int parent);
  void AddControl(Filas& filas, const FormControl& c, int parent, bool after_button);
  const rt::FileDecl* ShownFile(std::string_view field) const;
  int PressDeclared(int control);
  void OpenAtDesignSize();
  void ShowChained(const FormLookup& l);
  bool Displayed(const rt::FileDecl& file) const;
  bool LookupChecked(const FormLookup& l);
  int LookupEntry(std::size_t index, int control);
  int LookupButton(std::size_t index);
  void ShowDescriptions();
  bool TakeEditGuard();
  void ReleaseEditGuard();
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
  std::shared_ptr<void> locals_;
  std::vector<std::pair<int, const FormControl*>> declared_;  // buttons and variable entries
  std::vector<const rt::FileDecl*> displayed_;                // files the displays show
};

}  // namespace merix::services
