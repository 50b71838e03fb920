// What app/ adds around the main procedure: the procedure registry filled with every subsystem's
// procedures, and the whole program as thread 1 runs it.
//
//   PreparaProceso();
//   return ProgramaMERIX({"/neterrors"});   // the frame's life; 0 when it closed
#pragma once

#include <string>
#include <vector>

namespace merix::app {

// What the process does once, before the window system and any procedure thread start: the
// program's identity handed to the runtime, the per-thread set-up of the dictionary, then
// RegistraProcedimientos.
void PreparaProceso();

// Fills the procedure registry (the frame "Principal" among them) and sends the message window's
// texts to the audit log.
void RegistraProcedimientos();

// Process objects, the main procedure, and the end of every other procedure thread.
int ProgramaMERIX(const std::vector<std::string>& argumentos);

}  // namespace merix::app
