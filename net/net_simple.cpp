// NetSimple: opening, sending, the engine's notifications, closing and the error trap.
#include "net/net_simple.h"

#include <algorithm>

#include "runtime/threads/context.h"
#include "runtime/threads/event_queue.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"
#include "strings/string_value.h"

namespace merix::net {

namespace {
std::string Num(long n) {
  return std::to_string(n);
}
}  // namespace

NetSimple::NetSimple() {
  QSERVERCONNECTIONS_ = &queue_;
  QSERVERCONNECTIONS = &queue_;
}

NetSimple::~NetSimple() {
  // An object that ends without Kill still gives back its connection and its event number.
  if (INITALISED_) NetSimple::Kill();
}

// Takes effect once: a second call returns at the top until Kill clears INITALISED_. Open and Send
// refuse to work before it, with error -60.
void NetSimple::Init(long mode) {
  if (INITALISED_) return;
  Log(std::string("Initialising a new ") + (mode != 0 ? "Server" : "Client"), "NetSimple.Init", 0);
  CONNECTION_.MODE = mode;
  SSLCERTIFICATEOPTIONS.SIZE_ = 24884;
  CONNECTION_.SSL_CERTIFICATEOPTIONSPOINTER_ = &SSLCERTIFICATEOPTIONS;
  SSLCERTIFICATEOPTIONS.CAROOTFILE = ".\\CARoot.pem";
  CONNECTION_.NOTIFYTHREAD = USETHISTHREAD != 0 ? USETHISTHREAD : rt::ThreadNumber();
  if (CONNECTION_.NOTIFYTHREAD == rt::ThreadNumber()) (void)rt::ThreadQueue();
  // The events go to the window that owns the object, so that a window opened above it later
  // (a message box) leaves them waiting for it.
  const std::vector<int> windows = rt::WindowsOfThread(static_cast<int>(CONNECTION_.NOTIFYTHREAD));
  CONNECTION_.NOTIFYWINDOW = windows.empty() ? 0 : windows.back();
  SSLMETHOD = -1;
  ASYNCOPENUSE = 1;
  ASYNCOPENTIMEOUT = 1200;
  // Prime has to run while INITALISED_ is still 0, because it takes an event number only then.
  Prime();
  INITALISED_ = 1;
}

// Reserves the event number that TakeEvent later compares with. The process-wide lock is held
// while the number is taken, and a number the object already has is kept.
void NetSimple::Prime() {
  Wait(-60);
  if (!INITALISED_ && CONNECTION_.NOTIFYEVENT == 0) {
    CONNECTION_.NOTIFYEVENT = netio::NetGetUniqueEvent();
    if (CONNECTION_.NOTIFYEVENT == 0)
      Log("Error getting new unique event. None was available.", "NetSimple.Prime", 1);
  }
  Release(-61);
}

// Writes trace lines only. The switches and SSLMETHOD keep their values, and Open still copies
// SSLMETHOD into the connection; the -1 that Init sets gives no line.
void NetSimple::NoteVerificationSwitches() {
  if (SSLCERTIFICATEOPTIONS.DONTVERIFYREMOTECERTIFICATEWITHCAROOT ||
      SSLCERTIFICATEOPTIONS.DONTVERIFYREMOTECERTIFICATECOMMONNAME)
    Trace_(
        "TLS. The remote certificate is verified against the CA roots and the server name "
        "whatever DontVerifyRemoteCertificate... say");
  if (SSLMETHOD >= 0) Trace_("TLS. SSLMethod " + Num(SSLMETHOD) + " - TLS 1.2 is the lowest used");
}

// Checks the object's state, copies its settings into CONNECTION_ and hands that to the engine. A
// return without an error does not always mean connected: with a timeout set, a client is only
// busy opening, and TakeEvent reports the outcome later as kOpened or kOpenFailed. Send is refused
// until then, because OPENFLAG is still 0.
void NetSimple::Open(std::string_view server, std::uint16_t port) {
  Log("self._connection.mode=" + Num(CONNECTION_.MODE) + " server=" + std::string(server) +
          " port=" + Num(port),
      "NetSimple.Open", 0);
  if (!INITALISED_) {
    Log("Error - Open being called before Init.", "NetSimple.Open", 1);
    ERROR = -60;
    WINSOCKERROR = 0;
    SSLERROR = 0;
    ErrorTrap(
        "The NetSimple object's Init() method was not called before the Open() method was called",
        "NetSimple.Open");
    return;
  }
  // An open still under way counts as open here, since CONNECTION_ is in use by it and must not be
  // overwritten with another server and port.
  if (OPENFLAG || ASYNCOPENBUSY) {
    ERROR = -55;
    if (CONNECTION_.MODE != 0)
      ErrorTrap("The Server is already listening on a Port.", "NetSimple.Open");
    else
      ErrorTrap("The client connection could not be opened because the connection was already open",
                "NetSimple.Open");
    return;
  }
  ERROR = 0;
  WINSOCKERROR = 0;
  SSLERROR = 0;
  ASYNCOPENBUSY = 0;
  // The end of an earlier Close may still arrive as an event. By then CONNECTION_ describes the
  // new connection, and ConClosed2 would close it and clear its flags, so the flag makes that late
  // event be skipped. The next Close sets it back to 0.
  if (BETWEENPHASEONEANTWO_) {
    IGNOREPHASETWO_ = 1;
    Log("Setting IgnorePhaseTwo = true. We weren't able to call PhaseTwo Close Down before this "
        "object is being used to open another connection. That's fine the NetKit DLL will clean "
        "up our old connection for us.",
        "NetSimple.Open", 0);
  }
  CONNECTION_.SERVER = std::string(ClipText(server));
  CONNECTION_.PORT = port;
  // The certificate of the previous connection is cleared before the new one starts, so that it
  // cannot be read as belonging to this server.
  if (SSL == 1) {
    netio::ClearRemoteCertificate(SSLCERTIFICATEOPTIONS);
    NoteVerificationSwitches();
  }
  CONNECTION_.SSL = SSL;
  CONNECTION_.SSL_METHOD = SSLMETHOD;
  CONNECTION_.SSL_DONTCONNECTONOPEN = SSLDONTCONNECTONOPEN_;
  // A timeout of 0 stands for an open that finishes inside the call, which the branches at the end
  // of this method rely on when they choose between OPENFLAG and ASYNCOPENBUSY.
  CONNECTION_.ASYNCOPENTIMEOUT = ASYNCOPENUSE ? ASYNCOPENTIMEOUT : 0;
  CONNECTION_.INACTIVETIMEOUT = INACTIVETIMEOUT > 0 ? INACTIVETIMEOUT : 0;

  ERROR = netio::NetSimpleOpen(CONNECTION_);
  // Both flags are still 0 on this path, so the object can be opened again after the trap, or from
  // within it.
  if (ERROR != 0) {
    if (CONNECTION_.MODE != 0) {
      CallErrorTrap_(std::string("Unable to Listen on ") + (CONNECTION_.UDPMODE ? "UDP" : "TCP") +
                         " Port " + Num(port),
                     "NetSimple(Server).Open");
    } else if (SSL == 1 && ERROR == -50) {
      CallErrorTrap_(
          "Could not load the TLS (Transport Layer Security) libraries. (libssl-1_1.dll, "
          "libcrypto-1_1.dll, msvcr120.dll)",
          "NetSimple(Client).Open");
    } else {
      CallErrorTrap_(
          "Unable to Open Connection to " + std::string(ClipText(server)) + ":" + Num(port),
          "NetSimple(Client).Open");
    }
    return;
  }
  // A listening server and a client opened without a timeout are usable at once. A client with a
  // timeout sets only ASYNCOPENBUSY, which TakeEvent clears when the open ends and Abort clears
  // when it is given up.
  if (CONNECTION_.MODE != 0) {
    OPENFLAG = 1;
    UpdateServerConnections_(1);
    SERVERCONNECTIONSCOUNT = 0;
  } else if (CONNECTION_.ASYNCOPENTIMEOUT <= 0) {
    OPENFLAG = 1;
  } else {
    OPENFLAG = 0;
    ASYNCOPENBUSY = 1;
  }
}

void NetSimple::LogSend() {
  if (!LOGGINGON) return;
  Log("Sending to " + (CONNECTION_.MODE != 0 ? PACKET.TOIP : CONNECTION_.SERVER) +
          " Socket = " + Num(CONNECTION_.MODE != 0 ? PACKET.ONSOCKET : CONNECTION_.SOCKET) +
          " Port = " + Num(CONNECTION_.PORT) + " BinDataLen = " + Num(PACKET.BINDATALEN),
      "NetSimple.Send", 0);
  if (LOGDATABYTES > 0 && PACKET.BINDATALEN > 0) {
    // Logs no more than the packet holds: with LOGDATABYTES 100 and 40 bytes of data, 40 are shown
    // and the closing bracket has no dots after it.
    const long n = std::min(LOGDATABYTES, PACKET.BINDATALEN);
    const std::string_view data = PACKET.Data();
    Log("First " + Num(n) + " bytes of Data = [" +
            std::string(data.substr(0, static_cast<std::size_t>(n))) +
            (PACKET.BINDATALEN > n ? "]..." : "]"),
        "NetSimple.Send", 0);
  }
}

// Send's common exit for a packet it will not pass to the engine. Send has already set
// WINSOCKERROR and SSLERROR to 0, so the report carries only the number given here.
void NetSimple::Refuse(long error, std::string_view text) {
  ERROR = error;
  CallErrorTrap_(text, "NetSimple.Send");
}

// Sends what the caller has put in PACKET. A client's destination comes from CONNECTION_, while a
// server must also name the receiver in the packet: TOIP with ONSOCKET for TCP, TOIP with
// UDPTOPORT for UDP. The checks run before the engine is called, and the first that fails decides
// the error number.
void NetSimple::Send() {
  if (!INITALISED_) {
    Log("Error - Open being called before Init.", "NetSimple.Send", 1);
    ERROR = -60;
    ErrorTrap(
        "The NetSimple object's Init() method was not called before the Open() method was called",
        "NetSimple.Send");
    return;
  }
  LogSend();
  ERROR = 0;
  WINSOCKERROR = 0;
  SSLERROR = 0;
  const bool server = CONNECTION_.MODE != 0;
  if (!PACKET.SHAREDMEMORY && PACKET.BINDATALEN > netio::kMaxBinData)
    return Refuse(-4,
                  "Trying to send too much data in self.packet.binData and self.packet.binDataLen");
  if (!OPENFLAG && !CONNECTION_.UDPMODE)
    return Refuse(-36, "The connection is not open and therefore the data can not be sent.");
  if (PACKET.BINDATALEN <= 0) return Refuse(-4, "Data length is less than or equal to zero");
  if (!server && (CONNECTION_.SERVER.empty() || CONNECTION_.PORT == 0))
    return Refuse(-33,
                  "Hostname or Port are not set to anything. (You must call self.open first).");
  if (server && CONNECTION_.UDPMODE && (PACKET.TOIP.empty() || PACKET.UDPTOPORT == 0))
    return Refuse(-33,
                  "Hostname or Port are not set to anything. (You must set self.packet.ToIp and "
                  "UDPToPort)");
  if (server && !CONNECTION_.UDPMODE && (PACKET.TOIP.empty() || PACKET.ONSOCKET == 0))
    return Refuse(-33,
                  "Hostname or Socket are not set to anything. (You must set self.packet.ToIp and "
                  "OnSocket)");
  ERROR = netio::NetSimpleSend(CONNECTION_, PACKET);
  if (ERROR == 0) return;
  // Error -34 means that the connection is gone, so a client is no longer open. On a server it
  // concerns one peer, and OPENFLAG stays because it stands for the listening port.
  if (!server && ERROR == -34) OPENFLAG = 0;
  // Here the caller gets no trap and has to look at ERROR, which still holds -34.
  if (ERROR == -34 && DONTERRORTRAPINSENDIFCONNECTIONCLOSED) {
    Log("While trying to send data, we discover the connection has been closed down. The "
        "programmer has chosen to handle the error himself.",
        "NetSimple.Send", 0);
    return;
  }
  CallErrorTrap_("Error sending data", "NetSimple.Send");
}

// Cuts the text into pieces that fit BINDATA and calls Send for each: a text of two and a half
// times kMaxBinData goes out as two full pieces and a half one. Empty text never enters the loop,
// so it sends nothing and raises no error. PACKET is overwritten by each piece.
void NetSimple::SendString(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); at += netio::kMaxBinData) {
    const std::string_view part = text.substr(at, netio::kMaxBinData);
    std::copy(part.begin(), part.end(), PACKET.BINDATA.begin());
    PACKET.SHAREDMEMORY = nullptr;
    PACKET.BINDATALEN = static_cast<long>(part.size());
    Send();
  }
}

