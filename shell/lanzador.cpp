/*
 * Looks a procedure up by name and runs it, either on a new thread or in place, and falls back to
 * a notice window when the registry does not have it. Both ways test the registry first and also
 * catch the unknown-procedure exception, so a name that disappears between the test and the call
 * ends in the same notice. The new-thread way needs the notice registered as a procedure before
 * starting it; the in-place way opens the window directly. The notice turns the procedure's name
 * into the title the user knows through a fixed table.
 */
#include "shell/lanzador.h"

#include "dictionary/traced_lock.h"
#include "runtime/ui/procedure_window.h"
#include "runtime/ui/window.h"
#include "shell/services/ventana_mensaje.h"

namespace merix::shell {
namespace {

// How the user knows each procedure: its menu item or button, or its window's title.
struct Nombrado {
  // Must match the registered name exactly, including case.
  const char* procedimiento;
  const char* titulo;
};
constexpr Nombrado kTitulos[] = {
    {"VentanaParametrosSistema", "Parámetros del Sistema"},
    {"VentanaConfigAspecto", "Configuración de Aspecto"},
    {"Respaldo", "Respaldo de Datos"},
    {"RuntimeFileManager", "Administrador de Archivos"},
    {"ExaminarRubrosComerciales", "Rubros Comerciales"},
    {"ExaminarCategIVA", "Categorias de I.V.A."},
    {"ExaminarLocalidades", "Localidades"},
    {"ExaminarProvincia", "Provincias"},
    {"ExaminarUsuarios", "Usuarios"},
    {"ExaminarTiposDocumento", "Tipos de Documento (AFIP)"},
    {"ExaminarClientes", "Clientes"},
    {"ExaminarVentas", "Ventas (Facturación)"},
    {"LibroIVAVentas", "Libro de IVA Ventas"},
    {"ExaminarProveedores", "Proveedores"},
    {"ExaminarCompras", "Compras"},
    {"LibroIVACompras", "Libro de IVA Compras"},
    {"ProcesoExportacionAFIPComprasVentas", "Exportación a SIAP Compras y Ventas"},
    {"ExaminarTemas", "Temas"},
    {"Notas", "Notas"},
    {"ExaminarAgenda", "Recordatorio"},
    {"ExaminarAgendaDirecciones", "Agenda de Direcciones"},
    {"Relogin", "Login"},
    {"VentanaPresentacionLogin", "Login"},
    {"KVSoporte", "Enviar Mail de Soporte a Tessavolta"},
};

}  // namespace

// Returns the first match, so "Relogin" gives "Login"; a name that is not in the table comes back
// unchanged.
std::string TituloDeProcedimiento(std::string_view nombre) {
  for (const Nombrado& n : kTitulos)
    if (nombre == n.procedimiento) return n.titulo;
  return std::string(nombre);
}

// Returns a thread number in either case: the procedure's own or that of the notice, so the number
// alone does not tell which one started.
int IniciarProcedimiento(std::string_view nombre, const rt::ProcedureArgs& args) {
  if (rt::HasProcedure(nombre)) {
    try {
      return rt::StartProcedure(nombre, args);
    } catch (const rt::UnknownProcedure&) {
      // Unregistered meanwhile: the notice below says so.
    }
  }
  // Registration has to come first, because the next line starts the notice by its name.
  RegistrarAvisoNoDisponible();
  return rt::StartProcedure(services::kProcedimientoNoDisponible, {std::string(nombre)});
}

std::string EjecutarProcedimiento(std::string_view nombre, const rt::ProcedureArgs& args) {
  if (rt::HasProcedure(nombre)) {
    try {
      return rt::CallProcedure(nombre, args);
    } catch (const rt::UnknownProcedure&) {
    }
  }
  // Blocks the caller until the notice is done, then gives "", which a procedure that ran may also
  // return.
  VentanaNoDisponible(nombre);
  return {};
}

// May be called repeatedly: once the name is registered, later calls return at once.
void RegistrarAvisoNoDisponible() {
  if (rt::HasProcedure(services::kProcedimientoNoDisponible)) return;
  // The notice runs as a procedure of its own, so that its thread is one of the program's.
  rt::RegisterProcedure(services::kProcedimientoNoDisponible, [](const rt::ProcedureArgs& a) {
    // The missing procedure's name travels as the first argument; with no arguments the notice
    // shows an empty name.
    VentanaNoDisponible(a.empty() ? std::string() : a.front());
    return std::string();
  });
}

// The window takes the size of its text: no geometry is given, the back end lays it out.
void VentanaNoDisponible(std::string_view nombre) {
  dictionary::ProcedureScope scope("VentanaNoDisponible");
  rt::ProcedureWindow ventana(rt::WindowKind::Dialog, kTituloNoDisponible, "");
  rt::Window& w = ventana.GetWindow();
  w.Add(rt::ControlType::Prompt, "?Texto",
        "La opción \"" + TituloDeProcedimiento(nombre) +
            "\" todavía no está disponible en esta versión de MERIX.");
  // Added after the text and made the default button; its id ties it to the completed response
  // below.
  int aceptar = w.Add(rt::ControlType::Button, "?Aceptar", "&Aceptar");
  w.Control(aceptar).is_default = true;
  ventana.KeepPlace(false);
  ventana.AddButtonResponse(aceptar, rt::ResponseCompleted);
  ventana.Run();
}

}  // namespace merix::shell
