// The registration of the agenda's procedures.
#include "agenda/procedimientos_agenda.h"

#include <cstdlib>
#include <string>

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
