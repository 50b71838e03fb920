// NetSimple against peers on loopback: a client on a procedure thread with its window, the peer
// a Python process started by the test, certificates from an authority made for the run.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>

#include "peers.h"
#include "runtime/netio/netio.h"
#include "runtime/threads/context.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"

namespace merix::net::testing {
namespace {

using namespace std::chrono_literals;

// Runs clients on procedure threads of their own against peers on loopback and compares what the
// client's owner was told with what the peer says it received. A Seen board joins the two sides:
// the client's callbacks fill it and the test thread waits on it. Work on a client goes through
// its setup function, its on_process or Do, which hand over the object. A peer's report comes from
// Finish, and Received builds the line to look for in it. Time-outs are reached by moving the
// driver's clock, while short real sleeps give unwanted notices time to show up.
std::string Md5Hex(std::string_view data) {
  unsigned char digest[16];
  EVP_Digest(data.data(), data.size(), digest, nullptr, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// Builds the piece of the peer's report that stands for this data. Count and digest must both
// match, so lost, added or reordered bytes make the search fail.
std::string Received(std::string_view data) {
  return "RECEIVED " + std::to_string(data.size()) + " " + Md5Hex(data);
}

// The client threads are locals of the test bodies, so they are gone before TearDown closes the
// callback window, and the driver and the board outlive both.
class NetSimpleTest : public ::testing::Test {
 protected:
  void TearDown() override { netio::NetCloseCallBackWindow(); }
  rt::HeadlessDriver ui;
  Seen seen;
};

TEST_F(NetSimpleTest, AClientOpensInTheBackgroundSendsInOrderAndClosesInTwoPhases) {
  Peer peer({"echo"});
  ASSERT_NE(peer.Port(), 0);
  ClientThread client(seen, [&](Cliente& c) {
    c.Init(0);
    c.Open("localhost", peer.Port());  // ::1 is refused first; 127.0.0.1 answers
  });
  ASSERT_TRUE(seen.WaitFor([&] { return seen.data == "hola\r\n"; }));
  EXPECT_EQ(seen.process_types.front(), netio::packet::kOpened);

  // Counting numbers make every stretch of the text different, so two packets exchanged on the way
  // would change the digest.
  std::string big;
  for (int i = 0; big.size() < 40000; ++i) big += std::to_string(i) + ";";
  big.resize(40000);
  // One byte more than a packet holds, so this string must go out as 16384 bytes and then 1.
  const std::string odd(16385, 'x');
  client.Do([&](Cliente& c) {
    EXPECT_EQ(c.OPENFLAG, 1);
    c.SendString(big);
    c.SendString(odd);
    c.SendString("");
    c.Close();
    // The flag drops as soon as Close returns, while phase_two is heard later. The data queued
    // before Close must still reach the peer, as its report shows further down.
    EXPECT_EQ(c.OPENFLAG, 0);
  });
  ASSERT_TRUE(seen.WaitFor([&] { return seen.phase_two == 1; }));
  EXPECT_EQ(seen.sent_lengths, (std::vector<long>{16384, 16384, 7232, 16384, 1}));
  EXPECT_NE(peer.Finish().find(Received(big + odd)), std::string::npos);
  EXPECT_TRUE(seen.errors.empty());
  // Closing from our own side is told through phase_two and must not also be reported as a close
  // by the peer.
  EXPECT_EQ(seen.closed, 0);
  ASSERT_TRUE(Eventually([] { return netio::OpenConnectionCount() == 0; }));
}

TEST_F(NetSimpleTest, ARefusedPortReachesTheErrorTrapAndTheMessageBox) {
  netio::testing::RefusingPort refusing;
  const std::uint16_t port = refusing.port;
  ClientThread client(seen, [&](Cliente& c) {
    c.Init(0);
    // Cleared after Init so that the error opens its message box, which is what this test looks
    // for.
    c.SUPPRESSERRORMSG = 0;
    c.Open("127.0.0.1", port);
  });
  const int box = ui.WaitWindow("NetKit Object Error");
  ASSERT_NE(box, 0);
  ASSERT_TRUE(ui.Settle(box));
  const std::string shown = ui.Window(box).title;
  EXPECT_EQ(shown, "NetKit Object Error");
  // The box holds the client's thread until it is answered, so the button is pressed before the
  // test waits for the error.
  ui.Press(box, "?Boton1");
  ASSERT_TRUE(seen.WaitFor([&] { return seen.errors.size() == 1; }));
  EXPECT_EQ(seen.errors[0], 10061);
  EXPECT_NE(seen.error_strings[0].find("The error number was 10061 which means No connection could "
                                       "be made because the target machine actively refused it"),
            std::string::npos);
  // An open that fails is told to the error trap alone; the owner's processing is not called.
  EXPECT_TRUE(seen.process_types.empty());
}

// A peer that goes away: its close is heard once; a send to it meanwhile fails with -34, which the
// owner may choose to handle itself.
TEST_F(NetSimpleTest, AVanishedPeer) {
  for (long handle_it_myself : {0L, 1L}) {
    SCOPED_TRACE(handle_it_myself);
    // Each round has its own board, since the counts of the first would spoil those of the second.
    Seen s;
    Peer peer({"hangup"});
    ClientThread client(s, [&](Cliente& c) {
      c.Init(0);
      c.DONTERRORTRAPINSENDIFCONNECTIONCLOSED = handle_it_myself;
      c.on_process = [](Cliente& self) {
        // Only the peer's data starts the exchange; the notice that the connection opened is let
        // through without sending.
        if (self.PACKET.PACKETTYPE != netio::packet::kData) return;
        // Once the peer's close waits behind this packet, the peer is known to be gone.
        EXPECT_TRUE(WaitForNextNotice(self));
        self.SendString("todavia alguien?");
        // The failed send itself marks the connection as closed, whether or not the trap is told
        // of it.
        EXPECT_EQ(self.OPENFLAG, 0);
      };
      c.Open("127.0.0.1", peer.Port());
    });
    ASSERT_TRUE(s.WaitFor([&] { return s.closed == 1; }));
    // Once the engine let the connection go, nothing more can come for it.
    ASSERT_TRUE(Eventually([] { return netio::OpenConnectionCount() == 0; }));
    // The order matters: first the engine lets the connection go, then the client works off what
    // is already queued. A second close notice would have been counted by then, so the repeated
    // check of 1 means something.
    ASSERT_TRUE(client.Drain());
    EXPECT_EQ(s.closed, 1);
    if (handle_it_myself) {
      // With the field at 1 the failed send stays out of the trap, yet the close is still heard
      // once, as in the other round.
      EXPECT_TRUE(s.errors.empty());
    } else {
      ASSERT_EQ(s.errors.size(), 1u);
      EXPECT_EQ(s.errors[0], -34);
    }
  }
}

TEST_F(NetSimpleTest, ASilentPeerMakesTheConnectionIdle) {
  Peer peer({"silent"});
  ClientThread client(seen, [&](Cliente& c) {
    c.Init(0);
    // 500 hundredths of a second are 5 seconds: after 4 seconds on the program's clock nothing may
    // be reported, and after 6 the idle notice is due.
    c.INACTIVETIMEOUT = 500;
    c.Open("127.0.0.1", peer.Port());
  });
  ASSERT_TRUE(seen.WaitFor([&] { return !seen.process_types.empty(); }));
  ui.AdvanceClock(4s);
  // Real time has to pass here, so that a notice sent too early would have arrived before the
  // check that only the opening was seen.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(seen.process_types, (std::vector<long>{netio::packet::kOpened}));
  ui.AdvanceClock(2s);
  ASSERT_TRUE(seen.WaitFor([&] { return seen.process_types.size() == 2; }));
  EXPECT_EQ(seen.process_types[1], netio::packet::kIdle);
}

// The open's time-out is taken from the program's clock when Open registers it: the clock moves
// only once the client has registered it and its handshake is under way.
TEST_F(NetSimpleTest, APeerThatNeverCompletesTheHandshakeTimesOut) {
  const Certificates& certs = Certificates::Get();
  Peer peer({"silent"});
  ASSERT_NE(peer.Port(), 0);
  ClientThread client(seen, [&](Cliente& c) {
    c.Init(0);
    c.SSL = 1;
    // 300 hundredths are 3 seconds, so the 3100 ms added below go just past the limit.
    c.ASYNCOPENTIMEOUT = 300;
    c.SSLCERTIFICATEOPTIONS.CAROOTFILE = certs.ca;
    c.Open("127.0.0.1", peer.Port());
  });
  ASSERT_TRUE(peer.WaitForLine("HELLO")) << "the client's hello never reached the peer";
  EXPECT_TRUE(seen.errors.empty());
  ui.AdvanceClock(3100ms);
  ASSERT_TRUE(seen.WaitFor([&] { return seen.errors.size() == 1; }))
      << "no error came after the open's time-out passed";
  EXPECT_EQ(seen.errors[0], -53);
  EXPECT_NE(seen.error_strings[0].find("Open Timeout or Failure error"), std::string::npos);
  EXPECT_TRUE(seen.process_types.empty());
}

// Peers that break TLS: the open fails with -53 and its text, as any failed open; the TLS
// failure's number comes with it in SSLERROR, so that the report ends in " - [SSL Error = n]",
// the report names the cause in the user's words, and the library's reason is written to the
// trace.
TEST_F(NetSimpleTest, ABrokenHandshakeKeepsItsCodeAndCarriesTheTlsError) {
  // The rows differ in how the handshake ends. Only the endless record needs the clock moved and
  // has a TLS error fixed in advance; for the other two the number comes from the TLS library, and
  // the test asks only that it is not 0.
  struct Case {
    const char* mode;
    long ssl_error;  // 0: any but 0
    const char* reason;
    bool times_out;
    const char* cause;  // what the report says to the user
  };
  const Case cases[] = {
      {"garbage", 0, "wrong version number", false, "el servidor no respondió con TLS"},
      {"endless-record", netio::err::kTlsHandshakeTimedOut, "did not end within the open time-out",
       true, "el servidor no completó el inicio de TLS a tiempo"},
      {"oversized-record", 0, "too long", false, "falló la conexión segura ("},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    Seen s;
    // The capture is made before the client and anew for each row, so the lines searched below
    // belong to this handshake.
    rt::DebugCapture trace;
    const Certificates& certs = Certificates::Get();
    Peer peer({k.mode});
    ClientThread client(s, [&](Cliente& c) {
      c.Init(0);
      // The test sets no logging switch, so error lines are asked for on the object itself; the
      // trace checks below need them.
      c.LOGGINGERRORSONLY = 1;
      c.SSL = 1;
      c.ASYNCOPENTIMEOUT = 300;
      c.SSLCERTIFICATEOPTIONS.CAROOTFILE = certs.ca;
      c.Open("127.0.0.1", peer.Port());
    });
    if (k.times_out) {
      // The time-out is registered (the client is set up) and the handshake is under way.
      ASSERT_TRUE(peer.WaitForLine("HELLO")) << "the client's hello never reached the peer";
      ui.AdvanceClock(3100ms);
    }
    ASSERT_TRUE(s.WaitFor([&] { return !s.errors.empty(); }));
    EXPECT_EQ(s.errors[0], -53);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the sentence.
    EXPECT_EQ(
        s.error_strings[0].rfind("The requested connection to 127.0.0.1 could not be opened", 0),
        0u)
        << s.error_strings[0];
    EXPECT_NE(s.error_strings[0].find(std::string(" Causa: ") + k.cause), std::string::npos)
        << s.error_strings[0];
    if (k.ssl_error != 0) {
      EXPECT_EQ(s.ssl_errors[0], k.ssl_error);
    } else {
      EXPECT_NE(s.ssl_errors[0], 0);
    }
    // The suffix is built from the number the trap received, so the trace and SSLERROR have to
    // agree.
    const std::string suffix =
        "Open Timeout or Failure error - [SSL Error = " + std::to_string(s.ssl_errors[0]) + "]";
    const std::vector<std::string> lines = trace.Lines();
    // Both pieces must stand on the same line; found on two separate lines they would not show
    // that the reason belongs to this failure.
    const auto has = [&](const std::string& a, const std::string& b) {
      return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(a) != std::string::npos && l.find(b) != std::string::npos;
      });
    };
    EXPECT_TRUE(has("NetSimple.ErrorTrap", suffix)) << ::testing::PrintToString(lines);
    EXPECT_TRUE(has("TLS failure " + std::to_string(s.ssl_errors[0]), k.reason))
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(s.process_types.empty());
    // The client is stopped before the peer is asked for its report, which must say that the
    // connection was closed and not left hanging.
    client.Stop();
    EXPECT_NE(peer.Finish().find("CLOSED"), std::string::npos);
  }
}

// The certificate of a connection already closing cannot be read: that is a close, not a name
// that did not match.
TEST_F(NetSimpleTest, AServerThatClosesRightAfterTheHandshakeIsAClose) {
  const Certificates& certs = Certificates::Get();
  // The peer's close races with the client's reading of the certificate, so several rounds give
  // both orders a chance to occur.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    Seen s;
    Peer peer({"tls-hangup", certs.localhost_cert, certs.localhost_key});
    ClientThread client(s, [&](Cliente& c) {
      c.Init(0);
      c.SSL = 1;
      c.SSLCERTIFICATEOPTIONS.CAROOTFILE = certs.ca;
      c.Open("localhost", peer.Port());
    });
    // Waiting for either outcome lets a wrong error show its text at once, where waiting for the
    // close alone would only run out of time.
    ASSERT_TRUE(s.WaitFor([&] { return s.closed == 1 || !s.errors.empty(); }));
    ASSERT_TRUE(Eventually([] { return netio::OpenConnectionCount() == 0; }));
    ASSERT_TRUE(client.Drain());
    EXPECT_TRUE(s.errors.empty()) << ::testing::PrintToString(s.error_strings);
    EXPECT_EQ(s.closed, 1);
  }
}

TEST_F(NetSimpleTest, TlsFromTheStartWithTheCertificatesDetails) {
  const Certificates& certs = Certificates::Get();
  Peer peer({"tls", certs.localhost_cert, certs.localhost_key});
  // The promises carry the strings from the client's thread to the test's, which compares them
  // once the data has arrived.
  std::promise<std::string> subject, issuer_o, cn;
  ClientThread client(seen, [&](Cliente& c) {
    c.Init(0);
    c.SSL = 1;
    c.SSLCERTIFICATEOPTIONS.CAROOTFILE = certs.ca;
    c.on_process = [&](Cliente& self) {
      // A promise can be given its value only once, so later notices must not get past this line.
      if (self.PACKET.PACKETTYPE != netio::packet::kOpened) return;
      subject.set_value(self.SSLCERTIFICATEOPTIONS.REMOTECERTIFICATESUBJECT);
      issuer_o.set_value(self.GetCertificateIssuerPart("O"));
      cn.set_value(self.GetCertificateSubjectPart("CN"));
      EXPECT_EQ(self.SSLCERTIFICATEOPTIONS.REMOTECERTIFICATEHAVEDETAILS, 1);
      // The certificate stores its version counted from 0.
      EXPECT_EQ(self.SSLCERTIFICATEOPTIONS.REMOTECERTIFICATEVERSION, 2);  // X.509 v3
      EXPECT_GT(self.SSLCERTIFICATEOPTIONS.REMOTECERTIFICATENOTAFTERDATE,
                self.SSLCERTIFICATEOPTIONS.REMOTECERTIFICATENOTBEFOREDATE);
      EXPECT_NE(self.SSLCERTIFICATEOPTIONS.REMOTECERTIFICATEPUBLICKEY.find("PUBLIC KEY"),
                std::string::npos);
    };
    c.Open("localhost", peer.Port());
  });
  ASSERT_TRUE(seen.WaitFor([&] { return seen.data == "hola segura\r\n"; }));
  EXPECT_EQ(subject.get_future().get(), "/C=AR/O=Servidor de Prueba/CN=localhost");
  EXPECT_EQ(issuer_o.get_future().get(), "Autoridad de Prueba");
  EXPECT_EQ(cn.get_future().get(), "localhost");
  client.Do([](Cliente& c) {
    c.SendString("por el canal seguro");
    c.Close();
  });
  EXPECT_NE(peer.Finish().find(Received("por el canal seguro")), std::string::npos);
  EXPECT_TRUE(seen.errors.empty());
}

// The chain and the name are checked whatever the "don't verify" fields say, and whether the
// open runs in the background or the caller waits for it; nothing below TLS 1.2 is spoken.
TEST_F(NetSimpleTest, AnUntrustedChainOrAWrongNameNeverReachesProcess) {
  const Certificates& certs = Certificates::Get();
  // Each server must be refused before a byte of the client's data goes out. An unknown authority
  // gives -92 in the background but -69 when the caller waits, while a wrong name gives -71 both
  // ways. Setting dont_verify changes none of these results.
  struct Case {
    const char* what;
    const char* mode;
    std::string cert, key;
    long dont_verify;
    long in_background;
    long method;
    long error;
    const char* text;   // how ERRORSTRING starts
    const char* cause;  // how it ends
  } cases[] = {
      {"another authority", "tls", certs.stranger_cert, certs.stranger_key, 0, 1, -1, -92,
       "The remote server secure certificate verification failed, and so the connection was not "
       "opened.",
       " Causa: el certificado del servidor es de una autoridad desconocida."},
      {"another authority, told not to verify", "tls", certs.stranger_cert, certs.stranger_key, 1,
       1, -1, -92, "The remote server secure certificate verification failed",
       " Causa: el certificado del servidor es de una autoridad desconocida."},
      {"a sibling's name", "tls", certs.other_cert, certs.other_key, 0, 1, -1, -71,
       "The Remote TLS Certificate's Common Name (otro.ejemplo) does not match the Server name "
       "(localhost)",
       " Causa: el certificado del servidor es para otro nombre."},
      {"a sibling's name, told not to verify", "tls", certs.other_cert, certs.other_key, 1, 1, -1,
       -71, "The Remote TLS Certificate's Common Name (otro.ejemplo)",
       " Causa: el certificado del servidor es para otro nombre."},
      {"another authority, waited for", "tls", certs.stranger_cert, certs.stranger_key, 1, 0, -1,
       -69, "Unable to Open Connection to localhost:", ""},
      {"a sibling's name, waited for", "tls", certs.other_cert, certs.other_key, 1, 0, -1, -71,
       "Unable to Open Connection to localhost:",
       " Causa: el certificado del servidor es para otro nombre."},
      {"a server of TLS 1.1 asked for TLS v1", "tls-old", certs.localhost_cert, certs.localhost_key,
       0, 1, 3, -53, "The requested connection to localhost could not be",
       " Causa: el servidor no admite TLS 1.2 o posterior."},
      {"an expired certificate", "tls", certs.expired_cert, certs.expired_key, 0, 1, -1, -92,
       "The remote server secure certificate verification failed",
       " Causa: el certificado del servidor está vencido."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Seen s;
    Peer peer({k.mode, k.cert, k.key});
    ClientThread client(s, [&](Cliente& c) {
      c.Init(0);
      c.SSL = 1;
      c.SSLMETHOD = k.method;
      c.ASYNCOPENUSE = k.in_background;
      c.SSLCERTIFICATEOPTIONS.CAROOTFILE = certs.ca;
      c.SSLCERTIFICATEOPTIONS.DONTVERIFYREMOTECERTIFICATEWITHCAROOT = k.dont_verify;
      c.SSLCERTIFICATEOPTIONS.DONTVERIFYREMOTECERTIFICATECOMMONNAME = k.dont_verify;
      // The client tries to send at any notice it gets, so a connection wrongly let through would
      // show up in the peer's count.
      c.on_process = [](Cliente& self) { self.SendString("secreto"); };
      c.Open("localhost", peer.Port());
      // An open that is waited for returns with its outcome already known, so here the sending is
      // tried straight after it; the peer must still have received nothing.
      if (!k.in_background) c.SendString("secreto");
    });
    ASSERT_TRUE(s.WaitFor([&] { return !s.errors.empty(); }));
    EXPECT_EQ(s.errors[0], k.error);
    if (k.error == -92) {
      // The unknown authority and the expired certificate share this TLS error number; only the
      // cause at the end of the text tells them apart.
      EXPECT_EQ(s.ssl_errors[0], 134);
    }
    EXPECT_EQ(s.error_strings[0].rfind(k.text, 0), 0u) << s.error_strings[0];
    EXPECT_TRUE(s.error_strings[0].ends_with(k.cause)) << s.error_strings[0];
    const std::string out = peer.Finish();
    EXPECT_NE(out.find("RECEIVED 0 "), std::string::npos) << out;
    EXPECT_TRUE(s.process_types.empty());
    // The refusal has already been told through the trap, so it must not be reported as a close as
    // well.
    EXPECT_EQ(s.closed, 0);
  }
}

TEST_F(NetSimpleTest, TheSecondNameServesANumericServer) {
  const Certificates& certs = Certificates::Get();
  Peer peer({"tls", certs.other_cert, certs.other_key});
  ClientThread client(seen, [&](Cliente& c) {
    c.Init(0);
    c.SSL = 1;
    c.SSLCERTIFICATEOPTIONS.CAROOTFILE = certs.ca;
    // The certificate names otro.ejemplo and the connection goes to an address, so the name to
    // check has to come from this field. Its capitals show that letter case does not count.
    c.SSLCERTIFICATEOPTIONS.SERVERNAME = "OTRO.ejemplo";
    c.Open("127.0.0.1", peer.Port());
  });
  ASSERT_TRUE(seen.WaitFor([&] { return seen.data == "hola segura\r\n"; }));
  EXPECT_TRUE(seen.errors.empty());
}

TEST_F(NetSimpleTest, ACaRootFileThatCannotBeReadStopsTheOpen) {
  ClientThread client(seen, [&](Cliente& c) {
    c.Init(0);
    c.SSL = 1;
    c.SSLCERTIFICATEOPTIONS.CAROOTFILE = "/no/existe/raices.pem";
    c.Open("127.0.0.1", 1);
    // The flag is 0 as soon as Open returns: the file is read before any connecting starts, so the
    // port given plays no part in the result.
    EXPECT_EQ(c.ASYNCOPENBUSY, 0);
  });
  ASSERT_TRUE(seen.WaitFor([&] { return seen.errors.size() == 1; }));
  EXPECT_EQ(seen.errors[0], -68);
}

// After the reply that precedes the switch, plain bytes the peer slipped in are dropped: they are
// neither read as a reply nor handed to TLS.
TEST_F(NetSimpleTest, SwitchingToTlsDropsPlainBytesSentAfterTheReply) {
  const Certificates& certs = Certificates::Get();
  Peer peer({"starttls", certs.localhost_cert, certs.localhost_key});
  ClientThread client(seen, [&](Cliente& c) {
    c.Init(0);
    c.SSLCERTIFICATEOPTIONS.CAROOTFILE = certs.ca;
    // The switch is made from inside the processing of the reply, once the peer's extra line is
    // already waiting, so that there is something to drop.
    c.on_process = [](Cliente& self) {
      if (self.PACKET.PACKETTYPE == netio::packet::kData &&
          std::string(self.PACKET.Data()).starts_with("220 listo")) {
        EXPECT_TRUE(WaitForNextNotice(self));  // the injected line is here
        self.SSLSwitchToSSL_(0, 0);
      }
    };
    c.Open("localhost", peer.Port());
  });
  ASSERT_TRUE(seen.WaitFor([&] { return seen.data.ends_with("segura\r\n"); }));
  // The comparison is exact: the extra line would appear between these two if it had been taken as
  // a reply.
  EXPECT_EQ(seen.data, "220 listo\r\nsegura\r\n");
  // The opening is told twice, once for the plain connection and once more when TLS is established
  // on it.
  EXPECT_EQ(
      std::count(seen.process_types.begin(), seen.process_types.end(), netio::packet::kOpened), 2);
  client.Do([](Cliente& c) {
    c.SendString("QUIT\r\n");
    c.Close();
  });
  // The peer's count covers QUIT alone, the six bytes sent after the switch.
  EXPECT_NE(peer.Finish().find(Received("QUIT\r\n")), std::string::npos);
  EXPECT_TRUE(seen.errors.empty());
}

TEST_F(NetSimpleTest, EventsWaitWhileAMessageBoxIsOpenAboveTheOwner) {
  Peer peer({"echo"});
  ClientThread client(seen, [&](Cliente& c) {
    c.Init(0);
    c.on_process = [](Cliente& self) {
      // The peer greets at once: its data comes while the box is open.
      if (self.PACKET.PACKETTYPE == netio::packet::kOpened) rt::Message("Un momento", "Aviso");
    };
    c.Open("127.0.0.1", peer.Port());
  });
  const int box = ui.WaitWindow("Aviso");
  ASSERT_NE(box, 0);
  // Half a second of real time lets the greeting arrive behind the open box; it must not be
  // processed yet.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(seen.data, "");
  ui.Press(box, "?Boton1");
  ASSERT_TRUE(seen.WaitFor([&] { return seen.data == "hola\r\n"; }));
  // The data that waited is delivered after the opening, once and in order.
  EXPECT_EQ(seen.process_types, (std::vector<long>{netio::packet::kOpened, netio::packet::kData}));
}

// A listening server of ours over TLS and a client of ours: the client list, replies to one
// client, the ban list consulted on accept.
TEST_F(NetSimpleTest, AServerTakesClientsOverTls) {
  const Certificates& certs = Certificates::Get();
  // The server reports to its own board, so its events do not mix with those of the client, which
  // uses the fixture's.
  Seen server_seen;
  std::promise<long> port;
  std::promise<std::vector<ServerConnectionRecord>> clients;
  std::atomic<bool> listed{false};
  ClientThread server(server_seen, [&](Cliente& c) {
    c.Init(1);
    c.SSL = 1;
    c.SSLCERTIFICATEOPTIONS.CERTIFICATEFILE = certs.localhost_cert;
    // The key is encrypted and opens only with the phrase given next; the server could not open
    // without it.
    c.SSLCERTIFICATEOPTIONS.PRIVATEKEYFILE = certs.locked_key;
    c.SSLCERTIFICATEOPTIONS.PASSPHRASE = "clave secreta";
    c.on_process = [&](Cliente& self) {
      if (self.PACKET.PACKETTYPE == netio::packet::kClientConnected) {
        EXPECT_EQ(self.SERVERCONNECTIONSCOUNT, 1);
        // The promise takes one value only, so the exchange lets just the first connection
        // through. The list is copied into it, and the test thread reads the copy while the server
        // goes on changing its own.
        if (!listed.exchange(true)) clients.set_value(*self.QSERVERCONNECTIONS);
      } else if (self.PACKET.PACKETTYPE == netio::packet::kData) {
        // The received packet is used again for the answer, so its sender becomes its destination.
        self.PACKET.TOIP = self.PACKET.FROMIP;
        // The reply quotes the packet's own data, so it is built apart before BINDATA is
        // overwritten.
        const std::string reply = "recibido: " + std::string(self.PACKET.Data());
        std::copy(reply.begin(), reply.end(), self.PACKET.BINDATA.begin());
        self.PACKET.BINDATALEN = static_cast<long>(reply.size());
        self.Send();
      }
    };
    // Port 0 lets the system pick a free one; the number is read back from LOCALPORT after the
    // open and passed to the test through the promise.
    c.Open("127.0.0.1", 0);
    port.set_value(c.CONNECTION_.LOCALPORT);
  });
  const long listening = port.get_future().get();
  ASSERT_GT(listening, 0);
  ClientThread client(seen, [&](Cliente& c) {
    c.Init(0);
    c.SSL = 1;
    c.SSLCERTIFICATEOPTIONS.CAROOTFILE = certs.ca;
    c.on_process = [](Cliente& self) {
      if (self.PACKET.PACKETTYPE == netio::packet::kOpened) self.SendString("hola servidor");
    };
    c.Open("localhost", static_cast<std::uint16_t>(listening));
  });
  ASSERT_TRUE(seen.WaitFor([&] { return seen.data == "recibido: hola servidor"; }));
  const auto list = clients.get_future().get();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].REMOTEIP, "127.0.0.1");
  EXPECT_TRUE(server_seen.errors.empty());