void NetSimple::SendStringValue(const strings::StringValue& value) {
  SendString(value.GetValuePtr());
}

// ---- notifications ----

void NetSimple::TakeEvent(const rt::Event& event) {
  // The object answers to three codes: its event number for a packet to fetch, the number plus 1
  // for a close by the remote side, and the number plus 2 for the second phase of a close. A
  // number of 0 means that Init has not run or Kill has, and events are then ignored.
  const long e = CONNECTION_.NOTIFYEVENT;
  if (e == 0) return;
  if (event.code == e) {
    const long received = netio::NetSimpleReceive(CONNECTION_, PACKET);
    ERROR = PACKET.NETERROR;
    WINSOCKERROR = PACKET.WINSOCKERROR;
    SSLERROR = PACKET.SSLERROR;
    if (received == -13) {
      Log("Attention. This is not normally a problem. The DLL could not find a packet matching "
          "this connection.",
          "NetSimple.TakeEvent", 0);
      return;
    }
    // What failed in TLS goes to the trace, whatever code the packet's type gives the failure
    // (a failed open stays -53); SSLERROR carries its number to the report.
    if (SSLERROR != 0)
      Trace_("NetSimple.TakeEvent TLS failure " + Num(SSLERROR) + ": " +
             netio::TlsReasonText(SSLERROR) + " (" + CONNECTION_.SERVER + ":" +
             Num(CONNECTION_.PORT) + ")");
    // A packet may carry only a lower-level error, so ERROR gets a general code for it. TLS is
    // tested first and wins when both numbers are set; ConClosed1 relies on the -92 to recognise a
    // failed certificate.
    if (ERROR == 0) {
      if (SSLERROR != 0)
        ERROR = -92;
      else if (WINSOCKERROR != 0)
        ERROR = -91;
    }
    if (received != 0) {
      ERROR = received;
      CallErrorTrap_("An error occurred while trying receive data", "NetSimple.TakeEvent");
      return;
    }
    switch (PACKET.PACKETTYPE) {
      // All three kinds end in Process, which can tell them apart by PACKET.PACKETTYPE. A new
      // client is counted first, so Process already sees it in SERVERCONNECTIONSCOUNT.
      case netio::packet::kClientConnected:
      case netio::packet::kData:
      case netio::packet::kIdle:
        if (PACKET.PACKETTYPE == netio::packet::kClientConnected) {
          UpdateServerConnections_(0);
          ++SERVERCONNECTIONSCOUNT;
          if (SSL == 1) {
            long closing = 0;
            GetRemoteCertificate_(PACKET.ONSOCKET, PACKET.SOCKID, closing);
          }
        }
        Process();
        return;
      case netio::packet::kNoConnection:
        Log("PacketType -> No Connection!! Warning!", "NetSimple.TakeEvent", 0);
        return;
      case netio::packet::kClosedRemotely:
        ConClosed1();
        return;
      case netio::packet::kClosePhaseTwo:
        ConClosed2();
        return;
      case netio::packet::kOpened: {
        OPENFLAG = 1;
        ASYNCOPENBUSY = 0;
        // A connection that has just become secure (opened over TLS, or switched) has its
        // certificate's name checked before anything of it reaches Process.
        const bool secure =
            (SSL == 1 && SSLDONTCONNECTONOPEN_ == 0) || netio::NetSimpleIsSecure(CONNECTION_);
        if (secure && CONNECTION_.MODE == 0 && VerifyCommonName_() == 1) return;
        Process();
        return;
      }
      case netio::packet::kOpenFailed:
        // The general codes become -53, "could not open", while a more exact code from the packet
        // is kept: -92 turns into -53, but -50 stays -50.
        if (ERROR == 0 || ERROR == -91 || ERROR == -92) ERROR = -53;
        // The flags fall before the trap is called, so an ErrorTrap override that looks at them
        // finds nothing to abort and one that opens again is not refused with -55.
        OPENFLAG = 0;
        ASYNCOPENBUSY = 0;
        netio::NetSimpleClose(CONNECTION_, PACKET.ONSOCKET, PACKET.SOCKID, 2);
        CallErrorTrap_("The requested connection to " + CONNECTION_.SERVER +
                           " could not be opened. The Open command timed out or failed to connect",
                       "NetSimple.TakeEvent");
        return;
      default:
        Log("Error. PacketType -> Unknown = " + Num(PACKET.PACKETTYPE), "NetSimple.TakeEvent", 0);
        return;
    }
  }
  if (event.code == e + 1) {
    Log("Received a message+1 ConClose(1) (Remote)", "NetSimple.TakeEvent", 0);
    ConClosed1();
    return;
  }
  if (event.code == e + 2) {
    if (IGNOREPHASETWO_) {
      Log("Attention. 2nd Phase NOT Called! The Connection property has changed, since calling "
          "Phase One. Can't call Phase Two, the DLL will clear up in 5 minutes.",
          "NetSimple.TakeEvent.Message+2", 0);
      return;
    }
    netio::NetSimpleClose(CONNECTION_, 0, 0, 2);
  }
}

