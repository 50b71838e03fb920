/*
 * Binds the shell's windows to the text names by which menus, buttons and other code start them.
 * Each lambda here drops its arguments and returns an empty string, so these windows hand nothing
 * back to their caller. The names must match the strings in the frame's menu and button tables
 * exactly, since the compiler cannot check them.
 */
#include "shell/procedimientos_shell.h"

#include "runtime/threads/procedures.h"
#include "shell/config_aspecto.h"
#include "shell/lanzador.h"
#include "shell/login.h"
#include "shell/mantenimiento.h"
#include "shell/parametros_sistema.h"
#include "shell/principal.h"
#include "shell/respaldo.h"
#include "shell/services/calendario.h"
#include "shell/services/ventana_exportar.h"
#include "shell/usuarios.h"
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
  rt::RegisterProcedure("VentanaPresentacionLogin", [](const rt::ProcedureArgs&) {
    VentanaPresentacionLogin();
    return std::string();
  });
  // Reached two ways: the menu item starts it on a new thread, while frame button 3022 runs it on
  // the frame's thread and waits.
  rt::RegisterProcedure("Relogin", [](const rt::ProcedureArgs&) {
    Relogin();
    return std::string();
  });
  rt::RegisterProcedure("VentanaParametrosSistema", [](const rt::ProcedureArgs&) {
    VentanaParametrosSistema();
    return std::string();
  });
  rt::RegisterProcedure("VentanaConfigAspecto", [](const rt::ProcedureArgs&) {
    VentanaConfigAspecto();
    return std::string();
  });
  rt::RegisterProcedure("ExaminarUsuarios", [](const rt::ProcedureArgs&) {
    ExaminarUsuarios();
    return std::string();
  });
  rt::RegisterProcedure("FormularioUsuario", [](const rt::ProcedureArgs&) {
    FormularioUsuario();
    return std::string();
  });
  // Besides the menu's own thread, the frame runs this in place while opening, before the login,
  // when the last backup is two or more days old.
  rt::RegisterProcedure("Respaldo", [](const rt::ProcedureArgs&) {
    Respaldo();
    return std::string();
  });
  rt::RegisterPlainProcedure<RuntimeFileManager>("RuntimeFileManager");
  services::RegistrarCalendario();
  services::RegistrarExportacion();
}

}  // namespace merix::shell
