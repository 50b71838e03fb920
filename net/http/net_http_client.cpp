// NetHttpClient's life cycle and its text operations: RFC 1123 dates, URL clean-up, chunked
// decoding and the encodings it forwards to the string library. The authorization headers and
// the cookie store have files of their own.
#include "net/http/net_http_client.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "net/mail/mime_types.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "strings/string_value.h"

namespace merix::net {

NetHttpClient::NetHttpClient() : COOKIEQUEUE_(std::make_unique<std::vector<CookieRecord>>()) {}

NetHttpClient::~NetHttpClient() {
  if (COOKIEQUEUE_) COOKIEQUEUE_->clear();
  COOKIEQUEUE_.reset();
}

// ---- dates ----

std::string NetHttpClient::HttpDateText(long date, long time) {
  return HttpDate(date, time);
}

// The local date and time move to UTC by the zone text's offset ("-0300": three hours behind,
// so they are added), the date carried across midnight either way.
std::string NetHttpClient::HttpDate(long date, long time) {
  if (date == 0 || time == 0) {
    const core::DateTime now = core::LocalNow();  // one reading: date and time agree
    if (date == 0) date = now.date;
    if (time == 0) time = now.time;
  }
  const std::string zone = netio::NetGetTimeZone();
  if (zone.size() >= 5) {
    const long hours = (zone[1] - '0') * 10 + (zone[2] - '0');
    const long minutes = (zone[3] - '0') * 10 + (zone[4] - '0');
    const long offset = hours * 360000 + minutes * 6000;
    time += zone[0] == '-' ? offset : -offset;
  }
  if (time < 1) {
    time += core::kHundredthsPerDay;
    --date;
  } else if (time > core::kHundredthsPerDay) {
    time -= core::kHundredthsPerDay;
    ++date;
  }
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const core::CivilDate civil = core::ToCivil(date);
  if (civil.month < 1) return {};
  const long hundredths = time - 1;
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02ld:%02ld:%02ld GMT",
                kDays[core::Weekday(date)], civil.day, kMonths[civil.month - 1], civil.year,
                hundredths / 360000, hundredths / 6000 % 60, hundredths / 100 % 60);
  return text;
}

// ---- URLs ----

void NetHttpClient::NormalizeUrl(strings::StringValue& url) {
  std::string text = url.GetValue();
  for (char& c : text)
    if (c == '?') c = '&';
  const std::size_t query = text.find('&');
  if (query != std::string::npos) text[query] = '?';
  const std::size_t last = text.find_last_not_of(' ');
  if (last != std::string::npos && text[last] == '?') text.erase(last, 1);
  const std::size_t path_end = text.find('?');
  for (std::size_t i = 0; i < text.size() && i < path_end; ++i)
    if (text[i] == '\\') text[i] = '/';
  url.SetValue(text);
}

std::string NetHttpClient::NormalizeUrlText(std::string_view url) {
  strings::StringValue value;
  value.SetValue(ClipText(url));
  NormalizeUrl(value);
  return value.GetValue();
}

// ---- chunked bodies ----
//
// After the header's blank line come chunks, each a line with its size in hexadecimal (anything
// after the digits, such as a ";" extension, is ignored), the data and a line end; a size of 0
// ends them, and trailer fields may follow. The result is the header, the trailer fields (or an
// empty line) and the joined data. A size that does not fit a 32-bit signed number ("80000000"
// and above, however many digits) or runs past the end stops the decoding with what is there,
// and a response cut before its last chunk leaves its unread tail out of the header.
namespace {

// Whether the size at the start of a chunk's size line fits what HexToLong reads: it keeps only
// the low 32 bits, so "100000000" would read as an empty last chunk. A size that does not fit is
// no size.
bool ChunkSizeFits(std::string_view line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return true;
  std::size_t end = start;
  while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end]))) ++end;
  std::string_view digits = line.substr(start, end - start);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits.size() < 8 || (digits.size() == 8 && digits.front() <= '7');
}

}  // namespace

void NetHttpClient::Dechunk(strings::StringValue& response) {
  const std::string_view text = response.GetValuePtr();
  const std::size_t blank_line = text.find("\r\n\r\n");
  if (blank_line == std::string_view::npos) return;
  std::string body;
  std::size_t at = blank_line;
  bool ended = false;  // the zero-size chunk was read
  while (true) {
    while (at < text.size() && (text[at] == '\r' || text[at] == '\n')) ++at;
    const std::size_t line_end = text.find("\r\n", at);
    if (line_end == std::string_view::npos) break;
    const std::string_view size_line = text.substr(at, line_end - at);
    const long size = ChunkSizeFits(size_line) ? HexToLong(size_line) : -1;
    at = line_end + 2;
    if (size == 0) {
      ended = true;
      break;
    }
    if (at >= text.size() || size < 0) break;
    const std::size_t take = std::min(static_cast<std::size_t>(size), text.size() - at);
    body.append(text.substr(at, take));
    at += take;
  }
  std::string result(text.substr(0, blank_line + 2));
  const std::string_view rest = at < text.size() ? text.substr(at) : std::string_view();
  result += ended && rest.size() >= 2 ? rest : std::string_view("\r\n");
  result += body;
  response.SetValue(result);
}

void NetHttpClient::DechunkBuffer(char* buffer, long size, long& out_length) {
  out_length = 0;
  if (!buffer || size <= 0) return;
  strings::StringValue value;
  value.SetValue(std::string_view(buffer, static_cast<std::size_t>(size)));
  Dechunk(value);
  out_length = std::min(value.Length(), size);
  std::copy_n(value.ValueAddress(), out_length, buffer);
}

// ---- encodings ----

std::string NetHttpClient::Base64EncodeText(std::string_view data) {
  strings::StringValue value;
  value.SetValue(data);
  value.Base64Encode(0);
  return value.GetValue();
}

std::string NetHttpClient::Base64DecodeText(std::string_view text) {
  strings::StringValue value;
  value.SetValue(text);
  value.Base64Decode();
  return value.GetValue();
}

std::string NetHttpClient::GetMimeType(std::string_view name) {
  return MimeTypeOf(name);
}

std::string NetHttpClient::UrlEncodeText(std::string_view text, long flags) {
  strings::StringValue value;
  value.SetValue(ClipText(text));
  value.UrlEncode(flags);
  return value.GetValue();
}

long NetHttpClient::UrlEncodeLength(std::string_view text, long flags) {
  return static_cast<long>(UrlEncodeText(text, flags).size());
}

// ---- random texts ----

// Letters and digits from the string library's cryptographic source.
std::string NetHttpClient::RandomText(long length) {
  strings::StringValue value;
  return value.Random(length, 1 | 2 | 4);
}

// ---- refusals ----

void NetHttpClient::Refuse(std::string_view text, std::string_view function) {
  ERROR = -22;
  WINSOCKERROR = 0;
  SSLERROR = 0;
  ErrorTrap(text, function);
}

bool NetHttpClient::HeaderValueAllowed(std::string_view value, std::string_view what,
                                       std::string_view function) {
  if (value.find_first_of("\r\n") == std::string_view::npos) return true;
  Refuse("El " + std::string(what) + " contiene CR o LF y no puede ir en un encabezado HTTP",
         function);
  return false;
}

}  // namespace merix::net
