// The cookie store: cleaning of names, values and paths, one record per name whatever its letter
// case, refusals of what would forge another cookie, and which cookies the header carries for
// the connection's server, its TLS state, the request's path and the clock.
#include <gtest/gtest.h>

#include <string>

#include "net/http/net_http_client.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"

namespace merix::net {
namespace {

class Store : public NetHttpClient {
 public:
  Store() { SUPPRESSERRORMSG = 1; }
  int errors = 0;
  std::string last_error;
  // The base handler still runs, so the client's own reaction to an error remains under test, and
  // this override only records it. The text is copied into a string because a view need not stay
  // valid after the call.
  void ErrorTrap(std::string_view text, std::string_view function) override {
    NetHttpClient::ErrorTrap(text, function);
    ++errors;
    last_error = std::string(text);
  }
  // The comparison is exact and NAME holds the upper-cased name, so callers pass "TEMA" for a
  // cookie set as "tema". The pointer leads into the store itself: use it before the next call
  // that changes the store.
  const CookieRecord* Find(std::string_view key) const {
    for (const CookieRecord& r : *COOKIEQUEUE_)
      if (r.NAME == key) return &r;
    // Null means no such record, which is why callers check with ASSERT_NE before reading fields.
    return nullptr;
  }
};

TEST(HttpCookies, CleaningRules) {
  struct Case {
    const char* given;
    const char* stored;
  };
  // Line breaks are removed in three spellings: the real characters, "%13%10", and a backslash
  // followed by the letter. An unfinished escape such as "50%" or "%1" is ordinary text and stays.
  // The row "a \n" fixes the order of the steps: the break goes first and then the trailing blank,
  // since the other way round would leave "a ".
  const Case values[] = {
      {"abc\r\ndef", "abcdef"},
      {"abc%13%10def", "abcdef"},
      {"abc\\r\\ndef", "abcdef"},
      {"valor   ", "valor"},
      {"a \n", "a"},
      {"50%", "50%"},
      {"%1", "%1"},
  };
  for (const Case& c : values) {
    SCOPED_TRACE(c.given);
    // A new store for each row, so a record left by an earlier row cannot satisfy the lookup.
    Store store;
    store.SetCookie("tema", c.given);
    const CookieRecord* r = store.Find("TEMA");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->VALUE, c.stored);
  }
  // Paths get the same removal of breaks and trailing blanks, and their backslashes become slashes
  // as well.
  const Case paths[] = {
      {"\\carpeta\\sub", "/carpeta/sub"},
      {"/a%13%10/b\r\n  ", "/a/b"},
      {"/a\\n", "/a/n"},  // a path keeps "\n" as text: its backslash is a separator
  };
  for (const Case& c : paths) {
    SCOPED_TRACE(c.given);
    Store store;
    store.SetCookie("tema", "x", {.path = c.given});
    const CookieRecord* r = store.Find("TEMA");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->PATH, c.stored);
  }
  Store store;
  // Names and domains are cleaned too. The break inside the name disappears and its halves join,
  // so the record is found under TOKEN.
  store.SetCookie("to\r\nken", "x", {.domain = "ejemplo.com\r\n"});
  const CookieRecord* token = store.Find("TOKEN");
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(token->GIVENNAME, "token");
  EXPECT_EQ(token->DOMAIN, "ejemplo.com");
}

TEST(HttpCookies, OneRecordPerNameWithOmittedAttributesKept) {
  Store store;
  store.SetCookie("theme", "claro",
                  {.path = "/a",
                   .domain = "ejemplo.com",
                   .expires_date = 90000,
                   .expires_time = 5,
                   .secure = 1,
                   .http_only = 1});
  // A name that differs only in case updates the existing record, and this call gives no
  // attributes. Domain, expiry and SECURE then keep their earlier values, while the path returns
  // to "/" and HTTPONLY to 0. A caller that updates a cookie must therefore repeat those two to
  // keep them.
  store.SetCookie("Theme", "oscuro");
  ASSERT_EQ(store.COOKIEQUEUE_->size(), 1u);
  const CookieRecord& r = store.COOKIEQUEUE_->front();
  EXPECT_EQ(r.NAME, "THEME");
  EXPECT_EQ(r.GIVENNAME, "Theme");
  EXPECT_EQ(r.VALUE, "oscuro");
  EXPECT_EQ(r.PATH, "/");  // an omitted path is "/"
  EXPECT_EQ(r.DOMAIN, "ejemplo.com");
  EXPECT_EQ(r.EXPIRESDATE, 90000);
  EXPECT_EQ(r.EXPIRESTIME, 5);
  EXPECT_EQ(r.SECURE, 1);
  EXPECT_EQ(r.HTTPONLY, 0);  // always the given value

  // An empty name stores nothing, and deleting an unknown name changes nothing; the count of one
  // covers both.
  store.SetCookie("", "nada");
  store.DeleteCookie("otra");
  EXPECT_EQ(store.COOKIEQUEUE_->size(), 1u);
  // Deletion ignores letter case, as setting does.
  store.DeleteCookie("tHeMe");
  EXPECT_TRUE(store.COOKIEQUEUE_->empty());
}