// Handles a close that came from the other side. It normally ends in ConnectionClosed, but a
// certificate failure during a client's open is reported through the error trap instead, because
// from the caller's view that connection never existed.
void NetSimple::ConClosed1() {
  const char* label = "NetSimple.TakeEvent.ConClosed1";
  const bool server = CONNECTION_.MODE != 0;
  if (SSL == 1 && ERROR == -92 && SSLERROR == netio::err::kTlsVerifyFailedReason) {
    Log("The Remote SSL Certificate did not verify against the specified CA Root Certificate(s). "
        "on Socket = " +
            Num(PACKET.ONSOCKET) + " SockID = " + Num(PACKET.SOCKID),
        label, 0);
    // OPENFLAG 0 with ASYNCOPENBUSY 1 means that the open has not finished yet. A failure after
    // that point falls through to the ordinary close below.
    if (!server && OPENFLAG == 0 && ASYNCOPENBUSY == 1) {
      Log("Remote SSL Certificate Failed Verify - Will follow up with Async Open Failed", label, 0);
      netio::NetSimpleClose(CONNECTION_, PACKET.ONSOCKET, PACKET.SOCKID, 2);
      OPENFLAG = 0;
      ASYNCOPENBUSY = 0;
      CallErrorTrap_(
          "The remote server secure certificate verification failed, and so the connection was "
          "not opened",
          "NetSimple.TakeEvent");
      return;
    }
    Log("Remote SSL Certificate Failed Verify - Will follow up with Connection Closed (after "
        "failed Secure certificate verification)",
        label, 0);
  }
  netio::NetSimpleClose(CONNECTION_, PACKET.ONSOCKET, PACKET.SOCKID, 2);
  if (server) {
    UpdateServerConnections_(0);
    SERVERCONNECTIONSCOUNT = std::max(0L, SERVERCONNECTIONSCOUNT - 1);
  } else {
    OPENFLAG = 0;
    ASYNCOPENBUSY = 0;
  }
  Log(std::string(server ? "The Server connection on Socket = "
                         : "The client connection on Socket = ") +
          Num(PACKET.ONSOCKET) + " SockID = " + Num(PACKET.SOCKID) +
          " has been closed remotely. Will call NetSimpleConnectClose and then the" +
          " ConnectionClosed() method.",
      label, 0);
  // Called last, when the flags and the connection count already show the close, so that the
  // handler can open a new connection from here.
  ConnectionClosed();
}

