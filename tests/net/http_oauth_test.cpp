// OAuth 1.0 headers checked the way a server checks them: a script written from RFC 5849 takes
// the method, the URL and the header it receives, rebuilds the signature base string (section
// 3.4.1: the URL's query parameters among the parameters, a normalized URI) and verifies the
// HMAC-SHA1 signature with Python's hmac.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "net/http/net_http_client.h"
#include "runtime/core/clock.h"
#include "tests/strings/python_peer.h"

namespace merix::net {
namespace {

using strings::testing::RunPython;

// The nonce fixed, as a test must.
class FixedNonce : public NetHttpClient {
 public:
  // Written into the header exactly as it stands, where the checks below look for it.
  std::string nonce = "chapoH";

 protected:
  // The requested length is ignored, so the nonce is shorter than a real one; the verifier takes
  // whatever the header carries.
  std::string RandomText(long /*length*/) override { return nonce; }
};

// One line per request: "OK", or what the server would have signed.
constexpr char kVerifier[] = R"PY(
import base64, hashlib, hmac, re
from urllib.parse import quote, unquote, urlsplit, parse_qsl

def enc(s):
    return quote(s, safe='~')

for i in range(0, len(inputs), 5):
    method, url, header, consumer_secret, token_secret = (b.decode('latin-1') for b in inputs[i:i + 5])
    assert header.startswith('OAuth ')
    received = dict((k, unquote(v)) for k, v in re.findall(r'(\w+)="([^"]*)"', header[6:]))
    parts = urlsplit(url)
    host = parts.hostname
    port = parts.port
    if port and not ((parts.scheme.lower() == 'http' and port == 80) or (parts.scheme.lower() == 'https' and port == 443)):
        host += ':%d' % port
    uri = '%s://%s%s' % (parts.scheme.lower(), host, parts.path or '/')
    params = parse_qsl(parts.query, keep_blank_values=True)
    params += [(k, v) for k, v in received.items() if k not in ('oauth_signature', 'realm')]
    pairs = sorted((enc(k), enc(v)) for k, v in params)
    base = '&'.join([method.upper(), enc(uri), enc('&'.join('%s=%s' % p for p in pairs))])
    key = enc(consumer_secret) + '&' + enc(token_secret)
    signature = base64.b64encode(hmac.new(key.encode('latin-1'), base.encode('latin-1'), hashlib.sha1).digest()).decode()
    emit(b'OK' if hmac.compare_digest(signature, received.get('oauth_signature', '')) else ('BAD ' + base).encode('latin-1'))
)PY";

// The parameters serve both sides: the client signs with them, and the script receives the two
// secrets from them, since secrets are not in the header.
struct Request {
  const char* name;
  const char* method;
  const char* url;
  OAuthParameters parameters;
};

TEST(HttpOAuth, ServersVerifyTheSignature) {
  core::ManualTimeSource clock(0, 0);
  // Set as a UTC instant because oauth_timestamp counts seconds since 1970 in UTC, whatever the
  // local zone is.
  clock.SetUtcInstant(std::chrono::system_clock::time_point(std::chrono::seconds(137131202)));
  core::ScopedTimeSource use(clock);
  const OAuthParameters photos{.consumer_key = "dpf43f3p2l4k3l03",
                               .consumer_secret = "kd24iq12o263ja94",
                               .callback = "",
                               .token = "nnpp935s01sl7vtp",
                               .token_secret = "pfsferu6ol9j7j98",
                               .verifier = ""};
  // Asks for a first token, so there is no token secret yet. The signing key is then the consumer
  // secret followed by a bare "&", which must not be left out.
  OAuthParameters initiate = photos;
  initiate.token = initiate.token_secret = "";
  initiate.callback = "http://printer.example.com/ready";
  // The secrets contain '-', '_', '.' and '~', which RFC 5849 leaves unencoded. Escaping one of
  // them would change the key, and the signature would no longer match.
  OAuthParameters marks = photos;
  marks.consumer_secret = "clave-de_la.app~";
  marks.token_secret = "secreto-del_token";
  marks.verifier = "hfdp7dh39dks9884";
  // Blanks, '/', '+' and '=' do have to be escaped, a blank as %20 and not as the '+' of form
  // encoding.
  OAuthParameters blanks = photos;
  blanks.consumer_key = "clave con blancos";
  blanks.token = "ficha/con+signos=";
  // The URLs exercise the normalizing that both sides must do alike. "post" is signed as POST, the
  // host in lower case, port 443 dropped for https and 8080 kept for http. In the query, "uno+dos"
  // means a blank and "%2B" a plus sign; "vacio=" counts with its empty value, and the fragment
  // takes no part.
  const Request requests[] = {
      // RFC 5849 section 1.2, the final request, its query included.
      {"final request", "GET", "http://photos.example.net/photos?file=vacation.jpg&size=original",
       photos},
      {"request token with a callback", "POST", "https://photos.example.net/initiate", initiate},
      {"marks in the secrets, a verifier", "post", "https://Photos.Example.NET:443/token", marks},
      {"blanks and signs", "GET", "http://ejemplo.com:8080/a%20b/c?q=uno+dos&x=%2B&vacio=#parte",
       blanks},
      {"letters and digits, a verifier", "GET", "http://ejemplo.com/api/recurso", marks},
  };
  // Flat list with five entries for each request, in the order in which the script unpacks them:
  // method, URL, header, consumer secret, token secret. A change here needs the same change in
  // kVerifier.
  std::vector<std::string> inputs;
  // Kept for the failure message and for the literal checks after the loop, which refer to the
  // requests by index.
  std::vector<std::string> headers;
  for (const Request& r : requests) {
    // A new client for each request, so nothing carries over from one signature to the next.
    FixedNonce http;
    const std::string header = http.CreateAuthorization(r.url, r.method, r.parameters);
    headers.push_back(header);
    for (const std::string& s : {std::string(r.method), std::string(r.url), header,
                                 r.parameters.consumer_secret, r.parameters.token_secret})
      inputs.push_back(s);
  }
  // One run of the script covers all the requests and emits one verdict for each, in the same
  // order.
  const std::vector<std::string> verdicts = RunPython(kVerifier, inputs);
  // Stops here on a different count, since the loop uses the same index for verdicts, requests and
  // headers.
  ASSERT_EQ(verdicts.size(), std::size(requests));
  for (std::size_t i = 0; i < verdicts.size(); ++i)
    EXPECT_EQ(verdicts[i], "OK") << requests[i].name << "\n" << headers[i];

  // The final request's header, parameter by parameter in their order.
  EXPECT_EQ(headers[0].substr(0, headers[0].find("oauth_signature=")),
            "OAuth oauth_consumer_key=\"dpf43f3p2l4k3l03\", oauth_token=\"nnpp935s01sl7vtp\", "
            "oauth_signature_method=\"HMAC-SHA1\", ");
  // The search starts at the closing quote of the signature, so it also proves that the timestamp
  // comes directly after it.
  EXPECT_NE(headers[0].find("\", oauth_timestamp=\"137131202\", oauth_nonce=\"chapoH\", "
                            "oauth_version=\"1.0\""),
            std::string::npos);
  // The callback is listed encoded once.
  EXPECT_TRUE(headers[1].starts_with(
      "OAuth oauth_callback=\"http%3A%2F%2Fprinter.example.com%2Fready\", "));
  // An empty token is left out altogether and not listed as oauth_token="". Listing it would also
  // add it to the parameters that the server signs.
  EXPECT_EQ(headers[1].find("oauth_token"), std::string::npos);
  // A verifier goes with the token; without one none is listed.
  EXPECT_NE(
      headers[2].find("oauth_token=\"nnpp935s01sl7vtp\", oauth_verifier=\"hfdp7dh39dks9884\""),
      std::string::npos);
  EXPECT_EQ(headers[0].find("oauth_verifier"), std::string::npos);
  // Header values are percent-encoded, the key and the token too.
  EXPECT_NE(headers[3].find("oauth_consumer_key=\"clave%20con%20blancos\", "
                            "oauth_token=\"ficha%2Fcon%2Bsignos%3D\""),
            std::string::npos);
}

TEST(HttpOAuth, TwoCallsInOneSecondShareTheTimestampNotTheNonce) {
  core::ManualTimeSource clock(0, 0);
  clock.SetUtcInstant(std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)));
  core::ScopedTimeSource use(clock);
  // The plain client and not FixedNonce, because this test is about the real RandomText.
  NetHttpClient http;
  const OAuthParameters p{.consumer_key = "k",
                          .consumer_secret = "s",
                          .callback = "oob",
                          .token = "",
                          .token_secret = "",
                          .verifier = ""};
  // 13 is the length of oauth_nonce=" with its opening quote, so the value runs from there up to
  // the next quote.
  const auto nonce = [](const std::string& header) {
    const std::size_t at = header.find("oauth_nonce=\"") + 13;
    return header.substr(at, header.find('"', at) - at);
  };
  const std::string first = http.CreateAuthorization("https://ejemplo.com/", "GET", p);
  // The clock starts on a whole second, so 900 ms later the timestamp is still the same; 1000 ms
  // would move it to the next. Only the nonce can then tell the two requests apart.
  clock.Advance(std::chrono::milliseconds(900));
  const std::string second = http.CreateAuthorization("https://ejemplo.com/", "GET", p);
  EXPECT_NE(first.find("oauth_timestamp=\"1700000000\""), std::string::npos);
  EXPECT_NE(second.find("oauth_timestamp=\"1700000000\""), std::string::npos);
  // The length is checked first: two values cut out wrongly could differ as well and satisfy the
  // comparison below.
  EXPECT_EQ(nonce(first).size(), 32u);
  EXPECT_NE(nonce(first), nonce(second));
}

}  // namespace
}  // namespace merix::net
