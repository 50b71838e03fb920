/*
 * Keeps the offers of registered windows in one mutex-guarded list. Registering or withdrawing
 * changes it, then posts an event to the main window after the lock is released. BotonHabilitado
 * replays the list on each call.
 */
#include "shell/services/toolbar_state.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "dictionary/globales.h"
#include "runtime/ui/window.h"

namespace merix::services {
namespace {

struct Registro {
  std::mutex mutex;
  std::vector<std::pair<int, OfertaBarra>> ofertas;  // by window, the last registered last
};

Registro& registro() {
  static Registro r;
  return r;
}

void AvisarAlMarco() {
  int marco = dictionary::VentanaPrincipal.load();
  if (marco != 0) rt::PostToWindow(marco, rt::WindowEvent(kEventoBarraCompartida));
}

}  // namespace

void RegistrarEnBarra(int ventana, OfertaBarra oferta) {
  {
    std::lock_guard lock(registro().mutex);
    auto& v = registro().ofertas;
    // A window registering again moves to the end, so its offer is applied last.
    std::erase_if(v, [ventana](const auto& o) { return o.first == ventana; });
    v.emplace_back(ventana, oferta);
  }
  AvisarAlMarco();
}

void RetirarDeBarra(int ventana) {
  {
    std::lock_guard lock(registro().mutex);
    auto& v = registro().ofertas;
    if (std::erase_if(v, [ventana](const auto& o) { return o.first == ventana; }) == 0) return;
  }
  AvisarAlMarco();
}

bool BotonHabilitado(int boton) {
  std::lock_guard lock(registro().mutex);
  BotonesBarra estado = kTodosLosBotones;
  // Disabling comes second: a button in both masks of one offer ends disabled, unless a later
  // offer enables it.
  for (const auto& [ventana, o] : registro().ofertas)
    estado = (estado | o.habilitados) & ~o.deshabilitados;
  return (estado & Bit(boton)) != 0;
}

}  // namespace merix::services