// Finishes what Close began. It is skipped when Open has reused the object since, as clearing the
// flags would then mark the new connection as closed.
void NetSimple::ConClosed2() {
  if (IGNOREPHASETWO_) {
    Log("Attention. 2nd Phase NOT Called! The Connection property has changed, since calling "
        "Phase One. Can't call Phase Two, the DLL will clear up in 5 minutes.",
        "NetSimple.TakeEvent.ConClosed2", 0);
    return;
  }
  netio::NetSimpleClose(CONNECTION_, PACKET.ONSOCKET, PACKET.SOCKID, 2);
  if (CONNECTION_.MODE != 0) {
    UpdateServerConnections_(0);
  } else {
    OPENFLAG = 0;
    ASYNCOPENBUSY = 0;
  }
}

// ---- closing ----

void NetSimple::Close() {
  ERROR = 0;
  WINSOCKERROR = 0;
  SSLERROR = 0;
  if (!OPENFLAG) {
    Log("Warning. Socket not open. Can not close", "NetSimple.Close", 0);
    return;
  }
  // Only the first phase of closing; ConClosed2 or the plus-2 event does the rest. The flags
  // record that it is pending, and OPENFLAG drops at once, so Send refuses further data and a new
  // Open is accepted even before the second phase.
  ERROR = netio::NetSimpleClose(CONNECTION_, 0, 0, 1);
  BETWEENPHASEONEANTWO_ = 1;
  IGNOREPHASETWO_ = 0;
  OPENFLAG = 0;
  if (ERROR != 0) {
    CallErrorTrap_("Unable to Close connection", "NetSimple.Close");
  } else if (CONNECTION_.MODE != 0) {
    UpdateServerConnections_(1);
    SERVERCONNECTIONSCOUNT = 0;
  }
}

