// What app/ adds around the main procedure: the procedure registry filled with every subsystem's
// procedures, and the whole program as thread 1 runs it.
//
//   PreparaProceso();
//   return ProgramaMERIX({"/neterrors"});   // the frame's life; 0 when it closed
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "runtime/threads/failures.h"

namespace merix::app {

// What the process does once, before the window system and any procedure thread start: the
// program's identity handed to the runtime, the program's translator (TraductorGlobal) to every
// window, the per-thread set-up of the dictionary, then RegistraProcedimientos.
void PreparaProceso();

// Fills the procedure registry (the frame "Principal" among them), sends the message window's
// texts to the audit log, and installs InformaFalla as the handler of failures no procedure
// caught.
void RegistraProcedimientos();

// An error that escaped a procedure thread or the window system: its text goes to the trace and
// to the message window ("Error"), which writes it to the audit log. Waits there for the user.
void InformaFalla(const rt::Failure& falla);

// Process objects, the main procedure, and the end of every other procedure thread.
int ProgramaMERIX(const std::vector<std::string>& argumentos);

// Asks every procedure thread to end and joins them. Threads still running after `espera` are
// named in the trace, the audit log and on standard error, and the process ends at once with
// kSalidaHilosPendientes.
void TerminaHilos(std::chrono::milliseconds espera);
inline constexpr int kSalidaHilosPendientes = 3;

}  // namespace merix::app
