// The procedure registry, the failures no procedure caught, and the program's thread 1.
#include "app/arranque.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "agenda/agenda.h"
#include "dictionary/actualizacion.h"
#include "dictionary/agrega_log.h"
#include "dictionary/debug_tracer.h"
#include "dictionary/por_hilo.h"
#include "dictionary/programa.h"
#include "masters/maestros.h"
#include "net/windows/ventanas_correo.h"
#include "runtime/threads/failures.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/translator.h"
#include "shell/procedimientos_shell.h"
#include "shell/services/ventana_mensaje.h"
#include "vouchers/archivos_afip.h"
#include "vouchers/procedimientos_comprobantes.h"

namespace merix::app {

namespace {

// Threads that have not ended this long after the program's end was asked are left behind.
constexpr auto kEsperaHilos = std::chrono::seconds(30);

}  // namespace

void InformaFalla(const rt::Failure& falla) {
  const std::string texto = falla.Text();
  dictionary::DepuradorGlobal().TraceLines(texto, "", 0);
  // The message window writes its text to the audit log before it shows.
  services::VentanaMensaje(texto, "Error", rt::kIconHand);
}

void RegistraProcedimientos() {
  // Every message the message window shows is written to the audit log first.
  services::SetAuditoriaMensaje([](std::string_view texto) { dictionary::AgregaLog(texto); });
  rt::SetFailureHook(InformaFalla);
  shell::RegistrarProcedimientosShell();
  masters::RegistrarProcedimientosMaestros();
  agenda::RegistrarProcedimientosAgenda();
  vouchers::RegistrarProcedimientosComprobantes();
  net::RegistrarVentanasCorreo();
}

void PreparaProceso() {
  rt::SetProgramIdentity(dictionary::IdentidadPrograma());
  // Every window shows its texts through the program's translator as it opens.
  rt::SetWindowTranslator(
      [](std::string_view texto) { return dictionary::TraductorGlobal().Translate(texto); });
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
  int resultado = 1;
  try {
    // A month's tax files that an export cut short are put whole before anyone reads or mails them.
    vouchers::CompletarArchivosAfip();
    resultado = dictionary::ProgramaPrincipal(opciones);
  } catch (...) {
    rt::ReportFailure({"ProgramaPrincipal", rt::CurrentExceptionText()});
  }
  TerminaHilos(kEsperaHilos);
  return resultado;
}

void TerminaHilos(std::chrono::milliseconds espera) {
  // Whatever the frame left running is asked to close before the window system goes.
  rt::RequestProgramEnd();
  const std::vector<std::string> pendientes = rt::JoinProcedureThreads(espera);
  if (pendientes.empty()) return;
  // Taking the process apart under threads that still use it would be worse than leaving now:
  // their open transactions roll back as the process ends.
  std::string texto = "MERIX se cierra con procedimientos que no terminaron:";
  for (const std::string& nombre : pendientes) texto += " " + (nombre.empty() ? "?" : nombre);
  dictionary::DepuradorGlobal().TraceLines(texto, "", 0);
  dictionary::AgregaLog(texto);
  std::fprintf(stderr, "%s\n", texto.c_str());
  std::fflush(nullptr);
  std::_Exit(kSalidaHilosPendientes);
}

}  // namespace merix::app