// Ends the connection in one step, without the pending second phase that Close leaves behind. It
// also starts by clearing the three error numbers, so a caller that needs them must read them
// before aborting; ERRORSTRING keeps the text.
void NetSimple::Abort() {
  ERROR = 0;
  WINSOCKERROR = 0;
  SSLERROR = 0;
  // Unlike Close, this also gives up a client's open that is still under way.
  if (!OPENFLAG && !(CONNECTION_.MODE == 0 && ASYNCOPENBUSY)) {
    Log("Warning. Socket not open. Can not abort", "NetSimple.Abort", 0);
    return;
  }
  ERROR = netio::NetSimpleClose(CONNECTION_, 0, 0, -1);
  OPENFLAG = 0;
  ASYNCOPENBUSY = 0;
  if (ERROR != 0) {
    CallErrorTrap_("Unable to Abort (Close) connection", "NetSimple.Abort");
  } else if (CONNECTION_.MODE != 0) {
    UpdateServerConnections_(1);
    SERVERCONNECTIONSCOUNT = 0;
  }
}

void NetSimple::CloseServerConnection(long socket, long sockid) {
  EndServerConnection(socket, sockid, 1, "Unable to Close connection",
                      "NetSimple.CloseServerConnection");
}

void NetSimple::AbortServerConnection(long socket, long sockid) {
  EndServerConnection(socket, sockid, -1, "Unable to Abort connection",
                      "NetSimple.AbortServerConnection");
}

