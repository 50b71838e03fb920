// Topics: the browse of the dated topics by date and time, every second row of a page banded in
// pale green, the highlighted topic's text under the list, the print of what the list shows; and
// the resizable form of one topic with its calendar and its attached file's path.
//
// The attached file is only named: its path is kept as chosen, and a path the field cannot hold
// whole (too long, or with characters the data files cannot store) is refused, never cut. A
// cancelled file dialog or a calendar closed without a pick leaves what the topic had.
#include <string>

#include "agenda/notas_temas.h"
#include "dictionary/globales.h"
#include "runtime/core/clock.h"
#include "runtime/core/cp1252.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/message.h"
#include "shell/services/window_resizer.h"

namespace merix::agenda {

using services::BrowseDecl;
using services::FormDecl;
using services::FormField;

namespace {

constexpr rt::Color kBanda = 0xEEFFF1;  // pale green
// Counted in characters, not bytes, and equal to the @s255 picture of the form's attachment entry;
// change both together.
constexpr std::size_t kLargoAdjunto = 255;
constexpr const char* kTituloFormulario = "Actualizando una Nota (Temas)";
const rt::Font kFuenteNota{"LettrGoth12 BT", 10};

}  // namespace

// Returns the reason a path is refused, ready to show, or an empty string when it can be kept. The
// path is decoded first so that the limit counts characters: 250 characters, ten of them ñ, take
// 260 bytes in UTF-8 and still pass.
std::string MotivoRechazoAdjunto(std::string_view path) {
  std::u32string chars = core::ToU32(path);
  if (chars.size() > kLargoAdjunto)
    return "La ruta del archivo adjunto tiene " + std::to_string(chars.size()) +
           " caracteres; se admiten hasta " + std::to_string(kLargoAdjunto) +
           ". Mueva el archivo a una carpeta de nombre más corto.";
  for (char32_t c : chars)
    if (!core::InCp1252(c))
      return "La ruta del archivo adjunto contiene caracteres que no pueden guardarse (" +
             core::ToUtf8(std::u32string(1, c)) +
             "). Cambie el nombre del archivo o de su carpeta.";
  return {};
}

// Built on the first call and shared from then on, so changes meant for one window belong in
// VentanaExaminarTemas.
const BrowseDecl& DeclExaminarTemas() {
  static const BrowseDecl b = [] {
    BrowseDecl d;
    d.procedure = "ExaminarTemas";
    d.title = "Examinando el archivo de Notas";
    d.file = &dictionary::TemasDecl();
    d.projection = {"TEM:Fecha", "TEM:Hora", "TEM:Asunto", "TEM:Notas", "TEM:NROINTERNOTEMA"};
    d.orders = {{"", "TEM:TEM_006", "", "", "", ""}};
    d.format =
        "36R(2)|M*~Fecha~C(0)@d5@23R(2)|M*~Hora~C(0)@t7@120L(2)|M*~Asunto~@s120@"
        "80L(2)|M*~Notas~@s255@";
    d.columns = {"TEM:Fecha", "TEM:Hora", "TEM:Asunto", "TEM:Notas"};
    d.hidden = {"TEM:NROINTERNOTEMA"};
    d.filters = {{"?SOLOACTIVOS", "Solo Notas Activas", "", "Filtro_1", "TEM:Inactivo = 0"}};
    d.find_spec =
        "Fecha|@d5|TEM:Fecha|Hora|@t7|TEM:Hora|Asunto|@s120|TEM:Asunto|Notas|@s255|TEM:Notas|";
    d.export_fields = "1,6,11,16,";
    d.export_columns = {{"Fecha", "@d5"}, {"Hora", "@t7"}, {"Asunto", "@s120"}, {"Notas", "@s255"}};
    d.export_number = 8;
    d.query_fields = {{"Fecha de la nota", "UPPER(TEM:Fecha)", "@d17"}};
    d.form = "FormularioTemas";
    // OwnSteps looks this control up as ?TEM:NOTAS to set its font, so a new name here must be
    // repeated there.
    d.controls = {{services::BrowseControlKind::kFreeText, "?TEM:NOTAS", "Nota:", "TEM:Notas"}};
    d.options.fill_by_line = true;
    services::BrowseAction imprimir;
    imprimir.control = "?BUTTON10:2";
    imprimir.text = "Imprimir";
    imprimir.place = services::ActionPlace::kTop;
    // The report takes no arguments: the filter and order travel through the shared FiltroListado
    // and OrdenListado, so both are set before the call.
    imprimir.run = [](services::BrowseWindow& browse) {
      browse.Update();
      dictionary::FiltroListado() = browse.View().Filter();
      dictionary::OrdenListado() = browse.View().Order();
      rt::CallProcedure("ReporteTemasFiltrado");
      browse.AplicarFiltros();
    };
    d.actions = {imprimir};
    return d;
  }();
  return b;
}

const FormDecl& DeclFormularioTemas() {
  static const FormDecl f = [] {
    FormDecl d;
    d.procedure = "FormularioTemas";
    d.title = kTituloFormulario;
    d.file = &dictionary::TemasDecl();
    d.tabs = {{"General:",
               {FormField("Fecha:", "TEM:Fecha", "@d17", "Fecha de creación del tema")
                    .WithCalendar("Fecha de la Nota"),
                {"Hora:", "TEM:Hora", "@t7", "Hora de Creación de la nota"},
                {"Asunto:", "TEM:Asunto", "@s120", "Asunto de la Nota"},
                {"Archivo Adjunto:", "TEM:ARCHIVO_ADJUNTO", "@s255",
                 "Nombre del archivo adjunto relacionado con el tema"},
                FormField("Inactivo", "TEM:Inactivo", "",
                          "Bandera que indica que el registro está inactivo")
                    .As(services::FieldKind::kCheck)},
               {services::FormControl::Group(
                   "?GROUP1", "Notas",
                   {FormField("", "TEM:Notas", "", "").As(services::FieldKind::kText)})}}};
    d.audit_field = "TEM:NROINTERNOTEMA";
    return d;
  }();
  return f;
}

namespace {

class VentanaExaminarTemas : public services::BrowseWindow {
 public:
  VentanaExaminarTemas() : BrowseWindow(DeclExaminarTemas()) {}

