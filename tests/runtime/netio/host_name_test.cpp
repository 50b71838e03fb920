// The host-name check on certificates built here: which server names a certificate's names
// accept.
#include <gtest/gtest.h>
#include <openssl/x509v3.h>

#include <string>
#include <vector>

#include "runtime/netio/tls.h"

namespace merix::netio::detail {
namespace {

// A certificate with a common name and subject-alternative names ("DNS:a.b", "IP:1.2.3.4").
X509Ptr Certificate(const std::string& cn, const std::string& alt_names) {
  // The version field holds one less than the version's name, so 2 makes an X.509 v3 certificate,
  // the kind that may carry extensions. It is never signed, as the tests only read its names and
  // dates.
  X509Ptr x(X509_new());
  X509_set_version(x.get(), 2);
  // The name belongs to the certificate: entries added through this pointer change it in place,
  // and it must not be freed.
  X509_NAME* name = X509_get_subject_name(x.get());
  X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("AR"),
                             -1, -1, 0);
  if (!cn.empty())
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  if (!alt_names.empty()) {
    X509_EXTENSION* ext =
        X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, alt_names.c_str());
    X509_add_ext(x.get(), ext, -1);
    // `X509_add_ext` stores a copy, so the extension made here is still ours to free.
    X509_EXTENSION_free(ext);
  }
  return x;
}

TEST(HostName, OneWholeLeftMostLabelForAWildcardNamesBeforeTheCommonName) {
  struct Case {
    const char* cn;
    const char* alt;
    const char* host;
    bool accepted;
  } cases[] = {
      {"", "DNS:*.ejemplo.com", "www.ejemplo.com", true},
      {"", "DNS:*.ejemplo.com", "WWW.Ejemplo.COM", true},
      {"", "DNS:*.ejemplo.com", "malejemplo.com", false},
      {"", "DNS:*.ejemplo.com", "ejemplo.com", false},
      {"", "DNS:*.ejemplo.com", "a.b.ejemplo.com", false},
      {"", "DNS:w*.ejemplo.com", "www.ejemplo.com", false},
      {"", "DNS:mail.ejemplo.com", "Mail.Ejemplo.Com", true},
      {"", "DNS:mail.ejemplo.com", "smtp.ejemplo.com", false},
      // With DNS names the common name does not count; without them it does.
      {"smtp.ejemplo.com", "DNS:mail.ejemplo.com", "smtp.ejemplo.com", false},
      {"smtp.ejemplo.com", "", "SMTP.ejemplo.com", true},
      {"smtp.ejemplo.com", "", "otro.ejemplo.com", false},
      // A numeric server is checked against the IP addresses only.
      {"127.0.0.1", "DNS:localhost,IP:127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "DNS:localhost", "127.0.0.1", false},
      {"", "IP:::1", "::1", true},
      {"", "DNS:localhost", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.alt) + " / " + c.cn + " for " + c.host);
    X509Ptr x = Certificate(c.cn, c.alt);
    EXPECT_EQ(CertificateMatchesHost(x.get(), c.host), c.accepted);
  }
}

TEST(CertificateDetails, SubjectIssuerAndValidityAsTheConnectionShowsThem) {
  X509Ptr x = Certificate("mail.ejemplo.com", "DNS:mail.ejemplo.com");
  ASN1_INTEGER_set(X509_get_serialNumber(x.get()), 4660);
  X509_NAME* issuer = X509_get_issuer_name(x.get());
  X509_NAME_add_entry_by_txt(issuer, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Autoridad"), -1, -1, 0);
  // The start is at noon and the end at midnight, to check both an ordinary time and the lowest
  // one.
  ASN1_TIME_set_string(X509_getm_notBefore(x.get()), "20260301120000Z");
  ASN1_TIME_set_string(X509_getm_notAfter(x.get()), "20270301000000Z");
  CertificateOptions o;
  FillDetails(x.get(), o);
  EXPECT_EQ(o.REMOTECERTIFICATEHAVEDETAILS, 1);
  // Entries appear in the order they were added, country first.
  EXPECT_EQ(o.REMOTECERTIFICATESUBJECT, "/C=AR/CN=mail.ejemplo.com");
  EXPECT_EQ(o.REMOTECERTIFICATEISSUER, "/O=Autoridad");
  EXPECT_EQ(o.REMOTECERTIFICATESERIALNUMBER, 4660);
  // The stored number, not the version's name: 2 for v3.
  EXPECT_EQ(o.REMOTECERTIFICATEVERSION, 2);
  EXPECT_EQ(o.REMOTECERTIFICATENOTBEFOREDATE, 82243);  // 1 March 2026
  // Times are hundredths of a second since midnight plus one, so noon is 4320001 and midnight,
  // checked next, is 1 rather than 0.
  EXPECT_EQ(o.REMOTECERTIFICATENOTBEFORETIME, 12 * 360000 + 1);
  EXPECT_EQ(o.REMOTECERTIFICATENOTAFTERTIME, 1);
  // The same options can then serve another connection without showing the earlier certificate's
  // subject.
  ClearDetails(o);
  EXPECT_EQ(o.REMOTECERTIFICATESUBJECT, "");
  EXPECT_EQ(o.REMOTECERTIFICATEHAVEDETAILS, 0);
}

}  // namespace
}  // namespace merix::netio::detail
