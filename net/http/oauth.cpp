// CreateAuthorization: the OAuth 1.0 Authorization header signed with HMAC-SHA1 (RFC 5849), in
// the request-token form (no token yet: the callback is sent) and the token form.
//
// The signature base string is built as a server rebuilds it from what it receives (RFC 5849
// section 3.4.1), so that the server can verify it:
//   - the URI has a lower-case scheme and host, no default port, no query and no fragment;
//   - the URL's query parameters are signed as parameters, beside the oauth_ ones;
//   - every name and value is percent-encoded by section 3.6 (letters, digits and "-._~" kept,
//     a blank as %20), in the parameter string and in the signing key alike;
//   - the verifier is signed, and listed in the header, only when there is one.
// Every header value is percent-encoded too (section 3.5.1).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "net/http/http_text.h"
#include "net/http/net_http_client.h"
#include "runtime/netio/crypto.h"
#include "strings/string_value.h"

namespace merix::net {

namespace {

constexpr long kUnixEpochDay = 61730;  // 1 January 1970

// RFC 3986 unreserved characters kept, everything else %XX, a blank %20.
std::string Encoded(std::string_view text) {
  return strings::StringValue::UrlEncode(text, "%", "+", {}, 64 | 16);
}

std::string Decoded(std::string_view text) {
  strings::StringValue value;
  value.SetValue(text);
  value.UrlDecode();
  return value.GetValue();
}

using Parameters = std::vector<std::pair<std::string, std::string>>;

// The base-string URI (section 3.4.1.2) and the query's parameters of a URL.
struct SplitUrl {
  std::string base_uri;
  Parameters query;
};

SplitUrl Split(std::string_view url) {
  SplitUrl out;
  url = url.substr(0, url.find('#'));
  const std::size_t query_at = url.find('?');
  if (query_at != std::string_view::npos) {
    std::string_view query = url.substr(query_at + 1);
    url = url.substr(0, query_at);
    while (!query.empty()) {
      const std::size_t end = std::min(query.find('&'), query.size());
      const std::string_view pair = query.substr(0, end);
      if (!pair.empty()) {
        const std::size_t equals = pair.find('=');
        out.query.emplace_back(
            Decoded(pair.substr(0, equals)),
            equals == std::string_view::npos ? "" : Decoded(pair.substr(equals + 1)));
      }
      query.remove_prefix(std::min(end + 1, query.size()));
    }
  }
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) {
    out.base_uri = std::string(url);
    return out;
  }
  const std::string scheme = http::LowerBytes(url.substr(0, scheme_end));
  std::string_view rest = url.substr(scheme_end + 3);
  const std::size_t path_at = std::min(rest.find('/'), rest.size());
  std::string authority = http::LowerBytes(rest.substr(0, path_at));
  const std::string_view path = rest.substr(path_at);
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
    const std::string_view port = std::string_view(authority).substr(colon + 1);
    if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443") || port.empty())
      authority.erase(colon);
  }
  out.base_uri = scheme + "://" + authority + (path.empty() ? "/" : std::string(path));
  return out;
}

// Section 3.4.1.3.2: each name and value encoded, sorted by name then value, joined.
std::string ParameterString(const Parameters& parameters) {
  std::vector<std::pair<std::string, std::string>> encoded;
  for (const auto& [name, value] : parameters) encoded.emplace_back(Encoded(name), Encoded(value));
  std::sort(encoded.begin(), encoded.end());
  std::string out;
  for (const auto& [name, value] : encoded) {
    if (!out.empty()) out += '&';
    out += name + "=" + value;
  }
  return out;
}

}  // namespace

std::string NetHttpClient::CreateAuthorization(std::string_view url, std::string_view method,
                                               const OAuthParameters& parameters) {
  Trace_("NetOAuth.CreateAuthorization " + std::string(url));
  const std::string verb = http::UpperBytes(ClipText(method));
  const std::string nonce = RandomText(32);
  const long timestamp = static_cast<long>(MillisecondsSinceDay(kUnixEpochDay) / 1000);

  const std::string consumer_key(ClipText(parameters.consumer_key));
  const std::string callback(ClipText(parameters.callback));
  const std::string token(ClipText(parameters.token));
  const std::string verifier(ClipText(parameters.verifier));
  const bool with_token = !token.empty();

  SplitUrl split = Split(ClipText(url));
  Parameters signed_parameters = std::move(split.query);
  const auto add = [&](std::string name, std::string value) {
    signed_parameters.emplace_back(std::move(name), std::move(value));
  };
  if (!with_token) add("oauth_callback", callback);
  add("oauth_consumer_key", consumer_key);
  add("oauth_nonce", nonce);
  add("oauth_signature_method", "HMAC-SHA1");
  add("oauth_timestamp", std::to_string(timestamp));
  if (with_token) add("oauth_token", token);
  if (with_token && !verifier.empty()) add("oauth_verifier", verifier);
  add("oauth_version", "1.0");

  const std::string base_string =
      verb + "&" + Encoded(split.base_uri) + "&" + Encoded(ParameterString(signed_parameters));
  const std::string key = Encoded(ClipText(parameters.consumer_secret)) + "&" +
                          Encoded(ClipText(parameters.token_secret));
  const std::string digest = netio::NetMakeHMAC(netio::kAlgorithmSha1, key, base_string);
  if (digest.empty()) {
    Refuse("No se pudo calcular la firma HMAC-SHA1", "NetOAuth.CreateAuthorization");
    return {};
  }
  const std::string signature = NetBase64Encode(digest, 0);

  std::string header = "OAuth ";
  bool first = true;
  const auto put = [&](std::string_view name, std::string_view value) {
    if (!first) header += ", ";
    first = false;
    header += std::string(name) + "=\"" + Encoded(value) + "\"";
  };
  if (!with_token) put("oauth_callback", callback);
  put("oauth_consumer_key", consumer_key);
  if (with_token) put("oauth_token", token);
  if (with_token && !verifier.empty()) put("oauth_verifier", verifier);
  put("oauth_signature_method", "HMAC-SHA1");
  put("oauth_signature", signature);
  put("oauth_timestamp", std::to_string(timestamp));
  put("oauth_nonce", nonce);
  put("oauth_version", "1.0");
  return header;
}

}  // namespace merix::net
