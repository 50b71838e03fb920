/*
 * Turns trace messages into formatted lines for the debug output and the log files, names window
 * events and handles failed assertions. TraceLines cuts a message into pieces, and WriteMessage
 * picks the prefix, drops excepted procedures, lays out the line and sends it on. Settings, lists
 * and the prefix stack belong to each tracer under its recursive lock; the replaceable handlers
 * are shared by the process under a mutex of their own. Init empties the lists, so exceptions and
 * event names must be registered after it.
 */
#include "dictionary/debug_tracer.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/clock.h"
#include "runtime/core/cp1252.h"
#include "runtime/core/locale.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/data/errors.h"
#include "runtime/data/text_file.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/context.h"
#include "runtime/threads/event_names.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"

namespace merix::dictionary {
namespace {

constexpr std::size_t kPiece = 9999;      // longest message written at once
constexpr std::size_t kNoCrPiece = 4000;  // pieces of DEBUGNOCR

// The runtime's error status of the calling thread (ERRORCODE and ERROR, FILEERRORCODE and
// FILEERROR), kept before tracing; the result puts it back.
std::function<void()> KeepRuntimeErrors() {
  rt::Status kept{rt::ErrorCode(), rt::FileErrorCode(), rt::FileErrorText()};
  return [kept] { rt::SetErrorStatus(kept); };
}

// "Assertion failed in [ventas.cpp] @[12]||total negativo" ("||" leaves an empty line).
std::string AssertionText(long line, std::string_view source, std::string_view message) {
  std::string text =
      "Assertion failed in [" + core::Clip(source) + "] @[" + std::to_string(line) + "]";
  if (!core::ClipBlanks(message).empty()) text += "||" + core::Clip(message);
  return text;
}

// The assertion box of the program: its message box, whatever draws it.
bool MessageAssertBox(std::string_view caption, std::string_view text) {
  rt::MessageArgs args;
  args.text = std::string(text);
  args.caption = std::string(caption);
  args.icon = rt::kIconAsterisk;
  args.buttons = "&Continue|&Halt";
  // Any answer other than the second button counts as "&Continue".
  return rt::Message(args) != 2;  // the position of "&Halt"
}

// The replaceable handlers, shared by all tracers. The mutex is not recursive, so nothing called
// while it is held may come back to a setter or to TraceLines.
struct Hooks {
  std::mutex mutex;
  DebugTracer::AssertBox assert_box{&MessageAssertBox};
  std::function<void()> halt{&rt::RequestProgramEnd};
  DebugTracer::ErrorKeeper keeper{&KeepRuntimeErrors};
};

Hooks& hooks() {
  static Hooks h;
  return h;
}

// The tracer whose AssertHook handles the process's failed assertions.
std::atomic<DebugTracer*> g_assert_handler{nullptr};

// The first `n` characters of a UTF-8 text.
std::string_view FirstChars(std::string_view s, std::size_t n) {
  return s.substr(0, core::CharOffset(s, n));
}

// JSON string escaping: backslash, quote, CR, tab and LF as the two-character escapes; other
// control characters as \u00XX so that every line stays one valid JSON object.
std::string JsonEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // letters would be escaped as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out;
}

// A message that starts with "[*", a word of two or more characters and "*]" names its own
// prefix: the word; the message is what follows. Otherwise `prefix` and `message` stay.
void SplitOwnPrefix(std::string_view clipped, std::string& prefix, std::string& message) {
  if (core::CharCount(clipped) <= 4 || clipped.substr(0, 2) != "[*") return;
  std::size_t close = clipped.find("*]");
  if (close == std::string_view::npos || close < 4) return;  // "*]" at position 5 or later
  prefix = std::string(clipped.substr(2, close - 2));
  message = std::string(clipped.substr(close + 2));
}

std::atomic<DebugTracer::MessageNamer> g_name_message{&rt::NameMessage};

}  // namespace

// The stored box is never null, and AssertHook calls it without a check.
void DebugTracer::SetAssertBox(AssertBox box) {
  std::lock_guard lock(hooks().mutex);
  hooks().assert_box = box ? std::move(box) : AssertBox(&MessageAssertBox);
}

void DebugTracer::SetHaltHandler(std::function<void()> halt) {
  std::lock_guard lock(hooks().mutex);
  hooks().halt = halt ? std::move(halt) : std::function<void()>(&rt::RequestProgramEnd);
}

// The exchange clears the handler only if it is this tracer, so one installed later by another
// tracer stays. It overwrites its first argument on failure, hence the local copy.
DebugTracer::~DebugTracer() {
  DebugTracer* self = this;
  g_assert_handler.compare_exchange_strong(self, nullptr);
}

