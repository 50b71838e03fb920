// The SMTP dialogue driven reply by reply, without a server: whole dialogues as tables of a
// reply in and the command answered (with and without STARTTLS and AUTH, a 4xx and a 5xx at each
// step), replies split over packets and multi-line replies, the AUTH variants, the recipient walk,
// a sender with no address, the buffer at the switch to TLS, the idle and busy states, and the
// reports of errors (one per error, naming the mails dropped), of a closed connection and of Kill.
#include <gtest/gtest.h>

#include "mail_send_support.h"
#include "runtime/netio/netio.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/window.h"
#include "tests/support/temporary_folders.h"

namespace merix::net::testing {
namespace {

// A sender whose commands are kept instead of sent.
class Guion : public Remitente {
 public:
  explicit Guion(Reports& reports) : Remitente(reports) {}
  std::vector<std::string> sent;
  int switches = 0, opens = 0;
  void Send() override { sent.emplace_back(PACKET.Data()); }
  void SSLSwitchToSSL_(long, long) override { ++switches; }
  long VerifyCommonName_() override { return 0; }
  void TryOpen_() override { ++opens; }
  void Abort() override {
    OPENFLAG = 0;  // there is no connection in the engine to end
    NetEmailSend::Abort();
  }
  void Close() override {
    OPENFLAG = 0;
    NetEmailSend::Close();
  }
  // One packet from the server.
  void Reply(std::string_view data) {
    PACKET.PACKETTYPE = netio::packet::kData;
    SetPacketData(data, static_cast<long>(data.size()));
    ERROR = 0;
    Process();
  }
  void Opened() {
    PACKET.PACKETTYPE = netio::packet::kOpened;
    Process();
  }
  std::string Last() const { return sent.empty() ? "" : sent.back(); }
};

// A sender of its own, as if connected, with one mail for luis queued.
void QueueOne(Guion& m) {
  m.Init(0);
  m.OPENFLAG = 1;
  m.FROM = "ana@ejemplo.com";
  m.TOLIST = "luis@ejemplo.com";
  m.MESSAGETEXTST->SetValue("x");
  ASSERT_EQ(m.BuildMail(2), 1);
}

class SmtpDialogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mail.Init(0);
    mail.HELO = "pc";
    mail.OPENFLAG = 1;  // as if connected; nothing is really sent
  }
  void TearDown() override {
    mail.OPENFLAG = 0;
    mail.Kill();
    netio::NetCloseCallBackWindow();
  }
  std::string Queue(std::string_view to, std::string_view cc = {}, std::string_view bcc = {},
                    std::string_view from = "ana@ejemplo.com") {
    mail.FROM = from;
    mail.TOLIST = to;
    mail.CCLIST = cc;
    mail.BCCLIST = bcc;
    mail.MESSAGEID.Clear();
    mail.MESSAGETEXTST->SetValue("Hola");
    EXPECT_EQ(mail.BuildMail(2), 1);
    return mail.MESSAGEID.Text();
  }

  merix::testing::TemporaryFolders folders;
  rt::HeadlessDriver ui;
  Reports reports;
  Guion mail{reports};
};

// ---- whole dialogues: a reply in, a command out ----

// The packet that stands for the end of the switch to TLS rather than for a reply.
constexpr const char* kTlsOpened = "<TLS>";
// The answer that stands for the queued mail's bytes and the final dot.
constexpr const char* kTheMessage = "<MENSAJE>";

// One packet from the server and what the sender answers it with ("" nothing). `failure` is set
// on the first packet of each reply and says what a 4xx or 5xx in place of that reply does: 'F'
// ends the dialogue and drops every mail, 'R' drops this mail and the next one goes on a new
// connection; 0 on the rest of a reply and on the end of the switch to TLS.
struct Exchange {
  std::string packet;
  std::string answer;
  char failure = 0;
};

struct Settings {
  bool starttls = false;
  const char* user = "";
  const char* password = "";
};

