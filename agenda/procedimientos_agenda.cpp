// The registration of the agenda's procedures.
#include <cstdlib>
#include <string>

#include "agenda/agenda.h"
#include "agenda/notas_temas.h"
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
  Registrar<Notas>("Notas");
  Registrar<FormularioNotas>("FormularioNotas");
  rt::RegisterProcedure("ListadoDeNotas", [](const rt::ProcedureArgs& args) {
    ListadoDeNotas(args.empty() ? 0 : std::atol(args.front().c_str()));
    return std::string();
  });
  Registrar<ExaminarTemas>("ExaminarTemas");
  Registrar<FormularioTemas>("FormularioTemas");
  Registrar<ReporteTemasFiltrado>("ReporteTemasFiltrado");
}

}  // namespace merix::agenda