  // Every query starts with no condition.
  int OnAccepted(int control) override {
    // Find gives 0 for a control the window lacks, so without the zero test an event with control
    // 0 would match a missing ?QUERY. The clearing comes before the base call, so the base handles
    // the press with the conditions already empty.
    if (control != 0 && control == GetWindow().Find("?QUERY")) Query().Conditions().clear();
    return BrowseWindow::OnAccepted(control);
  }

 protected:
  void OwnSteps() override { GetWindow().Control(ControlOf("?TEM:NOTAS")).font = kFuenteNota; }

  void FillRow(services::BrowseRow& row) override {
    for (rt::ListCell& cell : row.cells) {
      cell.colors = {};
      if (row.line % 2 == 0) {
        cell.colors.fg = 0;
        cell.colors.bg = kBanda;
      }
    }
  }
};

// The base is constructed before resizer_, which needs its window. Anchors and opening sizes wait
// for OwnSteps, where the controls can be looked up.
class VentanaFormularioTemas : public services::UpdateForm {
 public:
  VentanaFormularioTemas() : UpdateForm(DeclFormularioTemas()), resizer_(GetWindow()) {}

  int PrepareRecord() override {
    int rv = UpdateForm::PrepareRecord();
    if (Request() != rt::RequestInsert) return rv;
    // One clock reading serves both fields, so they cannot straddle midnight: two readings could
    // pair the 4th with the 00:00 of the 5th. The base runs first, so these values replace
    // whatever it put there; requests other than an insert have already returned.
    core::DateTime ahora = core::LocalNow();
    Tema().Fecha = ahora.date;
    Tema().Hora = ahora.time;
    return rv;
  }

  int OnAccepted(int control) override {
    // archivo_ is 0 until OwnSteps adds the button, hence the zero test. The declaration does not
    // know this button, so its press is handled here and not passed on.
    if (control != 0 && control == archivo_) {
      ElegirArchivo();
      return rt::kLevelNotify;
    }
    return UpdateForm::OnAccepted(control);
  }

  int OnWindowEvent(const rt::Event& e) override {
    if (e.code != rt::ev::Sized) return UpdateForm::OnWindowEvent(e);
    // The resizer's answer, not the raw event, feeds the two steps after it. Proporcional follows
    // the resizer so that the subject ends with its proportional placing.
    rt::Event placed = resizer_.Resized(e);
    Proporcional(placed.x);
    return UpdateForm::OnWindowEvent(placed);
  }