void DebugTracer::SetMessageNamer(MessageNamer namer) {
  g_name_message = namer ? namer : &rt::NameMessage;
}

void DebugTracer::SetErrorKeeper(ErrorKeeper keeper) {
  std::lock_guard lock(hooks().mutex);
  hooks().keeper = keeper.save ? std::move(keeper) : ErrorKeeper{&KeepRuntimeErrors};
}

// All ids share the one recursive lock; the id only appears in the trace text. An override must
// still take the lock, since callers read the members right after it. An override of Trace must
// not write through this tracer, because WriteMessage calls Wait and would recurse without end.
void DebugTracer::Wait(long id) {
  Trace("wait " + std::to_string(id));
  lock_.lock();
}

void DebugTracer::Release(long id) {
  Trace("release " + std::to_string(id));
  lock_.unlock();
}

void DebugTracer::Trace(std::string_view) {}

DebugTracer::Settings DebugTracer::GetSettings() const {
  std::lock_guard lock(lock_);
  return settings_;
}

// `change` runs with the lock held, so other threads' traces wait until it returns. It may call
// this tracer again, as the lock is recursive.
void DebugTracer::ChangeSettings(const std::function<void(Settings&)>& change) {
  std::lock_guard lock(lock_);
  change(settings_);
}

void DebugTracer::SetUserEventName(long event, std::string name) {
  std::lock_guard lock(lock_);
  user_event_names_[event] = std::move(name);
}

void DebugTracer::AddException(std::string procedure) {
  std::lock_guard lock(lock_);
  exceptions_.push_back(std::move(procedure));
}

// The lists are cleared before the probe because the probe may already trace. The last tracer to
// run Init becomes the handler, replacing any earlier one.
void DebugTracer::Init() {
  if (GetSettings().DEBUGOFF != 0) return;
  ClearLists(true);
  ProbeEventOffset();
  ChangeSettings([](Settings& s) {
    s.SHOWALL = 1;
    s.SHOWFIELD = s.SHOWFOCUS = s.SHOWSELECTED = s.SHOWSELSTART = s.SHOWSELEND = s.SHOWKEYCODE =
        s.SHOWERROR = s.SHOWTHREAD = s.SHOWCONTENTS = s.SHOWSCREENTEXT = s.SHOWACCEPTALL = 0;
  });
  g_assert_handler.store(this);
}

void DebugTracer::Kill() {
  if (GetSettings().DEBUGOFF != 0) return;
  ClearLists(false);
  DebugTracer* self = this;
  g_assert_handler.compare_exchange_strong(self, nullptr);
}

// With `ready` false, WriteMessage skips the lists: lines carry no procedure and exceptions do not
// apply. DEBUGPREFIX itself is not reset, so prefixes pushed earlier should be popped first.
void DebugTracer::ClearLists(bool ready) {
  std::lock_guard lock(lock_);
  procedures_.clear();
  thread_counters_.clear();
  current_procedure_.clear();
  prefix_stack_.clear();
  exceptions_.clear();
  user_event_names_.clear();
  lists_ready_ = ready;
}

void DebugTracer::TraceLines(std::string_view message, std::string_view category, int force) {
  std::function<void()> restore;
  {
    std::lock_guard lock(hooks().mutex);
    // The keeper runs under the hooks mutex, and LeaveProcedure gets here with the tracer's lock
    // held too. A save function that waits for a tracer's lock could therefore deadlock.
    if (hooks().keeper.save) restore = hooks().keeper.save();
  }
  const Settings s = GetSettings();
  // `force` only opens this gate; WriteMessage still obeys DEBUGOFF and the file settings.
  if (force == 1 || s.DEBUGOFF == 0 || s.SAVETOFILE == 1 || s.SAVETOJSON == 1) {
    std::string_view text = core::ClipBlanks(message);
    if (s.DEBUGNOCR == 1) {
      // 8500 characters give pieces of 4000, 4000 and 500. Exactly 4000 give one piece and an
      // empty rest, which WriteMessage drops.
      while (core::CharCount(text) >= kNoCrPiece) {
        std::size_t cut = core::CharOffset(text, kNoCrPiece);
        WriteMessage(text.substr(0, cut), category);
        text.remove_prefix(cut);
      }
      WriteMessage(text, category);
    } else if (text.empty()) {
      WriteMessage(text, category);
    } else {
      while (!text.empty()) {
        std::size_t cut = core::CharOffset(text, kPiece);
        std::string_view piece = text.substr(0, cut);
        text.remove_prefix(cut);
        // Every carriage return ends a line; the line feed of a CR LF pair goes with it.
        std::size_t cr;
        // "a\r\nb" gives "a" and "b". Empty lines between returns are handed on as well, but
        // WriteMessage discards them, and a lone line feed stays inside its line.
        while ((cr = piece.find('\r')) != std::string_view::npos) {
          WriteMessage(piece.substr(0, cr), category);
          std::size_t skip = cr + 1;
          if (skip < piece.size() && piece[skip] == '\n') ++skip;
          piece.remove_prefix(skip);
        }
        WriteMessage(piece, category);
      }
    }
  }
  if (restore) restore();
}

