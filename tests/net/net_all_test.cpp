// The networking classes' own rules, without a peer: the log switches and line format, the
// error texts, time conversions, folders, hexadecimal numbers, header fields, names on
// certificates, and the checks Open and Send make before the engine is asked.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "net/error_texts.h"
#include "net/net_simple.h"
#include "runtime/core/clock.h"
#include "runtime/netio/netio.h"
#include "runtime/settings/command_line.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/context.h"
#include "strings/string_value.h"

namespace merix::net {
namespace {

// Checks rules of the networking classes that show in return values, fields and captured log
// lines, with objects made on the test's own thread. Tables drive many of the tests: a row sets
// fields or passes arguments, and the result is compared with the row's expectation. The logging
// test changes the process's command line, so it empties it and has the switches read again before
// it ends. The tests that call Init end with Kill, and the one that leaves an open under way also
// closes the callback window.
struct Objeto : NetAll_ {};

// The piece must lie within a single line; text spread over two captured lines is not found.
bool Has(const std::vector<std::string>& lines, std::string_view piece) {
  for (const std::string& l : lines)
    if (l.find(piece) != std::string::npos) return true;
  return false;
}

// Each row expects its own outcome for levels 0 and 1, while the level 2 line is expected under
// every row, /netnolog included. That switch wins wherever it stands: first in one row, between
// two others in the last.
TEST(NetLogging, TheSwitchesDecideWhichLevelsAreWritten) {
  struct Case {
    std::vector<std::string> args;
    bool info, error, errors_only_line;
  } cases[] = {
      {{}, false, false, false},
      {{"/netall"}, true, true, false},
      {{"/NETKITLOG"}, true, true, false},
      {{"/neterrors"}, false, true, true},
      {{"/netkitlogerrors"}, false, true, true},
      {{"/netnolog", "/netall"}, false, false, false},
      {{"/netall", "/netnolog", "/neterrors"}, false, false, false},
  };
  for (const Case& c : cases) {
    // The first row has no arguments, so args[0] may be read only after the empty check.
    SCOPED_TRACE(c.args.empty() ? "no switch" : c.args[0]);
    rt::SetCommandLine(c.args);
    NetAll_::ReadSwitchesAgain();
    // The capture starts before the objects are made, because the version and "Errors only" lines
    // looked for below are not the text of any Log call here.
    rt::DebugCapture capture;
    Objeto first;
    Objeto second;  // reads the flags the first one set
    second.Log("informacion", "Prueba.Info", 0);
    second.Log("problema", "Prueba.Error", 1);
    second.Log("siempre", "Prueba.Siempre", 2);
    const auto lines = capture.Lines();
    EXPECT_EQ(Has(lines, "Prueba.Info - informacion"), c.info);
    EXPECT_EQ(Has(lines, "Prueba.Error - problema"), c.error);
    EXPECT_EQ(Has(lines, "Object Logging : Errors only (/netkitlogerrors)"), c.errors_only_line);
    EXPECT_EQ(Has(lines, "Using NetKit (Object) version 11.05 in application "), c.info);
    // The prefix carries the thread's number twice; thread 1 would give "[st][1]
    // [netKit][thread=1]".
    const std::string n = std::to_string(rt::ThreadNumber());
    EXPECT_TRUE(Has(lines, "[st][" + n + "] [netKit][thread=" + n + "] Prueba.Siempre - siempre"));
  }
  rt::SetCommandLine({});
  NetAll_::ReadSwitchesAgain();
}

TEST(NetErrors, EveryCodeOfTheClassesHasItsText) {
  const std::vector<long> codes = ObjectErrorCodes();
  // A code added to or dropped from ObjectErrorCodes has to change this count too.
  EXPECT_EQ(codes.size(), 81u);
  Objeto o;
  for (long code : codes) {
    o.ERROR = code;
    const std::string text = o.InterpretError();
    EXPECT_FALSE(text.empty()) << code;
    // Codes such as 10061 below get their text with this suffix; a code of the classes must have a
    // text without it.
    EXPECT_EQ(text.find("[listed by NetErrorStr]"), std::string::npos) << code;
  }
  // Rows -91 and -92 show that the number in the text comes from WINSOCKERROR or SSLERROR and not
  // from ERROR: -91 with 10061 reads "NetKit WinSock Error (10061)".
  struct Case {
    long error, winsock, ssl;
    const char* text;
  } cases[] = {
      {0, 0, 0, "General Object level error"},
      {-5, 0, 0, "Main start sequence faile"},
      {-53, 0, 0, "Open Timeout or Failure error"},
      {-71, 0, 0, "The SSL Remote Certificate Common Name did not match the Server Name"},
      {-91, 10061, 0, "NetKit WinSock Error (10061)"},
      {-92, 0, 134, "NetKit SSL Error (134)"},
      {10061, 0, 0,
       "No connection could be made because the target machine actively refused it [listed by "
       "NetErrorStr]"},
      {11001, 0, 0, "No such host is known [listed by NetErrorStr]"},
  };
  for (const Case& c : cases) {
    o.ERROR = c.error;
    o.WINSOCKERROR = c.winsock;
    o.SSLERROR = c.ssl;
    EXPECT_EQ(o.InterpretError(), c.text);
  }
}

TEST(NetTime, UnixConversionsStayWithinThirtyTwoBits) {
  Objeto o;
  // Day 61730 is 1 January 1970 and times are hundredths of a second counted from 1, so 8640001 is
  // (8640001 - 1) / 100 = 86400 seconds. In the last row 30000 days are 2592000000 seconds; less
  // 2^32 that is -1702967296.
  struct ToUnix {
    long date, time, seconds;
  } to_unix[] = {
      {61730, 1, 0},
      {61731, 1, 86400},
      {61730, 8640001, 86400},
      {61700, 151, 1},                  // before 1970 the date part counts nothing
      {61730 + 30000, 1, -1702967296},  // 2052: past 2^31 seconds, kept to 32 bits
  };
  for (const ToUnix& c : to_unix) EXPECT_EQ(o.ToUnixTime(c.date, c.time), c.seconds) << c.date;
  // The whole first day comes back as date 0, not 61730; dates start with 61731 at second 86400.
  EXPECT_EQ(o.UnixToDate(86399), 0);
  EXPECT_EQ(o.UnixToDate(86400), 61731);
  EXPECT_EQ(o.UnixToTime(0), 1);
  EXPECT_EQ(o.UnixToTime(-1), 0);
  EXPECT_EQ(o.UnixToTime(86399), 8639901);
  // Only the sign can be checked, as the value depends on when the test runs.
  EXPECT_GE(o.MillisecondsSinceDay(o.UnixToDate(static_cast<long>(core::NowUnixMs() / 1000))), 0);
}

TEST(NetFolders, CreatesMissingParentsAndLeavesDrivesAndServersAlone) {
  const auto folder = std::filesystem::temp_directory_path() / "merix-net-carpetas";
  // A folder left by an interrupted run would make the first CreateFolder return -1, its answer
  // for one that exists.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  Objeto o;
  const std::string base = folder.string();
  // The base has the system's slashes and the rest backslashes, so one call must take both and
  // make "uno" before "dos".
  EXPECT_EQ(o.CreateFolder(base + "\\uno\\dos"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "uno" / "dos"));
  EXPECT_EQ(o.CreateFolder(base + "\\uno\\dos"), -1);  // there already
  // These names also give 0, so 0 alone does not tell that a folder was made.
  for (const char* untouched : {"", "   ", "C:", "C:\\", "\\\\servidor"})
    EXPECT_EQ(o.CreateFolder(untouched), 0) << untouched;
  std::filesystem::remove_all(folder);
}

TEST(NetSimpleUtilities, HexadecimalNumbers) {
  NetSimple s;
  // Reading stops at the first character that is no hexadecimal digit: "1aG" is 0x1a, 26. Eight
  // digits fill 32 bits with a sign, so "ffffffff" is -1, and a ninth digit makes the result 0.
  struct Case {
    const char* text;
    long value;
  } cases[] = {{"1aG", 26}, {"ffffffff", -1}, {"  7F", 127},           {"", 0},
               {"zz", 0},   {"100000000", 0}, {"7fffffff", 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(s.HexToLong(c.text), c.value) << c.text;
  EXPECT_EQ(s.LongToHex(0), "00000000");
  EXPECT_EQ(s.LongToHex(255), "000000ff");
  EXPECT_EQ(s.LongToHex(-1), "ffffffff");
}

// AUTH LOGIN's encoding: one line however long, padded, only the given length.
TEST(NetSimpleUtilities, Base64OfTheGivenLength) {
  // A length of 0 takes the whole text, and one beyond its end takes what there is: "ab" with 99
  // encodes two bytes.
  struct Caso {
    std::string texto;
    long largo;
    std::string base64;
  };
  std::string largo;
  // These 33 groups encode 99 of the 100 letters and "YQ==" the last: 136 characters, well past
  // the 76 at which MIME folds base64.
  for (int i = 0; i < 33; ++i) largo += "YWFh";
  const Caso casos[] = {
      {"usuario@ejemplo.com.ar", 0, "dXN1YXJpb0BlamVtcGxvLmNvbS5hcg=="},
      {"clave   ", 5, "Y2xhdmU="},
      {"ab", 99, "YWI="},
      {"", 0, ""},
      {std::string("\xF1\0\xFF", 3), 3, "8QD/"},
      {std::string(100, 'a'), 0, largo + "YQ=="},
  };
  for (const Caso& c : casos) EXPECT_EQ(NetBase64Encode(c.texto, c.largo), c.base64) << c.texto;
}

TEST(NetSimpleUtilities, HeaderFields) {
  NetSimple s;
  // The folded Subject loses its line break but keeps the two blanks that start the second line,
  // hence the double blank in the expected value.
  const std::string block =
      "From: ana@ejemplo.com\r\n"
      "Subject: Libro de IVA\r\n"
      "  de marzo\r\n"
      "X-Vacio:\r\n"
      "\r\n"
      "Cc: no@es.cabecera\r\n";
  struct Case {
    const char* name;
    long start, end, no_case;
    const char* value;
  } cases[] = {
      {"Subject", 0, 0, 0, "Libro de IVA  de marzo"},
      {"subject:", 0, 0, 1, "Libro de IVA  de marzo"},
      {"subject", 0, 0, 0, ""},
      {"From", 0, 0, 0, "ana@ejemplo.com"},
      {"X-Vacio", 0, 0, 0, ""},
      {"Cc", 0, 0, 0, ""},  // past the end of the header block
      {"From", 10, 0, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s.GetHeaderField(c.name, block, c.start, c.end, c.no_case), c.value) << c.name;
  strings::StringValue v;
  v.SetValue(block);
  EXPECT_EQ(s.GetHeaderFieldFromObject("From", v, 1, 0, 0), "ana@ejemplo.com");
}

TEST(NetSimpleUtilities, NamesOnCertificates) {
  // The asterisk stands for exactly one label and needs at least two labels after it, so "*.com"
  // matches nothing. A numeric address never matches a wildcard. Letter case and outer blanks do
  // not count.
  struct Case {
    const char* host;
    const char* name;
    long match;
  } cases[] = {
      {"www.ejemplo.com", "*.ejemplo.com", 1},
      {"WWW.EJEMPLO.COM  ", "*.Ejemplo.com", 1},
      {"malejemplo.com", "*.ejemplo.com", 0},
      {"ejemplo.com", "*.ejemplo.com", 0},
      {"a.b.ejemplo.com", "*.ejemplo.com", 0},
      {"x.com", "*.com", 0},
      {"10.0.0.1", "*.0.0.1", 0},
      {"mail.ejemplo.com", "  MAIL.ejemplo.com ", 1},
      {"smtp.ejemplo.com", "mail.ejemplo.com", 0},
  };
  NetSimple s;
  for (const Case& c : cases)
    EXPECT_EQ(s.MatchSubjectWithURL(c.host, c.name), c.match) << c.host << " / " << c.name;

  s.SSLCERTIFICATEOPTIONS.REMOTECERTIFICATESUBJECT = "/C=AR/O=Empresa S.A./CN=mail.ejemplo.com  ";
  s.SSLCERTIFICATEOPTIONS.REMOTECERTIFICATEISSUER = "/C=AR/O=Autoridad/CN=Raiz";
  EXPECT_EQ(s.GetCertificateSubjectPart("CN"), "mail.ejemplo.com");
  EXPECT_EQ(s.GetCertificateSubjectPart("O"), "Empresa S.A.");
  EXPECT_EQ(s.GetCertificateSubjectPart("OU"), "");
  EXPECT_EQ(s.GetCertificateIssuerPart("CN"), "Raiz");
}

// A connection object that keeps the codes its error trap received, and shows no message.
struct Trap : NetSimple {
  Trap() { SUPPRESSERRORMSG = 1; }
  std::vector<long> errors;
  void ErrorTrap(std::string_view text, std::string_view function) override {
    // The base runs first, so the code kept is the one ERROR holds after the base has finished.
    NetSimple::ErrorTrap(text, function);
    errors.push_back(ERROR);
  }
};

// What Open and Send refuse before the engine is asked, with the codes and texts the owner's
// error trap receives.
TEST(NetSimpleChecks, OpenAndSendRefuseWhatCannotGoOut) {
  // The codes are expected in call order: Open and Send before Init give -60 each, 16385 bytes
  // give -4, a length that fits but has no connection gives -36, and the second Open gives -55.
  Trap s;
  s.Open("127.0.0.1", 9);
  s.Send();
  s.Init(0);
  s.PACKET.BINDATALEN = 16385;
  s.Send();
  s.PACKET.BINDATALEN = 10;
  s.Send();
  s.Open("127.0.0.1", 9);  // under way in the background
  EXPECT_EQ(s.ASYNCOPENBUSY, 1);
  s.Open("127.0.0.1", 9);
  EXPECT_EQ(s.errors, (std::vector<long>{-60, -60, -4, -36, -55}));
  EXPECT_EQ(s.ERRORSTRING,
            "The client connection could not be opened because the connection was already open. "
            "The error number was -55 which means Connection already open.");
  s.Kill();
  EXPECT_EQ(s.CONNECTION_.NOTIFYEVENT, 0);
  netio::NetCloseCallBackWindow();
}

// Without the remote certificate there is nothing to check the name against: the connection
// does not go on.
TEST(NetSimpleChecks, NoCertificateToCheckFailsClosed) {
  Trap s;
  s.Init(0);
  s.CONNECTION_.SERVER = "mail.ejemplo.com";
  // Here 1 means failure, the reverse of MatchSubjectWithURL, where 1 is a match.
  EXPECT_EQ(s.VerifyCommonName_(), 1);
  EXPECT_EQ(s.errors, std::vector<long>{-71});
  s.Kill();
}

TEST(NetSimpleUtilities, PingAnswersOnLoopbackWhereTheSystemAllowsIt) {
  NetSimple s;
  // Whether a process may open an ICMP datagram socket depends on the system's settings, so the
  // test tries one itself and expects Ping to agree with the outcome.
  const int probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  if (probe >= 0) close(probe);
  EXPECT_EQ(s.Ping("127.0.0.1", 2), probe >= 0 ? 0 : -54);
  EXPECT_EQ(s.Ping("", 1), -54);
  EXPECT_EQ(s.Ping("127.0.0.1", 0), -54);
}

}  // namespace
}  // namespace merix::net
