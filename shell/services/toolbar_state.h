// What the frame's shared toolbar offers while an update form that registers itself with it is
// open. The form names the buttons its request enables and those it disables (a button in neither
// keeps its state); the frame is told (kEventoBarraCompartida) each time that changes and shows
// every button enabled, changed by the offers of the open forms in the order they registered.
//
//   RegistrarEnBarra(ventana.Id(), OfertaDeFormulario(request));  // as the form opens
//   RetirarDeBarra(ventana.Id());                                 // as it closes
//   control.enabled = BotonHabilitado(barra::Insertar);           // the frame, on the event
#pragma once

#include <cstdint>

#include "runtime/ui/procedure_window.h"
#include "shell/services/toolbar_relay.h"

namespace merix::services {

inline constexpr int kEventoBarraCompartida = rt::ev::User + 0x4001;

// Buttons of the shared toolbar as bits, one per button number from barra::Insertar on.
using BotonesBarra = std::uint32_t;
inline constexpr BotonesBarra Bit(int boton) {
  return BotonesBarra{1} << (boton - barra::Insertar);
}
inline constexpr BotonesBarra kTodosLosBotones = Bit(barra::Ayuda + 1) - 1;

struct OfertaBarra {
  BotonesBarra habilitados = 0;
  BotonesBarra deshabilitados = 0;
};

// An update form's offer by the request it was opened with: to insert, insert and next record;
// to change, insert and the record moves (locate keeps its state); nothing else for any other
// request. The previous-value button is offered (the form keeps field history), help never.
OfertaBarra OfertaDeFormulario(int request);

void RegistrarEnBarra(int ventana, OfertaBarra oferta);
void RetirarDeBarra(int ventana);

// Whether the frame shows `boton` enabled now.
bool BotonHabilitado(int boton);

}  // namespace merix::services
