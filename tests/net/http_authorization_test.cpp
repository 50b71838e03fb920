// Authorization headers made without a server: Basic's edge cases, and what every scheme shares
// (both texts empty give nothing; unknown schemes and options give nothing).
#include <gtest/gtest.h>

#include <string>

#include "net/http/net_http_client.h"
#include "strings/string_value.h"

namespace merix::net {
namespace {

std::string Decoded(std::string_view base64) {
  strings::StringValue value;
  value.SetValue(base64);
  value.Base64Decode();
  return value.GetValue();
}

TEST(HttpAuthorization, Basic) {
  const std::string long_user(150, 'u');
  const std::string long_password(150, 'p');
  struct Case {
    std::string user;
    std::string password;
    long scheme;
    long option;
    std::string credentials;  // decoded; "" for no header
  };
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
    ASSERT_EQ(header.substr(0, 6), "Basic ");
    EXPECT_EQ(header.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(Decoded(header.substr(6)), c.credentials);
    EXPECT_EQ(http.AUTHUSER, c.user);
    EXPECT_EQ(http.AUTHPASSWORD, c.password);
  }
  NetHttpClient http;
  EXPECT_EQ(http.CreateAuthorizationHeader("Aladdin", "open sesame", kBasic, 1),
            "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  http.AUTHUSER = "anterior";
  EXPECT_EQ(http.CreateAuthorizationHeader("", "", kBasic, 1), "");
  EXPECT_EQ(http.AUTHUSER, "anterior");  // nothing is stored for empty credentials
}

}  // namespace
}  // namespace merix::net
