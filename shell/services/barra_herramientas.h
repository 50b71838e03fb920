// Control numbers of the shared toolbar, as the frame forwards them to the active child window
// and as the browses and forms receive them.
#pragma once

namespace merix::services::barra {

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

}  // namespace merix::services::barra
