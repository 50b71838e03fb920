// VentanaParametrosListado: turns the frame's output mode (ModoListado) into a report run's
// destination, and, for a mode it does not know, lets the user choose the destination and the
// mail data in the window "Parámetros adicionales para Listado". It edits the run's own copy of
// the output parameters, never another run's.
//
//   ParametrosListado p;  p.DestinoListado = "N";
//   ModoListado "A" or "N" -> "N", "P" -> "P", "M" -> "M", the window never shown.
#pragma once

#include "dictionary/globales.h"

namespace merix::services {

inline constexpr const char* kTituloParametrosListado = "Parámetros adicionales para Listado";

// Runs on the report's thread; leaves ResponseCompleted in RespuestaGlobal.
void VentanaParametrosListado(dictionary::ParametrosListado& parametros);

// The destination the window's first steps give without asking; "" when the window stays open.
std::string DestinoSinVentana(std::string_view modo, std::string_view destino);

}  // namespace merix::services
