// NetHttpClient: a NetSimple connection with what an HTTP client needs around its requests: the
// Authorization header for Basic, Digest and NTLM (http_authorization.cpp, ntlm.cpp) and OAuth 1.0
// (oauth.cpp), a cookie store (cookies.cpp), and text operations for HTTP: RFC 1123 dates, URL
// clean-up, chunked-body decoding, Base64, percent-encoding and the MIME type of a file name.
// It overrides none of NetSimple's operations; constructing one opens nothing and asks the engine
// for no event number, so the mail builder makes one just to ask GetMimeType.
//
//   NetHttpClient http;
//   http.HttpDate(core::Date(11, 6, 1994), core::TimeValue(8, 49, 37));
//                                  // "Sun, 06 Nov 1994 08:49:37 GMT" in a zone of +0000
//   http.NormalizeUrlText("a.com\\x?b=1?c=2")    // "a.com/x?b=1&c=2"
//   http.CreateAuthorizationHeader("Aladdin", "open sesame", kBasic, 1)
//                                  // "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="
//
// Every value written into a header is checked: a CR or LF in it is refused through ErrorTrap
// (ERROR -22) and the header is not made.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/net_simple.h"

namespace merix::net {

// The schemes of CreateAuthorizationHeader.
inline constexpr long kBasic = 0;
inline constexpr long kDigest = 1;
inline constexpr long kBasicToo = 2;  // the same as kBasic
inline constexpr long kNtlm = 3;
// Its options: Basic bit 0 writes the Base64 on one line; Digest kProxy takes the proxy fields;
// NTLM kNtlmNegotiate or kNtlmAuthenticate.
inline constexpr long kBasicOneLine = 1;
inline constexpr long kProxy = 2;
inline constexpr long kNtlmNegotiate = 2;
inline constexpr long kNtlmAuthenticate = 3;
// NTLM response kinds (AUTHNTLMTYPE).
inline constexpr long kNtlmV1 = 1;  // LM and NTLM responses
inline constexpr long kNtlmV2 = 2;  // LMv2 and NTLMv2 responses

// One cookie of the store, in the order it first arrived. NAME is the upper-cased name, the
// store's key; GIVENNAME is the name as last given, which is what the Cookie header sends.
struct CookieRecord {
  std::string NAME;
  std::string GIVENNAME;
  std::string VALUE;
  std::string PATH;
  long EXPIRESDATE = 0;  // day number; 0 never expires
  long EXPIRESTIME = 0;  // time value
  std::string DOMAIN;
  long SECURE = 0;
  long HTTPONLY = 0;
};

// The attributes SetCookie takes; each one left empty is "omitted" (see SetCookie).
struct CookieAttributes {
  std::optional<std::string> path = std::nullopt;
  std::optional<std::string> domain = std::nullopt;
  std::optional<long> expires_date = std::nullopt;
  std::optional<long> expires_time = std::nullopt;
  std::optional<long> secure = std::nullopt;
  long http_only = 0;
};

// What OAuth 1.0 signs with; the caller keeps it.
struct OAuthParameters {
  std::string consumer_key;
  std::string consumer_secret;
  std::string callback;
  std::string token;  // empty for the request-token call
  std::string token_secret;
  std::string verifier;
};

class NetHttpClient : public NetSimple {
 public:
  NetHttpClient();
  ~NetHttpClient() override;