 protected:
  // The order matters: the button exists before Anclar anchors it, the anchors are set before
  // Design, and the opening geometry is copied for Proporcional at the end.
  void OwnSteps() override {
    rt::Window& w = GetWindow();
    int entrada = ControlOf("TEM:ARCHIVO_ADJUNTO");
    const rt::ControlState& e = w.Control(entrada);
    archivo_ = w.Add(rt::ControlType::Button, "?LOOKUPFILE", "...", e.parent);
    rt::ControlState& b = w.Control(archivo_);
    // An entry at x 60 and 200 wide puts the button at 262.
    b.x = e.x + e.width + 2;
    b.y = e.y;
    b.width = 14;
    b.height = e.height;
    b.tip = b.message = "Seleccione el archivo adjunto";
    w.Control(ControlOf("TEM:Notas")).font = kFuenteNota;
    Anclar();
    resizer_.Design();
    // Copies, not references: Proporcional changes the live controls and needs the opening values
    // intact. Without a prompt, asunto_[1] stays as constructed and is skipped there.
    asunto_[0] = w.Control(ControlOf("TEM:Asunto"));
    if (int p = w.Find("?TEM:Asunto:Prompt")) asunto_[1] = w.Control(p);
    ancho_ = w.State().width;
  }

 private:
  dictionary::TemasRecord& Tema() { return Access().Buffer<dictionary::TemasRecord>(); }

  // The subject and its prompt are left out because Proporcional places them. The file button only
  // moves right, following the edge of the path entry, whose width stretches.
  void Anclar() {
    using services::kMoveDown, services::kMoveRight, services::kStretchHeight,
        services::kStretchWidth;
    rt::Window& w = GetWindow();
    for (const char* f : {"TEM:Fecha", "TEM:Hora", "TEM:ARCHIVO_ADJUNTO", "TEM:Notas"})
      resizer_.Anchor(ControlOf(f), kStretchWidth);
    for (const char* p : {"?TEM:Fecha:Prompt", "?TEM:Hora:Prompt", "?TEM:ARCHIVO_ADJUNTO:Prompt"})
      resizer_.Anchor(w.Find(p), kStretchWidth | kStretchHeight);
    resizer_.Anchor(ControlOf("TEM:Inactivo"), kStretchWidth | kStretchHeight);
    for (const char* c : {"?OK", "?CANCEL"}) resizer_.Anchor(w.Find(c), kMoveRight | kMoveDown);
    for (const char* c : {"?CurrentTab", "?GROUP1"})
      resizer_.Anchor(w.Find(c), kStretchWidth | kStretchHeight);
    for (int c : {w.Find("?CalendarioFecha"), archivo_}) resizer_.Anchor(c, kMoveRight);
  }

  // The subject and its prompt keep their distance to the top; across, they follow the ratio
  // of the window's width to the one it opened with.
  void Proporcional(int ancho) {
    // ancho_ is 0 until OwnSteps has run, so this also guards the divisions below.
    if (ancho_ <= 0 || ancho <= 0) return;
    rt::Window& w = GetWindow();
    int ids[2] = {ControlOf("TEM:Asunto"), w.Find("?TEM:Asunto:Prompt")};
    for (int i = 0; i < 2; ++i) {
      if (!ids[i]) continue;
      rt::ControlState& c = w.Control(ids[i]);
      // Worked out from the opening values, so rounding does not build up over many resizes, and
      // multiplied before dividing to keep the integer ratio's fraction. Opened at 400 and now 600
      // wide, x 50 and width 200 become 75 and 300; back at 400 they are 50 and 200 again.
      c.x = asunto_[i].x * ancho / ancho_;
      c.width = asunto_[i].width * ancho / ancho_;
    }
  }

  // The open-file dialog in the user's documents folder; the process's current folder is never
  // changed. A cancelled dialog keeps the path the topic had.
  void ElegirArchivo() {
    Update();
    rt::FileDialog d;
    d.title = "Seleccione el archivo adjunto";
    d.start = rt::PathText(rt::DocumentsFolder());
    d.filter = "All Files|*.*";
    std::optional<std::string> elegido = rt::ChooseFile(GetWindow().Id(), d);
    if (!elegido) return;
    // Checked before the record is touched, so a refused path leaves the earlier one in place.
    std::string motivo = MotivoRechazoAdjunto(*elegido);
    if (!motivo.empty()) {
      rt::Message(motivo, "Archivo Adjunto", rt::kIconExclamation);
      return;
    }
    Tema().ARCHIVO_ADJUNTO = *elegido;
    GetWindow().Display();
  }

  services::WindowResizer resizer_;
  int archivo_ = 0;
  // Opening geometry of the subject [0] and its prompt [1], in the order of ids in Proporcional.
  rt::ControlState asunto_[2];
  int ancho_ = 0;
};

}  // namespace

void ExaminarTemas() {
  VentanaExaminarTemas browse;
  browse.Run();
}

void FormularioTemas() {
  VentanaFormularioTemas form;
  form.Run();
}

}  // namespace merix::agenda
