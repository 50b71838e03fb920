// The program's trace facility, `DebugTracer`, and its one process-wide instance `DepuradorGlobal`.
// Trace lines go to the debug output (runtime/threads/context.h) and, when switched on, to a plain
// log file and a JSON log file; long messages are cut into pieces and lines; window events get
// names; failed assertions of the program come here.
//
//   DepuradorGlobal().TraceLines("LineaComando -> 7zz a ...", "", 0);
//   // debug output: "[||]X !,T 1,P [||]LineaComando -> 7zz a ..."
//
// The per-procedure lock that reports a procedure's exit to a tracer is in traced_lock.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace merix::dictionary {

class DebugTracer {
 public:
  // Settings, as the main procedure and the procedures see them. Every thread traces, so the
  // tracer keeps them under its lock: GetSettings reads a copy, ChangeSettings changes them.
  //   DepuradorGlobal().ChangeSettings([](auto& s) { s.SAVETOFILE = 1; });
  struct Settings {
    std::uint8_t DEBUGOFF = 0;    // not 0: nothing reaches the debug output
    std::string DEBUGPREFIX;      // prefix of every line unless the message names its own
    std::uint8_t SAVETOFILE = 0;  // 1: every line is appended to ASCIIFILENAME too
    std::string ASCIIFILENAME;
    std::uint8_t SAVETOJSON = 0;  // 1: open/close lines to JSONFILENAME; 2: every line
    std::string JSONFILENAME;
    std::uint8_t PROCEDUREINFOTODEBUGVIEW = 0;
    std::uint8_t USEPLAINFORMAT = 0;  // 1: the plain line layout
    std::uint8_t DEBUGNOCR = 0;       // 1: cut messages into 4000-character pieces, ignoring CR
    std::uint8_t LINEWRAP = 0;
    std::string PROCEDURENAME;  // the procedure named in JSON open/close messages
    long EVENTOFFSET = 0;       // added to an event number before naming it; -2: none works
    long SHOWALL = 0, SHOWFIELD = 0, SHOWFOCUS = 0, SHOWSELECTED = 0, SHOWSELSTART = 0,
         SHOWSELEND = 0, SHOWKEYCODE = 0, SHOWERROR = 0, SHOWTHREAD = 0, SHOWCONTENTS = 0,
         SHOWSCREENTEXT = 0, SHOWACCEPTALL = 0, PROCALERTKEY = 0, TRACEON = 0;
  };
  Settings GetSettings() const;
  void ChangeSettings(const std::function<void(Settings&)>& change);

  // One entry of the procedure list.
  struct ProcedureEntry {
    std::string app, module, procedure, modified;
    int thread = 0;
    int depth = 0;
    long id = 0;
  };

  DebugTracer() = default;
  virtual ~DebugTracer();  // removes its assertion handler when it is still installed
  DebugTracer(const DebugTracer&) = delete;
  DebugTracer& operator=(const DebugTracer&) = delete;

  // Start-up: lists, the event-offset probe, and AssertHook installed as the process's handler of
  // failed assertions (FailedAssertion below); nothing of this when DEBUGOFF is set. Kill undoes
  // it.
  void Init();
  void Kill();

  // Writes a message: in 4000-character pieces with DEBUGNOCR 1, otherwise one line per carriage
  // return. `category` goes to the plain log file only. Callers' error codes are kept.
  void TraceLines(std::string_view message, std::string_view category, int force);
  // Writes one message (see TraceLines).
  void WriteMessage(std::string_view message, std::string_view category);
  // The close trace of a procedure and its removal from the procedure list.
  void LeaveProcedure(long procedure_id);
  void PushPrefix(std::string_view prefix);
  void PopPrefix();
  // The name of an event number: "EVENT:User + 6", "EVENT:Accepted", "EVENT[77]".
  std::string EventName(long event);
  // The handler of failed assertions. A message that starts with the bytes 04h 02h 07h is only
  // logged; any other asks "&Continue|&Halt" through the assertion box. "&Halt" removes the
  // handler and runs the halt handler.
  void AssertHook(long line, std::string_view source, std::string_view message);

  virtual void Wait(long id);
  virtual void Release(long id);
  virtual void Trace(std::string_view text);

  // A name supplied by the application, consulted first by EventName.
  void SetUserEventName(long event, std::string name);
  // A procedure whose traces are suppressed (matched in capitals against the procedure name).
  void AddException(std::string procedure);

  // The box an assertion shows: returns true for "&Continue", false for "&Halt". The default
  // asks through the program's message box (runtime/ui/message.h): caption "ASSERT", the
  // information icon, the buttons "&Continue|&Halt". Null puts the default back.
  using AssertBox = std::function<bool(std::string_view caption, std::string_view text)>;
  static void SetAssertBox(AssertBox box);
  // What "&Halt" does: the default asks for the orderly end of the program
  // (rt::RequestProgramEnd). Null puts the default back.
  static void SetHaltHandler(std::function<void()> halt);

  // Keeps and restores the caller's error codes around tracing. The default keeps the calling
  // thread's runtime error status (runtime/data/errors.h); an empty keeper puts it back.
  struct ErrorKeeper {
    std::function<std::function<void()>()> save;  // returns the restorer
  };
  static void SetErrorKeeper(ErrorKeeper keeper);
  // The runtime's message-name function the event names come from (replaceable for tests).
  using MessageNamer = std::string (*)(long message);
  static void SetMessageNamer(MessageNamer namer);

 private:
  void ProbeEventOffset();
  long FindEventOffset();
  void ClearLists(bool ready);
  bool OffsetWorks(long offset) const;

  mutable std::recursive_mutex lock_;  // guards everything below
  Settings settings_;
  std::map<long, std::string> user_event_names_;  // USEREVENTNAMEQ
  std::vector<std::string> exceptions_;           // EXCEPTIONQ
  bool lists_ready_ = false;
  std::vector<ProcedureEntry> procedures_;  // QPROCEDURES
  std::map<int, int> thread_counters_;      // QTHREADCOUNTER
  std::map<int, long> current_procedure_;   // QCURRENTPROCEDUREONTHREAD
  std::vector<std::string> prefix_stack_;   // TEMPORARYPREFIXQUEUE
};

// The process's handler of failed assertions, for any thread: the AssertHook of the tracer whose
// Init installed it; with none installed, the failure goes to the debug output only.
//
//   FailedAssertion(__LINE__, __FILE__, "total negativo");
//   // box "ASSERT": "Assertion failed in [ventas.cpp] @[12]||total negativo"
void FailedAssertion(long line, std::string_view source, std::string_view message);

// The settings the program starts with: DEBUGOFF 0, DEBUGPREFIX "!", SAVETOFILE 0 with
// "DebugLog.txt", SAVETOJSON 0 with "JSONDebugLog.txt", DEBUGNOCR 1, LINEWRAP 0,
// USEPLAINFORMAT 0; the others stay.
void AjustesDeInicio(DebugTracer::Settings& s);

// The process-wide tracer, with the settings the program starts with.
DebugTracer& DepuradorGlobal();

}  // namespace merix::dictionary