TEST(HttpCookies, WhatWouldForgeAnotherCookieIsRefused) {
  // In a Cookie header "=" ends a name and ";" ends a cookie. Stored as given, the last row would
  // go out as "sid=1; admin=1", which a server reads as two cookies.
  const std::pair<const char*, const char*> cases[] = {
      {"a=b", "1"},
      {"a;b", "1"},
      {"a b", "1"},
      {"sid", "1; admin=1"},
  };
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name);
    Store store;
    // A valid cookie is set first, so the checks can show that a refusal leaves the store and the
    // header as they were.
    store.SetCookie("previa", "1");
    store.SetCookie(name, value);
    EXPECT_EQ(store.errors, 1);
    EXPECT_EQ(store.ERROR, -22);
    EXPECT_EQ(store.COOKIEQUEUE_->size(), 1u);
    store.BuildCookieHeader();
    EXPECT_EQ(store.COOKIE, "previa=1");
  }
}

TEST(HttpCookies, HeaderNamesAsGivenSeparatedBySemicolonAndBlank) {
  Store store;
  store.BuildCookieHeader();
  EXPECT_EQ(store.COOKIE, "");
  store.SetCookie("SID", "31d4d96e407aad42");
  store.SetCookie("lang", "en-US");
  store.SetCookie("sid", "nuevo");  // replaces SID in its place, under the name last given
  store.BuildCookieHeader();
  EXPECT_EQ(store.COOKIE, "sid=nuevo; lang=en-US");
  store.DeleteCookie("LANG");
  // Each build replaces the previous text. With "lang" deleted, the first cookie stands alone and
  // no separator is left behind.
  store.BuildCookieHeader();
  EXPECT_EQ(store.COOKIE, "sid=nuevo");
}

TEST(HttpCookies, ScopeOfTheHeader) {
  // Fixed at noon, so that 13:00 today is still to come and 11:00 has passed whatever the time of
  // the run.
  core::ManualTimeSource clock(core::Date(3, 10, 2026), core::TimeValue(12, 0));
  core::ScopedTimeSource use(clock);
  struct Case {
    const char* name;
    CookieAttributes attributes;
    const char* server;
    const char* request_path;
    bool sent;
  };
  const long today = core::Date(3, 10, 2026);
  const Case cases[] = {
      {"sin dominio", {}, "www.ejemplo.com", "", true},
      {"dominio igual", {.domain = "Ejemplo.COM"}, "ejemplo.com", "", true},
      {"subdominio", {.domain = ".ejemplo.com"}, "www.ejemplo.com", "", true},
      {"otro dominio", {.domain = "ejemplo.com"}, "www.otroejemplo.com", "", false},
      {"dominio mas largo", {.domain = "www.ejemplo.com"}, "ejemplo.com", "", false},
      {"direccion numerica", {.domain = "0.0.1"}, "127.0.0.1", "", false},
      {"sin servidor", {.domain = "ejemplo.com"}, "", "", false},
      {"segura sin TLS", {.secure = 1}, "ejemplo.com", "", false},
      {"vencida ayer", {.expires_date = today - 1, .expires_time = 0}, "ejemplo.com", "", false},
      {"vence hoy mas tarde",
       {.expires_date = today, .expires_time = core::TimeValue(13, 0)},
       "ejemplo.com",
       "",
       true},
      {"vencio hoy",
       {.expires_date = today, .expires_time = core::TimeValue(11, 0)},
       "ejemplo.com",
       "",
       false},
      {"vence manana", {.expires_date = today + 1}, "ejemplo.com", "", true},
      {"camino prefijo", {.path = "/docs"}, "ejemplo.com", "/docs/a.html", true},
      {"camino igual", {.path = "/docs"}, "ejemplo.com", "/docs", true},
      {"camino con barra", {.path = "/docs/"}, "ejemplo.com", "/docs/a", true},
      {"camino parecido", {.path = "/docs"}, "ejemplo.com", "/docsx", false},
      {"camino sin pedido", {.path = "/docs"}, "ejemplo.com", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store store;
    // The server name is set directly and no connection is opened. There is no TLS either, so the
    // row with secure set has to be withheld.
    store.CONNECTION_.SERVER = c.server;
    store.SetCookie("c", "1", c.attributes);
    store.BuildCookieHeader(c.request_path);
    EXPECT_EQ(store.COOKIE, c.sent ? "c=1" : "");
  }
}

TEST(HttpCookies, OnlyWholeCookiesFitAndThoseLeftOutAreReportedOnce) {
  // The header may reach 4096 bytes. "a=" with its value takes 3002; b with its separator would
  // add 2004 and make 5006, so it is skipped. The build goes on to smaller cookies: c adds 1004,
  // giving 4006, and d adds 84, giving 4090.
  Store store;
  store.SetCookie("a", std::string(3000, 'a'));
  store.SetCookie("b", std::string(2000, 'b'));
  store.SetCookie("c", std::string(1000, 'c'));
  store.SetCookie("d", std::string(80, 'd'));
  store.BuildCookieHeader();
  EXPECT_EQ(store.COOKIE, "a=" + std::string(3000, 'a') + "; c=" + std::string(1000, 'c') +
                              "; d=" + std::string(80, 'd'));
  EXPECT_LE(store.COOKIE.size(), 4096u);
  EXPECT_EQ(store.errors, 1);
  EXPECT_NE(store.last_error.find("b"), std::string::npos);
}

}  // namespace
}  // namespace merix::net
