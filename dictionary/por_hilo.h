// What every procedure thread sets up when it starts and releases when it ends: its request and
// response values (the values a browse and its form hand each other), its error status, and its
// data dictionary, the TableAccess and TableRelations objects of every data file with their
// record buffers. Threads never see each other's.
//
//   InstallThreadSetup();   // once, at process start, before any procedure thread starts
//   BuildDictionary();      // the main procedure, for the first thread; later threads build
//                           // theirs when they start
//   SolicitudGlobal() = rt::RequestInsert;  // what the next form on this thread is asked
//
// A module that keeps a view or work file per thread registers a routine that closes it when a
// thread ends (AddThreadEndRoutine).
#pragma once

#include <cstdint>
#include <functional>

namespace merix::dictionary {

// The calling thread's request to the next procedure it calls (RequestInsert ... RequestView),
// the answer of the last one it called (ResponseCompleted, ResponseCancelled), and the record
// navigation a browse asks of its form. Every thread starts with all three at 0.
std::uint8_t& SolicitudGlobal();
std::uint8_t& RespuestaGlobal();
std::int32_t& SolicitudNavegacion();

// Adds the thread start and end routines; once per process, later calls do nothing. Threads
// whose context already exists are not set up again.
//   start: the error status, the request values cleared, and on every thread but the first the
//          data dictionary;
//   end:   the registered routines (views still open are closed), then the dictionary released
//          (every file closed, every record buffer freed).
void InstallThreadSetup();

// The calling thread's dictionary: the objects of every indexed data file. Building twice builds
// nothing new; releasing closes the files and frees the buffers.
void BuildDictionary();
void ReleaseDictionary();

// A routine run on every ending thread, before its dictionary is released: a module closes its
// thread-local view there when the thread left it open. Add routines at start-up.
void AddThreadEndRoutine(std::function<void()> routine);

}  // namespace merix::dictionary
