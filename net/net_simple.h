// NetSimple: one TCP connection through the networking engine, a client of a server and port or
// a listening server with its clients. It opens (at once or in the background), sends packets of
// at most 16384 bytes, runs over TLS from the start or after a switch, closes in two phases, and
// turns the engine's notifications into calls of Process, ConnectionClosed and ErrorTrap.
//
// The object belongs to the thread that calls Init; its notifications come to that thread as
// events addressed to the window innermost there when Init ran, and the owner's ACCEPT loop
// passes every event to TakeEvent:
//
//   class Cliente : public net::NetSimple {
//     void Process() override { /* PACKET.PACKETTYPE, PACKET.BINDATA */ }
//   } c;
//   c.Init(0);
//   c.Open("mail.example.com", 465);
//   while (auto e = window.Accept()) c.TakeEvent(*e);
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/net_all.h"
#include "runtime/netio/netio.h"
#include "runtime/threads/events.h"

namespace merix::strings {
class StringValue;
}

namespace merix::net {

using netio::CertificateOptions;
using netio::ConnectionRecord;
using netio::Packet;
using netio::ServerConnectionRecord;

class NetSimple : public NetAll_ {
 public:
  NetSimple();
  ~NetSimple() override;

  Packet PACKET;
  long OPENFLAG = 0;
  long OUTGOINGDLLPACKETS = 0;
  long OUTGOINGDLLPACKETSBYTES = 0;
  std::vector<ServerConnectionRecord>* QSERVERCONNECTIONS = nullptr;
  long SERVERCONNECTIONSCOUNT = 0;
  long SUPPRESSERRORMSG = 0;
  long DONTERRORTRAPINSENDIFCONNECTIONCLOSED = 0;
  long ASYNCOPENUSE = 1;
  long ASYNCOPENTIMEOUT = 1200;
  long ASYNCOPENBUSY = 0;
  long INACTIVETIMEOUT = 0;
  long LOGDATABYTES = 0;
  long SSL = 0;
  long SSLMETHOD = -1;
  CertificateOptions SSLCERTIFICATEOPTIONS;
  long SSLDONTCONNECTONOPEN_ = 0;
  ConnectionRecord CONNECTION_;
  long INITALISED_ = 0;
  std::vector<ServerConnectionRecord>* QSERVERCONNECTIONS_ = nullptr;
  long BETWEENPHASEONEANTWO_ = 0;
  long IGNOREPHASETWO_ = 0;
  long INITED_ = 0;

  virtual void Init(long mode);
  virtual void Open(std::string_view server, std::uint16_t port);
  virtual void Close();
  virtual long VerifyCommonName_();
  virtual void Process() {}
  virtual void Send();
  virtual void SendStringValue(const strings::StringValue& value);
  virtual void SendString(std::string_view text);
  virtual void TakeEvent(const rt::Event& event);
  virtual void ErrorTrap(std::string_view text, std::string_view function);
  virtual void ConnectionClosed() {}
  virtual void Prime();
  virtual long Kill();
  virtual void CloseServerConnection(long socket, long sockid);
  virtual void Abort();
  virtual void GetInfo(long option, long socket, long sockid);
  virtual void AbortServerConnection(long socket, long sockid);
  virtual long Ping(std::string_view host, long count);
  virtual void Ban(std::string_view address);
  virtual void UnBan(std::string_view address);
  virtual long IsBanned(std::string_view address);
  virtual std::string GetBanned(long n);
  virtual void CallErrorTrap_(std::string_view text, std::string_view function);
  virtual void SSLSwitchToSSL_(long socket, long sockid);
  virtual void PartiallyCloseServer();
  virtual void UpdateServerConnections_(long only_clear);
  virtual void GetRemoteCertificate_(long socket, long sockid, long& closing);
  virtual long MatchSubjectWithURL(std::string_view url, std::string_view subject);
  virtual std::string GetCertificateSubjectPart(std::string_view name);
  virtual std::string GetCertificateIssuerPart(std::string_view name);
  virtual long HexToLong(std::string_view text);
  virtual std::string LongToHex(long value);
  virtual std::string GetHeaderFieldFromObject(std::string_view name,
                                               const strings::StringValue& object, long start,
                                               long end, long no_case);
  virtual std::string GetHeaderField(std::string_view name, std::string_view text, long start,
                                     long end, long no_case);

  // "DONTVERIFY..." fields are honoured nowhere: a client always checks the chain and the name.
  // Writes the trace line that says so when one of them is set.
  void NoteVerificationSwitches();

 private:
  // Why the secure connection of the error being reported failed, in Spanish; "" when the error
  // is none of TLS.
  std::string TlsFailureCause_() const;
  void ConClosed1();
  void ConClosed2();
  void LogSend();
  void Refuse(long error, std::string_view text);
  void EndServerConnection(long socket, long sockid, long how, std::string_view failure,
                           std::string_view label);
  std::vector<ServerConnectionRecord> queue_;
};

// The rule by which a certificate's name accepts a server name: equal apart from letter case
// and trailing blanks, or a "*." name whose "*" stands for exactly one whole left-most label.
bool HostMatchesCertificateName(std::string_view host, std::string_view certificate_name);

}  // namespace merix::net
