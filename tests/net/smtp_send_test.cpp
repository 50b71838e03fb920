// Mail sent to an SMTP server on loopback (aiosmtpd, started by the test) in plain text, with
// STARTTLS and over TLS from the start: the commands the server saw, the messages it received
// as Python's email package reads them, several mails on one connection, reconnection after a
// number of mails, dot-stuffing across the 8192-byte chunks; then the failures: a refused
// recipient, a refused password, a connection dropped during the data, a server that stops
// answering, a certificate for another name, out of date or from an unknown authority, a server
// that speaks no TLS, a password over plain text, a line break in an address.
#include <gtest/gtest.h>

#include <fstream>

#include "mail_send_support.h"
#include "peers.h"
#include "runtime/core/cp1252.h"
#include "runtime/netio/netio.h"
#include "runtime/ui/headless/headless.h"
#include "tests/support/temporary_folders.h"

namespace merix::net::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Cp(std::string_view utf8) {
  return core::Utf8ToCp1252(utf8);
}

std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

enum class Mode { kPlain, kStartTls, kTls };
// The certificate the server shows; kNone: it speaks no TLS at all, whatever the mode.
enum class Cert { kOwn, kOtherName, kUnknownIssuer, kExpired, kNone };

// The server and what it wrote.
class Server {
 public:
  Server(const fs::path& folder, Mode mode, Cert cert = Cert::kOwn) : folder_(folder) {
    fs::create_directories(folder_);
    const Certificates& c = Certificates::Get();
    if (cert == Cert::kNone) mode = Mode::kPlain;
    std::vector<std::string> args{"smtp",
                                  mode == Mode::kPlain      ? "plain"
                                  : mode == Mode::kStartTls ? "starttls"
                                                            : "tls",
                                  folder_.string()};
    if (mode != Mode::kPlain) {
      const std::pair<std::string, std::string> pairs[] = {{c.localhost_cert, c.localhost_key},
                                                           {c.other_cert, c.other_key},
                                                           {c.stranger_cert, c.stranger_key},
                                                           {c.expired_cert, c.expired_key}};
      const auto& [certificate, key] = pairs[static_cast<int>(cert)];
      args.push_back(certificate);
      args.push_back(key);
    }
    peer_ = std::make_unique<Peer>(args);
  }
  std::uint16_t Port() const { return peer_->Port(); }
  std::vector<std::string> Transcript() const { return ReadLines(folder_ / "transcript.txt"); }
  // Waits until the transcript holds `line` `count` times.
  bool WaitForLine(const std::string& line, int count = 1) const {
    const auto end = std::chrono::steady_clock::now() + kSetUpLimit;
    while (std::chrono::steady_clock::now() < end) {
      const auto lines = Transcript();
      if (std::count(lines.begin(), lines.end(), line) >= count) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  std::vector<fs::path> Messages() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder_))
      if (e.path().extension() == ".eml") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
  }
  std::vector<std::string> Envelope(const fs::path& message) const {
    fs::path env = message;
    return ReadLines(env.replace_extension(".env"));
  }

 private:
  fs::path folder_;
  std::unique_ptr<Peer> peer_;
};

