// Authorization headers made without a server: Basic's edge cases, and what every scheme shares
// (both texts empty give nothing; unknown schemes and options give nothing).
#include <gtest/gtest.h>

#include <string>

#include "net/http/net_http_client.h"
#include "strings/string_value.h"

namespace merix::net {
namespace {

// Builds headers on a client that never connects and compares the text it returns. The client's
// members are both input and output: the verb and the Digest fields are set before
// CreateAuthorizationHeader, while the stored user, password and client nonce are read after it,
// so table cases each start with a new client. Basic headers are decoded here back to
// "user:password", which lets the tables hold plain text; Digest headers are compared whole or by
// the field in question.
std::string Decoded(std::string_view base64) {
  strings::StringValue value;
  value.SetValue(base64);
  value.Base64Decode();
  return value.GetValue();
}

TEST(HttpAuthorization, Basic) {
  // With the colon these make 301 bytes, or 404 characters of base64, far beyond the 76 at which
  // MIME encoders fold a line.
  const std::string long_user(150, 'u');
  const std::string long_password(150, 'p');
  struct Case {
    std::string user;
    std::string password;
    long scheme;
    long option;
    std::string credentials;  // decoded; "" for no header
  };
  // The colon is dropped from the user because the first one in the decoded text separates user
  // from password. Trailing blanks are clipped on both sides, so a user of blanks with no password
  // counts as empty. Scheme 7 stands for an unknown one.
  const Case cases[] = {
      {"Aladdin", "open sesame", kBasic, kBasicOneLine, "Aladdin:open sesame"},
      {"Aladdin", "open sesame", kBasicToo, 0, "Aladdin:open sesame"},
      {"Ala:ddin", "open sesame", kBasic, 1, "Aladdin:open sesame"},  // no colon in the user
      {"usuario", "", kBasic, 1, "usuario:"},
      {"", "clave", kBasic, 1, ":clave"},
      {"usuario   ", "clave   ", kBasic, 1, "usuario:clave"},
      {"", "", kBasic, 1, ""},
      {"   ", "", kBasic, 1, ""},
      // Long credentials stay on one line whatever the option: a header cannot be folded.
      {long_user, long_password, kBasic, 0, long_user + ":" + long_password},
      {long_user, long_password, kBasic, 1, long_user + ":" + long_password},
      {"usuario", "clave", 7, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + " / " + c.password + " / " + std::to_string(c.option));
    NetHttpClient http;
    const std::string header =
        http.CreateAuthorizationHeader(c.user, c.password, c.scheme, c.option);
    if (c.credentials.empty()) {
      EXPECT_EQ(header, "");
      continue;
    }
    // Asserted, since taking the text from position 6 of a shorter header would throw.
    ASSERT_EQ(header.substr(0, 6), "Basic ");
    EXPECT_EQ(header.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(Decoded(header.substr(6)), c.credentials);
    // The members keep what was passed in: "Ala:ddin" is stored with its colon though the header
    // goes without it.
    EXPECT_EQ(http.AUTHUSER, c.user);
    EXPECT_EQ(http.AUTHPASSWORD, c.password);
  }
  NetHttpClient http;
  // Checked against the literal base64 too, so the result does not rest on Decoded alone.
  EXPECT_EQ(http.CreateAuthorizationHeader("Aladdin", "open sesame", kBasic, 1),
            "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  http.AUTHUSER = "anterior";
  EXPECT_EQ(http.CreateAuthorizationHeader("", "", kBasic, 1), "");
  EXPECT_EQ(http.AUTHUSER, "anterior");  // nothing is stored for empty credentials
}

// RFC 2617 section 3.5's example, with the variations that must give the same response.
TEST(HttpAuthorization, DigestOfTheRfcExample) {
  struct Case {
    const char* name;
    const char* verb;
    const char* uri;
    long option;
  };
  // The verb and the path enter the response hash, so the variations match only if they are
  // completed before hashing: "get" becomes "GET" and "dir/index.html" gains its slash.
  const Case cases[] = {
      {"as published", "GET", "/dir/index.html", 0},
      {"no verb: GET", "", "/dir/index.html", 0},
      {"a verb in lower case", "get", "/dir/index.html", 0},
      {"a path without its leading slash", "GET", "dir/index.html", 0},
      {"the proxy fields", "GET", "/dir/index.html", kProxy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetHttpClient http;
    http.VERB = c.verb;
    // Only the set of fields for the chosen option is filled, so reading the realm, nonce or path
    // from the other set would change the header.
    const bool proxy = c.option == kProxy;
    (proxy ? http.AUTHPROXYMD5URI : http.AUTHMD5URI) = c.uri;
    (proxy ? http.AUTHPROXYMD5REALM : http.AUTHMD5REALM) = "testrealm@host.com";
    (proxy ? http.AUTHPROXYMD5NONCE : http.AUTHMD5NONCE) = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
    (proxy ? http.AUTHPROXYMD5OPAQUE : http.AUTHMD5OPAQUE) = "5ccc069c403ebaf9f0171e9517f40e41";
    (proxy ? http.AUTHPROXYMD5CNONCE : http.AUTHMD5CNONCE) = "0a4f113b";
    http.AUTHMD5QOP = "auth,auth-int";  // what the server offered does not change qop
    EXPECT_EQ(http.CreateAuthorizationHeader("Mufasa", "Circle Of Life", kDigest, c.option),
              "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", qop=auth, "
              "algorithm=MD5, uri=\"/dir/index.html\", "
              "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", nc=00000001, cnonce=\"0a4f113b\", "
              "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", "
              "response=\"6629fae49393a05397450978507c4ef1\"");
  }
}

TEST(HttpAuthorization, DigestRefusesLineBreaksAndEscapesQuotes) {
  // Counts the errors reported and still passes each one to the base class, whose handling the
  // check on ERROR relies on.
  class Recorder : public NetHttpClient {
   public:
    int errors = 0;
    void ErrorTrap(std::string_view text, std::string_view function) override {
      NetHttpClient::ErrorTrap(text, function);
      ++errors;
    }
  };
  // Fills every field with a valid value, so that a refusal can only come from the one the test
  // then replaces.
  const auto prepared = [](Recorder& http) {
    http.SUPPRESSERRORMSG = 1;
    http.AUTHMD5URI = "/a";
    http.AUTHMD5REALM = "sala";
    http.AUTHMD5NONCE = "n";
    http.AUTHMD5OPAQUE = "o";
    http.AUTHMD5CNONCE = "c";
  };
  // Pointers to members let a single loop spoil a different field each time.
  const std::pair<const char*, std::string NetHttpClient::*> fields[] = {
      {"realm", &NetHttpClient::AUTHMD5REALM},   {"nonce", &NetHttpClient::AUTHMD5NONCE},
      {"uri", &NetHttpClient::AUTHMD5URI},       {"opaque", &NetHttpClient::AUTHMD5OPAQUE},
      {"cnonce", &NetHttpClient::AUTHMD5CNONCE}, {"verb", &NetHttpClient::VERB},
  };
  for (const auto& [name, field] : fields) {
    // A pair, a lone line feed and a lone carriage return must each be refused, since any could
    // end the header line early; the first would otherwise add an X-Otro header of its own.
    for (const char* injected : {"x\r\nX-Otro: 1", "x\ny", "x\r"}) {
      SCOPED_TRACE(std::string(name) + " " + injected);
      Recorder http;
      prepared(http);
      http.*field = injected;
      EXPECT_EQ(http.CreateAuthorizationHeader("usuario", "clave", kDigest, 0), "");
      // Exactly one report for each refusal, counted on a new Recorder.
      EXPECT_EQ(http.errors, 1);
      EXPECT_EQ(http.ERROR, -22);
    }
  }
  // The user name is an argument, not a member, so it is tried apart from the loop.
  Recorder http;
  prepared(http);
  EXPECT_EQ(http.CreateAuthorizationHeader("usuario\r\nX: 1", "clave", kDigest, 0), "");
  EXPECT_EQ(http.errors, 1);

  Recorder quoted;
  prepared(quoted);
  quoted.AUTHMD5REALM = "sala \"A\" \\ norte";
  const std::string header = quoted.CreateAuthorizationHeader("usuario", "clave", kDigest, 0);
  EXPECT_NE(header.find("realm=\"sala \\\"A\\\" \\\\ norte\", "), std::string::npos) << header;
  EXPECT_EQ(quoted.errors, 0);
}

TEST(HttpAuthorization, DigestDrawsAClientNonceWhenNoneIsSet) {
  NetHttpClient http;
  http.AUTHMD5URI = "/a";
  const std::string header = http.CreateAuthorizationHeader("usuario", "clave", kDigest, 0);
  // The drawn nonce is left in the member, and the header must carry that same value, because the
  // server needs it to work out the response.
  EXPECT_GE(http.AUTHMD5CNONCE.size(), 16u);
  EXPECT_NE(header.find("cnonce=\"" + http.AUTHMD5CNONCE + "\""), std::string::npos);
}

// A proxy's request target is an absolute URI, and "*" stands for the server: both stay whole.
TEST(HttpAuthorization, DigestKeepsAnAbsoluteUriWhole) {
  // Neither begins with a slash, yet neither may gain one as a relative path does.
  for (const char* uri : {"http://ejemplo.com/a", "*"}) {
    NetHttpClient http;
    http.AUTHPROXYMD5URI = uri;
    const std::string header = http.CreateAuthorizationHeader("usuario", "clave", kDigest, kProxy);
    EXPECT_NE(header.find("uri=\"" + std::string(uri) + "\""), std::string::npos) << header;
  }
}

}  // namespace
}  // namespace merix::net