// A sender as if connected and waiting for the welcome, with `mails` mails queued. No
// connection is secure without a socket, so the password is allowed in plain text here; the
// refusal without TLS has a test of its own below.
std::unique_ptr<Guion> Connected(Reports& reports, const Settings& settings, int mails) {
  auto m = std::make_unique<Guion>(reports);
  m->Init(0);
  m->HELO = "pc";
  m->OPENFLAG = 1;
  m->SECUREEMAILSTARTTLS = settings.starttls ? 1 : 0;
  m->AUTHUSER = settings.user;
  m->AUTHPASSWORD = settings.password;
  m->ALLOWPLAINTEXTAUTH = 1;
  for (int i = 0; i < mails; ++i) {
    m->FROM = "ana@ejemplo.com";
    m->TOLIST = "luis@ejemplo.com";
    m->CCLIST = i == 0 ? "eva@ejemplo.com" : "";
    m->MESSAGEID.Clear();
    m->MESSAGETEXTST->SetValue("Hola");
    EXPECT_EQ(m->BuildMail(2), 1);
  }
  m->SSL = 0;
  m->Opened();
  return m;
}

// Plays one exchange and returns every byte sent in answer.
std::string Play(Guion& m, const std::string& packet) {
  const std::size_t before = m.sent.size();
  if (packet == kTlsOpened) {
    m.SSL = 1;
    m.Opened();
  } else {
    m.Reply(packet);
  }
  std::string answer;
  for (std::size_t i = before; i < m.sent.size(); ++i) answer += m.sent[i];
  return answer;
}

std::string Expected(const Guion& m, const std::string& answer) {
  if (answer != kTheMessage) return answer;
  return m.DATAQUEUE->front().WHOLEMESSAGE + "\r\n.\r\n";
}

const std::string kUser = NetBase64Encode("usuario", 0) + "\r\n";
const std::string kPassword = NetBase64Encode("clave", 0) + "\r\n";

// The mail's part of every dialogue, after the login.
std::vector<Exchange> WithTheMail(std::vector<Exchange> start) {
  const std::vector<Exchange> mail = {
      {"250 adelante\r\n", "MAIL FROM: <ana@ejemplo.com>\r\n", 'F'},
      {"250 ok\r\n", "RCPT TO: <luis@ejemplo.com>\r\n", 'R'},
      {"251 reenviado\r\n", "RCPT TO: <eva@ejemplo.com>\r\n", 'R'},
      {"250 ok\r\n", "DATA\r\n", 'R'},
      {"354 enviar\r\n", kTheMessage, 'R'},
      {"250 aceptado\r\n", "QUIT\r\n", 'R'},
  };
  start.insert(start.end(), mail.begin(), mail.end());
  return start;
}

struct Dialogue {
  const char* name;
  Settings settings;
  std::vector<Exchange> exchanges;
};

std::vector<Dialogue> Dialogues() {
  return {
      {"HELO, la bienvenida en dos lecturas",
       {},
       WithTheMail({{"22", "", 'F'}, {"0 bienvenido\r\n", "HELO pc\r\n"}})},
      {"EHLO y AUTH, la respuesta de varias líneas partida",
       {false, "usuario", "clave"},
       WithTheMail({{"220 bienvenido\r\n", "EHLO pc\r\n", 'F'},
                    {"250-servidor\r\n250-AU", "", 'F'},
                    {"TH LOGIN\r\n250 HELP\r\n", "AUTH LOGIN\r\n"},
                    {"334 VXNlcm5hbWU6\r\n", kUser, 'F'},
                    {"334 UGFzc3dvcmQ6\r\n", kPassword, 'F'}})},
      {"EHLO y STARTTLS, sin AUTH",
       {true},
       WithTheMail({{"220 bienvenido\r\n", "EHLO pc\r\n", 'F'},
                    {"250-servidor\r\n250 STARTTLS\r\n", "STARTTLS\r\n", 'F'},
                    {"220 listo\r\n", "", 'F'},
                    {kTlsOpened, "HELO pc\r\n"}})},
      {"STARTTLS y AUTH",
       {true, "usuario", "clave"},
       WithTheMail({{"220 bienvenido\r\n", "EHLO pc\r\n", 'F'},
                    {"250-servidor\r\n", "", 'F'},
                    {"250 STARTTLS\r\n", "STARTTLS\r\n"},
                    {"220 listo\r\n", "", 'F'},
                    {kTlsOpened, "EHLO pc\r\n"},
                    {"250-servidor\r\n250 AUTH LOGIN\r\n", "AUTH LOGIN\r\n", 'F'},
                    {"334 VXNlcm5hbWU6\r\n", kUser, 'F'},
                    {"334 UGFzc3dvcmQ6\r\n", kPassword, 'F'}})},
  };
}

