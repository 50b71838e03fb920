#include "shell/lanzador.h"

#include "dictionary/traced_lock.h"
#include "runtime/ui/procedure_window.h"
#include "runtime/ui/window.h"

namespace merix::shell {
namespace {
// The notice runs as a procedure of its own, so that its thread is one of the program's.
constexpr const char* kAviso = "VentanaNoDisponible";
}  // namespace

int IniciarProcedimiento(std::string_view nombre, const rt::ProcedureArgs& args) {
  if (rt::HasProcedure(nombre)) {
    try {
      return rt::StartProcedure(nombre, args);
    } catch (const rt::UnknownProcedure&) {
      // Unregistered meanwhile: the notice below says so.
    }
  }
  if (!rt::HasProcedure(kAviso))
    rt::RegisterProcedure(kAviso, [](const rt::ProcedureArgs& a) {
      VentanaNoDisponible(a.empty() ? std::string() : a.front());
      return std::string();
    });
  return rt::StartProcedure(kAviso, {std::string(nombre)});
}

std::string EjecutarProcedimiento(std::string_view nombre, const rt::ProcedureArgs& args) {
  if (rt::HasProcedure(nombre)) {
    try {
      return rt::CallProcedure(nombre, args);
    } catch (const rt::UnknownProcedure&) {
    }
  }
  VentanaNoDisponible(nombre);
  return {};
}

void VentanaNoDisponible(std::string_view nombre) {
  dictionary::ProcedureScope scope("VentanaNoDisponible");
  rt::ProcedureWindow ventana(rt::WindowKind::Dialog, kTituloNoDisponible, "");
  rt::Window& w = ventana.GetWindow();
  w.State().width = 200;
  w.State().height = 50;
  int texto = w.Add(rt::ControlType::Prompt, "?Texto",
                    "La opción \"" + std::string(nombre) +
                        "\" todavía no está disponible en esta versión de MERIX.");
  w.Control(texto).x = 8;
  w.Control(texto).y = 8;
  w.Control(texto).width = 184;
  w.Control(texto).height = 20;
  int aceptar = w.Add(rt::ControlType::Button, "?Aceptar", "&Aceptar");
  rt::ControlState& b = w.Control(aceptar);
  b.x = 146;
  b.y = 32;
  b.width = 46;
  b.height = 14;
  b.is_default = true;
  ventana.KeepPlace(false);
  ventana.AddButtonResponse(aceptar, rt::ResponseCompleted);
  ventana.Run();
}

}  // namespace merix::shell
