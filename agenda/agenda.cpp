// The agenda's tasks: the browse by date and time, with the subject coloured by priority and the
// done and alarm marks as icons, and the form of one task, an MDI child of the frame. The alarm
// window of the reminder scan shows the same form (proceso_agenda.cpp).
#include "agenda/agenda.h"

#include "dictionary/archivos_agenda.h"
#include "dictionary/archivos_sistema.h"
#include "dictionary/globales.h"
#include "runtime/core/date.h"

namespace merix::agenda {

using services::BrowseDecl;
using services::FieldKind;
using services::FormControl;
using services::FormDecl;
using services::FormField;

// Describes the task browse and the task form as declarations built once, and hands them to window
// classes that add the row colours, the icons and the defaults of a new task. The pure helpers,
// Vencida, Demorada and ColorPrioridad, take all their input as arguments, so the reminder scan
// and the windows share the same rules. Both windows raise this flag in Init and lower it in Kill,
// and ProcesoAgenda starts no reading while it is 1. It is atomic because browse and scan run on
// different threads.
std::atomic<std::uint8_t> AgendaEnUso{0};

namespace {

// The list's icon table and the columns that carry colours or icons.
constexpr int kSinIcono = 0, kCasillaVacia = 1, kCasillaMarcada = 2, kAlarma = 3;
// Zero-based positions in the columns of DeclExaminarAgenda: 2 is AGG:Asunto, 4 AGG:Completa, 5
// AGG:Alarma. Moving a column there means changing these too, or FillRow paints the wrong cell.
constexpr std::size_t kColumnaAsunto = 2, kColumnaCompleta = 4, kColumnaAlarma = 5;

}  // namespace

// The time counts only when the dates are equal, so a task of yesterday at 23:00 is already due
// today at 08:00. A task set for this very instant is due as well.
bool Vencida(long fecha, long hora, core::DateTime ahora) {
  return fecha < ahora.date || (fecha == ahora.date && hora <= ahora.time);
}

// Works in hundredths of a second, with 1 as midnight. At 23:55 the time is 8610001; adding 60000
// gives 8670001, and taking off a day of 8640000 leaves 30001, which is 00:05 of the next day.
core::DateTime Demorada(long fecha, core::DateTime ahora) {
  constexpr long kDiezMinutos = 60000;
  core::DateTime d{ahora.date, ahora.time + kDiezMinutos};
  // The comparison is strict, so a sum equal to a whole day stays as it is and the result never
  // becomes 0, which would read as a task without a time.
  if (d.time > core::kHundredthsPerDay) {  // time values run from 1 to a whole day
    d.time -= core::kHundredthsPerDay;
    ++d.date;
  }
  // A task of a later day keeps its date and takes only the new time of day; one from the past
  // moves up to the day computed above.
  if (fecha > d.date) d.date = fecha;
  return d;
}

rt::Color ColorPrioridad(int prioridad) {
  constexpr rt::Color kColores[] = {255, 16711680, 32768, 8388736, 128};
  // Priority 1 takes the first colour and 5 the last. Priority 6, which the spin box also offers,
  // falls outside the table and keeps the list's own colour, as does any other number.
  return prioridad >= 1 && prioridad <= 5 ? kColores[prioridad - 1] : rt::kNoColor;
}

void RangoDePrioridad(services::UpdateForm& form) {
  rt::ControlState& spin = form.GetWindow().Control(form.ControlOf("AGG:Prioridad"));
  spin.range_low = 1;
  spin.range_high = 6;
}

namespace {

// "Demorar 10'": ten minutes from now, into the record (nothing is written before OK).
int Demorar(services::UpdateForm& form, int) {
  auto& agg = form.Access().Buffer<dictionary::AgendaRecordatoriaRecord>();
  // The task's own date goes in with the clock, so a task planned for a later day is not pulled
  // back to today.
  core::DateTime d = Demorada(agg.Fecha, core::LocalNow());
  agg.Fecha = d.date;
  agg.Hora = d.time;
  form.GetWindow().Display();
  form.GetWindow().Select(form.GetWindow().Find("?OK"));
  return rt::kLevelNotify;
}

// Builds both variants of the form from one description. The flag changes the procedure name, the
// calendar's caption, the name of the delay button and the window kind; fields, lookup and audit
// field are the same, so a field added here appears in both.
FormDecl ArmarFormularioAgenda(bool alarma) {
  FormDecl d;
  d.procedure = alarma ? "FormularioAgendaAlarma" : "FormularioAgenda";
  d.title = "Actualizando un registro de Agenda";
  d.file = &dictionary::AgendaRecordatoriaDecl();
  auto check = [](const char* text, const char* field, const char* tip) {
    return FormField(text, field, "", tip).As(FieldKind::kCheck);
  };
  d.tabs = {{"General",
             {{"Asunto:", "AGG:Asunto", "@s60", "Asunto de la anotacion"},
              FormField("Prioridad:", "AGG:Prioridad", "@n3", "Prioridad de la tarea")
                  .As(FieldKind::kSpin),
              check("Completa", "AGG:Completa", "Marca que indica que la tarea está completa"),
              FormField("Fecha:", "AGG:Fecha", "@d17", "Fecha de la tarea")
                  .WithCalendar(alarma ? "Fecha de la cita" : "Fecha para la cita"),
              {"Hora:", "AGG:Hora", "@t7", "Hora de activacion de la tarea"},
              check("Alarma", "AGG:Alarma", "Indica si la tarea tendrá alarma"),
              {"Usuario:", "AGG:COD_USUARIO", "@n6", "Código Interno de Usuario"}},
             {FormControl::Button(alarma ? "?BUTTON17" : "?BUTTON18", "Demorar 10'")
                  .Icon("gitime.ICO")
                  .OnPress(Demorar),
              FormControl::Group("?GROUP3", "Notas:",
                                 {FormField("", "AGG:Notas", "", "").As(FieldKind::kText)})}}};
  // The user code is matched with USU:Cod_Usuario through the key USU:USU01, and the name found is
  // shown beside it.
  services::FormLookup usuario;
  usuario.field = "AGG:COD_USUARIO";
  usuario.button = "?CALLLOOKUP";
  usuario.button_text = "F2";
  usuario.key = rt::key::F2;
  usuario.browse = "ExaminarUsuarios";
  usuario.related = &dictionary::UsuariosDecl();
  usuario.related_key = "USU:USU01";
  usuario.related_field = "USU:Cod_Usuario";
  usuario.descriptions = {{"?USU:NOMBRE_USUARIO", "USU:Nombre_Usuario", "@s60"}};
  d.lookups = {usuario};
  d.audit_field = "AGG:CODIGOINTERNO";
  d.options.kind = alarma ? rt::WindowKind::Dialog : rt::WindowKind::MdiChild;
  return d;
}

}  // namespace

// Both variants are built on the first call, whichever is asked for, and live until the program
// ends, so callers may keep the reference.
const FormDecl& DeclFormularioAgenda(bool alarma) {
  static const FormDecl formulario = ArmarFormularioAgenda(false);
  static const FormDecl ventana_alarma = ArmarFormularioAgenda(true);
  return alarma ? ventana_alarma : formulario;
}

const BrowseDecl& DeclExaminarAgenda() {
  static const BrowseDecl b = [] {
    BrowseDecl d;
    d.procedure = "ExaminarAgenda";
    d.title = "Examinando el archivo de Agenda";
    d.file = &dictionary::AgendaRecordatoriaDecl();
    d.joins = {{&dictionary::UsuariosDecl(), "USU:USU01", {"AGG:COD_USUARIO"}}};
    d.projection = {"AGG:Fecha",          "AGG:Hora",       "AGG:Asunto",        "AGG:Prioridad",
                    "AGG:Completa",       "AGG:Alarma",     "AGG:CODIGOINTERNO", "AGG:COD_USUARIO",
                    "USU:Nombre_Usuario", "USU:Cod_Usuario"};
    d.orders = {{"Por Fecha y Hora:", "AGG:AGG01", "+AGG:Prioridad", "", "", ""}};
    d.format =
        "40L|M~Fecha~C@d17@24L|M~Hora~C@t7@163L(2)|M*~Asunto~C(1)@s60@10C|M~P~@n1@"
        "10L|I~C~C@n3@10L|I~A~C@n3@240L|I~Usuario~C@s60@";
    d.columns = {"AGG:Fecha",    "AGG:Hora",   "AGG:Asunto",        "AGG:Prioridad",
                 "AGG:Completa", "AGG:Alarma", "USU:Nombre_Usuario"};
    d.hidden = {"AGG:CODIGOINTERNO", "AGG:COD_USUARIO"};
    d.filters = {{"?SoloIncompletos", "Solo Incompletos?",
                  "Se muestran solamente los listados de Cobranza Activos?", "Filtro_1",
                  "AGG:Completa = 0"}};
    d.find_spec =
        "Fecha|@d17|AGG:Fecha|Hora|@t7|AGG:Hora|Asunto|@s60|AGG:Asunto|P|@n1|AGG:Prioridad|C|"
        "@n3|AGG:Completa|A|@n3|AGG:Alarma|Usuario|@s60|USU:Nombre_Usuario|";
    d.end_of_find = "No hay más ocurrencias";
    d.export_fields = "1,2,3,8,9,11,13,";
    d.export_columns = {{"Fecha", "@d17"}, {"Hora", "@t7"}, {"Asunto", "@s60"}, {"P", "@n1"},
                        {"C", "@n3"},      {"A", "@n3"},    {"Usuario", "@s60"}};
    d.export_number = 7;
    // This is the name under which RegistrarProcedimientosAgenda registers the form, so the two
    // texts must stay equal.
    d.form = "FormularioAgenda";
    d.texts = {{"?Ayuda", "Ctrl-B: Buscar - F3: Próximo.."}};  // the agenda's own wording
    return d;
  }();
  return b;
}

namespace {

class VentanaExaminarAgenda : public services::BrowseWindow {
 public:
  VentanaExaminarAgenda() : BrowseWindow(DeclExaminarAgenda()) {}