TEST_F(SmtpDialogueTest, EachReplyIsAnsweredWithItsCommand) {
  for (const Dialogue& d : Dialogues()) {
    SCOPED_TRACE(d.name);
    reports.sent = 0;
    reports.errors.clear();
    auto m = Connected(reports, d.settings, 1);
    for (const Exchange& e : d.exchanges) {
      SCOPED_TRACE(e.packet);
      const std::string expected = Expected(*m, e.answer);
      ASSERT_EQ(Play(*m, e.packet), expected);
    }
    EXPECT_EQ(m->switches, d.settings.starttls ? 1 : 0);
    EXPECT_EQ(reports.sent, 1);
    EXPECT_TRUE(reports.errors.empty()) << ::testing::PrintToString(reports.errors);
    // The server's 221 to QUIT ends the connection.
    EXPECT_EQ(Play(*m, "221 adios\r\n"), "");
    EXPECT_EQ(m->OPENFLAG, 0);
    m->Kill();
  }
}

// A 4xx or a 5xx in place of each reply: nothing is answered, one error names the code, and
// either every mail is dropped (a step of the connection) or only this one, the next going on a
// new connection (a step of the mail).
TEST_F(SmtpDialogueTest, A4xxOr5xxAtEachStepIsAnsweredWithNothing) {
  for (const Dialogue& d : Dialogues()) {
    for (std::size_t failing = 0; failing < d.exchanges.size(); ++failing) {
      const char failure = d.exchanges[failing].failure;
      if (failure == 0) continue;
      for (const char* reply : {"451 ocupado\r\n", "554 rechazado\r\n"}) {
        SCOPED_TRACE(std::string(d.name) + ", paso " + std::to_string(failing) + ": " + reply);
        reports.sent = 0;
        reports.errors.clear();
        auto m = Connected(reports, d.settings, 2);
        for (std::size_t i = 0; i < failing; ++i)
          ASSERT_EQ(Play(*m, d.exchanges[i].packet), Expected(*m, d.exchanges[i].answer));
        EXPECT_EQ(Play(*m, reply), "");
        ASSERT_EQ(reports.errors.size(), 1u) << ::testing::PrintToString(reports.errors);
        EXPECT_NE(reports.errors[0].find(std::string("sent error = ") + std::string(reply, 3)),
                  std::string::npos)
            << reports.errors[0];
        const bool fatal = failure == 'F';
        EXPECT_NE(reports.errors[0].find(fatal ? "Fatal Error" : "Error in this Message"),
                  std::string::npos)
            << reports.errors[0];
        EXPECT_EQ(m->DATAQUEUE->size(), fatal ? 0u : 1u);
        EXPECT_EQ(m->opens, fatal ? 0 : 1);
        EXPECT_EQ(reports.sent, 0);
        m->OPENFLAG = 0;
        m->Kill();
      }
    }
  }
}

