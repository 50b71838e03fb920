// The window-position reset: blanks the place ("maximize", "xpos", "ypos", "height", "width")
// that every procedure of the program's catalogue keeps in its section of ".\MERIX.INI", so that
// each window opens at its designed place and size the next time. It runs on the frame's thread
// and tells the user when it has finished, or which places it could not blank.
#pragma once

#include <array>
#include <string_view>

namespace merix::shell {

// The program's procedures, in the order the reset walks them.
extern const std::array<std::string_view, 64> kCatalogoProcedimientos;
// The keys of a window's place.
extern const std::array<std::string_view, 5> kClavesPosicion;

void ResetearPosicionVentanas();

}  // namespace merix::shell