  int Init() override {
    // Raised before the base opens anything, so that a scan does not start while the window is
    // being set up.
    AgendaEnUso = 1;
    return BrowseWindow::Init();
  }
  int Kill() override {
    int rv = BrowseWindow::Kill();
    // Lowered only after the base has finished closing, while its result is kept for the caller.
    AgendaEnUso = 0;
    return rv;
  }

 protected:
  void OwnSteps() override {
    // The order matters: icon numbers count from 1 in this table, so kCasillaVacia,
    // kCasillaMarcada and kAlarma name its first, second and third entry, and 0 means no icon.
    GetWindow().Control("?List").choices = {"~BoxOff.ico", "~BoxOn.ico", "~l_husk.ico"};
  }

  void FillRow(services::BrowseRow& row) override {
    const auto& agg = Access().Buffer<dictionary::AgendaRecordatoriaRecord>();
    rt::ListCell& asunto = row.cells[kColumnaAsunto];
    // Clears every colour of the cell first, so that only the text colour depends on the priority.
    asunto.colors = {};
    asunto.colors.fg = ColorPrioridad(agg.Prioridad);
    // A mark that is neither 0 nor 1 shows no box at all, instead of passing for done or pending.
    row.cells[kColumnaCompleta].icon = agg.Completa == 1   ? kCasillaMarcada
                                       : agg.Completa == 0 ? kCasillaVacia
                                                           : kSinIcono;
    row.cells[kColumnaAlarma].icon = agg.Alarma == 1 ? kAlarma : kSinIcono;
  }
};

class VentanaFormularioAgenda : public services::UpdateForm {
 public:
  VentanaFormularioAgenda() : UpdateForm(DeclFormularioAgenda(false)) {}

