// Principal: the program's frame, the one multi-document window. Its menus and toolbar start
// every browse, book, export and tool window on a thread of its own (or in place, where the
// window must finish before the frame goes on); its initialisation completes the start-up (the
// message window, the system INI path, the audit-log name, the global settings, the report output
// mode); when it opens it creates the "PDF" folder, checks the backup obligation, asks for the
// login and greets a first run; its timer runs the reminder scan and ends an idle program.
//
// The shared toolbar buttons (3001 to 3013) are forwarded as accepted events, with their own
// number as the control, to the thread of the active child window.
#pragma once

#include <string>
#include <string_view>

#include "shell/services/toolbar_relay.h"

namespace merix::shell {

// Runs the frame until it closes (the main procedure's frame, on the program's first thread).
void Principal();

// The frame's title: "<title> - <company> - USUARIO: <user> <<level>>".
std::string TituloPrincipal();

// Control numbers of the shared toolbar, as the browses and forms receive them.
namespace barra = services::barra;

// The frame's status bar: the second zone shows the idle time, and while the reminder scan
// `ProcesoAgenda` runs (called by the timer on the frame's thread), the scan's notice in bold red.
// The frame shows the notice and puts the zone back around the call: the scan itself leaves the
// frame's status bar alone. A scan that waited on the user (an alarm window) starts the idle
// measure again.
inline constexpr const char* kTextoTiempoSinUso = "Tiempo Sin Uso: ";
inline constexpr const char* kTextoProcesando = "Aguarde... Procesando...";

}  // namespace merix::shell
