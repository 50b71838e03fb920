// The registration of the agenda's procedures.
#include <cstdlib>
#include <string>

#include "agenda/agenda.h"
#include "agenda/notas_temas.h"
#include "runtime/threads/procedures.h"

namespace merix::agenda {

// Binds each procedure's name to its function, so that menus, browses and lookups can open windows
// by text alone. It must run before any of these names is used, and each name must match the text
// used by callers, such as the form of a browse.
void RegistrarProcedimientosAgenda() {
  rt::RegisterPlainProcedure<ProcesoAgenda>("ProcesoAgenda");
  rt::RegisterProcedure("FormularioAgendaAlarma", [](const rt::ProcedureArgs& args) {
    // Without an argument the code is empty, which the alarm window reads as 0.
    FormularioAgendaAlarma(args.empty() ? std::string() : args.front());
    return std::string();
  });
  rt::RegisterPlainProcedure<ExaminarAgenda>("ExaminarAgenda");
  rt::RegisterPlainProcedure<FormularioAgenda>("FormularioAgenda");
  rt::RegisterPlainProcedure<ExaminarRubrosAgenda>("ExaminarRubrosAgenda");
  rt::RegisterPlainProcedure<FormularioRubrosAgenda>("FormularioRubrosAgenda");
  rt::RegisterPlainProcedure<ExaminarAgendaDirecciones>("ExaminarAgendaDirecciones");
  rt::RegisterPlainProcedure<FormularioAgendaDirecciones>("FormularioAgendaDirecciones");
  rt::RegisterPlainProcedure<Notas>("Notas");
  rt::RegisterPlainProcedure<FormularioNotas>("FormularioNotas");
  rt::RegisterProcedure("ListadoDeNotas", [](const rt::ProcedureArgs& args) {
    // "12" prints note 12; a missing argument or a text that is no number gives 0, which prints
    // every note.
    ListadoDeNotas(args.empty() ? 0 : std::atol(args.front().c_str()));
    return std::string();
  });
  rt::RegisterPlainProcedure<ExaminarTemas>("ExaminarTemas");
  rt::RegisterPlainProcedure<FormularioTemas>("FormularioTemas");
  rt::RegisterPlainProcedure<ReporteTemasFiltrado>("ReporteTemasFiltrado");
}

}  // namespace merix::agenda