  int Init() override {
    AgendaEnUso = 1;
    return UpdateForm::Init();
  }
  int Kill() override {
    int rv = UpdateForm::Kill();
    AgendaEnUso = 0;
    return rv;
  }

  // A new task is today's, at this moment, the current user's.
  int PrepareRecord() override {
    int rv = UpdateForm::PrepareRecord();
    // Goes on only when the base has prepared the record and the request is an insert; a task
    // opened for change or view keeps its stored date, time and user.
    if (rv != rt::kLevelBenign || Request() != rt::RequestInsert) return rv;
    auto& agg = Access().Buffer<dictionary::AgendaRecordatoriaRecord>();
    // One reading of the clock serves both fields, so date and time cannot fall on different sides
    // of midnight.
    core::DateTime ahora = core::LocalNow();
    agg.Fecha = ahora.date;
    agg.Hora = ahora.time;
    agg.COD_USUARIO = dictionary::UsuarioActual.Get().codigo;
    return rv;
  }

  int OnAccepted(int control) override {
    if (control == ControlOf("AGG:Completa") && Request() != rt::RequestView) {
      // Brings the box just ticked into the record before it is tested. Ticking it clears the
      // alarm at once; unticking it later does not bring the alarm back.
      Update();
      auto& agg = Access().Buffer<dictionary::AgendaRecordatoriaRecord>();
      if (agg.Completa != 0) {
        agg.Alarma = 0;
        GetWindow().Display();
      }
    }
    return UpdateForm::OnAccepted(control);
  }

 protected:
  // A done task has no alarm: the change is saved with the form.
  void OwnSteps() override {
    RangoDePrioridad(*this);
    auto& agg = Access().Buffer<dictionary::AgendaRecordatoriaRecord>();
    // The same rule as in OnAccepted, applied on opening to a task that was stored as done with
    // its alarm still on.
    if (agg.Completa != 0) {
      agg.Alarma = 0;
      GetWindow().Display();
    }
  }
};

}  // namespace

void ExaminarAgenda() {
  VentanaExaminarAgenda browse;
  browse.Run();
}

void FormularioAgenda() {
  VentanaFormularioAgenda form;
  form.Run();
}

}  // namespace merix::agenda
