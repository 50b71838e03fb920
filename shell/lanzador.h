// Starting the program's procedures from the frame, by name through the procedure registry: on a
// thread of their own, or in place on the calling thread. A procedure that this build does not
// have yet opens a small window that says so, on the thread it would have run on.
//
//   IniciarProcedimiento("ExaminarClientes");       // a new thread; the caller goes on at once
//   EjecutarProcedimiento("Relogin");               // here; returns when the window closes
#pragma once

#include <string>
#include <string_view>

#include "runtime/threads/procedures.h"

namespace merix::shell {

// The number of the new thread.
int IniciarProcedimiento(std::string_view nombre, const rt::ProcedureArgs& args = {});
// The procedure's result; "" when it is not available.
std::string EjecutarProcedimiento(std::string_view nombre, const rt::ProcedureArgs& args = {});

// The window "Opción no disponible" for the procedure `nombre`, on the calling thread; it names
// the option as the user knows it (its menu item, button or window title).
void VentanaNoDisponible(std::string_view nombre);
inline constexpr const char* kTituloNoDisponible = "Opción no disponible";
// The notice as a procedure (services::kProcedimientoNoDisponible, the procedure's name as its
// argument), for windows that cannot call this file (the message window's F12).
void RegistrarAvisoNoDisponible();
// How the user knows the procedure; its own name when none is known.
std::string TituloDeProcedimiento(std::string_view nombre);

}  // namespace merix::shell