  client.Do([](Cliente& c) { c.Close(); });
  ASSERT_TRUE(server_seen.WaitFor([&] { return server_seen.closed == 1; }));

  // A banned address never becomes a client.
  std::promise<void> banned_now;
  server.Do([&](Cliente& c) {
    c.Ban("127.0.0.1");
    // The ban is made on the server's thread. The test waits for this signal so that the next
    // client cannot connect before the address is on the list.
    banned_now.set_value();
  });
  banned_now.get_future().wait();
  Seen refused;
  {
    ClientThread banned(refused, [&](Cliente& c) {
      c.Init(0);
      c.Open("127.0.0.1", static_cast<std::uint16_t>(listening));
    });
    // The system may complete the connection before the server consults its list, so the client
    // sees either a failed open or a close, but exactly one of them.
    ASSERT_TRUE(refused.WaitFor([&] { return refused.closed + refused.errors.size() == 1; }));
  }
  server.Do([](Cliente& c) {
    EXPECT_EQ(c.IsBanned("127.0.0.1"), 1);
    EXPECT_EQ(c.GetBanned(1), "127.0.0.1");
    c.UnBan("127.0.0.1");
    // The first client has left and the banned one was never added, so the count is back to 0.
    EXPECT_EQ(c.SERVERCONNECTIONSCOUNT, 0);
  });
  server.Stop();
  // For the same reason the banned client may have been told that it opened, but nothing beyond
  // that.
  EXPECT_TRUE(refused.process_types.empty() ||
              refused.process_types == std::vector<long>{netio::packet::kOpened});
}