class SmtpSendTest : public ::testing::Test {
 protected:
  void TearDown() override {
    sender_.reset();
    netio::NetCloseCallBackWindow();
  }
  // Starts the sender's thread, connected to `server` in `mode`.
  void StartSender(const Server& server, Mode mode, std::function<void(Remitente&)> more = {}) {
    StartSender(server.Port(), mode, std::move(more));
  }
  void StartSender(std::uint16_t port, Mode mode, std::function<void(Remitente&)> more = {}) {
    const std::string ca = Certificates::Get().ca;  // made once, before the sender's time
    sender_ = std::make_unique<SenderThread>(reports, [=](Remitente& m) {
      m.Init(0);
      m.SSLCERTIFICATEOPTIONS.CAROOTFILE = ca;
      m.SERVER = "localhost";
      m.PORT = port;
      m.HELO = "pc-prueba";
      m.OPTIONSKEEPCONNECTIONOPEN = 0;
      m.RECONNECTAFTERXMSGS = 20;
      if (mode == Mode::kStartTls) m.SECUREEMAILSTARTTLS = 1;
      if (mode == Mode::kTls) m.SSL = 1;
      if (mode != Mode::kPlain) {
        m.AUTHUSER = "usuario";
        m.AUTHPASSWORD = "secreto";
      }
      if (more) more(m);
    });
  }
  // Queues mails in one step of the sender's thread, so that all of them are queued before the
  // connection can move on; their Message-IDs.
  std::vector<std::string> QueueAll(const std::vector<std::function<void(Remitente&)>>& fills) {
    std::vector<std::string> ids;
    EXPECT_TRUE(sender_->DoAndWait([&](Remitente& m) {
      for (const auto& fill : fills) {
        m.FROM = Cp("\"Ana Pérez\" <ana@ejemplo.com>");
        m.TOLIST = "luis@ejemplo.com";
        m.CCLIST.Clear();
        m.BCCLIST.Clear();
        m.ATTACHMENTLIST.Clear();
        m.MESSAGEID.Clear();
        m.SUBJECT = "Libro IVA";
        m.MESSAGETEXTST->SetValue("Hola.\r\n");
        fill(m);
        queued_results_.push_back(m.SendMail(2));
        ids.push_back(m.MESSAGEID.Text());
      }
    }));
    return ids;
  }
  std::string Queue(const std::function<void(Remitente&)>& fill) {
    const std::vector<std::string> ids = QueueAll({fill});
    return ids.empty() ? std::string() : ids.front();
  }
  fs::path File(const std::string& name, const std::string& bytes) {
    const fs::path path = folders.Data() / name;
    merix::testing::WriteFile(path, bytes);
    return path;
  }
  bool WaitSent(int n) {
    return reports.WaitFor([&] { return reports.sent >= n; });
  }
  // How many packets the sender kept as part of a reply that has not ended (its log says so for
  // each); read under the reports' lock.
  std::ptrdiff_t PartialLines() const {
    return std::count_if(reports.log.begin(), reports.log.end(), [](const std::string& l) {
      return l.find("did not receive a whole line") != std::string::npos;
    });
  }
  bool Reported() {
    std::lock_guard lock(reports.mutex);
    return !reports.errors.empty();
  }
  // Once the engine let every connection go, it posts nothing more; once the sender handled what
  // it posted, every report is in.
  bool NothingMoreCanCome() {
    return Eventually([] { return netio::OpenConnectionCount() == 0; }) && sender_->Drain();
  }
  bool WaitErrors(std::size_t n) {
    return reports.WaitFor([&] { return reports.errors.size() >= n; });
  }
  std::string Errors() {
    std::lock_guard lock(reports.mutex);
    std::string log;
    for (const std::string& l : reports.log) log += l.substr(0, 200) + "\n";
    return ::testing::PrintToString(reports.errors) + "\n" + log;
  }

  merix::testing::TemporaryFolders folders;
  rt::HeadlessDriver ui;
  Reports reports;
  std::unique_ptr<SenderThread> sender_;
  std::vector<long> queued_results_;
};

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::string out(n, '\0');
  for (char& c : out) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return out;
}