void DebugTracer::WriteMessage(std::string_view message_in, std::string_view category) {
  std::string_view message = FirstChars(core::ClipBlanks(message_in), kPiece);
  // The cut can leave new trailing blanks, so the text is clipped a second time.
  message = core::ClipBlanks(message);
  if (message.empty()) return;

  int thread = rt::ThreadNumber();
  ProcedureEntry procedure;
  // Settings and procedure entry are copied under the lock, so the formatting and file writing
  // below can work after Release without touching shared members.
  Wait(3);
  // The settings as they stand now: any thread may change them, under the lock.
  const Settings s = settings_;
  std::string prefix = s.DEBUGPREFIX;
  if (lists_ready_) {
    auto current = current_procedure_.find(thread);
    if (current != current_procedure_.end()) {
      for (const auto& entry : procedures_)
        if (entry.id == current->second) procedure = entry;
    }
    std::string upper = core::Upper(procedure.procedure);
    for (const auto& exception : exceptions_) {
      std::string name = core::Clip(exception);
      // The match is on any part of the name: the exception "Venta" also silences "ListaVentas".
      // An empty name would be found in every procedure and silence them all, so it is skipped.
      // The early return needs its own Release, as no guard object unlocks here.
      if (!name.empty() && upper.find(core::Upper(name)) != std::string::npos) {
        Release(3);
        return;
      }
    }
  }
  Release(3);

  std::string body(message);
  // A prefix named in the message wins over DEBUGPREFIX.
  SplitOwnPrefix(message, prefix, body);

  const bool open_close = prefix == "[OpenClose]";
  // Used only for open/close lines: the mark ">>,M" means entry, and anything else, such as the
  // "<<,MT" of LeaveProcedure, means exit.
  const std::string entering = body.find(">>,M") != std::string::npos ? "Entering " : "Leaving ";
  std::string json;
  // Mode 1 takes only the open/close lines, mode 2 takes every message.
  if (s.SAVETOJSON != 0 && ((open_close && s.SAVETOJSON == 1) || s.SAVETOJSON == 2)) {
    std::string json_message =
        open_close ? entering + "Procedure " + core::Clip(s.PROCEDURENAME) : std::string(body);
    auto member = [](std::string_view name, std::string_view value) {
      return "\"" + std::string(name) + "\":\"" + JsonEscape(core::ClipBlanks(value)) + "\"";
    };
    json = "{" + member("updated_date", std::to_string(core::Today())) + "," +
           member("updated_time", std::to_string(core::Clock())) + "," + member("prefix", prefix) +
           "," + member("app", procedure.app) + "," + member("modified", procedure.modified) + "," +
           member("thread", std::to_string(thread)) + "," + member("module", procedure.module) +
           "," + member("procedure", procedure.procedure) + "," + member("message", json_message) +
           "}";
  }

  std::string line;
  // The plain layout gives "![1/App/ventas.cpp/Ventas]hola"; an empty part is left out with its
  // slash, so without a procedure it is "![1]hola". The other layout gives "[||]X !,T 1,P
  // Ventas[||]hola".
  if (s.USEPLAINFORMAT == 1) {
    if (open_close) body = entering + core::Clip(procedure.procedure);
    line = core::Clip(prefix) + "[" + std::to_string(thread);
    for (const std::string* part : {&procedure.app, &procedure.module, &procedure.procedure})
      if (!core::Clip(*part).empty()) line += "/" + core::Clip(*part);
    line += "]" + core::Clip(body);
  } else {
    line = "[||]X " + core::Clip(prefix) + ",T " + std::to_string(thread) + ",P " +
           core::Clip(procedure.procedure) + "[||]" + core::Clip(body);
  }

  if (s.DEBUGOFF == 0) rt::DebugOutput(line);

  if (!json.empty()) {
    // A line that cannot be written is lost without notice: tracing never stops the program.
    rt::AppendTextLine(s.JSONFILENAME, "," + json, open_close && s.SAVETOJSON == 1);
  } else if (s.SAVETOFILE == 1) {
    core::DateTime now = core::LocalNow();
    std::string stamp = "[" + core::FormatPicture(now.date, "@d17") + "-" +
                        core::FormatPicture(now.time, "@t7") + "]- ";
    rt::AppendTextLine(s.ASCIIFILENAME, stamp + std::string(category) + line, false);
  }
}

