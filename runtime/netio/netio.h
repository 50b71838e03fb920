// The networking engine: client connections, listening servers, TLS and the notifications that
// tell a connection's owner something happened. It is the only part of the program that names
// sockets or the TLS library.
//
// One I/O thread, started on first use and stopped by NetCloseCallBackWindow, runs every socket
// without blocking; host names are resolved on a thread of their own. Each connection keeps an
// outgoing buffer (NetSimpleSend never waits) and a queue of inbound packets of at most 16384
// bytes. When a packet waits, the engine posts the owner's event number E to the owner's thread
// (rt::PostToThread), addressed to the owner's window; E+2 tells that the second phase of a
// local close may run. The owner then takes the packet with NetSimpleReceive.
//
//   ConnectionRecord c;
//   c.NOTIFYEVENT = NetGetUniqueEvent();
//   c.NOTIFYTHREAD = rt::ThreadNumber();
//   c.SERVER = "127.0.0.1"; c.PORT = 2525; c.ASYNCOPENTIMEOUT = 1200;
//   NetSimpleOpen(c);                 // 0; packet type 7 or 8 follows
//   ...on event E: NetSimpleReceive(c, packet)
//
// Results are 0 or an error: the negative codes of the networking classes, or a Windows socket
// error number (10061 refused, 10060 timed out, ...), whose text NetErrorStr gives. Time-outs
// read the program's steady clock (runtime/core/clock.h) and are checked at least every 100 ms.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace merix::netio {

inline constexpr int kMaxBinData = 16384;

// Packet types.
namespace packet {
inline constexpr int kClientConnected = 2;  // a client connected to a listening server
inline constexpr int kData = 3;
inline constexpr int kNoConnection = 4;
inline constexpr int kClosedRemotely = 5;  // first close phase
inline constexpr int kClosePhaseTwo = 6;
inline constexpr int kOpened = 7;  // an asynchronous open (or a switch to TLS) has finished
inline constexpr int kOpenFailed = 8;
inline constexpr int kIdle = 9;
}  // namespace packet

// Error codes the engine gives.
namespace err {
inline constexpr int kBadSize = -4;
inline constexpr int kNoRequest = -13;
inline constexpr int kBadParameters = -22;
inline constexpr int kNoClient = -34;
inline constexpr int kNotOpen = -36;
inline constexpr int kTlsLoad = -50;
inline constexpr int kOpenTimeout = -53;
inline constexpr int kPingFailed = -54;
inline constexpr int kAlreadyOpen = -55;
inline constexpr int kTlsGeneral = -61;
inline constexpr int kTlsConnect = -62;
inline constexpr int kTlsListen = -63;
inline constexpr int kTlsAccept = -64;
inline constexpr int kTlsCertificate = -65;
inline constexpr int kTlsPrivateKey = -66;
inline constexpr int kTlsKeyPair = -67;
inline constexpr int kTlsCaRoot = -68;
inline constexpr int kTlsNameMismatch = -71;
inline constexpr int kWinSock = -91;
inline constexpr int kTls = -92;
// Windows socket error numbers.
inline constexpr int kWsaNotSocket = 10038;
inline constexpr int kWsaAddressInUse = 10048;
inline constexpr int kWsaNetUnreachable = 10051;
inline constexpr int kWsaConnectionAborted = 10053;
inline constexpr int kWsaConnectionReset = 10054;
inline constexpr int kWsaTimedOut = 10060;
inline constexpr int kWsaRefused = 10061;
inline constexpr int kWsaHostUnreachable = 10065;
inline constexpr int kWsaHostNotFound = 11001;
// The TLS library's reason number for a certificate chain that failed verification.
inline constexpr int kTlsVerifyFailedReason = 134;
// The TLS library's reason number "read timeout expired": a handshake that did not end in time.
inline constexpr int kTlsHandshakeTimedOut = 312;
// The TLS library's reason number "wrong version number": what answered is no TLS.
inline constexpr int kTlsNotTls = 267;
// The certificate check's number for a certificate issued to another name.
inline constexpr int kVerifyOtherName = 62;
}  // namespace err