TEST_F(SmtpSendTest, ThreeMailsOnOneConnectionInEachMode) {
  const std::string big = RandomBytes(1 << 20, 21);
  const std::string pdf = "%PDF-1.4\n" + RandomBytes(4000, 22) + "\n%%EOF\n";
  File("datos.bin", big);
  File("Libro ventas \xc3\xa1.pdf", pdf);
  struct Case {
    const char* name;
    Mode mode;
    std::vector<std::string> opening;  // the commands before the first MAIL FROM
  };
  const Case cases[] = {
      {"texto plano", Mode::kPlain, {"CONNECT", "HELO pc-prueba"}},
      {"STARTTLS",
       Mode::kStartTls,
       {"CONNECT", "EHLO pc-prueba", "STARTTLS", "TLS-START", "EHLO pc-prueba", "AUTH LOGIN",
        "AUTH-ANSWER", "AUTH-ANSWER", "CREDENTIALS usuario secreto"}},
      {"TLS",
       Mode::kTls,
       {"CONNECT", "EHLO pc-prueba", "AUTH LOGIN", "AUTH-ANSWER", "AUTH-ANSWER",
        "CREDENTIALS usuario secreto"}},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server server(folders.Root() / ("servidor" + std::to_string(++run)), c.mode);
    reports.sent = 0;
    reports.log.clear();
    StartSender(server, c.mode);
    const std::string subject = "Libro IVA de año ¿junio?";
    std::vector<std::function<void(Remitente&)>> fills;
    for (int i = 1; i <= 3; ++i)
      fills.push_back([&, i](Remitente& m) {
        m.TOLIST = "luis" + std::to_string(i) + "@ejemplo.com";
        m.CCLIST = Cp("\"Núñez, Eva\" <eva@ejemplo.com>");
        m.BCCLIST = "oculto@ejemplo.com";
        m.SUBJECT = Cp(subject);
        m.ATTACHMENTLIST = i == 2 ? Cp("datos.bin,\"Libro ventas á.pdf\"") : "";
      });
    const std::vector<std::string> ids = QueueAll(fills);
    ASSERT_TRUE(WaitSent(3)) << Errors();
    ASSERT_TRUE(server.WaitForLine("DISCONNECT"));
    sender_.reset();

    std::vector<std::string> expected = c.opening;
    for (int i = 1; i <= 3; ++i) {
      if (i > 1) expected.push_back("RSET");
      for (const std::string& line :
           {std::string("MAIL FROM: <ana@ejemplo.com>"),
            "RCPT TO: <luis" + std::to_string(i) + "@ejemplo.com>",
            std::string("RCPT TO: <eva@ejemplo.com>"), std::string("RCPT TO: <oculto@ejemplo.com>"),
            std::string("DATA")})
        expected.push_back(line);
      expected.push_back("ACCEPTED 00" + std::to_string(i));
    }
    expected.push_back("QUIT");
    expected.push_back("DISCONNECT");
    const std::vector<std::string> transcript = server.Transcript();
    EXPECT_EQ(transcript, expected);
    for (std::size_t i = 0; i < std::min(transcript.size(), expected.size()); ++i)
      if (transcript[i] != expected[i]) {
        ADD_FAILURE() << "line " << i << ": " << transcript[i] << " / " << expected[i];
        break;
      }

    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 3u);
    const std::vector<Reading> readings = ReadMessages(messages);
    ASSERT_EQ(readings.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      const Reading& r = readings[i];
      EXPECT_TRUE(r.defects.empty()) << ::testing::PrintToString(r.defects);
      EXPECT_EQ(r.bare_line_ends, 0);
      EXPECT_LE(r.longest_line, 998);
      EXPECT_EQ(r.headers.at("Subject"), subject);
      EXPECT_EQ(r.headers.at("From"), "Ana Pérez <ana@ejemplo.com>");
      EXPECT_EQ(r.headers.at("CC"), "\"Núñez, Eva\" <eva@ejemplo.com>");
      EXPECT_EQ(r.headers.count("Bcc"), 0u);
      EXPECT_EQ(r.headers.at("Message-ID"), ids[i]);
    }
    ASSERT_EQ(readings[1].parts.size(), 3u);
    EXPECT_EQ(readings[1].parts[1].md5, Md5Hex(big));
    EXPECT_EQ(readings[1].parts[2].md5, Md5Hex(pdf));
    EXPECT_EQ(readings[1].parts[2].filename, "Libro ventas á.pdf");
    // Neither AUTH line shows in any log line.
    for (const std::string& line : reports.log) {
      EXPECT_EQ(line.find(NetBase64Encode("secreto", 0)), std::string::npos) << line;
      EXPECT_EQ(line.find(NetBase64Encode("usuario", 0)), std::string::npos) << line;
    }
  }
}

TEST_F(SmtpSendTest, AfterTwentyMailsTheConnectionIsOpenedAgain) {
  Server server(folders.Root() / "servidor", Mode::kPlain);
  StartSender(server, Mode::kPlain);
  QueueAll(std::vector<std::function<void(Remitente&)>>(25, [](Remitente&) {}));
  ASSERT_TRUE(WaitSent(25)) << Errors();
  ASSERT_TRUE(server.WaitForLine("DISCONNECT", 2));
  std::vector<int> per_connection;
  for (const std::string& line : server.Transcript()) {
    if (line == "CONNECT") per_connection.push_back(0);
    if (line.starts_with("ACCEPTED")) ++per_connection.back();
  }
  EXPECT_EQ(per_connection, (std::vector<int>{20, 5}));
}

