// VentanaMensaje: the program's own message box. Installed as the runtime's message hook, every
// message box of every thread passes through it: it writes the text to the user's audit log, lays
// itself out around the text, an optional icon and up to eight buttons (in dialog units), and
// returns the button pressed. F12 opens the support mail while the message waits.
//
// Buttons come as a number of button bits (6: "&Si" and "&No"; the result is the pressed bit) or
// as a "|"-separated list of up to eight captions (the result is the pressed position).
//
//   VentanaMensaje("¿ Desea guardar los cambios?", "Guardar Registro", rt::kIconQuestion, "70", 64)
//   shows "&Si", "&No" and "Cancelar", "Cancelar" the default.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/ui/message.h"

namespace merix::services {

// The text is shown and logged whole, however long; the caption, icon and buttons arguments are
// cut at 255 characters and each button caption at 20.
// A number without any of the eight bits shows "Aceptar", as blank buttons do.
// Result when the window is closed without a button (the close box, the program's end): the
// "Cancelar" bit when that button is shown, the only button's result when there is one, else 0,
// which answers no question with yes.
unsigned VentanaMensaje(const rt::MessageArgs& args);
unsigned VentanaMensaje(std::string_view text, std::optional<std::string_view> caption = {},
                        std::optional<std::string_view> icon = {},
                        std::optional<std::string_view> buttons = {}, unsigned default_button = 0,
                        unsigned style = 0);

// Makes VentanaMensaje the message box of every thread (the main frame does it once).
void InstalarVentanaMensaje();

// Where the message text goes before the window opens: the audit log once it exists.
void SetAuditoriaMensaje(std::function<void(std::string_view)> hook);

// Set to 1 when F12 opens the support mail from a message; nothing sets it back.
extern std::atomic<unsigned char> SoporteDesdeMensaje;

// The support-ticket mail that F12 opens, called by name on the message's thread.
inline constexpr const char* kProcedimientoSoporte = "KVSoporte";
// What F12 calls meanwhile, with the support mail's name: the "not available" notice.
inline constexpr const char* kProcedimientoNoDisponible = "VentanaNoDisponible";

}  // namespace merix::services
