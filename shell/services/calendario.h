// `Calendario`: the date picker that the forms open from a date field. One month as a grid of 42
// day buttons (six weeks, Sunday first) under a month list and a year spin box, with "Hoy" to jump
// to today; pressing a day closes it with that date. It runs on the caller's thread as a plain
// window (no font scaler, no focus highlight) and is also registered by name, for the callers of
// other subsystems.
//
//   long fecha = Calendario(VEN.Fecha, "Fecha del Comprobante");  // 0 when closed without a pick
//
// ElegirFecha is the calendar button of a date entry: it keeps the entry's date when the calendar
// is closed without a pick, and accepts the entry again so that the entry's own checks run.
#pragma once

#include <functional>
#include <string_view>

#include "runtime/ui/procedure_window.h"

namespace merix::services {

// Day-button text colours (0x00BBGGRR).
namespace colores_calendario {
inline constexpr rt::Color Dia = 4194368;          // red 64, blue 64
inline constexpr rt::Color Domingo = 255;          // red
inline constexpr rt::Color Hoy = 65280;            // green
inline constexpr rt::Color Referencia = 16711680;  // blue
}  // namespace colores_calendario
inline constexpr const char* kTipHoy = " Hoy ! !";
inline constexpr int kPrimerAnio = 1801, kUltimoAnio = 2099;

// `fecha`: the date to show and mark, 0 for today. `titulo`: the window's title, blank for
// "Calendario". With `sin_posicion` false the window opens at (x, y), or where the system puts
// it when both are 0; with true where its design opens it. The picked date, 0 when none.
long Calendario(long fecha, std::string_view titulo = {}, bool sin_posicion = true,
                bool atributo = true, int y = 0, int x = 0);

// Opens the calendar for the date entry `entry`: a picked date goes into the entry's variable
// through `guardar`; then the entry is accepted again and selected.
void ElegirFecha(rt::ProcedureWindow& ventana, int entry, std::string_view titulo,
                 const std::function<long()>& leer, const std::function<void(long)>& guardar);

// Registers "Calendario" (arguments: date, title, no-position, attribute, y, x; the result is the
// picked date's day number).
void RegistrarCalendario();

}  // namespace merix::services