// The prefix is one setting for all threads. A caller that needs its prefix kept off other
// threads' lines must hold the lock until PopPrefix, as LeaveProcedure does.
void DebugTracer::PushPrefix(std::string_view prefix) {
  Wait(7);
  prefix_stack_.push_back(settings_.DEBUGPREFIX);
  settings_.DEBUGPREFIX = std::string(prefix);
  Release(7);
}

void DebugTracer::PopPrefix() {
  Wait(8);
  // A pop without a matching push leaves the prefix as it is.
  if (!prefix_stack_.empty()) {
    settings_.DEBUGPREFIX = prefix_stack_.back();
    prefix_stack_.pop_back();
  }
  Release(8);
}

// Must run on the thread that entered the procedure, once per entry, since the depth counter of
// the calling thread goes down even when the id is not listed. The lock is held throughout; the
// nested calls take it again.
void DebugTracer::LeaveProcedure(long procedure_id) {
  Wait(1);
  std::function<void()> restore;
  {
    std::lock_guard lock(hooks().mutex);
    if (hooks().keeper.save) restore = hooks().keeper.save();
  }
  if (settings_.DEBUGOFF == 0 || settings_.SAVETOFILE == 1 || settings_.SAVETOJSON == 1) {
    for (const auto& entry : procedures_) {
      // An entry without a module is removed without a close line.
      if (entry.id != procedure_id || core::Clip(entry.module).empty()) continue;
      PushPrefix("[OpenClose]");
      TraceLines("<<,MT " + core::Clip(entry.module) + ",A " + core::Clip(entry.app) + ",L " +
                     core::Clip(entry.modified),
                 "", 0);
      PopPrefix();
      break;
    }
  }
  // Removed only after the trace, because WriteMessage looks the entry up to name the procedure,
  // and because the loop above is still walking the list.
  std::erase_if(procedures_, [&](const ProcedureEntry& e) { return e.id == procedure_id; });
  int thread = rt::ThreadNumber();
  auto counter = thread_counters_.find(thread);
  if (counter != thread_counters_.end()) {
    // Going from depth 3 to 2 makes this thread's entry of depth 2 current again; at 0 the
    // thread's records are dropped.
    if (--counter->second > 0) {
      for (const auto& entry : procedures_)
        if (entry.thread == thread && entry.depth == counter->second)
          current_procedure_[thread] = entry.id;
    } else {
      thread_counters_.erase(counter);
      current_procedure_.erase(thread);
    }
  }
  if (restore) restore();
  Release(1);
}

// Names set by the application win over the fixed ranges: 1030 gives "EVENT:User + 6" and 32770
// "EVENT:App + 2". Other numbers go to the message namer with the offset added, and the result is
// cut to 39 characters.
std::string DebugTracer::EventName(long event) {
  long offset = 0;
  {
    std::lock_guard lock(lock_);
    auto user = user_event_names_.find(event);
    if (user != user_event_names_.end()) return user->second;
    offset = settings_.EVENTOFFSET;
  }
  if (event == 1024) return "EVENT:User";
  if (event > 1024 && event <= 4095) return "EVENT:User + " + std::to_string(event - 1024);
  if (event == 32768) return "EVENT:App";
  if (event > 32768 && event <= 49151) return "EVENT:App + " + std::to_string(event - 32768);
  // -2 is a marker, not an offset, so it must be caught before the addition below.
  if (offset == -2) return "EVENT[" + std::to_string(event) + "]";
  return std::string(FirstChars(g_name_message.load()(event + offset), 39));
}

// An offset is right when event 1 comes out as "EVENT:Accepted" in any case; for 40960 that means
// asking for the name of message 40961.
bool DebugTracer::OffsetWorks(long offset) const {
  return core::Upper(g_name_message.load()(1 + offset)) == "EVENT:ACCEPTED";
}

void DebugTracer::ProbeEventOffset() {
  // The search runs outside ChangeSettings, so other threads are not held up while it tries
  // thousands of candidates.
  const long offset = FindEventOffset();
  ChangeSettings([offset](Settings& s) { s.EVENTOFFSET = offset; });
}

