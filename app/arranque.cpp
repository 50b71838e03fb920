// The procedure registry and the program's thread 1.
#include "app/arranque.h"

#include <chrono>

#include "dictionary/actualizacion.h"
#include "dictionary/agrega_log.h"
#include "dictionary/por_hilo.h"
#include "dictionary/programa.h"
#include "masters/alta_categorias_iva.h"
#include "runtime/threads/procedures.h"
#include "shell/procedimientos_shell.h"
#include "shell/services/ventana_mensaje.h"

namespace merix::app {

void RegistraProcedimientos() {
  // Every message the message window shows is written to the audit log first.
  services::SetAuditoriaMensaje([](std::string_view texto) { dictionary::AgregaLog(texto); });
  shell::RegistrarProcedimientosShell();
  rt::RegisterProcedure("AltaCategoriasIVA", [](const rt::ProcedureArgs&) {
    masters::AltaCategoriasIVA();
    return std::string();
  });
}

void PreparaProceso() {
  rt::SetProgramIdentity(dictionary::IdentidadPrograma());
  dictionary::InstallThreadSetup();
  RegistraProcedimientos();
}

int ProgramaMERIX(const std::vector<std::string>& argumentos) {
  dictionary::ObjetosProceso objetos;
  dictionary::OpcionesPrograma opciones;
  opciones.argumentos = argumentos;
  opciones.construye_diccionario = [] { dictionary::BuildDictionary(); };
  opciones.registra_actualizaciones = [] { dictionary::RegisterDataFilesForUpgrade(); };
  opciones.archivo_fallido = [] { return dictionary::FailedFileLastTime(); };
  const int resultado = dictionary::ProgramaPrincipal(opciones);
  // Whatever the frame left running is asked to close before the window system goes.
  rt::RequestProgramEnd();
  rt::WaitForProcedureThreads(std::chrono::seconds(30));
  return resultado;
}

}  // namespace merix::app
