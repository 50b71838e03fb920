// The procedure registry, the stand-in frame and the program's thread 1.
#include "app/arranque.h"

#include <chrono>

#include "dictionary/agrega_log.h"
#include "dictionary/error_reporter.h"
#include "dictionary/globales.h"
#include "dictionary/programa.h"
#include "dictionary/traced_lock.h"
#include "masters/alta_categorias_iva.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/window.h"
#include "shell/services/ventana_mensaje.h"
#if defined(MERIX_CON_SHELL)
#include "shell/procedimientos_shell.h"
#endif
// The per-thread dictionary and the structure upgrades, once the dictionary has them.
#if __has_include("dictionary/por_hilo.h") && __has_include("dictionary/actualizacion.h")
#include "dictionary/actualizacion.h"
#include "dictionary/por_hilo.h"
#define MERIX_CON_RELACIONES 1
#endif

namespace merix::app {

namespace {

void RegistraSiFalta(std::string_view nombre, rt::Procedure procedimiento) {
  if (!rt::HasProcedure(nombre)) rt::RegisterProcedure(nombre, std::move(procedimiento));
}

}  // namespace

void RegistraProcedimientos() {
  // Every message the message window shows is written to the audit log first.
  services::SetAuditoriaMensaje([](std::string_view texto) { dictionary::AgregaLog(texto); });
#if defined(MERIX_CON_SHELL)
  shell::RegistrarProcedimientosShell();
#endif
  RegistraSiFalta("AltaCategoriasIVA", [](const rt::ProcedureArgs&) {
    masters::AltaCategoriasIVA();
    return std::string();
  });
  RegistraSiFalta("Principal", [](const rt::ProcedureArgs&) {
    PrincipalProvisorio();
    return std::string();
  });
}

void PrincipalProvisorio() {
  using namespace dictionary;
  TracedLock lock;
  ErroresGlobales().NoteProcedure("Principal");
  UbicaArchivoINISistema();
  NombreArchivoLog.Set(ArmaNombreArchivoLog());
  InicializaVariablesGlobales();
  ModoListado.Set("A");

  rt::Window ventana(rt::WindowKind::MdiFrame, NombreEmpresa.Get() + " - " + TituloSistema.Get());
  ventana.Add(rt::ControlType::Prompt, "?Aviso", "MERIX está en construcción.");
  const int salir = ventana.Add(rt::ControlType::Button, "?Salir", "&Salir");
  ventana.Open();
  VentanaPrincipal.store(ventana.Id());
  AgregaLog("PRINCIPAL - Ingreso");
  while (auto evento = ventana.Accept()) {
    const bool cerrar = (evento->code == rt::ev::Accepted && evento->control == salir) ||
                        evento->code == rt::ev::CloseWindow || evento->code == rt::ev::CloseDown;
    if (cerrar) ventana.Close();
  }
  AgregaLog("PRINCIPAL - Salida");
  VentanaPrincipal.store(0);
  ErroresGlobales().NoteProcedure("", true);
}

void PreparaProceso() {
#if defined(MERIX_CON_RELACIONES)
  dictionary::InstallThreadSetup();
#endif
  RegistraProcedimientos();
}

int ProgramaMERIX(const std::vector<std::string>& argumentos) {
  dictionary::ObjetosProceso objetos;
  dictionary::OpcionesPrograma opciones;
  opciones.argumentos = argumentos;
#if defined(MERIX_CON_RELACIONES)
  opciones.construye_diccionario = [] { dictionary::BuildDictionary(); };
  opciones.registra_actualizaciones = [] { dictionary::RegisterDataFilesForUpgrade(); };
  opciones.archivo_fallido = [] { return dictionary::FailedFileLastTime(); };
#endif
  const int resultado = dictionary::ProgramaPrincipal(opciones);
  // Whatever the frame left running is asked to close before the window system goes.
  rt::RequestProgramEnd();
  rt::WaitForProcedureThreads(std::chrono::seconds(30));
  return resultado;
}

}  // namespace merix::app