// Ends a single client of a server, chosen by socket and sockid; `how` is 1 for a close and -1 for
// an abort. OPENFLAG is left alone because the port goes on listening, and the count drops by one
// but not below 0, since ConClosed1 lowers it too.
void NetSimple::EndServerConnection(long socket, long sockid, long how, std::string_view failure,
                                    std::string_view label) {
  ERROR = 0;
  WINSOCKERROR = 0;
  SSLERROR = 0;
  if (!OPENFLAG) return;
  ERROR = netio::NetSimpleClose(CONNECTION_, socket, sockid, how);
  if (ERROR != 0) {
    CallErrorTrap_(failure, label);
    return;
  }
  UpdateServerConnections_(0);
  SERVERCONNECTIONSCOUNT = std::max(0L, SERVERCONNECTIONSCOUNT - 1);
}

void NetSimple::PartiallyCloseServer() {
  ERROR = 0;
  WINSOCKERROR = 0;
  SSLERROR = 0;
  if (CONNECTION_.MODE == 0) {
    if (LOGGINGON)
      Log("Warning. This method can only be called on a Server Listening Port. Socket = " +
              Num(CONNECTION_.SOCKET) + " SockID = " + Num(CONNECTION_.SOCKID),
          "NetSimple.PartiallyCloseServer", 0);
    return;
  }
  if (!OPENFLAG) {
    if (LOGGINGON)
      Log("Warning. Socket not open. Can not close", "NetSimple.PartiallyCloseServer", 0);
    return;
  }
  // OPENFLAG and the connection count stay as they are, so Send and a later full Close still pass
  // their checks.
  ERROR = netio::NetSimpleClose(CONNECTION_, 0, 0, 3);
  if (ERROR != 0)
    CallErrorTrap_("Unable to Partially Close connection", "NetSimple.PartiallyCloseServer");
}

