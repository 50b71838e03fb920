/*
 * Builds OpenSSL contexts from a connection's certificate options, reads the remote certificate
 * and puts TLS failures into words. ConfigFrom copies the options into a TlsConfig, and
 * MakeContext turns that into a context that checks the peer's chain on the client side. The chain
 * check says nothing about the host's name; CertificateMatchesHost is the separate test for that.
 * OpenSSL's per-thread error queue is shared by all of this, so functions empty it when they
 * finish, lest an old error be taken for the cause of a later failure. TakeTlsReason reads a
 * failure's number from the queue, and TlsFailureCause turns it into a message.
 */
#include "runtime/netio/tls.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "runtime/core/date.h"
#include "runtime/settings/paths.h"

namespace merix::netio::detail {

namespace {

// The root files every networking object and the mail window name by default. They are not
// shipped: when one is absent the system's trust store stands in.
bool IsDefaultRootFile(std::string_view name) {
  // Compares the exact spelling, before any path is resolved. The same file named in another way
  // counts as the user's own choice, and MakeContext then reports it when it is absent.
  return name == ".\\CARoot.pem" || name == ".\\certs\\CA Roots\\CA_Roots.pem";
}

// An empty result means the path could not be resolved; callers test for that before they hand the
// name to OpenSSL.
std::string FileOf(const std::string& text) {
  rt::ResolvedPath p = rt::ResolvePath(text);
  return p ? p.path.string() : std::string();
}

// OpenSSL's password callback: it returns the number of bytes written, and no NUL is needed. A
// phrase longer than the buffer is cut, and a null user pointer gives an empty phrase.
int PassPhrase(char* buffer, int size, int, void* user) {
  const auto* phrase = static_cast<const std::string*>(user);
  if (!phrase || size <= 0) return 0;
  const int n = static_cast<int>(std::min<std::size_t>(phrase->size(), std::size_t(size)));
  std::memcpy(buffer, phrase->data(), static_cast<std::size_t>(n));
  return n;
}

// Tells a key that cannot be read or decrypted from one that is sound but does not fit the
// certificate. MakeContext calls it only after loading the key has failed.
bool KeyReads(const std::string& file, const std::string& phrase) {
  BIO* bio = BIO_new_file(file.c_str(), "r");
  if (!bio) return false;
  EVP_PKEY* key =
      PEM_read_bio_PrivateKey(bio, nullptr, PassPhrase, const_cast<std::string*>(&phrase));
  BIO_free(bio);
  EVP_PKEY_free(key);
  return key != nullptr;
}

// Only trailing blanks go; leading ones stay. A field of nothing but blanks becomes empty, which
// MakeContext takes as not set.
std::string Trimmed(const std::string& s) {
  std::size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// Both results stay 0 when the time is missing or unreadable. The time is in UTC, as
// ASN1_TIME_to_tm gives it.
void TimeOf(const ASN1_TIME* t, long& date, long& time) {
  date = 0;
  time = 0;
  std::tm tm{};
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return;
  // std::tm counts months from 0 and years from 1900, so 0 and 125 stand for January 2025.
  date = core::Date(tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
  time = core::TimeValue(tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string OneLine(const X509_NAME* name) {
  if (!name) return {};
  // With a null buffer OpenSSL allocates the text itself, so it has to be released with
  // OPENSSL_free once copied.
  char* text = X509_NAME_oneline(name, nullptr, 0);
  if (!text) return {};
  std::string out(text);
  OPENSSL_free(text);
  return out;
}

}  // namespace

TlsConfig ConfigFrom(const CertificateOptions* options, bool server) {
  TlsConfig c;
  c.server = server;
  // Without options the default root file is named, and MakeContext falls back to the system's
  // store if it is absent.
  if (!options) {
    c.ca_file = ".\\CARoot.pem";
    return c;
  }
  c.ca_file = Trimmed(options->CAROOTFILE);
  c.certificate_file = Trimmed(options->CERTIFICATEFILE);
  c.private_key_file = Trimmed(options->PRIVATEKEYFILE);
  c.pass_phrase = Trimmed(options->PASSPHRASE);
  c.ciphers = Trimmed(options->CIPHERSALLOWED);
  return c;
}

}  // namespace merix::netio::detail

namespace merix::netio {

// The engine's own constants must equal OpenSSL's, because reason numbers pass between the two
// without translation. A library with other numbers stops the build here.
static_assert(SSL_R_READ_TIMEOUT_EXPIRED == err::kTlsHandshakeTimedOut);
static_assert(SSL_R_CERTIFICATE_VERIFY_FAILED == err::kTlsVerifyFailedReason);
static_assert(SSL_R_WRONG_VERSION_NUMBER == err::kTlsNotTls);
static_assert(X509_V_ERR_HOSTNAME_MISMATCH == err::kVerifyOtherName);

namespace {

struct Cause {
  long number;
  const char* text;
};

// The certificate check's numbers a user meets, in the words the mail windows show.
constexpr Cause kVerifyCauses[] = {
    {X509_V_ERR_CERT_HAS_EXPIRED, "el certificado del servidor está vencido"},
    {X509_V_ERR_CERT_NOT_YET_VALID, "el certificado del servidor todavía no es válido"},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY,
     "el certificado del servidor es de una autoridad desconocida"},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT,
     "el certificado del servidor es de una autoridad desconocida"},
    {X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE,
     "el certificado del servidor es de una autoridad desconocida"},
    {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT,
     "el certificado del servidor está firmado por él mismo y no es de una autoridad de confianza"},
    {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN,
     "el certificado del servidor es de una autoridad que no es de confianza"},
    {X509_V_ERR_CERT_REVOKED, "el certificado del servidor fue revocado"},
    {X509_V_ERR_HOSTNAME_MISMATCH, "el certificado del servidor es para otro nombre"},
};

// The TLS library's reasons a user meets.
constexpr Cause kReasonCauses[] = {
    {SSL_R_WRONG_VERSION_NUMBER,
     "el servidor no respondió con TLS (¿es el puerto de una conexión sin cifrar?)"},
    {SSL_R_READ_TIMEOUT_EXPIRED, "el servidor no completó el inicio de TLS a tiempo"},
    {SSL_R_UNSUPPORTED_PROTOCOL, "el servidor no admite TLS 1.2 o posterior"},
    {SSL_R_TLSV1_ALERT_PROTOCOL_VERSION, "el servidor no admite TLS 1.2 o posterior"},
};

const char* Find(const Cause* begin, const Cause* end, long number) {
  for (const Cause* c = begin; c != end; ++c)
    if (c->number == number) return c->text;
  return nullptr;
}

}  // namespace

// A verification error comes first, as it says more than the general reason that goes with it.
// With neither one set the result is empty; numbers without a text of their own are shown with
// OpenSSL's description.
std::string TlsFailureCause(long reason, long verify_error) {
  if (verify_error != X509_V_OK) {
    if (const char* text = Find(std::begin(kVerifyCauses), std::end(kVerifyCauses), verify_error))
      return text;
    return "el certificado del servidor no se pudo verificar (" +
           std::string(X509_verify_cert_error_string(verify_error)) + ")";
  }
  if (reason == 0) return {};
  if (const char* text = Find(std::begin(kReasonCauses), std::end(kReasonCauses), reason))
    return text;
  // Reached when the handshake reported a failed verification but the caller has no verification
  // number to explain it.
  if (reason == SSL_R_CERTIFICATE_VERIFY_FAILED)
    return "el certificado del servidor no se pudo verificar";
  return "falló la conexión segura (" + TlsReasonText(reason) + ")";
}

std::string TlsReasonText(long reason) {
  // Tested before the library is asked, so this reason always gets the engine's own wording.
  if (reason == err::kTlsHandshakeTimedOut)
    return "the handshake did not end within the open time-out";
  // OpenSSL looks texts up by a packed code, so the bare reason is joined with the SSL library's
  // number first. Reasons that are not positive or have no text give "TLS reason " and the number.
  const char* text =
      reason > 0 ? ERR_reason_error_string(ERR_PACK(ERR_LIB_SSL, 0, static_cast<int>(reason)))
                 : nullptr;
  return text ? std::string(text) : "TLS reason " + std::to_string(reason);
}

}  // namespace merix::netio

namespace merix::netio::detail {

// ERR_get_error hands out the oldest entry first, so the last one read is the newest failure.
// Reading to the end also leaves the queue empty for the next operation.
int TakeTlsReason() {
  unsigned long last = 0;
  while (unsigned long e = ERR_get_error()) last = e;
  return last ? ERR_GET_REASON(last) : 0;
}

long MakeContext(const TlsConfig& config, CtxPtr& out) {
  // Starts from an empty queue, so that errors left by earlier work on this thread are not mixed
  // with this call's.
  ERR_clear_error();
  CtxPtr ctx(SSL_CTX_new(config.server ? TLS_server_method() : TLS_client_method()));
  if (!ctx) return err::kTlsGeneral;
  SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
  // Partial writes let SSL_write return after some of the data is sent. The second mode lets a
  // write be retried from another address, as when the send buffer has moved, as long as the
  // contents are the same.
  SSL_CTX_set_mode(ctx.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // An empty list keeps the library's defaults. The setting governs TLS 1.2; OpenSSL configures
  // the TLS 1.3 suites separately.
  if (!config.ciphers.empty() && SSL_CTX_set_cipher_list(ctx.get(), config.ciphers.c_str()) != 1) {
    TakeTlsReason();
    return err::kTlsGeneral;
  }

  if (!config.server) {
    // With SSL_VERIFY_PEER a client handshake fails when the server's chain does not verify
    // against the roots loaded below.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    bool loaded = false;
    if (!config.ca_file.empty()) {
      const std::string file = FileOf(config.ca_file);
      std::error_code ec;
      // The overload with an error code is used so that an unreadable path counts as absent
      // instead of throwing.
      const bool exists = !file.empty() && std::filesystem::is_regular_file(file, ec);
      if (exists) {
        // A file that exists but cannot be loaded is an error, even under a default name; the
        // system's store replaces only an absent one.
        if (SSL_CTX_load_verify_locations(ctx.get(), file.c_str(), nullptr) != 1) {
          TakeTlsReason();
          return err::kTlsCaRoot;
        }
        loaded = true;
      } else if (!IsDefaultRootFile(config.ca_file)) {
        // A root file the user chose must exist. Falling back silently would trust more
        // authorities than were asked for.
        return err::kTlsCaRoot;
      }
    }
    // Reached with a blank root file or an absent default one.
    if (!loaded && SSL_CTX_set_default_verify_paths(ctx.get()) != 1) {
      TakeTlsReason();
      return err::kTlsCaRoot;
    }
  }

  // Always our own callback: the library's default would ask on the terminal. The context keeps
  // the pointer only while the key loads below.
  SSL_CTX_set_default_passwd_cb(ctx.get(), PassPhrase);
  // The const_cast only satisfies the C interface; PassPhrase reads the string and does not change
  // it.
  SSL_CTX_set_default_passwd_cb_userdata(ctx.get(), const_cast<std::string*>(&config.pass_phrase));
  // A server must have a certificate, so a blank one fails below. For a client it is optional, and
  // a key file without a certificate is ignored.
  const bool need_pair = config.server || !config.certificate_file.empty();
  long result = 0;
  if (need_pair) {
    const std::string cert = FileOf(config.certificate_file);
    // One PEM file may hold both certificate and key, so a blank key file means the certificate's
    // file.
    const std::string key =
        FileOf(config.private_key_file.empty() ? config.certificate_file : config.private_key_file);
    // The file must start with the connection's own certificate, followed by any intermediate ones
    // up to the root.
    if (cert.empty() || SSL_CTX_use_certificate_chain_file(ctx.get(), cert.c_str()) != 1) {
      result = err::kTlsCertificate;
    } else if (key.empty() ||
               SSL_CTX_use_PrivateKey_file(ctx.get(), key.c_str(), SSL_FILETYPE_PEM) != 1) {
      // A key that reads well but belongs to another certificate is the pair's fault.
      result = KeyReads(key, config.pass_phrase) ? err::kTlsKeyPair : err::kTlsPrivateKey;
    } else if (SSL_CTX_check_private_key(ctx.get()) != 1) {
      result = err::kTlsKeyPair;
    }
  }
  // The context outlives this call but config may not, so the pointer to its pass phrase must not
  // stay behind.
  SSL_CTX_set_default_passwd_cb(ctx.get(), nullptr);
  SSL_CTX_set_default_passwd_cb_userdata(ctx.get(), nullptr);
  TakeTlsReason();
  if (result != 0) return result;
  // The caller's pointer changes only on success; on every error it keeps what it held, and the
  // half-built context is freed.
  out = std::move(ctx);
  return 0;
}

void ClearDetails(CertificateOptions& o) {
  o.REMOTECERTIFICATEHAVEDETAILS = 0;
  o.REMOTECERTIFICATEVERSION = 0;
  o.REMOTECERTIFICATENOTBEFOREDATE = 0;
  o.REMOTECERTIFICATENOTBEFORETIME = 0;
  o.REMOTECERTIFICATENOTAFTERDATE = 0;
  o.REMOTECERTIFICATENOTAFTERTIME = 0;
  o.REMOTECERTIFICATEALGORITHM = 0;
  o.REMOTECERTIFICATESERIALNUMBER = 0;
  o.REMOTECERTIFICATESUBJECT.clear();
  o.REMOTECERTIFICATEISSUER.clear();
  o.REMOTECERTIFICATEPUBLICKEY.clear();
}

void FillDetails(X509* certificate, CertificateOptions& o) {
  // Clearing first means nothing of an earlier peer's certificate remains, and a null certificate
  // leaves the fields cleared.
  ClearDetails(o);
  if (!certificate) return;
  o.REMOTECERTIFICATEHAVEDETAILS = 1;
  // The encoded version counts from 0, so an X.509 v3 certificate gives 2.
  o.REMOTECERTIFICATEVERSION = X509_get_version(certificate);
  o.REMOTECERTIFICATESUBJECT = OneLine(X509_get_subject_name(certificate));
  o.REMOTECERTIFICATEISSUER = OneLine(X509_get_issuer_name(certificate));
  TimeOf(X509_get0_notBefore(certificate), o.REMOTECERTIFICATENOTBEFOREDATE,
         o.REMOTECERTIFICATENOTBEFORETIME);
  TimeOf(X509_get0_notAfter(certificate), o.REMOTECERTIFICATENOTAFTERDATE,
         o.REMOTECERTIFICATENOTAFTERTIME);
  // Serial numbers are often longer than a long; ASN1_INTEGER_get then returns -1.
  o.REMOTECERTIFICATESERIALNUMBER = ASN1_INTEGER_get(X509_get0_serialNumber(certificate));
  // The key still belongs to the certificate and must not be freed here.
  if (EVP_PKEY* key = X509_get0_pubkey(certificate)) {
    o.REMOTECERTIFICATEALGORITHM = EVP_PKEY_get_base_id(key);
    if (BIO* bio = BIO_new(BIO_s_mem())) {
      if (PEM_write_bio_PUBKEY(bio, key) == 1) {
        char* data = nullptr;
        // The data belongs to the BIO, so it is copied before BIO_free.
        const long n = BIO_get_mem_data(bio, &data);
        if (n > 0) o.REMOTECERTIFICATEPUBLICKEY.assign(data, static_cast<std::size_t>(n));
      }
      BIO_free(bio);
    }
  }
  // Reading the details may leave errors behind that have nothing to do with the connection; they
  // must not reach a later TakeTlsReason.
  ERR_clear_error();
}

bool CertificateMatchesHost(X509* certificate, std::string_view name) {
  if (!certificate) return false;
  std::string host = Trimmed(std::string(name));
  while (!host.empty() && host.front() == ' ') host.erase(0, 1);
  // A blank name matches no certificate, so a missing host name cannot pass the check.
  if (host.empty()) return false;
  // An IPv6 address may come in brackets, as in URLs: "[::1]" is compared as "::1".
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  bool match;
  // Addresses and names are matched against different entries of the certificate, so a numeric
  // host needs the IP check.
  if (IsNumericAddress(host)) {
    match = X509_check_ip_asc(certificate, host.c_str(), 0) == 1;
  } else {
    // A wildcard must be a whole label: "*.example.org" can match, "w*.example.org" cannot.
    match = X509_check_host(certificate, host.data(), host.size(),
                            X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1;
  }
  ERR_clear_error();
  return match;
}

}  // namespace merix::netio::detail

namespace merix::netio {
void ClearRemoteCertificate(CertificateOptions& options) {
  detail::ClearDetails(options);
}
}  // namespace merix::netio
