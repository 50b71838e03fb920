// The shared toolbar of the frame and what a window does with it. The frame forwards each of its
// shared buttons to the active window's thread as an accepted event whose control is the button's
// number; a window's ToolbarRelay takes those events before the window's own handlers and hands
// each button to the window's routine.
//
//   ToolbarRelay relay([this](int boton) { return Boton(boton); });
//   window.AddComponent(relay);
#pragma once

#include <functional>

#include "runtime/ui/procedure_window.h"

namespace merix::services {

// Control numbers of the shared toolbar, as the windows receive them.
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

inline bool EsBotonCompartido(int control) {
  return control >= Insertar && control <= Ayuda;
}
}  // namespace barra

class ToolbarRelay : public rt::WindowComponent {
 public:
  // `button` answers kLevelNotify when it handled the button.
  explicit ToolbarRelay(std::function<int(int button)> button) : button_(std::move(button)) {}
  int TakeEvent(const rt::Event& e) override {
    if (e.code != rt::ev::Accepted || !barra::EsBotonCompartido(e.control) || !button_)
      return rt::kLevelBenign;
    return button_(e.control);
  }

 private:
  std::function<int(int)> button_;
};

}  // namespace merix::services
