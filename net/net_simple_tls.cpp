// NetSimple over TLS: the switch, the server-name check and the remote certificate's details.
#include "net/net_simple.h"

namespace merix::net {

namespace {

// Folds only the ASCII letters A to Z, with no locale; other bytes pass unchanged.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// Reads one field of a name written as "/C=ES/O=Uno/CN=mail.example.com": "O" gives "Uno" and "CN"
// gives "mail.example.com". The slash and the equals sign belong to the search key, so "N" does
// not match inside "/CN=". A field that is absent gives "".
std::string Part(const std::string& field, std::string_view name) {
  const std::string key = "/" + std::string(name) + "=";
  const std::size_t at = field.find(key);
  if (at == std::string::npos) return {};
  const std::size_t from = at + key.size();
  const std::size_t to = field.find('/', from);
  if (to != std::string::npos) return field.substr(from, to - from);
  return std::string(ClipText(std::string_view(field).substr(from)));
}

}  // namespace

bool HostMatchesCertificateName(std::string_view host, std::string_view certificate_name) {
  const std::string h = Lower(ClipText(TrimLeft(host)));
  const std::string n = Lower(ClipText(TrimLeft(certificate_name)));
  // Without this test two empty names would compare equal below and be accepted.
  if (h.empty() || n.empty()) return false;
  if (!n.starts_with("*.")) return h == n;
  // "*" stands for one whole label, never for an address, and not directly under a top level.
  const std::string domain = n.substr(2);
  // For "*.com" the rest is "com", which has no dot, so it is refused; "*.*.example.com" is
  // refused for its second star.
  if (domain.find('.') == std::string::npos || domain.find('*') != std::string::npos) return false;
  if (netio::IsNumericAddress(h)) return false;
  const std::size_t dot = h.find('.');
  // Only the first label is taken off the host: "mail.example.com" leaves "example.com" and
  // matches "*.example.com", while "a.b.example.com" leaves "b.example.com" and does not. A host
  // that begins with a dot has an empty label and is refused.
  return dot != std::string::npos && dot > 0 && h.substr(dot + 1) == domain;
}

// On a server the arguments choose which client's connection is switched; a client ignores them
// and uses CONNECTION_. A failure is reported through CallErrorTrap_ with the engine's code in
// ERROR.
void NetSimple::SSLSwitchToSSL_(long socket, long sockid) {
  const bool server = CONNECTION_.MODE != 0;
  if (server)
    Log("Switching Server Connection to SSL (Secure) Connection. Socket = " +
            std::to_string(socket) + " SockID = " + std::to_string(sockid) +
            " Host = " + CONNECTION_.SERVER + " Port = " + std::to_string(CONNECTION_.PORT),
        "NetSimple._SSLSwitchToSSL", 0);
  else
    Log("Switching Client Connection to SSL (Secure) Connection. Socket = " +
            std::to_string(CONNECTION_.SOCKET) + " SockID = " + std::to_string(CONNECTION_.SOCKID) +
            " Host = " + CONNECTION_.SERVER + " Port = " + std::to_string(CONNECTION_.PORT),
        "NetSimple._SSLSwitchToSSL", 0);
  if (!server) NoteVerificationSwitches();
  // Codes left by an earlier failure must not be read as the cause of this one, since
  // TlsFailureCause_ looks at SSLERROR.
  WINSOCKERROR = 0;
  SSLERROR = 0;
  ERROR = netio::NetSimpleSSLSwitchToSSL(CONNECTION_, server ? socket : 0, server ? sockid : 0);
  if (ERROR == 0) return;
  if (server)
    CallErrorTrap_("SSL (Secure) Server Connection failed.", "NetSimple._SSLSwitchToSSL");
  else
    CallErrorTrap_("SSL (Secure) Client Connection failed. " + std::to_string(ERROR),
                   "NetSimple._SSLSwitchToSSL");
}

std::string NetSimple::TlsFailureCause_() const {
  // This case is known by ERROR alone and has to come before the SSLERROR test, which would return
  // "" when that code is 0.
  if (ERROR == netio::err::kTlsNameMismatch)
    return netio::TlsFailureCause(0, netio::err::kVerifyOtherName);
  if (SSLERROR == 0) return {};
  // The certificate check's number comes with the packet that carried the failure.
  const long verify = PACKET.SSLERROR == SSLERROR ? PACKET.SSLVERIFYERROR : 0;
  return netio::TlsFailureCause(SSLERROR, verify);
}

// Returns 0 when the connection may go on and 1 when it must not be used. A server returns 0 after
// fetching the certificate details, with no name to compare.
long NetSimple::VerifyCommonName_() {
  long closing = 0;
  GetRemoteCertificate_(0, 0, closing);
  if (CONNECTION_.MODE != 0) return 0;
  const std::string server = Lower(ClipText(CONNECTION_.SERVER));
  // The name read here serves the messages alone; the decision is the engine's host check further
  // down.
  const std::string cn = Lower(ClipText(GetCertificateSubjectPart("CN")));
  if (closing && netio::NetSimpleIsSecure(CONNECTION_)) {
    // The connection is there and closing: it is no name that failed. Nothing of it reaches
    // Process, and the close is reported as a close when its own notification comes.
    Log("SSL. Can't compare the Common Name and the Server. The NetKit DLL knows that this SSL "
        "connection is closing down, and therefore the Certificate information is not "
        "available. The connection will not be used.",
        "NetSimple.TakeEvent", 1);
    return 1;
  }
  bool match = false;
  if (closing) {
    // No connection, no certificate: nothing can be checked, and the connection does not go on.
    Log("SSL. Can't compare the Common Name and the Server. The NetKit DLL knows that this SSL "
        "connection is closing down, and therefore the Certificate information is not "
        "available. The connection will be aborted.",
        "NetSimple.TakeEvent", 1);
  } else {
    match = netio::NetSimpleSSLCheckHostName(CONNECTION_, CONNECTION_.SERVER);
    // A certificate issued for another name than the one connected to is accepted if it matches
    // SERVERNAME. When that field is blank there is no second try.
    const std::string_view second = ClipText(SSLCERTIFICATEOPTIONS.SERVERNAME);
    if (!match && !second.empty()) match = netio::NetSimpleSSLCheckHostName(CONNECTION_, second);
  }
  if (match) {
    Trace_("Certificate Verified: " + cn + " = " + std::string(ClipText(CONNECTION_.SERVER)));
    return 0;
  }
  Log("TLS. Warning the Common Name (" + cn + ") does not match the Server name (" + server + ")",
      "NetSimple.TakeEvent", 1);
  Log("The client SSL connection verify failed on Socket = " + std::to_string(PACKET.ONSOCKET) +
          " SockID = " + std::to_string(PACKET.SOCKID) +
          " needs to be aborted. Will call "
          "self.Abort()",
      "NetSimple.TakeEvent", 0);
  Abort();
  // The codes are set after Abort, so the error trap finds these values whatever Abort did to
  // them.
  ERROR = -71;
  WINSOCKERROR = 0;
  SSLERROR = 0;
  std::string text = "The Remote TLS Certificate's Common Name (" + cn +
                     ") does not match the Server name (" + server +
                     "). And so the connection failed to open";
  // Both names come from outside and can be long, so the message is held to 160 bytes.
  if (text.size() > 160) text.resize(160);
  CallErrorTrap_(text, "NetSimple.TakeEvent");
  return 1;
}

void NetSimple::GetRemoteCertificate_(long socket, long sockid, long& closing) {
  netio::NetSimpleSSLGetRemoteCerticate(CONNECTION_, socket, sockid, closing);
}

// The subject here is a bare name, possibly with a wildcard, such as the result of
// GetCertificateSubjectPart("CN"). A whole "/C=.../CN=..." text is compared as it stands.
long NetSimple::MatchSubjectWithURL(std::string_view url, std::string_view subject) {
  Trace_("MatchSubjectWithURL [" + std::string(ClipText(subject)) + "] =?= [" +
         std::string(ClipText(url)) + "]");
  return HostMatchesCertificateName(url, subject) ? 1 : 0;
}

std::string NetSimple::GetCertificateSubjectPart(std::string_view name) {
  return Part(SSLCERTIFICATEOPTIONS.REMOTECERTIFICATESUBJECT, name);
}

std::string NetSimple::GetCertificateIssuerPart(std::string_view name) {
  return Part(SSLCERTIFICATEOPTIONS.REMOTECERTIFICATEISSUER, name);
}

}  // namespace merix::net