TEST_F(SmtpDialogueTest, WithoutTlsThePasswordIsNotAskedFor) {
  auto m = Connected(reports, {false, "usuario", "clave"}, 1);
  m->ALLOWPLAINTEXTAUTH = 0;
  EXPECT_EQ(Play(*m, "220 bienvenido\r\n"), "EHLO pc\r\n");
  EXPECT_EQ(Play(*m, "250 AUTH LOGIN\r\n"), "");
  ASSERT_EQ(reports.error_codes.size(), 1u);
  EXPECT_EQ(reports.error_codes[0], -37);
  EXPECT_TRUE(m->DATAQUEUE->empty());
  m->Kill();
}

TEST(SmtpReplyTest, TheCodeAndTheFirstLinesText) {
  struct Case {
    const char* reply;
    long code;
    const char* text;
  };
  const Case cases[] = {
      {"250-SIZE 1000\r\n250 HELP\r\n", 250, "-SIZE 1000"},
      {"220 bienvenido\r\n", 220, " bienvenido"},
      {"354\r\n", 354, ""},
      {"25\r\n", 0, "\n"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    const SmtpReply reply = ReadReply(c.reply);
    EXPECT_EQ(reply.code, c.code);
    EXPECT_EQ(reply.text, c.text);
  }
  EXPECT_EQ(ReadReply("250 " + std::string(300, 'x') + "\r\n").text.size(), 255u);
}

// A line that begins with "." gets another, also where the line end is split between pieces.
TEST(SmtpReplyTest, TheMessageIsDotStuffedAcrossItsPieces) {
  EXPECT_EQ(StuffDots("a\r\n.b", ' ', ' '), "a\r\n..b");
  struct Case {
    const char* message;
    std::size_t piece;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"", 4, {"\r\n.\r\n"}},
      {".a\r\n.b", 100, {".a\r\n..b", "\r\n.\r\n"}},
      {"ab\r\n.c", 4, {"ab\r\n", "..c", "\r\n.\r\n"}},
      {"abc\r\n.d", 4, {"abc\r", "\n..d", "\r\n.\r\n"}},
      {"a.b\r\nc", 2, {"a.", "b\r", "\nc", "\r\n.\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(MessageData(c.message, c.piece), c.pieces);
  }
}

TEST_F(SmtpDialogueTest, RepliesSplitOverPacketsAreReadWhole) {
  mail.AUTHUSER = "usuario";
  mail.ALLOWPLAINTEXTAUTH = 1;
  Queue("luis@ejemplo.com");
  mail.Opened();
  mail.Reply("22");
  EXPECT_TRUE(mail.sent.empty());
  mail.Reply("0 bienvenido\r\n");
  EXPECT_EQ(mail.sent, std::vector<std::string>{"EHLO pc\r\n"});
  // A multi-line reply waits for its last line, however it is cut.
  for (const char* piece : {"250-servidor\r\n250-SIZE", " 1000\r\n", "250-AUTH LOGIN\r\n"}) {
    mail.Reply(piece);
    EXPECT_EQ(mail.sent.size(), 1u) << piece;
  }
  mail.Reply("250 HELP\r\n");
  EXPECT_EQ(mail.Last(), "AUTH LOGIN\r\n");
  mail.Reply("334 VXNlcm5hbWU6\r\n");
  EXPECT_EQ(mail.Last(), NetBase64Encode("usuario", 0) + "\r\n");
  mail.Reply("334 UGFzc3dvcmQ6\r\n");
  EXPECT_EQ(mail.Last(), "\r\n");  // a blank password is the Base64 of nothing
  mail.Reply("235 ok\r\n");
  EXPECT_EQ(mail.Last(), "MAIL FROM: <ana@ejemplo.com>\r\n");
  for (const std::string& line : reports.log) EXPECT_EQ(line.find("dXN1YXJpbw"), std::string::npos);
}

TEST_F(SmtpDialogueTest, OnlyThreeDigitsMakeAReplyCode) {
  struct Case {
    const char* reply;
    bool accepted;
  };
  const Case cases[] = {
      {"250 ok\r\n", true},  {"250\r\n", true},      {"25\r\n", false},      {"25 ok\r\n", false},
      {"2x0 ok\r\n", false}, {" 250 ok\r\n", false}, {"-250 ok\r\n", false}, {"2 0 ok\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Guion m(reports);
    ASSERT_NO_FATAL_FAILURE(QueueOne(m));
    reports.sent = 0;
    reports.errors.clear();
    m.STATE_ = smtp::kMessageSent;
    m.Reply(c.reply);
    EXPECT_EQ(reports.sent, c.accepted ? 1 : 0);
    EXPECT_EQ(reports.errors.size(), c.accepted ? 0u : 1u);
    EXPECT_TRUE(m.DATAQUEUE->empty());
    m.OPENFLAG = 0;
    m.Kill();
  }
}

// A reply longer than the bytes held for it could never end, or would be cut and its start read
// as a code: it is reported with a code of its own and the connection ends, instead of every
// later reply being swallowed into it.
TEST_F(SmtpDialogueTest, AReplyTooLongToHoldEndsTheConnection) {
  const std::size_t n = netio::kMaxBinData;
  struct Case {
    const char* name;
    std::vector<std::string> packets;
  };
  const Case cases[] = {
      {"varias líneas", {"250-" + std::string(n - 10, 'x'), "\r\n250-mas\r\n250 fin\r\n"}},
      {"una línea que llena el paquete", {"250 " + std::string(n - 4, 'x'), "\r\n"}},
      {"una línea cuyo fin llega después",
       {"250 " + std::string(n - 100, 'x'), std::string(200, 'x') + "\r\n"}},
      {"en tres paquetes", {"250 ", std::string(n - 10, 'x'), std::string(20, 'x') + "\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Guion m(reports);
    ASSERT_NO_FATAL_FAILURE(QueueOne(m));
    const std::string id = m.MESSAGEID.Text();
    reports.errors.clear();
    reports.error_codes.clear();
    m.STATE_ = smtp::kHeloSent;
    // Nothing comes after the connection ended.
    for (const std::string& packet : c.packets)
      if (m.OPENFLAG) m.Reply(packet);
    ASSERT_EQ(reports.errors.size(), 1u) << ::testing::PrintToString(reports.errors);
    EXPECT_EQ(reports.error_codes[0], -42);
    EXPECT_NE(reports.errors[0].find("no cabe en 16384 bytes"), std::string::npos);
    EXPECT_NE(reports.errors[0].find(id), std::string::npos);
    EXPECT_TRUE(m.sent.empty()) << m.Last();
    EXPECT_TRUE(m.DATAQUEUE->empty());
    EXPECT_EQ(m.OPENFLAG, 0);
    EXPECT_EQ(m.SERVERREPLYBUFFERLEN_, 0);
    m.Kill();
  }
  // A reply that fills the packet exactly, line end included, is read.
  mail.STATE_ = smtp::kMessageSent;
  Queue("luis@ejemplo.com");
  mail.Reply("250 " + std::string(n - 6, 'x') + "\r\n");
  EXPECT_EQ(reports.sent, 1);
}

TEST_F(SmtpDialogueTest, TheReplyAfterLoginOrHeloThatStartsAMail) {
  struct Case {
    const char* name;
    bool auth;
    const char* reply;
    bool starts;
  };
  const Case cases[] = {
      {"AUTH y 235", true, "235 ok\r\n", true},
      {"AUTH y 250", true, "250 ok\r\n", true},
      {"HELO y 250", false, "250 ok\r\n", true},
      {"HELO y 235", false, "235 ok\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Guion m(reports);
    ASSERT_NO_FATAL_FAILURE(QueueOne(m));
    if (c.auth) m.AUTHPASSWORD = "clave";
    m.STATE_ = smtp::kHeloSent;
    m.Reply(c.reply);
    EXPECT_EQ(m.Last() == "MAIL FROM: <ana@ejemplo.com>\r\n", c.starts) << m.Last();
    EXPECT_EQ(m.DATAQUEUE->empty(), !c.starts);
    m.OPENFLAG = 0;
    m.Kill();
  }
}

TEST_F(SmtpDialogueTest, RecipientsAreWalkedOverToCcAndBcc) {
  Queue("", "\"Perez, Ana\" <a@x.com>; b@x.com", "c@x.com,,d@x.com");
  mail.STATE_ = smtp::kHeloSent;
  mail.Reply("250 ok\r\n");
  for (int i = 0; i < 5; ++i) mail.Reply("250 ok\r\n");
  EXPECT_EQ(mail.sent,
            (std::vector<std::string>{"MAIL FROM: <ana@ejemplo.com>\r\n", "RCPT TO: <a@x.com>\r\n",
                                      "RCPT TO: <b@x.com>\r\n", "RCPT TO: <c@x.com>\r\n",
                                      "RCPT TO: <d@x.com>\r\n", "DATA\r\n"}));
}

TEST_F(SmtpDialogueTest, AMailWithNoSenderAddressIsDroppedAndTheNextStarts) {
  const std::string bad = Queue("luis@ejemplo.com", "", "", "<>");
  Queue("eva@ejemplo.com");
  mail.STATE_ = smtp::kHeloSent;
  mail.Reply("250 ok\r\n");
  ASSERT_EQ(reports.errors.size(), 1u);
  EXPECT_NE(reports.errors[0].find("Invalid from address found in data queue"), std::string::npos);
  EXPECT_NE(reports.errors[0].find(bad), std::string::npos);
  EXPECT_EQ(mail.Last(), "RSET\r\n");
  EXPECT_EQ(mail.DATAQUEUE->size(), 1u);
  mail.Reply("250 ok\r\n");
  EXPECT_EQ(mail.Last(), "MAIL FROM: <ana@ejemplo.com>\r\n");
}

TEST_F(SmtpDialogueTest, NothingFromBeforeTheSwitchToTlsJoinsAReply) {
  mail.SECUREEMAILSTARTTLS = 1;
  mail.SSL = 1;
  Queue("luis@ejemplo.com");
  mail.STATE_ = smtp::kStartTlsSent;
  mail.Reply("220 adelante\r\n");
  EXPECT_EQ(mail.switches, 1);
  mail.Reply("250 inyectado sin fin de linea");
  mail.Opened();
  EXPECT_EQ(mail.Last(), "HELO pc\r\n");
  mail.Reply("250 ok\r\n");
  EXPECT_EQ(mail.Last(), "MAIL FROM: <ana@ejemplo.com>\r\n");
}

TEST_F(SmtpDialogueTest, AnIdleConnectionStartsTheNextMailWithRset) {
  mail.OPTIONSKEEPCONNECTIONOPEN = 1;
  mail.STATE_ = smtp::kConnectedAndIdle;
  mail.Reply("250 nada\r\n");  // nothing queued: stays idle
  EXPECT_TRUE(mail.sent.empty());
  mail.FROM = "ana@ejemplo.com";
  mail.TOLIST = "luis@ejemplo.com";
  EXPECT_EQ(mail.SendMail(2), 1);
  EXPECT_EQ(mail.sent, std::vector<std::string>{"RSET\r\n"});
  EXPECT_EQ(mail.STATE_, smtp::kHeloSent);
}

TEST_F(SmtpDialogueTest, ErrorsAreReportedOnceWithTheMailsTheyDrop) {
  struct Case {
    const char* name;
    long state;
    std::function<void(Guion&)> fail;
    const char* text;
    std::size_t dropped;  // of the two queued mails
  };
  const Case cases[] = {
      {"conexión cerrada", smtp::kRcptToSent, [](Guion& m) { m.ConnectionClosed(); },
       "server closed the connection", 2},
      {"rechazo de RCPT", smtp::kRcptToSent, [](Guion& m) { m.Reply("550 no\r\n"); },
       "server sent error = 550 no State = 75", 1},
      {"respuesta fatal", smtp::kWaitWelcome, [](Guion& m) { m.Reply("554 no\r\n"); },
       "Fatal Error. The remote Email (SMTP) server sent error = 554", 2},
      {"conexión rechazada", smtp::kNotConnected,
       [](Guion& m) {
         m.ERROR = netio::err::kWsaRefused;
         m.ErrorTrap("otro texto", "NetSimple.TakeEvent");
       },
       "Could not open a connection to the remote Email (SMTP) Server", 2},
      {"Kill", smtp::kNotConnected,
       [](Guion& m) {
         m.OPENFLAG = 0;
         m.Kill();
       },
       "sin enviar", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Guion m(reports);
    m.Init(0);
    m.OPENFLAG = 1;
    std::vector<std::string> ids;
    for (const char* to : {"luis@ejemplo.com", "eva@ejemplo.com"}) {
      m.FROM = "ana@ejemplo.com";
      m.TOLIST = to;
      m.MESSAGEID.Clear();
      ASSERT_EQ(m.BuildMail(2), 1);
      ids.push_back(m.MESSAGEID.Text());
    }
    m.STATE_ = c.state;
    reports.errors.clear();
    reports.log.clear();
    c.fail(m);
    ASSERT_EQ(reports.errors.size(), 1u) << ::testing::PrintToString(reports.errors);
    EXPECT_NE(reports.errors[0].find(c.text), std::string::npos) << reports.errors[0];
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const bool dropped = i < c.dropped;
      EXPECT_EQ(reports.errors[0].find(ids[i]) != std::string::npos, dropped) << reports.errors[0];
      const std::string logged = "Correo no enviado: " + ids[i] + " para " +
                                 (i == 0 ? "luis@ejemplo.com" : "eva@ejemplo.com");
      EXPECT_EQ(std::count(reports.log.begin(), reports.log.end(), logged), dropped ? 1 : 0);
    }
    if (m.DATAQUEUE) {
      EXPECT_EQ(m.DATAQUEUE->size(), 2 - c.dropped);
    }
    m.OPENFLAG = 0;
    m.Kill();
  }
}

TEST_F(SmtpDialogueTest, TheWindowsProgressBarFollowsTheQueue) {
  rt::Window window(rt::WindowKind::Dialog, "Envío");
  const int bar = window.Add(rt::ControlType::Progress, "?Progreso");
  window.Open();
  mail.SetOwnerWindow(&window);
  mail.PROGRESSCONTROL = bar;
  window.Control(bar).hidden = true;
  Queue("luis@ejemplo.com");
  EXPECT_FALSE(window.Control(bar).hidden);
  EXPECT_EQ(window.Control(bar).range_high, 1000);
  mail.UpdateProgress();
  EXPECT_EQ(window.Control(bar).progress, 0);
  // The mail is accepted and the queue runs empty: the bar is hidden again.
  mail.STATE_ = smtp::kMessageSent;
  mail.Reply("250 ok\r\n");
  EXPECT_TRUE(window.Control(bar).hidden);
  mail.UpdateProgress();
  EXPECT_EQ(mail.PROGRESS1000, 1000);
  EXPECT_EQ(mail.Last(), "QUIT\r\n");
  // A mail queued while the 221 to QUIT is awaited goes on a new connection, unharmed.
  mail.OPENFLAG = 1;
  Queue("eva@ejemplo.com");
  mail.FROM = "ana@ejemplo.com";
  EXPECT_EQ(mail.SendMail(2), 1);
  EXPECT_EQ(mail.opens, 1);
  EXPECT_TRUE(reports.errors.empty()) << ::testing::PrintToString(reports.errors);
  mail.SetOwnerWindow(nullptr);
  window.Close();
}

}  // namespace
}  // namespace merix::net::testing
