// NetHttpClient against Python's http.server on loopback (http_peer.py): each request goes out
// with SendString on a connection of its own and the answer is read from the connection's
// packets. The server answers 401 until the Basic or Digest credentials check out by its own
// computation, serves a chunked body, and reads the Cookie header with http.cookies.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "net/http/net_http_client.h"
#include "peers.h"
#include "runtime/netio/netio.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/window.h"
#include "strings/string_value.h"

namespace merix::net::testing {
namespace {

// One request and its whole answer, on the connection of a NetHttpClient.
class Exchange : public NetHttpClient {
 public:
  std::string request;
  std::string response;
  bool ended = false;
  void Process() override {
    if (PACKET.PACKETTYPE == netio::packet::kOpened) SendString(request);
    if (PACKET.PACKETTYPE == netio::packet::kData) response += PACKET.Data();
  }
  void ConnectionClosed() override { ended = true; }
  void ErrorTrap(std::string_view text, std::string_view function) override {
    NetHttpClient::ErrorTrap(text, function);
    ended = true;
  }
};

// Runs `prepare` and then the request on a procedure thread with a window, as the program's
// windows run their connections; gives the answer. `prepare` fills the client's fields and
// returns the request to send.
template <class Prepare>
std::string Send(std::uint16_t port, Prepare prepare) {
  std::string response;
  std::thread thread([&] {
    rt::Window window(rt::WindowKind::Dialog, "Cliente HTTP");
    window.Open();
    Exchange http;
    http.SUPPRESSERRORMSG = 1;
    http.Init(0);
    http.Open("127.0.0.1", port);
    http.request = prepare(http);  // sent once the connection is open
    while (!http.ended) {
      auto event = window.Accept();
      if (!event) break;
      http.TakeEvent(*event);
    }
    http.Kill();
    window.Close();
    response = http.response;
  });
  thread.join();
  return response;
}

std::string Request(std::string_view path, std::string_view extra_header = {}) {
  std::string r = "GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!extra_header.empty()) r += std::string(extra_header) + "\r\n";
  return r + "Connection: close\r\n\r\n";
}

std::string StatusLine(std::string_view response) {
  return std::string(response.substr(0, response.find("\r\n")));
}

std::string Body(std::string_view response) {
  const std::size_t at = response.find("\r\n\r\n");
  return at == std::string_view::npos ? "" : std::string(response.substr(at + 4));
}

// The value of a quoted parameter of a challenge, its escapes undone.
std::string ChallengeParameter(std::string_view response, std::string_view name) {
  const std::string key = std::string(name) + "=\"";
  std::size_t at = response.find(key);
  if (at == std::string_view::npos) return {};
  std::string out;
  for (at += key.size(); at < response.size() && response[at] != '"'; ++at) {
    if (response[at] == '\\' && at + 1 < response.size()) ++at;
    out += response[at];
  }
  return out;
}

class HttpServerTest : public ::testing::Test {
 protected:
  void TearDown() override { netio::NetCloseCallBackWindow(); }
  rt::HeadlessDriver ui;
  Peer server{{"http"}};
};

TEST_F(HttpServerTest, BasicCredentialsAreChallengedThenAccepted) {
  ASSERT_NE(server.Port(), 0);
  const std::string refused = Send(server.Port(), [](Exchange&) { return Request("/basic"); });
  EXPECT_EQ(StatusLine(refused), "HTTP/1.1 401 Unauthorized");
  EXPECT_NE(refused.find("WWW-Authenticate: Basic realm=\"merix\""), std::string::npos);
  const std::string wrong = Send(server.Port(), [](Exchange& http) {
    return Request("/basic", "Authorization: " + http.CreateAuthorizationHeader(
                                                     "usuario", "otra clave", kBasic, 0));
  });
  EXPECT_EQ(StatusLine(wrong), "HTTP/1.1 401 Unauthorized");
  const std::string accepted = Send(server.Port(), [](Exchange& http) {
    return Request("/basic", "Authorization: " + http.CreateAuthorizationHeader(
                                                     "usuario", "clave secreta", kBasic, 0));
  });
  EXPECT_EQ(StatusLine(accepted), "HTTP/1.1 200 OK");
  EXPECT_EQ(Body(accepted), "basic ok");
}

TEST_F(HttpServerTest, AChunkedBodyComesBackByteIdentical) {
  ASSERT_NE(server.Port(), 0);
  std::string expected;
  for (int i = 0; i < 40; ++i)
    for (int b = 0; b < 256; ++b) expected += static_cast<char>(b);
  expected += "\r\n0\r\n\r\nfin";
  const std::string response = Send(server.Port(), [](Exchange&) { return Request("/chunked"); });
  ASSERT_EQ(StatusLine(response), "HTTP/1.1 200 OK");
  NetHttpClient http;
  strings::StringValue value;
  value.SetValue(response);
  http.Dechunk(value);
  EXPECT_TRUE(Body(value.GetValue()) == expected);
  EXPECT_EQ(value.GetValue().substr(0, response.find("\r\n\r\n") + 4),
            response.substr(0, response.find("\r\n\r\n") + 4));
}

TEST_F(HttpServerTest, TheServerReadsTheCookiesAsSet) {
  ASSERT_NE(server.Port(), 0);
  const std::string response = Send(server.Port(), [](Exchange& http) {
    // RFC 6265 section 3.1's cookies, and two this connection must not carry.
    http.SetCookie("SID", "31d4d96e407aad42", {.path = "/", .domain = "127.0.0.1"});
    http.SetCookie("lang", "en-US");
    http.SetCookie("segura", "1", {.secure = 1});
    http.SetCookie("ajena", "1", {.domain = "ejemplo.com"});
    http.BuildCookieHeader("/cookies");
    return Request("/cookies", "Cookie: " + http.COOKIE);
  });
  ASSERT_EQ(StatusLine(response), "HTTP/1.1 200 OK");
  EXPECT_EQ(Body(response), "SID=31d4d96e407aad42\nlang=en-US\n");
}

TEST_F(HttpServerTest, DigestCredentialsCheckOutByTheServersComputation) {
  ASSERT_NE(server.Port(), 0);
  const std::string challenge = Send(server.Port(), [](Exchange&) { return Request("/digest/x"); });
  ASSERT_EQ(StatusLine(challenge), "HTTP/1.1 401 Unauthorized");
  const std::string realm = ChallengeParameter(challenge, "realm");
  const std::string nonce = ChallengeParameter(challenge, "nonce");
  EXPECT_EQ(realm, "merix \"pruebas\"");
  EXPECT_EQ(nonce.size(), 34u);  // longer than the old 32-byte field: used whole
  for (const char* password : {"otra clave", "clave secreta"}) {
    SCOPED_TRACE(password);
    const std::string response = Send(server.Port(), [&](Exchange& http) {
      http.VERB = "get";
      http.AUTHMD5URI = "digest/x";
      http.AUTHMD5REALM = realm;
      http.AUTHMD5NONCE = nonce;
      http.AUTHMD5OPAQUE = ChallengeParameter(challenge, "opaque");
      return Request("/digest/x", "Authorization: " + http.CreateAuthorizationHeader(
                                                          "usuario", password, kDigest, 0));
    });
    EXPECT_EQ(StatusLine(response), std::string(password) == "clave secreta"
                                        ? "HTTP/1.1 200 OK"
                                        : "HTTP/1.1 401 Unauthorized");
  }
}

}  // namespace
}  // namespace merix::net::testing
