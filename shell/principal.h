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

namespace merix::shell {

// Runs the frame until it closes (the main procedure's frame, on the program's first thread).
void Principal();

// The frame's title: "<title> - <company> - USUARIO: <user> <<level>>".
std::string TituloPrincipal();

// Control numbers of the shared toolbar, as the browses and forms receive them.
namespace barra {
inline constexpr int Insertar = 3001;
inline constexpr int Cambiar = 3002;
inline constexpr int Borrar = 3003;
inline constexpr int Elegir = 3004;
inline constexpr int Ultima = 3005;
inline constexpr int Primera = 3006;
inline constexpr int PaginaSiguiente = 3007;
inline constexpr int PaginaAnterior = 3008;
inline constexpr int Siguiente = 3009;
inline constexpr int Anterior = 3010;
inline constexpr int Localizar = 3011;
inline constexpr int ValorAnterior = 3012;
inline constexpr int Ayuda = 3013;
}  // namespace barra

// The frame's status bar: the second zone shows the idle time.
inline constexpr const char* kTextoTiempoSinUso = "Tiempo Sin Uso: ";

}  // namespace merix::shell
