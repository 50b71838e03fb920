// CreateAuthorizationHeader: the value of an Authorization (or Proxy-Authorization) header for
// Basic, Digest (MD5, qop auth) and NTLM. The NTLM byte work is in ntlm.cpp.
//
// Header values are never wrapped and never carry a line break: Basic writes its Base64 on one
// line whatever the option says, and a CR or LF in a value that Digest writes is refused.
#include <algorithm>
#include <string>
#include <utility>

#include "net/http/http_text.h"
#include "net/http/net_http_client.h"
#include "net/http/ntlm.h"
#include "runtime/core/clock.h"
#include "strings/string_value.h"

namespace merix::net {

namespace {

constexpr std::string_view kFunction = "NetHttpClient.CreateAuthorizationHeader";

std::string WithoutColons(std::string_view user) {
  std::string out;
  for (char c : ClipText(user))
    if (c != ':') out += c;
  return out;
}

}  // namespace

std::string NetHttpClient::CreateAuthorizationHeader(std::string_view user,
                                                     std::string_view password, long scheme,
                                                     long option) {
  if (ClipText(user).empty() && ClipText(password).empty()) return {};
  AUTHUSER = std::string(user);
  AUTHPASSWORD = std::string(password);
  switch (scheme) {
    case kBasic:
    case kBasicToo:
      return BasicCredentials(user, password, option);
    case kDigest:
      return DigestCredentials(user, password, option);
    case kNtlm:
      if (option == kNtlmNegotiate) return "NTLM " + NetBase64Encode(ntlm::NegotiateMessage(), 0);
      if (option == kNtlmAuthenticate) return NtlmAuthenticate();
      return {};
    default:
      return {};
  }
}

// "Basic " and the Base64 of user:password. Option bit 0 asked for one line; a header value
// cannot be folded, so it is one line either way.
std::string NetHttpClient::BasicCredentials(std::string_view user, std::string_view password,
                                            long /*option*/) {
  return "Basic " + NetBase64Encode(WithoutColons(user) + ":" + std::string(ClipText(password)), 0);
}

// ---- Digest ----

namespace {

// The digest as 32 lower-case hexadecimal digits, by the string library's MD5 (all bytes given,
// trailing blanks included).
std::string Md5Hex(std::string_view text) {
  const strings::StringValue digester;
  return digester.MD5(1, text, static_cast<long>(text.size()));
}

// A quoted-string of RFC 2616: '"' and '\' escaped.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// RFC 2617 with qop auth: HA1 over user:realm:password, HA2 over method:uri, the response over
// HA1:nonce:nc:cnonce:auth:HA2. The server's texts are used whole, however long.
std::string NetHttpClient::DigestCredentials(std::string_view user, std::string_view password,
                                             long option) {
  const bool proxy = option == kProxy;
  std::string& cnonce_field = proxy ? AUTHPROXYMD5CNONCE : AUTHMD5CNONCE;
  if (ClipText(cnonce_field).empty()) cnonce_field = RandomText(16);
  std::string uri(ClipText(proxy ? AUTHPROXYMD5URI : AUTHMD5URI));
  // A path gets its leading "/"; an absolute URI (a proxy's request target) and "*" stay whole.
  if (uri != "*" && uri.find("://") == std::string::npos && (uri.empty() || uri.front() != '/'))
    uri.insert(0, "/");
  const std::string user_name = WithoutColons(user);
  const std::string realm(ClipText(proxy ? AUTHPROXYMD5REALM : AUTHMD5REALM));
  const std::string nonce(ClipText(proxy ? AUTHPROXYMD5NONCE : AUTHMD5NONCE));
  const std::string opaque(ClipText(proxy ? AUTHPROXYMD5OPAQUE : AUTHMD5OPAQUE));
  const std::string cnonce(ClipText(cnonce_field));
  std::string verb = http::UpperBytes(ClipText(VERB));
  if (verb.empty()) verb = "GET";
  const std::pair<std::string_view, std::string_view> values[] = {
      {"usuario", user_name}, {"dominio (realm)", realm}, {"nonce", nonce}, {"URI", uri},
      {"opaque", opaque},     {"cnonce", cnonce},         {"verbo", verb}};
  for (const auto& [what, value] : values)
    if (!HeaderValueAllowed(value, what, kFunction)) return {};

  const std::string ha1 = Md5Hex(user_name + ":" + realm + ":" + std::string(ClipText(password)));
  const std::string ha2 = Md5Hex(verb + ":" + uri);
  const std::string response = Md5Hex(ha1 + ":" + nonce + ":00000001:" + cnonce + ":auth:" + ha2);
  return "Digest username=" + Quoted(user_name) + ", realm=" + Quoted(realm) +
         ", qop=auth, algorithm=MD5, uri=" + Quoted(uri) + ", nonce=" + Quoted(nonce) +
         ", nc=00000001, cnonce=" + Quoted(cnonce) + ", opaque=" + Quoted(opaque) +
         ", response=" + Quoted(response);
}

// ---- NTLM ----

namespace {

// A text of the program's code page in UTF-16LE ("" for an empty text).
std::string Utf16(std::string_view text, long code_page) {
  if (text.empty()) return {};
  strings::StringValue converter;
  long units = 0;
  return converter.AnsiToUtf16(text, code_page, units);
}

std::string Workstation() {
  char name[256];
  netio::NetOptions(netio::kOptionHostName, sizeof name, name);
  return http::UpperBytes(ClipText(std::string_view(name, sizeof name)));
}

}  // namespace

std::string NetHttpClient::NtlmAuthenticate() {
  const std::string_view challenge(AUTHNTLMNONCE.data(), AUTHNTLMNONCE.size());
  const std::string_view password = ClipText(AUTHPASSWORD);
  const std::string user = Utf16(ClipText(AUTHUSER), CODEPAGE);
  ntlm::AuthenticateFields fields;
  // The domain goes as the server sent it: clipping would cut the last zero byte of its UTF-16LE.
  fields.domain = AUTHNTLMTARGETNAME;
  fields.user = user;
  fields.workstation = Utf16(Workstation(), CODEPAGE);
  const std::string nt_hash = ntlm::NtHash(Utf16(password, CODEPAGE));
  if (AUTHNTLMTYPE == kNtlmV1) {
    fields.lm_response = ntlm::LmResponse(password, challenge);
    fields.nt_response = ntlm::NtlmResponse(nt_hash, challenge);
  } else if (AUTHNTLMTYPE == kNtlmV2) {
    const std::string client_challenge = RandomText(8);
    const std::string v2_hash = ntlm::NtlmV2Hash(
        nt_hash, Utf16(http::UpperBytes(ClipText(AUTHUSER)), CODEPAGE), fields.domain);
    const std::size_t target_length = static_cast<std::size_t>(std::clamp<long>(
        AUTHNTLMTARGETLENGTH, 0, static_cast<long>(AUTHNTLMTARGETINFORMATION.size())));
    const std::string blob =
        ntlm::NtlmV2Blob(ntlm::FileTimeFromUnixMs(core::NowUnixMs()), client_challenge,
                         std::string_view(AUTHNTLMTARGETINFORMATION).substr(0, target_length));
    fields.lm_response = ntlm::LmV2Response(v2_hash, challenge, client_challenge);
    fields.nt_response = ntlm::NtlmV2Response(v2_hash, challenge, blob);
  }
  for (const std::string* payload : {&fields.domain, &fields.user, &fields.workstation,
                                     &fields.lm_response, &fields.nt_response}) {
    if (payload->size() > 0xFFFF) {
      Refuse("Un dato del mensaje NTLM supera los 65535 bytes", kFunction);
      return {};
    }
  }
  return "NTLM " + NetBase64Encode(ntlm::AuthenticateMessage(fields), 0);
}

}  // namespace merix::net
