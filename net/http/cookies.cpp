// The cookie store of NetHttpClient: one record per cookie name (letter case ignored) in the
// order the cookies first arrived, and the Cookie header built from the records that apply to
// the connection (RFC 6265 section 5.4): not expired, Secure ones only over TLS, a domain that
// matches the server, and a path that matches the request's when the caller gives it.
//
//   SetCookie("SID", "31d4d96e407aad42"); SetCookie("lang", "en-US");
//   BuildCookieHeader();   // COOKIE == "SID=31d4d96e407aad42; lang=en-US"
#include <string>

#include "net/http/http_text.h"
#include "net/http/net_http_client.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/netio/netio.h"

namespace merix::net {

namespace {

constexpr std::size_t kCookieHeaderSize = 4096;

void RemoveAll(std::string& text, std::string_view what) {
  for (std::size_t at; (at = text.find(what)) != std::string::npos;) text.erase(at, what.size());
}

// Without CR, LF, the texts "\n" and "\r", "%13" and "%10", and without trailing blanks.
std::string Cleaned(std::string_view text) {
  std::string out(text);
  for (std::string_view what : {"\r", "\n", "\\n", "\\r", "%13", "%10"}) RemoveAll(out, what);
  return std::string(ClipText(out));
}

std::string CleanedPath(std::string_view path) {
  std::string out(ClipText(path));
  for (std::string_view what : {"\r", "\n", "%13", "%10"}) RemoveAll(out, what);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string Key(std::string_view name) {
  return http::UpperBytes(ClipText(name));
}

bool SameLetters(std::string_view a, std::string_view b) {
  return Key(a) == Key(b);
}

// RFC 6265 5.1.3: the host is the domain, or ends with "." and the domain (not for an address).
bool DomainMatches(std::string_view host, std::string_view domain) {
  if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
  if (domain.empty()) return true;  // a host-only cookie, given for this connection
  if (SameLetters(host, domain)) return true;
  if (netio::IsNumericAddress(host) || host.size() <= domain.size()) return false;
  const std::string_view tail = host.substr(host.size() - domain.size());
  return host[host.size() - domain.size() - 1] == '.' && SameLetters(tail, domain);
}

// RFC 6265 5.1.4: equal, or the cookie's path is a prefix that ends at a "/" of the request's.
bool PathMatches(std::string_view request_path, std::string_view cookie_path) {
  if (request_path.empty() || cookie_path.empty()) return true;
  if (request_path.substr(0, cookie_path.size()) != cookie_path) return false;
  return request_path.size() == cookie_path.size() || cookie_path.back() == '/' ||
         request_path[cookie_path.size()] == '/';
}

bool Expired(const CookieRecord& cookie, const core::DateTime& now) {
  if (cookie.EXPIRESDATE == 0) return false;
  const long time = cookie.EXPIRESTIME > 0 ? cookie.EXPIRESTIME : core::kMidnight;
  return cookie.EXPIRESDATE < now.date || (cookie.EXPIRESDATE == now.date && time <= now.time);
}

}  // namespace

void NetHttpClient::SetCookie(std::string_view name, std::string_view value,
                              const CookieAttributes& attributes) {
  if (ClipText(name).empty() || !COOKIEQUEUE_) return;
  const std::string given = Cleaned(name);
  const std::string cleaned_value = Cleaned(value);
  // A name with "=", ";" or a blank, or a value with ";", would write another cookie than this.
  if (given.find_first_of("=; \t") != std::string::npos ||
      cleaned_value.find(';') != std::string::npos) {
    Refuse("La cookie \"" + given +
               "\" no se guarda: el nombre no puede tener \"=\", \";\" ni blancos, ni el valor "
               "\";\"",
           "NetHttpClient.SetCookie");
    return;
  }
  const std::string key = Key(given);
  if (key.empty()) return;
  CookieRecord* cookie = nullptr;
  for (CookieRecord& r : *COOKIEQUEUE_)
    if (r.NAME == key) cookie = &r;
  if (!cookie) {
    COOKIEQUEUE_->push_back(CookieRecord{});
    cookie = &COOKIEQUEUE_->back();
    cookie->NAME = key;
  }
  cookie->GIVENNAME = given;
  cookie->VALUE = cleaned_value;
  if (attributes.expires_date) cookie->EXPIRESDATE = *attributes.expires_date;
  if (attributes.expires_time) cookie->EXPIRESTIME = *attributes.expires_time;
  if (attributes.secure) cookie->SECURE = *attributes.secure;
  cookie->PATH = attributes.path ? CleanedPath(*attributes.path) : "/";
  if (attributes.domain) cookie->DOMAIN = Cleaned(*attributes.domain);
  cookie->HTTPONLY = attributes.http_only;
}

void NetHttpClient::DeleteCookie(std::string_view name) {
  if (ClipText(name).empty() || !COOKIEQUEUE_) return;
  const std::string key = Key(name);
  std::erase_if(*COOKIEQUEUE_, [&](const CookieRecord& r) { return r.NAME == key; });
}

// Whole cookies only: one that would not fit in the header's 4096 bytes is left out, and the
// cookies left out are reported once.
void NetHttpClient::BuildCookieHeader(std::string_view request_path) {
  COOKIE.clear();
  if (!COOKIEQUEUE_) return;
  const core::DateTime now = core::LocalNow();
  const bool secure = netio::NetSimpleIsSecure(CONNECTION_);
  const std::string_view host = ClipText(CONNECTION_.SERVER);
  std::string left_out;
  for (const CookieRecord& cookie : *COOKIEQUEUE_) {
    if (Expired(cookie, now) || (cookie.SECURE && !secure) || !DomainMatches(host, cookie.DOMAIN) ||
        !PathMatches(request_path, cookie.PATH))
      continue;
    const std::string pair = cookie.GIVENNAME + "=" + cookie.VALUE;
    const std::size_t separator = COOKIE.empty() ? 0 : 2;
    if (COOKIE.size() + separator + pair.size() > kCookieHeaderSize) {
      left_out += (left_out.empty() ? "" : ", ") + cookie.GIVENNAME;
      continue;
    }
    if (separator) COOKIE += "; ";
    COOKIE += pair;
  }
  if (!left_out.empty())
    Refuse("Las cookies " + left_out + " no caben en el encabezado de 4096 bytes y no se envían",
           "NetHttpClient.BuildCookieHeader");
}

}  // namespace merix::net
