/*
 * These tests drive DebugTracer through its settings, its tracing calls and its failed-assertion
 * path, and compare what reaches the debug output and the log files with text built here. The
 * fixture holds a tracer whose settings are changed through a callback, and a capture that
 * collects the lines in order, so a test clears it before checking a new step. Several hooks
 * belong to the whole program, not to one tracer: the message namer, the message box hook and the
 * assertion handler. Whoever sets one must take it out again, or later tests run with it.
 */
#include "dictionary/debug_tracer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dictionary/traced_lock.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/data/errors.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "tests/runtime/settings/settings_fixture.h"

namespace merix::dictionary {
namespace {

using testing::ReadFile;

// A tracer with the program's start-up settings, and the lines it sends to the debug output.
class TracerTest : public rt::SettingsTest {
 protected:
  void SetUp() override {
    rt::SettingsTest::SetUp();
    Set([](auto& s) {
      s.DEBUGPREFIX = "!";
      s.DEBUGNOCR = 1;
      s.ASCIIFILENAME = ".\\DebugLog.txt";
      s.JSONFILENAME = ".\\JSONDebugLog.txt";
    });
    // Init comes after the settings, so the tracer starts with them in place, and it needs the ini
    // file that the base fixture's SetUp provides.
    tracer_.Init();
  }
  // The tracer is killed while the base fixture is still up. The message namer is static, so one
  // set by a test would otherwise stay in force for the tests that follow.
  void TearDown() override {
    tracer_.Kill();
    DebugTracer::SetMessageNamer(nullptr);
    rt::SettingsTest::TearDown();
  }
  void Set(const std::function<void(DebugTracer::Settings&)>& change) {
    tracer_.ChangeSettings(change);
  }
  // Builds the header that the tracer puts before each piece of a message. On thread 1, "hola"
  // gives "[||]X !,T 1,P [||]hola". The thread number is that of the caller, so the result matches
  // only lines traced from the thread that calls Line.
  std::string Line(const std::string& message, const std::string& prefix = "!") const {
    return "[||]X " + prefix + ",T " + std::to_string(rt::ThreadNumber()) + ",P [||]" + message;
  }

