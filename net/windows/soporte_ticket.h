// The support ticket's own texts, built once from what the window holds: subject, plain text and
// HTML (every value escaped), in the mail object's bytes (Windows-1252, CR LF). And the
// screenshot of the frame that the ticket may carry.
#pragma once

#include <string>

namespace merix::net {

struct DatosTicket {
  std::string organizacion, sistema, fecha, hora, usuario, terminal, id_remoto, descripcion;
};
struct Ticket {
  std::string asunto;  // UTF-8
  std::string texto;   // Windows-1252, CR LF
  std::string html;    // Windows-1252, CR LF
};
Ticket ArmaTicket(const DatosTicket& datos);

// The system title and the company joined by " - ", at most 120 characters.
std::string TextoDeSistema();

// The frame window as a JPEG of quality 50 in an owner-only file of the per-user temp folder,
// with the window `mensaje` (the message F12 was pressed in; 0 for none) drawn over it where it
// stands; "" when there is no frame or no picture could be made (nothing is left behind then).
std::string CapturaDePantalla(int mensaje = 0);

}  // namespace merix::net
