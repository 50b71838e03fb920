// What app/ adds around the main procedure: the procedure registry filled with every subsystem's
// procedures, the frame that stands in until the real one registers itself as "Principal", and
// the whole program as thread 1 runs it.
//
//   RegistraProcedimientos();
//   return ProgramaMERIX({"/neterrors"});   // the frame's life; 0 when it closed
#pragma once

#include <string>
#include <vector>

namespace merix::app {

// What the process does once, before the window system and any procedure thread start: the
// per-thread set-up of the dictionary, then RegistraProcedimientos.
void PreparaProceso();

// Fills the procedure registry and sends the message window's texts to the audit log. A name
// registered already (the real frame, once it exists) is not replaced by the stand-in.
void RegistraProcedimientos();

// The stand-in frame: the frame's start-up steps (system INI, audit-log name, globals, output
// mode) and a window with the title and "&Salir".
void PrincipalProvisorio();

// Process objects, the main procedure, and the end of every other procedure thread.
int ProgramaMERIX(const std::vector<std::string>& argumentos);

}  // namespace merix::app