  DebugTracer tracer_;
  rt::DebugCapture capture_;
};

TEST_F(TracerTest, CutsMessagesIntoPiecesAndLines) {
  struct Case {
    std::uint8_t no_cr;
    std::string message;
    std::vector<std::string> lines;
  };
  const std::string a4000(4000, 'a');
  // With DEBUGNOCR on, a piece holds 4000 characters, so 4001 characters give two lines, each with
  // its own header. With it off, the message is split at line ends and a line holds up to 9999
  // characters, so 10000 leave one over. Trailing spaces go, and an empty message sends nothing.
  const Case cases[] = {
      {1, a4000, {Line(a4000)}},
      {1, a4000 + "b", {Line(a4000), Line("b")}},
      {1, "uno\r\ndos", {Line("uno\r\ndos")}},  // no line splitting with DEBUGNOCR
      {0, "abc\r\ndef", {Line("abc"), Line("def")}},
      {0, "abc\rdef", {Line("abc"), Line("def")}},  // a lone CR keeps the next character
      {0, "abc   ", {Line("abc")}},
      {0, "", {}},
      {0, std::string(10000, 'x'), {Line(std::string(9999, 'x')), Line("x")}},
  };
  for (const auto& c : cases) {
    capture_.Clear();
    Set([&](auto& s) { s.DEBUGNOCR = c.no_cr; });
    tracer_.TraceLines(c.message, "", 0);
    // Only the first 20 characters are printed on failure, since a message here can be 10000
    // characters long.
    EXPECT_EQ(capture_.Lines(), c.lines) << c.message.substr(0, 20);
  }
}

TEST_F(TracerTest, PrefixesAndTheirOverride) {
  struct Case {
    std::string message;
    std::string line;
  };
  // A word between "[*" and "*]" at the start replaces the prefix for that message and is taken
  // out of the text. It needs at least two characters and its closing mark; otherwise the whole
  // message is traced as it stands under the usual "!".
  const Case cases[] = {
      {"LineaComando -> 7zz a x.7z", Line("LineaComando -> 7zz a x.7z")},
      {"[*Respaldo*]listo", Line("listo", "Respaldo")},
      {"[*ab*]listo", Line("listo", "ab")},
      {"[*a*]listo", Line("[*a*]listo")},  // a one-character word is no prefix
      {"[*ab", Line("[*ab")},
  };
  for (const auto& c : cases) {
    capture_.Clear();
    tracer_.TraceLines(c.message, "", 0);
    ASSERT_EQ(capture_.Lines().size(), 1u) << c.message;
    EXPECT_EQ(capture_.Lines()[0], c.line);
  }
  tracer_.PushPrefix("[OpenClose]");
  Set([](auto& s) { s.USEPLAINFORMAT = 1; });
  capture_.Clear();
  tracer_.TraceLines("hola", "", 0);
  tracer_.PopPrefix();
  tracer_.TraceLines("chau", "", 0);
  EXPECT_EQ(capture_.Lines(), (std::vector<std::string>{
                                  "[OpenClose][" + std::to_string(rt::ThreadNumber()) + "]Leaving",
                                  "![" + std::to_string(rt::ThreadNumber()) + "]chau"}));
}

TEST_F(TracerTest, APrefixChangedByAnotherThreadIsReadWhole) {
  // Longer than any short-string buffer, so a torn read would show.
  const std::string largo = "[Respaldo-" + std::string(60, 'r') + "]";
  std::atomic<bool> fin{false};
  // The second thread changes the prefix in both ways open to it, by push and pop and through the
  // settings, for as long as the main thread is tracing. Either "!" or the long text may be in
  // force at any moment, but nothing in between.
  std::thread otro([&] {
    while (!fin.load()) {
      tracer_.PushPrefix(largo);
      tracer_.PopPrefix();
      Set([&](auto& s) { s.DEBUGPREFIX = largo; });
      Set([](auto& s) { s.DEBUGPREFIX = "!"; });
    }
  });
  for (int i = 0; i < 2000; ++i) tracer_.TraceLines("hola", "", 0);
  fin.store(true);
  otro.join();
  // The lines are read after the join, when nobody writes any more. Exactly 2000 of them means
  // that no trace was lost and that the prefix changes sent no line of their own.
  const auto lines = capture_.Lines();
  ASSERT_EQ(lines.size(), 2000u);
  for (const std::string& line : lines)
    ASSERT_TRUE(line == Line("hola") || line == Line("hola", largo)) << line;
}

// A tracer whose lock runs something that fails, as a file operation inside tracing would.
class FailingInsideTracer : public DebugTracer {
 public:
  // The error is set only on the exact text "wait 3", which has to reach Trace while TraceLines
  // runs. If that wording changes, this comparison must follow, because the test below depends on
  // the error being raised.
  void Trace(std::string_view text) override {
    if (text == "wait 3") rt::SetErrorStatus(rt::Status::Error(rt::kAccessDenied, 13, "EACCES"));
  }
};

TEST_F(TracerTest, TracingLeavesTheCallersErrorStatusAsItWas) {
  FailingInsideTracer tracer;
  tracer.ChangeSettings([](auto& s) { s.DEBUGPREFIX = "!"; });
  // The statuses cover a code alone, a code with the driver's number and text, and no error at
  // all. In the last case the access error raised inside tracing must not show up as a new one.
  const rt::Status cases[] = {
      rt::Status::Error(rt::kRecordNotFound),
      rt::Status::Error(rt::kDriverError, 5, "database is locked"),
      rt::Status{},
  };
  for (const rt::Status& before : cases) {
    rt::SetErrorStatus(before);
    tracer.TraceLines("hola", "", 0);
    EXPECT_EQ(rt::ErrorCode(), before.code);
    EXPECT_EQ(rt::FileErrorCode(), before.file_code);
    EXPECT_EQ(rt::FileErrorText(), before.file_text);
  }
  EXPECT_EQ(capture_.Lines().size(), 3u);
  rt::ClearErrorStatus();
}

TEST_F(TracerTest, NothingReachesTheDebugOutputWhenOff) {
  Set([](auto& s) { s.DEBUGOFF = 1; });
  tracer_.TraceLines("hola", "", 1);
  EXPECT_TRUE(capture_.Lines().empty());
}

TEST_F(TracerTest, LogFilesWhenSwitchedOn) {
  core::ManualTimeSource clock(core::Date(3, 5, 2025), core::TimeValue(12, 30, 15));
  core::ScopedTimeSource use(clock);
  Set([](auto& s) { s.SAVETOFILE = 1; });
  // The second argument goes before the header in the log file, so "Cat " appears between the date
  // and the "[||]X" of the line. The date is built as month, day, year and written day first:
  // Date(3, 5, 2025) becomes 05/03/2025, and the 15 seconds are dropped.
  tracer_.TraceLines("primera", "Cat ", 0);
  tracer_.TraceLines("segunda", "", 0);
  EXPECT_EQ(ReadFile(data_ / "DebugLog.txt"), "[05/03/2025-12:30]- Cat " + Line("primera") +
                                                  "\n[05/03/2025-12:30]- " + Line("segunda") +
                                                  "\n");

  Set([](auto& s) { s.SAVETOJSON = 2; });
  tracer_.TraceLines("dijo \"sí\"\\\tya\x01", "", 0);
  std::string expected = ",{\"updated_date\":\"" + std::to_string(core::Date(3, 5, 2025)) +
                         "\",\"updated_time\":\"" + std::to_string(core::TimeValue(12, 30, 15)) +
                         "\",\"prefix\":\"!\",\"app\":\"\",\"modified\":\"\",\"thread\":\"" +
                         std::to_string(rt::ThreadNumber()) +
                         "\",\"module\":\"\",\"procedure\":\"\",\"message\":\"dijo "
                         "\\\"sí\\\"\\\\\\tya\\u0001\"}\n";
  EXPECT_EQ(ReadFile(data_ / "JSONDebugLog.txt"), expected);
}

TEST_F(TracerTest, EventNames) {
  // An event's number plus this offset is the message number asked of the namer. Events without a
  // name of their own are told as a distance from a base: 1030 is 1024 + 6, hence "EVENT:User +
  // 6".
  EXPECT_EQ(tracer_.GetSettings().EVENTOFFSET, 40960);
  EXPECT_EQ(tracer_.EventName(1), "EVENT:Accepted");
  EXPECT_EQ(tracer_.EventName(1024), "EVENT:User");
  EXPECT_EQ(tracer_.EventName(1030), "EVENT:User + 6");
  EXPECT_EQ(tracer_.EventName(32768), "EVENT:App");
  EXPECT_EQ(tracer_.EventName(32770), "EVENT:App + 2");
  tracer_.SetUserEventName(1030, "Refrescar");
  EXPECT_EQ(tracer_.EventName(1030), "Refrescar");
  EXPECT_TRUE(capture_.Lines().empty());  // the probe found the offset at once
}

std::string NoNames(long) {
  return "";
}
// Knows a single message, 5001. As Accepted is event 1, a search can only settle on the offset
// 5000.
std::string NamesAt5000(long message) {
  return message == 5001 ? "EVENT:Accepted" : "";
}

TEST_F(TracerTest, EventOffsetProbe) {
  // The namer must be in place before Init, because Init is what looks for the offset.
  DebugTracer::SetMessageNamer(&NoNames);
  // A stored -2 means that no valid offset exists: Init keeps it and says so in the trace, and
  // EventName falls back to the bare number, "EVENT[1]".
  rt::DefaultIni().Update("Debuger", "EventOffset", "-2");
  capture_.Clear();
  DebugTracer stored;
  stored.Init();
  EXPECT_EQ(stored.GetSettings().EVENTOFFSET, -2);
  EXPECT_EQ(stored.EventName(1), "EVENT[1]");
  ASSERT_EQ(capture_.Lines().size(), 2u);
  EXPECT_NE(capture_.Lines()[1].find("Stored value for EventOffset indicates no valid offset"),
            std::string::npos);

  DebugTracer::SetMessageNamer(&NamesAt5000);
  // A stored -1 makes Init search, and the offset it finds is written back to the ini file.
  rt::DefaultIni().Update("Debuger", "EventOffset", "-1");
  DebugTracer searching;
  searching.Init();
  EXPECT_EQ(searching.GetSettings().EVENTOFFSET, 5000);
  EXPECT_EQ(rt::DefaultIni().Fetch("Debuger", "EventOffset"), "5000");
}

// Failed assertions reach the tracer that Init installed, and ask through the program's message
// box; "&Halt" asks for the orderly end of the program instead of killing it.
TEST_F(TracerTest, AssertionsAskThroughTheMessageBox) {
  std::vector<rt::MessageArgs> shown;
  unsigned answer = 1;
  rt::SetMessageHook([&](const rt::MessageArgs& args) {
    shown.push_back(args);
    return answer;
  });

  // A message that opens with these three bytes is only traced: no box is shown and the bytes are
  // left out. The header then carries the source line where the thread number usually goes, and
  // the file name after the P.
  FailedAssertion(12, "ventas.cpp", "\x04\x02\x07solo registro");
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(capture_.Lines(),
            (std::vector<std::string>{"[||]X [Assert],T 12,P ventas.cpp[||]solo registro"}));

  struct Case {
    std::string message;
    unsigned answer;
    std::string text;
    bool ends;
  };
  // The answer is the position of the button: 1 continues, 2 halts, and 0, a box closed without a
  // button, also continues. A blank message drops the "||" part from the text. The halting case
  // must stay last, since after it the tracer asks no more.
  const Case cases[] = {
      {"total negativo", 1, "Assertion failed in [ventas.cpp] @[12]||total negativo", false},
      {"  ", 0, "Assertion failed in [ventas.cpp] @[12]", false},  // closed without a button
      {"total negativo", 2, "Assertion failed in [ventas.cpp] @[12]||total negativo", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    shown.clear();
    answer = c.answer;
    FailedAssertion(12, "ventas.cpp", c.message);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "ASSERT");
    EXPECT_EQ(shown[0].icon, rt::kIconAsterisk);
    EXPECT_EQ(shown[0].buttons, "&Continue|&Halt");
    EXPECT_EQ(shown[0].text, c.text);
    EXPECT_EQ(rt::ProgramEnding(), c.ends);
  }
  // Once halted, the tracer handles no more failures: they only reach the debug output.
  shown.clear();
  capture_.Clear();
  FailedAssertion(13, "ventas.cpp", "otra");
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(capture_.Lines(),
            (std::vector<std::string>{"Assertion failed in [ventas.cpp] @[13]||otra"}));
  // Takes back the request to end the program, which would otherwise still stand for the rest of
  // this test and for later ones.
  rt::ResetProgramEnd();

  // Kill removes the handler it installed.
  tracer_.Init();
  tracer_.Kill();
  FailedAssertion(14, "ventas.cpp", "otra");
  // The message hook is still set here, so an empty list shows that the assertion no longer asks,
  // not that nobody was listening.
  EXPECT_TRUE(shown.empty());
  rt::SetMessageHook(nullptr);
}

TEST(TracedLock, EveryActivationHasItsOwnLockUntilItReturns) {
  TracedLock outer;
  EXPECT_TRUE(outer.HasCriticalSection());
  {
    // The inner object is built, used and destroyed while the outer one is alive, as happens when
    // a traced procedure calls itself. Each Wait is matched by a Release before the scope ends.
    TracedLock inner;
    inner.Wait(1);
    inner.Release(1);
    EXPECT_TRUE(inner.HasCriticalSection());
  }
  EXPECT_EQ(outer.UDREFERENCEOBJ, nullptr);
}

}  // namespace
}  // namespace merix::dictionary