// The certificate options and the remote certificate's details of one connection. The owner
// keeps it; the engine reads the options and fills the details through the connection's pointer.
struct CertificateOptions {
  long SIZE_ = 0;
  long RESERVERED1_ = 0;
  // Kept so that callers compile; a client connection checks the chain and the name whatever
  // these say.
  long DONTVERIFYREMOTECERTIFICATECOMMONNAME = 0;
  long DONTVERIFYREMOTECERTIFICATEWITHCAROOT = 0;
  std::string CAROOTFILE;
  std::string CERTIFICATEFILE;
  std::string PRIVATEKEYFILE;
  long REMOTECERTIFICATEHAVEDETAILS = 0;
  long REMOTECERTIFICATEVERSION = 0;
  std::string REMOTECERTIFICATESUBJECT;  // "/C=AR/O=.../CN=..."
  std::string REMOTECERTIFICATEISSUER;
  long REMOTECERTIFICATENOTBEFOREDATE = 0;  // day number
  long REMOTECERTIFICATENOTBEFORETIME = 0;  // time value
  long REMOTECERTIFICATENOTAFTERDATE = 0;
  long REMOTECERTIFICATENOTAFTERTIME = 0;
  std::string REMOTECERTIFICATEPUBLICKEY;
  long REMOTECERTIFICATEALGORITHM = 0;
  long REMOTECERTIFICATESERIALNUMBER = 0;
  std::string CIPHERSALLOWED;  // narrows the library's defaults; never below TLS 1.2
  std::string SERVERNAME;      // a second name the host-name check accepts
  std::string PASSPHRASE;
};

// One connection (a client, or a listening server with its clients), as the owner describes it.
struct ConnectionRecord {
  long MODE = 0;  // 0 client, 1 server
  std::string SERVER;
  std::uint16_t PORT = 0;
  long SOCKET = 0;  // filled by NetSimpleOpen
  long SOCKID = 0;
  long NOTIFYTHREAD = 0;
  long NOTIFYEVENT = 0;
  long NOTIFYWINDOW = 0;  // the window the events are addressed to; 0: the innermost
  long MAXSERVERCONNECTIONS = 0;
  std::string LOCALIP;
  long IP = 0;
  long UDPMODE = 0;
  long ASYNCOPENTIMEOUT = 0;  // hundredths; 0 opens before NetSimpleOpen returns
  long INACTIVETIMEOUT = 0;   // hundredths; 0 none
  long SSL = 0;
  long SSL_METHOD = -1;
  long SSL_DONTCONNECTONOPEN = 0;
  CertificateOptions* SSL_CERTIFICATEOPTIONSPOINTER_ = nullptr;
  long LOCALPORT = 0;  // filled by NetSimpleOpen
};

struct Packet {
  std::string TOIP;
  long ONSOCKET = 0;
  long SOCKID = 0;
  std::string FROMIP;
  std::array<char, kMaxBinData> BINDATA{};
  long BINDATALEN = 0;
  long PACKETTYPE = 0;
  long DEBUGPACKETNUMBER_ = 0;
  std::uint16_t UDPTOPORT = 0;
  std::uint16_t UDPFROMPORT = 0;
  long NETERROR = 0;
  long WINSOCKERROR = 0;
  long SSLERROR = 0;
  // With SSLERROR 134 (a chain that did not verify): why, as the certificate check's number
  // (10: the certificate has expired, 20: its issuer is unknown); 0 when not known.
  long SSLVERIFYERROR = 0;
  // When set, the data to send is here (BINDATALEN bytes) and not in BINDATA.
  const char* SHAREDMEMORY = nullptr;
  long RANGESTART = 0;
  long RANGEEND = 0;

  std::string_view Data() const {
    return SHAREDMEMORY ? std::string_view(SHAREDMEMORY, static_cast<std::size_t>(BINDATALEN))
                        : std::string_view(BINDATA.data(), static_cast<std::size_t>(BINDATALEN));
  }
};

// One client of a listening server.
struct ServerConnectionRecord {
  std::string REMOTEIP;
  long SOCKET = 0;
  long SOCKID = 0;
  std::uint16_t REMOTEPORT = 0;
  std::string LOCALIP;
};

// ---- the process-wide lock and event numbers ----
// The lock every networking object shares (never null here).
std::recursive_mutex* NetGet_NetCriticalSection();
// A free event number E (E, E+1 and E+2 are the owner's); 0 when none is left. A returned number
// is not handed out again while events for it may still wait.
long NetGetUniqueEvent();
void NetFreeUniqueEvent(long event);

