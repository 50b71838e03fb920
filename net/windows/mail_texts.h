// The texts the two mail windows build and check before a mail is handed to the mail object:
// the frame's title, the subject, the text boundary (program text in UTF-8 with LF line ends to
// the mail object's Windows-1252 with CR LF), HTML escaping and the attachment list. Plain
// functions, tested without a window; the windows themselves are in envio_email.cpp and
// soporte.cpp.
//
//   MailSubject({"Libro IVA Ventas", "MERIX - Pérez", "Pérez SA", "05/03/2026", "09:07"})
//     // "Libro IVA Ventas - MERIX - Pérez - Pérez SA - 05/03/2026 - 09:07"
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/outcome.h"

namespace merix::net {

// The texts both mail windows show in the same words.
inline constexpr const char* kCamposNecesariosTitulo = "Campos necesarios para darle respuesta";
inline constexpr const char* kCamposNecesariosTexto =
    "Por favor, complete correctamente los campos de |Email y Razón Social, para poder "
    "enviarles prontamente |una respuesta.||Estos campos solo tendrá que completarlos una vez, "
    "|aunque posteriormente podrá modificarlos.||Muchas Gracias.";
inline constexpr const char* kPreguntaSalirTexto =
    "El email aún está enviándose.|¿Está seguro de salir?";
inline constexpr const char* kPreguntaSalirTitulo = "Envío de Email a Tessavolta";

// The frame window's title, as the frame writes it (shell's TituloPrincipal): system title,
// company, "USUARIO: " + user name + " <" + level + ">".
std::string FrameTitle();

// Each part trimmed of blanks, then all joined by " - ".
std::string MailSubject(const std::vector<std::string>& parts);

// Today as "@d17" and now as "@t7" show them.
std::string TodayText();
std::string NowText();

// Program text to mail text: CR LF line ends (a lone LF or CR becomes CR LF, a trailing lone CR
// is dropped) and Windows-1252 bytes.
std::string ToMailText(std::string_view utf8);

// "&", "<", ">", '"' and "'" as character references.
std::string EscapeHtml(std::string_view text);

// The attachment list of a window. A text that names one existing file is that file even when
// it holds ","; otherwise the names are split at each "," outside quotes, each trimmed of blanks
// (and of one pair of quotes). Each file is resolved as the program resolves paths (".\x",
// "/abs\x").
struct AttachmentList {
  std::vector<std::string> files;  // paths of this system, UTF-8
  // The list as the mail object reads it: paths joined by ",", a path holding "," quoted.
  std::string ForMail() const;
};
// Every file must exist, be readable and have a name the mail object can hold (Windows-1252):
// the first one that does not is named in the refusal.
core::Outcome ReadAttachmentList(std::string_view text, AttachmentList& list);

// The argument rule of the windows: a text that is neither an existing file nor holds "," is
// dropped (""), anything else is kept as it stands.
std::string KeptAttachmentArgument(std::string_view text);

// The SMTP password as the base64 line the dialogue sends, for masking in the logs.
std::string AuthLine(std::string_view text);

}  // namespace merix::net