// A whole message of the caller's, laid out so that a line beginning with "." starts a chunk
// right after a CR LF that ended the chunk before, and another right after a chunk that ended
// between CR and LF.
TEST_F(SmtpSendTest, LinesBeginningWithADotArriveWholeAcrossChunks) {
  Server server(folders.Root() / "servidor", Mode::kPlain);
  StartSender(server, Mode::kPlain);
  std::string message =
      "From: ana@ejemplo.com\r\nTo: luis@ejemplo.com\r\nBcc: oculto@ejemplo.com\r\n"
      "Subject: puntos\r\n\r\n.primera\r\n";
  const auto fill_to = [&](std::size_t size) {
    while (message.size() + 64 < size) message += std::string(60, 'x') + "\r\n";
    message += std::string(size - message.size() - 2, 'y') + "\r\n";
  };
  fill_to(8192);
  message += ".despues del corte\r\n..dos puntos\r\n";
  fill_to(16385);
  message.pop_back();  // the chunk ends with CR; its LF starts the next one
  message += "\n.tras CR\r\nfin\r\n";
  ASSERT_EQ(message.substr(8190, 3), "\r\n.");
  ASSERT_EQ(message.substr(16383, 3), "\r\n.");
  ASSERT_TRUE(sender_->DoAndWait([&](Remitente& m) {
    m.WHOLEMESSAGEST->SetValue(message);
    queued_results_.push_back(m.SendMail(1));
  }));
  ASSERT_TRUE(WaitSent(1)) << Errors();
  const auto messages = server.Messages();
  ASSERT_EQ(messages.size(), 1u);
  const std::string received = merix::testing::ReadFile(messages[0]);
  std::size_t differs = 0;
  while (differs < std::min(received.size(), message.size()) &&
         received[differs] == message[differs])
    ++differs;
  EXPECT_TRUE(received == message + "\r\n")
      << "the message changed on the way at byte " << differs << " of " << message.size() << "/"
      << received.size() << ": " << ::testing::PrintToString(received.substr(differs, 40));
  EXPECT_EQ(
      server.Envelope(messages[0]),
      (std::vector<std::string>{"ana@ejemplo.com", "luis@ejemplo.com", "oculto@ejemplo.com"}));
}

// ---- failures ----