  std::string AUTHORIZATION;
  std::string PROXYAUTHORIZATION;
  std::string AUTHMD5URI;
  std::string AUTHMD5REALM;
  std::string AUTHMD5QOP;
  std::string AUTHMD5NONCE;
  std::string AUTHMD5OPAQUE;
  std::string AUTHMD5CNONCE;  // drawn at random when empty
  std::string AUTHPROXYMD5URI;
  std::string AUTHPROXYMD5REALM;
  std::string AUTHPROXYMD5QOP;
  std::string AUTHPROXYMD5NONCE;
  std::string AUTHPROXYMD5OPAQUE;
  std::string AUTHPROXYMD5CNONCE;
  std::array<char, 8> AUTHNTLMNONCE{};  // the server's challenge
  long AUTHNTLMTYPE = 0;
  long AUTHNTLMTARGETLENGTH = 0;
  std::string AUTHNTLMTARGETINFORMATION;  // bytes, from the server's challenge
  std::string AUTHNTLMTARGETNAME;         // the domain, as the server sent it (UTF-16LE)
  std::string VERB;
  std::string AUTHUSER;
  std::string AUTHPASSWORD;
  std::string COOKIE;
  std::string CUSTOMHEADER;
  std::unique_ptr<std::vector<CookieRecord>> COOKIEQUEUE_;

  // ---- chunked bodies ----
  // Decodes the chunked body of a whole response in place (see net_http_client.cpp).
  virtual void Dechunk(strings::StringValue& response);
  // The same over `size` bytes at `buffer`; `out_length` receives the decoded length.
  virtual void DechunkBuffer(char* buffer, long size, long& out_length);

  // ---- URLs ----
  // One "?" before the query, its parameters joined by "&", no "?" at the end, "/" for "\"
  // before the query.
  virtual std::string NormalizeUrlText(std::string_view url);
  virtual void NormalizeUrl(strings::StringValue& url);

  // ---- cookies (cookies.cpp) ----
  // Stores or replaces the cookie named `name` (letter case ignored). Omitted attributes: the
  // path becomes "/", the domain, expiry and secure flag keep what the cookie had (none for a new
  // one). A name holding "=", ";" or a blank, or a value holding ";", is refused.
  virtual void SetCookie(std::string_view name, std::string_view value,
                         const CookieAttributes& attributes = {});
  // Fills COOKIE with the cookies that apply to the connection's SERVER (and to `request_path`
  // when given): "a=1; b=2".
  virtual void BuildCookieHeader(std::string_view request_path = {});
  virtual void DeleteCookie(std::string_view name);

  // ---- encodings ----
  // Base64 in lines of 76 characters; and back.
  virtual std::string Base64EncodeText(std::string_view data);
  virtual std::string Base64DecodeText(std::string_view text);
  virtual std::string GetMimeType(std::string_view name);
  // The string library's percent-encoding of the text (without trailing blanks) by `flags`.
  virtual std::string UrlEncodeText(std::string_view text, long flags);
  virtual long UrlEncodeLength(std::string_view text, long flags);

  // ---- authorization (http_authorization.cpp, oauth.cpp) ----
  // The value of an Authorization header for the scheme and option above; "" when both user and
  // password are empty, for an unknown scheme or option, or when a value was refused.
  virtual std::string CreateAuthorizationHeader(std::string_view user, std::string_view password,
                                                long scheme, long option);
  // The OAuth 1.0 (HMAC-SHA1) Authorization value for a request; "" when a value was refused.
  virtual std::string CreateAuthorization(std::string_view url, std::string_view method,
                                          const OAuthParameters& parameters);

  // ---- dates ----
  // RFC 1123 in UTC: "Sun, 06 Nov 1994 08:49:37 GMT" for a local date and time (0: today, now).
  virtual std::string HttpDateText(long date, long time);
  virtual std::string HttpDate(long date, long time);

 protected:
  // Random letters and digits for nonces, client nonces and the NTLM client challenge. Tests
  // override it to fix them.
  virtual std::string RandomText(long length);

 private:
  std::string BasicCredentials(std::string_view user, std::string_view password, long option);
  std::string DigestCredentials(std::string_view user, std::string_view password, long option);
  std::string NtlmAuthenticate();
  // False (and ErrorTrap called) when `value` holds a CR or LF; `what` names it ("usuario").
  bool HeaderValueAllowed(std::string_view value, std::string_view what, std::string_view function);
  void Refuse(std::string_view text, std::string_view function);
};

}  // namespace merix::net
