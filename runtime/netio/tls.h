// The TLS side of the engine: contexts from a connection's certificate options, the remote
// certificate's details, and the host-name check.
#pragma once

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <string_view>

#include "runtime/netio/netio.h"

namespace merix::netio::detail {

struct CtxFree {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using CtxPtr = std::unique_ptr<SSL_CTX, CtxFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;

// What a context is built from, copied from the owner's options when the connection opens.
struct TlsConfig {
  bool server = false;
  std::string ca_file;
  std::string certificate_file;
  std::string private_key_file;
  std::string pass_phrase;
  std::string ciphers;
};
TlsConfig ConfigFrom(const CertificateOptions* options, bool server);

// Builds a context: 0, or err::kTlsCaRoot, kTlsCertificate, kTlsPrivateKey, kTlsKeyPair,
// kTlsGeneral. A client context always verifies the peer's chain; nothing below TLS 1.2.
long MakeContext(const TlsConfig& config, CtxPtr& out);

// The certificate's details into the owner's fields.
void FillDetails(X509* certificate, CertificateOptions& options);
void ClearDetails(CertificateOptions& options);

// True when `name` is one the certificate was issued to (see NetSimpleSSLCheckHostName).
bool CertificateMatchesHost(X509* certificate, std::string_view name);

// The TLS library's reason number of the last failure on this thread (0 when none), and the
// error queue emptied.
int TakeTlsReason();

}  // namespace merix::netio::detail
