// NetHttpClient's text operations: RFC 1123 dates across midnight and time zones, URL clean-up,
// chunked decoding (with sizes that read as negative or run past the end), and what a fresh
// object holds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "net/http/net_http_client.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "strings/string_value.h"

namespace merix::net {
namespace {

using core::Date;
using core::TimeValue;
using std::chrono::minutes;

// The cookie store has to exist as soon as the object is built: tests here and in the cookie file
// read through COOKIEQUEUE_ with no call before that would create it. The null check is an ASSERT
// because the next line dereferences the pointer.
TEST(HttpClient, MadeWithAnEmptyCookieStoreAndNoConnection) {
  NetHttpClient http;
  ASSERT_NE(http.COOKIEQUEUE_, nullptr);
  EXPECT_TRUE(http.COOKIEQUEUE_->empty());
  EXPECT_EQ(http.CONNECTION_.NOTIFYEVENT, 0);
  EXPECT_EQ(http.INITALISED_, 0);
  EXPECT_EQ(http.OPENFLAG, 0);
}

TEST(HttpClient, HttpDateIsUtcWithTheDayCarriedAcrossMidnight) {
  struct Case {
    minutes zone;  // local time minus UTC
    long date;
    long time;
    const char* text;
  };
  // Each row converts local time to UTC by subtracting the zone. For minutes(330), 05:00 on 1
  // January less 5:30 is 23:30 on 31 December, so day, month, year and weekday all change. The
  // last row shows that hundredths are dropped and not rounded: 23:59:59.99 must not become the
  // next day.
  const Case cases[] = {
      {minutes(0), Date(11, 6, 1994), TimeValue(8, 49, 37), "Sun, 06 Nov 1994 08:49:37 GMT"},
      // Saturday 23:30 three hours behind UTC is Sunday 02:30.
      {minutes(-180), Date(9, 27, 2025), TimeValue(23, 30), "Sun, 28 Sep 2025 02:30:00 GMT"},
      // Monday 00:30 an hour ahead is Sunday 23:30.
      {minutes(60), Date(9, 29, 2025), TimeValue(0, 30), "Sun, 28 Sep 2025 23:30:00 GMT"},
      {minutes(-180), Date(12, 31, 2024), TimeValue(22, 0), "Wed, 01 Jan 2025 01:00:00 GMT"},
      {minutes(330), Date(1, 1, 2025), TimeValue(5, 0), "Tue, 31 Dec 2024 23:30:00 GMT"},
      {minutes(-180), Date(2, 28, 2024), TimeValue(21, 0, 5), "Thu, 29 Feb 2024 00:00:05 GMT"},
      {minutes(0), Date(3, 9, 2026), TimeValue(23, 59, 59, 99), "Mon, 09 Mar 2026 23:59:59 GMT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Only the zone of this clock should count. Its own date, noon of 15 January 2025, differs
    // from that of every row, so a conversion that took the clock's date or time in place of the
    // arguments would fail.
    core::ManualTimeSource clock(Date(1, 15, 2025), TimeValue(12, 0), c.zone);
    // Declared after the clock, so it is destroyed first and never outlasts the object it refers
    // to.
    core::ScopedTimeSource use(clock);
    NetHttpClient http;
    EXPECT_EQ(http.HttpDate(c.date, c.time), c.text);
    EXPECT_EQ(http.HttpDateText(c.date, c.time), c.text);
  }
}

TEST(HttpClient, HttpDateOfNowReadsTheClock) {
  core::ManualTimeSource clock(Date(9, 27, 2025), TimeValue(23, 30), minutes(-180));
  core::ScopedTimeSource use(clock);
  NetHttpClient http;
  // A zero argument is filled in from the clock, and each argument on its own. Both zero give 27
  // September 23:30 local, which is 02:30 UTC on the 28th. On the next line only the date comes
  // from the clock (01:00 plus three hours stays on the 27th), and on the last only the time.
  EXPECT_EQ(http.HttpDate(0, 0), "Sun, 28 Sep 2025 02:30:00 GMT");
  EXPECT_EQ(http.HttpDate(0, TimeValue(1, 0)), "Sat, 27 Sep 2025 04:00:00 GMT");
  EXPECT_EQ(http.HttpDate(Date(1, 1, 2025), 0), "Thu, 02 Jan 2025 02:30:00 GMT");
}

TEST(HttpClient, NormalizeUrl) {
  struct Case {
    const char* url;
    const char* normalized;
  };
  // The first '?' starts the query and later ones become '&'; a '?' with nothing but blanks after
  // it is dropped. If there is no '?', the first '&' becomes one. Backslashes turn into slashes
  // only before the query, so "p=a\b" keeps its own.
  const Case cases[] = {
      {"http://a.com/x?b=1?c=2&d=3", "http://a.com/x?b=1&c=2&d=3"},
      {"http://a.com/x?", "http://a.com/x"},
      {"http://a.com/x?   ", "http://a.com/x"},
      {"http://a.com\\dir\\x.htm?p=a\\b", "http://a.com/dir/x.htm?p=a\\b"},
      {"http://a.com\\dir\\x.htm", "http://a.com/dir/x.htm"},
      {"http://a.com/x&b=1", "http://a.com/x?b=1"},
      {"http://a.com/x", "http://a.com/x"},
      {"a.com\\x?b=1?c=2", "a.com/x?b=1&c=2"},
      {"", ""},
  };
  NetHttpClient http;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(http.NormalizeUrlText(c.url), c.normalized);
    // The in-place form has to follow the same rules as the one that returns text, so both run
    // over every row.
    strings::StringValue value;
    value.SetValue(c.url);
    http.NormalizeUrl(value);
    EXPECT_EQ(ClipText(value.GetValue()), c.normalized);  // the value keeps its blanks
  }
}

// Ends after the last field, without the blank line that closes a header. The trailer case needs
// that gap, since a decoded trailer field is placed there, before the blank line.
constexpr char kHeader[] = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n";

TEST(HttpClient, DechunkJoinsTheChunks) {
  const std::string a(26, 'a');
  const std::string b(16, 'b');
  struct Case {
    const char* name;
    std::string response;
    std::string decoded;
  };
  const std::string head = std::string(kHeader) + "\r\n";
  // Sizes are hexadecimal: 1A is the 26 letters of a, and 10 the 16 of b. The header comes out as
  // it went in, its Transfer-Encoding line included. A size larger than what is left, such as 40
  // (64 bytes) with 26 present, yields the bytes that are there.
  const Case cases[] = {
      {"two chunks", head + "1A\r\n" + a + "\r\n10\r\n" + b + "\r\n0\r\n\r\n", head + a + b},
      {"an extension after the size", head + "1a;nombre=valor\r\n" + a + "\r\n0\r\n\r\n", head + a},
      {"trailer fields", head + "1a\r\n" + a + "\r\n0\r\nX-Fin: si\r\n\r\n",
       kHeader + std::string("X-Fin: si\r\n\r\n") + a},
      {"the last chunk without its blank line", head + "10\r\n" + b + "\r\n0\r\n", head + b},
      {"no blank line: left alone", "HTTP/1.1 200 OK\r\n1a\r\n" + a,
       "HTTP/1.1 200 OK\r\n1a\r\n" + a},
      // Sizes of "80000000" and above read as negative in 32 bits: decoding stops there.
      {"a size that reads as negative",
       head + "10\r\n" + b + "\r\nFFFFFFF0\r\n" + a + "\r\n0\r\n\r\n", head + b},
      // Nor does a size of 2^32 or more: "100000000" is no empty last chunk.
      {"a size of 2^32", head + "10\r\n" + b + "\r\n100000000\r\n" + a + "\r\n0\r\n\r\n", head + b},
      {"a size of 2^32 + 0x1A", head + "10\r\n" + b + "\r\n10000001A\r\n" + a + "\r\n0\r\n\r\n",
       head + b},
      {"leading zeros fit", head + "00000000010\r\n" + b + "\r\n0\r\n\r\n", head + b},
      {"a size past the end", head + "10\r\n" + b + "\r\n40\r\n" + a, head + b + a},
      // Cut before its size line ended: the unread tail is not taken for trailer fields.
      {"cut inside a size line", head + "10\r\n" + b + "\r\n1", head + b},
      {"a size line and nothing after it", head + "10\r\n", head},
  };
  NetHttpClient http;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    strings::StringValue value;
    value.SetValue(c.response);
    http.Dechunk(value);
    EXPECT_EQ(value.GetValue(), c.decoded);

    std::string buffer = c.response;
    // Starts at -1 to expose a call that never sets it. Cast to size_t, -1 makes substr take the
    // whole buffer, which differs from the expected text in every row except the one left alone.
    long length = -1;
    http.DechunkBuffer(buffer.data(), static_cast<long>(buffer.size()), length);
    // DechunkBuffer gets a bare pointer and cannot shrink the string, so only the first length
    // bytes are the result; what follows them is left over from the input.
    EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(length)), c.decoded);
  }
}

TEST(HttpClient, EncodingsForwardToTheStringLibrary) {
  NetHttpClient http;
  const std::string long_data(100, 'x');
  const std::string encoded = http.Base64EncodeText(long_data);
  // 100 bytes encode to 136 characters, so there is one line of 76 and a rest of 60. Decoding has
  // to skip the break between them to give the data back.
  EXPECT_EQ(encoded.find("\r\n"), 76u);  // lines of 76 characters
  EXPECT_EQ(http.Base64DecodeText(encoded), long_data);
  EXPECT_EQ(http.Base64EncodeText("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  // Trailing blanks are cut before encoding, or the result would end in "++". UrlEncodeLength has
  // to agree with this text: the five characters a, +, b, c and d plus two escapes of three make
  // 11.
  EXPECT_EQ(http.UrlEncodeText("a b/c.d  ", 0), "a+b%2Fc%2Ed");
  EXPECT_EQ(http.UrlEncodeText("a b/c.d", 32), "a+b/c.d");
  EXPECT_EQ(http.UrlEncodeLength("a b/c.d  ", 0), 11);
}

}  // namespace
}  // namespace merix::net
