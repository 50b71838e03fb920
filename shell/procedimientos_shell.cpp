#include "shell/procedimientos_shell.h"

#include "runtime/threads/procedures.h"
#include "shell/lanzador.h"
#include "shell/principal.h"
#include "shell/services/calendario.h"
#include "shell/whats_new.h"

namespace merix::shell {

void RegistrarProcedimientosShell() {
  RegistrarAvisoNoDisponible();
  rt::RegisterProcedure("Principal", [](const rt::ProcedureArgs&) {
    Principal();
    return std::string();
  });
  rt::RegisterProcedure("WhatsNew", [](const rt::ProcedureArgs&) {
    WhatsNew();
    return std::string();
  });
  services::RegistrarCalendario();
}

}  // namespace merix::shell
