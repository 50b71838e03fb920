// The registration of the agenda's procedures.
#include "agenda/agenda.h"
#include "runtime/threads/procedures.h"

namespace merix::agenda {

namespace {

template <void (*Procedure)()>
void Registrar(const char* name) {
  rt::RegisterProcedure(name, [](const rt::ProcedureArgs&) {
    Procedure();
    return std::string();
  });
}

}  // namespace

void RegistrarProcedimientosAgenda() {
  Registrar<ProcesoAgenda>("ProcesoAgenda");
  rt::RegisterProcedure("FormularioAgendaAlarma", [](const rt::ProcedureArgs& args) {
    FormularioAgendaAlarma(args.empty() ? std::string() : args.front());
    return std::string();
  });
  Registrar<ExaminarAgenda>("ExaminarAgenda");
  Registrar<FormularioAgenda>("FormularioAgenda");
  Registrar<ExaminarRubrosAgenda>("ExaminarRubrosAgenda");
  Registrar<FormularioRubrosAgenda>("FormularioRubrosAgenda");
  Registrar<ExaminarAgendaDirecciones>("ExaminarAgendaDirecciones");
  Registrar<FormularioAgendaDirecciones>("FormularioAgendaDirecciones");
}

}  // namespace merix::agenda
