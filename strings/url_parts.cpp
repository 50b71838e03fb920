// The parts of a URL (scheme, host, port, path, file name, query and its parameters) and of a
// file path (folder and file name). Each member reads the text it is given, or the value when
// that text is empty; a part that is not there gives "" (0 for the port). Trailing blanks of the
// text are no part of it.
#include <climits>
#include <string>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

constexpr auto npos = std::string_view::npos;

// 0-based offsets; `from` past the end finds nothing.
std::size_t Find(std::string_view s, std::string_view what, std::size_t from = 0) {
  return from > s.size() ? npos : s.find(what, from);
}

// s[from, to) or "" when the range is empty.
std::string Range(std::string_view s, std::size_t from, std::size_t to) {
  return to > from ? std::string(s.substr(from, to - from)) : std::string();
}

// Where a URL's query or fragment begins (0-based; the size when it has neither).
std::size_t QueryStart(std::string_view url) {
  std::size_t end = url.find('?');
  if (end == npos) end = url.find('#');
  return end == npos ? url.size() : end;
}

// Where a URL's host starts and ends (0-based, end exclusive): after "://" when there is one
// before the query, up to the first "/", ":" (unless the port is kept), "?" or "#". A "/" or ":"
// of the query or the fragment is not the host's end.
struct HostRange {
  std::size_t start, end;
};
HostRange FindHost(std::string_view url, bool keep_port) {
  std::size_t end = QueryStart(url);
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme != npos && scheme <= end ? scheme + 3 : 0;
  if (const std::size_t slash = Find(url, "/", start); slash < end) end = slash;
  if (!keep_port)
    if (const std::size_t colon = Find(url, ":", start); colon < end) end = colon;
  return {start, end};
}

// The "/" that begins the path, after the host: npos when there is none before the query or
// the fragment, or when it is the URL's last character.
std::size_t PathSlash(std::string_view url) {
  const HostRange host = FindHost(url, true);
  if (host.end >= QueryStart(url) || host.end + 1 >= url.size()) return npos;
  return host.end;
}

}  // namespace

std::string StringValue::UrlParameters(std::string_view url) const {
  const std::string_view s = detail::ClipView(url.empty() ? GetValuePtr() : url);
  const std::size_t q = s.find('?');
  if (q == npos) return {};
  // A "#" before the "?" ends nothing of the query: the fragment holds the "?" then.
  const std::size_t hash = s.find('#');
  if (hash != npos && hash < q) return {};
  return Range(s, q + 1, hash == npos ? s.size() : hash);
}

std::string StringValue::UrlParameter(std::string_view name, std::string_view url) const {
  const std::string_view s = detail::ClipView(url.empty() ? GetValuePtr() : url);
  std::string query_text;
  std::string_view query = s;
  if (s.find('?') != npos) {
    query_text = UrlParameters(s);
    query = query_text;
  }
  const std::string key = std::string(detail::ClipView(name)) + '=';
  for (std::size_t at = 0; at <= query.size();) {
    std::size_t end = query.find('&', at);
    if (end == npos) end = query.size();
    const std::string_view item = query.substr(at, end - at);
    if (item.starts_with(key)) {
      StringValue value;
      value.SetValue(item.substr(item.find('=') + 1));
      value.UrlDecode();
      return value.GetValue();
    }
    at = end + 1;
  }
  return {};
}

std::string StringValue::UrlProtocol(std::string_view url) const {
  const std::string_view s = url.empty() ? GetValuePtr() : url;
  const std::size_t p = s.find("://");
  if (p == npos || p == 0) return {};
  const std::size_t q = s.find('?');
  if (q != npos && q <= p) return {};
  return std::string(s.substr(0, p));
}

std::string StringValue::UrlHost(std::string_view url, bool keep_port) const {
  const std::string_view s = detail::ClipView(url.empty() ? GetValuePtr() : url);
  const HostRange host = FindHost(s, keep_port);
  return Range(s, host.start, host.end);
}

// The digits after the host's ":"; those that follow are no part of the port. 0 when there is
// none, or when they make no 32-bit number.
long StringValue::UrlPort(std::string_view url) const {
  const std::string_view s = detail::ClipView(url.empty() ? GetValuePtr() : url);
  const HostRange host = FindHost(s, true);
  const std::size_t colon = Find(s, ":", host.start);
  if (colon >= host.end) return 0;
  long port = 0;
  for (std::size_t i = colon + 1; i < host.end && s[i] >= '0' && s[i] <= '9'; ++i) {
    port = port * 10 + (s[i] - '0');
    if (port > INT32_MAX) return 0;
  }
  return port;
}

std::string StringValue::UrlPath(std::string_view url, bool with_file_name) const {
  const std::string_view s = detail::ClipView(url.empty() ? GetValuePtr() : url);
  const std::size_t d = PathSlash(s);
  if (d == npos) return {};
  std::size_t e = s.find('?', d);
  if (e == npos) e = s.size();
  if (!with_file_name) {
    e = s.rfind('/', e - 1);
    if (e - d <= 1) return {};
  }
  return Range(s, d + 1, e);
}

std::string StringValue::UrlFileName(std::string_view url) const {
  const std::string_view s = detail::ClipView(url.empty() ? GetValuePtr() : url);
  const std::size_t d = PathSlash(s);
  if (d == npos) return {};
  std::size_t e = s.find('?', d);
  if (e == npos) e = s.find('#', d);
  if (e == npos) e = s.size();
  const std::size_t f = s.rfind('/', e - 1);
  return Range(s, f + 1, e);
}

std::string StringValue::PathPart(std::string_view path) const {
  const std::string_view s = detail::ClipView(path.empty() ? GetValuePtr() : path);
  std::size_t cut = s.rfind('\\');
  if (cut == npos) cut = s.rfind('/');
  return cut == npos ? std::string() : std::string(s.substr(0, cut));
}

// Without the extension the name is cut before its last "."; a name that begins with its only
// "." after a folder keeps it (".profile" in a folder is a name, not an extension).
std::string StringValue::FileNamePart(std::string_view path, bool with_extension) const {
  const std::string_view s = detail::ClipView(path.empty() ? GetValuePtr() : path);
  if (s.empty() || s.back() == '/' || s.back() == '\\') return {};
  std::size_t separator = s.rfind('\\');
  if (separator == npos) separator = s.rfind('/');
  if (separator == npos) {
    if (with_extension) return std::string(s);
    const std::size_t dot = s.rfind('.');
    return dot == npos ? std::string(s) : std::string(s.substr(0, dot));
  }
  const std::string_view name = s.substr(separator + 1);
  const std::size_t dot = name.rfind('.');
  if (with_extension || dot == npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

}  // namespace merix::strings