TEST_F(SmtpSendTest, ARefusedRecipientCostsOnlyItsOwnMail) {
  Server server(folders.Root() / "servidor", Mode::kPlain);
  StartSender(server, Mode::kPlain);
  std::vector<std::function<void(Remitente&)>> fills;
  for (const char* to : {"luis1@ejemplo.com", "rechazado@ejemplo.com", "luis3@ejemplo.com"})
    fills.push_back([to](Remitente& m) { m.TOLIST = to; });
  const std::vector<std::string> ids = QueueAll(fills);
  ASSERT_TRUE(WaitSent(2)) << Errors();
  ASSERT_TRUE(server.WaitForLine("DISCONNECT", 2));
  sender_.reset();
  ASSERT_EQ(reports.errors.size(), 1u) << Errors();
  const std::string& report = reports.errors[0];
  EXPECT_NE(report.find("Error in this Message. The remote Email (SMTP) server sent error = 550 "
                        "5.1.1 Mailbox unavailable State = 75. Will try and send next email"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(ids[1]), std::string::npos) << report;
  EXPECT_EQ(report.find(ids[0]), std::string::npos) << report;
  EXPECT_EQ(report.find(ids[2]), std::string::npos) << report;
  const auto messages = server.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(server.Envelope(messages[1]),
            (std::vector<std::string>{"ana@ejemplo.com", "luis3@ejemplo.com"}));
  const auto transcript = server.Transcript();
  EXPECT_EQ(std::count(transcript.begin(), transcript.end(), "CONNECT"), 2);
}

// Failures after which nothing more can go on the connection: one report that names every
// queued mail, each also logged, and nothing delivered.
TEST_F(SmtpSendTest, AFailedConnectionReportsEveryMailItDropsOnce) {
  struct Case {
    const char* name;
    Mode mode;
    Cert cert;
    std::function<void(Remitente&)> set;
    long error;            // ERROR of the report; 0: not checked
    const char* text;      // in the report
    const char* not_seen;  // a transcript line that must not appear
  };
  const Case cases[] = {
      {"contraseña rechazada", Mode::kStartTls, Cert::kOwn,
       [](Remitente& m) { m.AUTHPASSWORD = "mala"; }, 0,
       "Fatal Error. The remote Email (SMTP) server sent error = 535",
       "MAIL FROM: <ana@ejemplo.com>"},
      // Each TLS failure says its cause in the report the mail windows show.
      {"certificado de otro nombre, TLS",
       Mode::kTls,
       Cert::kOtherName,
       {},
       -71,
       "which means The SSL Remote Certificate Common Name did not match the Server Name. Causa: "
       "el certificado del servidor es para otro nombre.",
       "AUTH LOGIN"},
      {"certificado de otro nombre, STARTTLS",
       Mode::kStartTls,
       Cert::kOtherName,
       {},
       -71,
       "Causa: el certificado del servidor es para otro nombre.",
       "AUTH LOGIN"},
      {"certificado vencido, TLS",
       Mode::kTls,
       Cert::kExpired,
       {},
       -92,
       "Causa: el certificado del servidor está vencido.",
       "AUTH LOGIN"},
      {"certificado vencido, STARTTLS",
       Mode::kStartTls,
       Cert::kExpired,
       {},
       -92,
       "Causa: el certificado del servidor está vencido.",
       "AUTH LOGIN"},
      {"autoridad desconocida, TLS",
       Mode::kTls,
       Cert::kUnknownIssuer,
       {},
       -92,
       "Causa: el certificado del servidor es de una autoridad desconocida.",
       "AUTH LOGIN"},
      {"servidor sin TLS",
       Mode::kTls,
       Cert::kNone,
       {},
       -53,
       "Open Timeout or Failure error. Causa: el servidor no respondió con TLS",
       "AUTH LOGIN"},
      {"contraseña sin TLS", Mode::kPlain, Cert::kOwn,
       [](Remitente& m) {
         m.AUTHUSER = "usuario";
         m.AUTHPASSWORD = "secreto";
       },
       -37, "no usa TLS", "AUTH LOGIN"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server server(folders.Root() / ("servidor" + std::to_string(++run)), c.mode, c.cert);
    reports.errors.clear();
    reports.error_codes.clear();
    reports.log.clear();
    reports.sent = 0;
    StartSender(server, c.mode, c.set);
    const std::vector<std::string> ids =
        QueueAll(std::vector<std::function<void(Remitente&)>>(2, [](Remitente&) {}));
    ASSERT_TRUE(WaitErrors(1)) << Errors() << ::testing::PrintToString(server.Transcript());
    // A server whose TLS handshake failed never had a session to end.
    const bool handshake_failed =
        c.mode == Mode::kTls && (c.cert == Cert::kExpired || c.cert == Cert::kUnknownIssuer);
    if (!handshake_failed) {
      ASSERT_TRUE(server.WaitForLine("DISCONNECT"));
    }
    ASSERT_TRUE(NothingMoreCanCome());
    sender_.reset();
    EXPECT_EQ(reports.sent, 0);
    ASSERT_EQ(reports.errors.size(), 1u) << Errors();
    if (c.error != 0) {
      EXPECT_EQ(reports.error_codes[0], c.error);
    }
    EXPECT_NE(reports.errors[0].find(c.text), std::string::npos) << reports.errors[0];
    for (const std::string& id : ids) {
      EXPECT_NE(reports.errors[0].find(id), std::string::npos) << reports.errors[0];
      EXPECT_EQ(std::count(reports.log.begin(), reports.log.end(),
                           "Correo no enviado: " + id + " para luis@ejemplo.com"),
                1);
    }
    const auto transcript = server.Transcript();
    EXPECT_EQ(std::count(transcript.begin(), transcript.end(), c.not_seen), 0);
    EXPECT_EQ(std::count_if(transcript.begin(), transcript.end(),
                            [](const std::string& l) { return l.starts_with("CREDENTIALS"); }),
              c.mode == Mode::kStartTls && c.cert == Cert::kOwn ? 1 : 0);
    EXPECT_TRUE(server.Messages().empty());
  }
}

TEST_F(SmtpSendTest, APasswordGoesOverPlainTextOnlyWhenAllowed) {
  Server server(folders.Root() / "servidor", Mode::kPlain);
  StartSender(server, Mode::kPlain, [](Remitente& m) {
    m.AUTHUSER = "usuario";
    m.AUTHPASSWORD = "secreto";
    m.ALLOWPLAINTEXTAUTH = 1;
  });
  Queue([](Remitente&) {});
  ASSERT_TRUE(WaitSent(1)) << Errors();
  EXPECT_TRUE(server.WaitForLine("CREDENTIALS usuario secreto"));
}

TEST_F(SmtpSendTest, AMailWhoseConnectionDropsDuringTheDataIsNeverReportedSent) {
  Server server(folders.Root() / "servidor", Mode::kPlain);
  StartSender(server, Mode::kPlain);
  const std::string id = Queue([](Remitente& m) { m.TOLIST = "cortar@ejemplo.com"; });
  ASSERT_TRUE(WaitErrors(1));
  ASSERT_TRUE(server.WaitForLine("DISCONNECT"));
  ASSERT_TRUE(NothingMoreCanCome());
  sender_.reset();
  EXPECT_EQ(reports.sent, 0);
  ASSERT_EQ(reports.errors.size(), 1u) << Errors();
  EXPECT_NE(reports.errors[0].find(id), std::string::npos) << reports.errors[0];
  EXPECT_TRUE(server.WaitForLine("DROPPED"));
  EXPECT_TRUE(server.Messages().empty());
}

TEST_F(SmtpSendTest, AServerThatStopsAnsweringCostsOneMailAndTheNextGoesOn) {
  Server server(folders.Root() / "servidor", Mode::kPlain);
  StartSender(server, Mode::kPlain, [](Remitente& m) { m.INACTIVETIMEOUT = 150; });
  const std::vector<std::string> ids =
      QueueAll({[](Remitente& m) { m.TOLIST = "mudo@ejemplo.com"; }, [](Remitente&) {}});
  const std::string& silent = ids[0];
  const std::string& next = ids[1];
  ASSERT_TRUE(server.WaitForLine("SILENT"));
  // The server has the whole mail: the engine has written its last bytes, and once its round is
  // over it has stamped the connection's last activity with the program's clock, which stands
  // still until the test moves it.
  netio::AwaitTimerRound();
  // The idle time-out, 1.5 s here, passes on the program's clock: nothing is reported just before
  // it, and at it the report comes with the clock moving no further, however long the machine
  // takes.
  ui.AdvanceClock(1490ms);
  netio::AwaitTimerRound();
  ASSERT_TRUE(sender_->Drain());
  EXPECT_FALSE(Reported()) << "reported 1.49 s after the last activity: " << Errors();
  ui.AdvanceClock(10ms);
  ASSERT_TRUE(WaitErrors(1)) << "no report at the idle time, 1.5 s after the last activity\n"
                             << Errors();
  ASSERT_TRUE(WaitSent(1)) << Errors();
  sender_.reset();
  ASSERT_EQ(reports.errors.size(), 1u) << Errors();
  EXPECT_NE(reports.errors[0].find("Idle Timeout"), std::string::npos) << reports.errors[0];
  EXPECT_NE(reports.errors[0].find(silent), std::string::npos) << reports.errors[0];
  EXPECT_EQ(reports.errors[0].find(next), std::string::npos) << reports.errors[0];
  ASSERT_EQ(server.Messages().size(), 1u);
}

// Servers that are not aiosmtpd: a greeting whose bytes trickle in and never end, and one
// longer than the packet it is read from. Each costs its mail, reported with a code, and the
// connection ends; nothing of the long one is cut and read as a reply.
class UnendingReplyTest : public SmtpSendTest {
 protected:
  void ExpectOnlyTheMailLost(Peer& peer, const std::string& id, long code, const char* text) {
    EXPECT_NE(peer.Finish().find("CLOSED"), std::string::npos);
    sender_.reset();
    EXPECT_EQ(reports.sent, 0);
    ASSERT_EQ(reports.errors.size(), 1u) << Errors();
    EXPECT_EQ(reports.error_codes[0], code);
    EXPECT_NE(reports.errors[0].find(text), std::string::npos) << reports.errors[0];
    EXPECT_NE(reports.errors[0].find(id), std::string::npos) << reports.errors[0];
    EXPECT_TRUE(reports.commands.empty()) << ::testing::PrintToString(reports.commands);
  }
};

TEST_F(UnendingReplyTest, AReplyThatNeverEndsCostsItsMailAtItsLimit) {
  Peer peer({"smtp-drip"});
  ASSERT_NE(peer.Port(), 0);
  StartSender(peer.Port(), Mode::kPlain, [](Remitente& m) { m.INACTIVETIMEOUT = 300; });
  const std::string id = Queue([](Remitente&) {});
  // The reply's limit, the idle time (3 s), runs from its first bytes on the program's clock: from
  // the moment the sender kept them and handled that event to its end.
  ASSERT_TRUE(reports.WaitFor([&] { return PartialLines() > 0; })) << Errors();
  ASSERT_TRUE(sender_->Drain());
  // The clock moves to 10 ms short of the limit in three steps, each taken only once a byte the
  // peer sent after the step before was read (one comes every 0.1 s): the idle time never passes
  // between two of them, the reply's limit does, and not before it. A byte the sender takes after
  // handling everything queued before a step was read after the step.
  std::chrono::milliseconds moved{};
  for (const std::chrono::milliseconds step : {1000ms, 1000ms, 990ms}) {
    ui.AdvanceClock(step);
    moved += step;
    ASSERT_TRUE(sender_->Drain());
    std::ptrdiff_t kept = 0;
    {
      std::lock_guard lock(reports.mutex);
      kept = PartialLines();
    }
    ASSERT_TRUE(reports.WaitFor([&] { return PartialLines() > kept || !reports.errors.empty(); }))
        << "no byte came " << moved.count() << " ms after the reply began\n"
        << Errors();
    netio::AwaitTimerRound();
    ASSERT_TRUE(sender_->Drain());
    ASSERT_FALSE(Reported()) << "reported " << moved.count()
                             << " ms after the reply began: " << Errors();
  }
  ui.AdvanceClock(10ms);
  ASSERT_TRUE(WaitErrors(1)) << "no report when the reply had taken its 3 s\n" << Errors();
  const std::vector<std::string> log = [&] {
    std::lock_guard lock(reports.mutex);
    return reports.log;
  }();
  EXPECT_NE(std::find(log.begin(), log.end(), "A reply that began 3 seconds ago has not ended."),
            log.end())
      << Errors();
  ExpectOnlyTheMailLost(peer, id, -57, "Idle Timeout");
}

TEST_F(UnendingReplyTest, AReplyLongerThanItsPacketCostsItsMail) {
  Peer peer({"smtp-long-line"});
  ASSERT_NE(peer.Port(), 0);
  StartSender(peer.Port(), Mode::kPlain, [](Remitente& m) { m.INACTIVETIMEOUT = 300; });
  const std::string id = Queue([](Remitente&) {});
  ASSERT_TRUE(WaitErrors(1)) << Errors();
  ExpectOnlyTheMailLost(peer, id, -42, "no cabe en 16384 bytes");
}

TEST_F(SmtpSendTest, ALineBreakInAnAddressRefusesTheMailBeforeAnyConnection) {
  Server server(folders.Root() / "servidor", Mode::kPlain);
  StartSender(server, Mode::kPlain);
  Queue([](Remitente& m) { m.TOLIST = "luis@ejemplo.com\r\nBcc: espia@ejemplo.com"; });
  EXPECT_EQ(queued_results_, std::vector<long>{0});
  ASSERT_EQ(reports.error_codes, std::vector<long>{-22});
  EXPECT_NE(reports.errors[0].find("TOLIST"), std::string::npos) << reports.errors[0];
  ASSERT_TRUE(sender_->Drain());
  EXPECT_EQ(netio::OpenConnectionCount(), 0u);
  EXPECT_TRUE(server.Transcript().empty());
}

}  // namespace
}  // namespace merix::net::testing
