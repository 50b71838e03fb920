// The program's two mail windows, which the rest of the program reaches only by name through the
// procedure registry: "EnvioEmailKVFull" (a report, a VAT book, an export mails its file) and
// "KVSoporte" (the support ticket, from the toolbar or F12 on a message).
//
//   rt::CallProcedure("EnvioEmailKVFull", {para, copia, asunto, adjuntos, texto, "1"});
#pragma once

#include <string>

#include "runtime/threads/procedures.h"

namespace merix::net {

inline constexpr const char* kTituloEnvioEmail = "Envío de Email";
inline constexpr const char* kTituloSoporte = "Envío de Email a Tessavolta";
inline constexpr const char* kArchivoKVMail = ".\\KVMail.ini";
inline constexpr const char* kSeccionKVMail = "EmailSend";
inline constexpr const char* kArchivoSoporte = "emailkv.ini";
inline constexpr const char* kSeccionSoporte = "EmailSendDemo";

// Recipients, copy recipients, subject, attachments, text, send mode ("0" sends at once when the
// sender and the organisation are known; anything else waits for "Enviar"). Runs on the
// caller's thread; the window's result is left in RespuestaGlobal.
void EnvioEmailKVFull(const rt::ProcedureArgs& args);
void KVSoporte();

// Registers both under their names.
void RegistrarVentanasCorreo();

}  // namespace merix::net