// Connections end first, while the event number is still the object's own, and only then is the
// number given back. With NOTIFYEVENT at 0, TakeEvent ignores events that arrive late and a new
// Init takes a fresh number.
long NetSimple::Kill() {
  if (OPENFLAG == 1) Close();
  if (ASYNCOPENBUSY) Abort();
  netio::NetFreeUniqueEvent(CONNECTION_.NOTIFYEVENT);
  CONNECTION_.NOTIFYEVENT = 0;
  CONNECTION_.NOTIFYTHREAD = 0;
  if (QSERVERCONNECTIONS_) {
    QSERVERCONNECTIONS_->clear();
    QSERVERCONNECTIONS_ = nullptr;
    QSERVERCONNECTIONS = nullptr;
  }
  INITALISED_ = 0;
  return 0;
}

// ---- errors ----

void NetSimple::CallErrorTrap_(std::string_view text, std::string_view function) {
  // The error fields must be set before this call, because InterpretError reads them. The
  // 255-character cut affects only the log line below; ErrorTrap gets the plain text and
  // interprets the numbers again by itself.
  std::string interpreted = InterpretError();
  if (interpreted.size() > 255) interpreted.resize(255);
  std::string line = "Error = " + Num(ERROR) + " = " + std::string(ClipText(text));
  if (ERROR != 0) line += " : " + std::string(ClipText(interpreted));
  line += " Function = " + std::string(ClipText(function)) +
          " Server = " + std::string(ClipText(CONNECTION_.SERVER)) +
          " Port = " + Num(CONNECTION_.PORT);
  Log(line, "NetSimple._CallErrorTrap", 1);
  ErrorTrap(text, function);
}

void NetSimple::ErrorTrap(std::string_view text, std::string_view function) {
  const std::string t(ClipText(text));
  const std::string f(ClipText(function));
  // Goes straight to Trace_, so a trapped error leaves a line even when the logging switches are
  // off.
  Trace_("NetSimple.ErrorTrap " + Num(ERROR) + " " + t + " " + f);
  std::string m = InterpretError();
  ERRORSTRING = ERROR == 0
                    ? t + "."
                    : t + "." + " The error number was " + Num(ERROR) + " which means " + m + ".";
  // Why a secure connection failed, for the user; the codes above stay as they were.
  const std::string cause = TlsFailureCause_();
  if (!cause.empty()) ERRORSTRING += " Causa: " + cause + ".";
  // For these codes the WinSock and TLS numbers are added to the explanation. ERRORSTRING is
  // already built by now, so they appear in the log line and the message box but not in it.
  if (ERROR == 0 || ERROR == -53 || (ERROR >= -91 && ERROR <= -61)) {
    if (WINSOCKERROR != 0)
      m += " - [WinSock Error = " + Num(WINSOCKERROR) + " : " + netio::NetErrorStr(WINSOCKERROR) +
           "]";
    if (SSLERROR != 0) m += " - [SSL Error = " + Num(SSLERROR) + "]";
  }
  const std::string line = "Error = " + Num(ERROR) + " = " + t + " : " + m +
                           (cause.empty() ? "" : " Causa: " + cause + ".") + " Function = " + f +
                           " Server = " + CONNECTION_.SERVER + " Port = " + Num(CONNECTION_.PORT);
  // Suppressing removes only the message box: the trace line, ERRORSTRING and the log line are
  // still produced, so a caller without a user in front of it can read the failure there.
  if (SUPPRESSERRORMSG) {
    Log("<no display> " + line, "NetSimple.ErrorTrap", 1);
    return;
  }
  Log(line, "NetSimple.ErrorTrap", 1);
  std::string message = "A network communication error has occurred.||Error = " + t + ".";
  if (ERROR != 0) message += "||The error number was " + Num(ERROR) + " which means " + m + ".";
  if (!cause.empty()) message += "||Causa: " + cause + ".";
  message += "||Error occurred in function " + f;
  rt::Message(message, "NetKit Object Error", rt::kIconAsterisk, rt::button::Ok);
}

}  // namespace merix::net