// ---- connections ----
long NetSimpleOpen(ConnectionRecord& connection);
// Takes the first packet waiting for the connection (for a server, from any of its clients);
// err::kNoRequest when none waits.
long NetSimpleReceive(const ConnectionRecord& connection, Packet& packet);
// Queues BINDATALEN bytes for the connection (a server: for ONSOCKET/SOCKID); err::kNoClient when
// the peer is gone.
long NetSimpleSend(const ConnectionRecord& connection, const Packet& packet);
// how 1: send what is queued, then close (the second phase follows as E+2); 2: end the close and
// release the socket; 3: stop listening and keep the clients; -1: reset at once. socket and
// sockid 0 name the connection itself, others one client of a server.
long NetSimpleClose(const ConnectionRecord& connection, long socket, long sockid, long how);
// Starts TLS on an open connection (a client passes 0, 0); the end comes as packet type 7, or as
// a close when it failed. Plain bytes that arrived before the switch are dropped.
long NetSimpleSSLSwitchToSSL(const ConnectionRecord& connection, long socket, long sockid);
// Fills the connection's remote-certificate details; `closing` is set when the connection is
// closing (then there are no details).
long NetSimpleSSLGetRemoteCerticate(const ConnectionRecord& connection, long socket, long sockid,
                                    long& closing);
// Empties the remote-certificate details of the options.
void ClearRemoteCertificate(CertificateOptions& options);
// True when the remote certificate of the connection was issued to `name`: its DNS names (or its
// IP addresses, for a numeric name) when it has any, else its common name; a wildcard only as
// the whole left-most label, standing for exactly one label; letter case ignored.
bool NetSimpleSSLCheckHostName(const ConnectionRecord& connection, std::string_view name);
// True while the connection runs over TLS.
bool NetSimpleIsSecure(const ConnectionRecord& connection);
// A limit `hundredths` from now that bytes arriving do not move, as they move the idle time: when
// it passes on an open connection, packet type 9 (idle) follows once. 0 removes it; a new call
// replaces it. err::kNotOpen when the connection is not there.
long NetSimpleSetDeadline(const ConnectionRecord& connection, long hundredths);
long NetSimpleGetServerConnections(const ConnectionRecord& connection,
                                   std::vector<ServerConnectionRecord>& queue);

// True for an IPv4 or IPv6 address in numeric form.
bool IsNumericAddress(std::string_view host);

// ---- options and texts ----
inline constexpr long kOptionHostName = 12;
inline constexpr long kOptionPendingPackets = 36;
inline constexpr long kOptionPendingPacketsAndBytes = 37;
// 12: the local host name into `buffer` (`size` bytes, blank-padded). 36 and 37: `buffer` holds
// two longs, socket and sockid; on return the second is the count of outgoing packets waiting,
// and for 37 the first is their bytes.
long NetOptions(long option, long size, void* buffer);
std::string NetErrorStr(long code);
// The text of a TLS failure carried in a packet's SSLERROR ("wrong version number").
std::string TlsReasonText(long reason);
// Why a secure connection failed, in Spanish words for the user: from the certificate check's
// number when there is one (SSLVERIFYERROR), else from the TLS reason (SSLERROR).
//   TlsFailureCause(134, 10)  // "el certificado del servidor está vencido"
std::string TlsFailureCause(long reason, long verify_error);
// The local offset from UTC as the sign and hhmm ("-0300").
std::string NetGetTimeZone();
void NetDebugTrace(std::string_view text);
// Stops the I/O thread and closes every connection; the next use starts it again.
void NetCloseCallBackWindow();

// ---- ping and the ban list ----
// Sends `count` echo requests; 0 when one was answered, err::kPingFailed otherwise (also where
// the system does not let the program send them).
long NetPing(std::string_view host, long count);
long NetBan(std::string_view address);
long NetUnBan(std::string_view address);
long NetIsBanned(std::string_view address);
// The n-th banned address (from 1), "" past the end.
std::string NetGetBanned(long n);

// ---- the networking log switches of the command line ----
struct LogSwitches {
  bool none = false;         // "/netnolog": nothing else is read
  bool everything = false;   // "/netkitlog" or "/netall"
  bool errors_only = false;  // "/netkitlogerrors" or "/neterrors"
};
LogSwitches ReadLogSwitches(const std::vector<std::string>& arguments);

// For tests: the number of connections the engine still holds.
std::size_t OpenConnectionCount();
// For tests: returns once the engine has finished the reads and writes it had under way and gone
// through its timers (idle times, deadlines) at the program's time of the call or later.
void AwaitTimerRound();

}  // namespace merix::netio