// Tries two fixed offsets, then the value kept in the INI file, and last a search whose outcome is
// stored for the next start.
long DebugTracer::FindEventOffset() {
  long offset = 40960;
  if (OffsetWorks(offset)) return offset;
  TraceLines("SELF.EventOffset is not correct, trying to find a correct value", "", 0);
  offset = 5120;
  if (OffsetWorks(offset)) return offset;
  rt::IniFile ini = rt::DefaultIni();
  // -1 stands for nothing stored. -2 records an earlier search that failed and prevents another
  // until the entry is changed or removed. A stored offset that no longer works leads to a new
  // search.
  offset = std::strtol(ini.Fetch("Debuger", "EventOffset", "-1").c_str(), nullptr, 10);
  if (offset == -2) {
    TraceLines("Stored value for EventOffset indicates no valid offset to be found, not searching",
               "", 0);
    return offset;
  }
  if (offset == -1) {
    TraceLines("SELF.EventOffset is not correct, searching for correct value", "", 0);
  } else if (OffsetWorks(offset)) {
    TraceLines("Using stored value for SELF.EventOffset", "", 0);
    return offset;
  }
  // Ranges are tried in this order and the first match wins; 8192 to 40959 is not searched.
  const std::pair<long, long> ranges[] = {{40960, 45055}, {4096, 8191}, {0, 4095}, {45056, 65535}};
  for (auto [first, last] : ranges) {
    for (long candidate = first; candidate <= last; ++candidate) {
      if (OffsetWorks(candidate)) {
        ini.Update("Debuger", "EventOffset", std::to_string(candidate));
        return candidate;
      }
    }
  }
  TraceLines("Could not find a working offset for .EventOffset", "", 0);
  ini.Update("Debuger", "EventOffset", "-2");
  return -2;
}

void DebugTracer::AssertHook(long line, std::string_view source, std::string_view message) {
  // A marked message goes straight to the debug output, whatever DEBUGOFF says, with the source
  // line in the thread's place and the source name in the procedure's.
  if (message.substr(0, 3) == "\x04\x02\x07") {
    std::string_view rest = message.substr(3);
    std::string prefix = "[Assert]";
    std::string body(rest);
    SplitOwnPrefix(core::ClipBlanks(rest), prefix, body);
    rt::DebugOutput("[||]X " + prefix + ",T " + std::to_string(line) + ",P " + core::Clip(source) +
                    "[||]" + core::Clip(body));
    return;
  }
  const std::string text = AssertionText(line, source, message);
  AssertBox box;
  std::function<void()> halt;
  {
    // The handlers are copied and then called without the mutex: the box may wait long for an
    // answer, and a handler may itself call a setter.
    std::lock_guard lock(hooks().mutex);
    box = hooks().assert_box;
    halt = hooks().halt;
  }
  if (box("ASSERT", text)) return;
  // "&Halt": this tracer handles no more failures, and the program ends in order (no debugger
  // to break into).
  DebugTracer* self = this;
  // Cleared before halting, so that assertions failing while the program ends go to the debug
  // output instead of opening more boxes.
  g_assert_handler.compare_exchange_strong(self, nullptr);
  halt();
}

// The handler is used after a plain load, so a tracer must not be destroyed while another thread
// may be reporting a failure to it.
void FailedAssertion(long line, std::string_view source, std::string_view message) {
  if (DebugTracer* handler = g_assert_handler.load()) {
    handler->AssertHook(line, source, message);
    return;
  }
  rt::DebugOutput(AssertionText(line, source, message));
}

void AjustesDeInicio(DebugTracer::Settings& s) {
  s.DEBUGOFF = 0;
  s.DEBUGPREFIX = "!";
  s.SAVETOFILE = 0;
  s.ASCIIFILENAME = "DebugLog.txt";
  s.SAVETOJSON = 0;
  s.JSONFILENAME = "JSONDebugLog.txt";
  // With 1, carriage returns stay inside the written lines.
  s.DEBUGNOCR = 1;
  s.LINEWRAP = 0;
  s.USEPLAINFORMAT = 0;
}

// Created once, on first use, and never deleted, so it can still be used during static
// destruction. Only the settings are applied here; handling assertions still needs a call to Init.
DebugTracer& DepuradorGlobal() {
  static DebugTracer* tracer = [] {
    auto* t = new DebugTracer();
    t->ChangeSettings(&AjustesDeInicio);
    return t;
  }();
  return *tracer;
}

}  // namespace merix::dictionary