TEST_F(NetSimpleTest, TheClientsOwnCertificateAndKey) {
  const Certificates& certs = Certificates::Get();
  // The certificate is tried first (-65), then the key, which fails with -66 if it is missing or
  // its phrase does not open it, and then whether the two belong together (-67).
  struct Case {
    std::string cert, key, phrase;
    long error;  // of the open itself; 0 when it goes on to the (closed) port
  } cases[] = {
      {"/no/existe.pem", "", "", -65},
      {certs.localhost_cert, "/no/existe.key", "", -66},
      {certs.localhost_cert, certs.other_key, "", -67},
      {certs.localhost_cert, certs.locked_key, "otra clave", -66},
      {certs.localhost_cert, certs.locked_key, "", -66},  // never asks on the terminal
      {certs.localhost_cert, certs.locked_key, "clave secreta", 0},
  };
  // In the last row the files are accepted, and being refused by this port proves that the open
  // got as far as connecting.
  netio::testing::RefusingPort refusing;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key + " " + k.phrase);
    Seen s;
    ClientThread client(s, [&](Cliente& c) {
      c.Init(0);
      c.SSL = 1;
      c.SSLCERTIFICATEOPTIONS.CAROOTFILE = certs.ca;
      c.SSLCERTIFICATEOPTIONS.CERTIFICATEFILE = k.cert;
      c.SSLCERTIFICATEOPTIONS.PRIVATEKEYFILE = k.key;
      c.SSLCERTIFICATEOPTIONS.PASSPHRASE = k.phrase;
      c.Open("127.0.0.1", refusing.port);
    });
    ASSERT_TRUE(s.WaitFor([&] { return s.errors.size() == 1; }));
    if (k.error != 0)
      EXPECT_EQ(s.errors[0], k.error);
    else
      EXPECT_EQ(s.errors[0], 10061);
  }
}

}  // namespace
}  // namespace merix::net::testing
