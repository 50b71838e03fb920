// The SMTP dialogue of NetEmailSend, one command per server reply:
//
//   71 welcome 220    -> EHLO (84 for STARTTLS, 79 for AUTH) or HELO (73)
//   84 EHLO 250       -> STARTTLS (85); 85 220 -> the switch to TLS (86); opened -> EHLO/HELO
//   79 EHLO 250       -> AUTH LOGIN (80); 80 334 -> user (81); 81 334 -> password (73)
//   73 HELO/AUTH/RSET -> MAIL FROM (74), or idle (72) with nothing queued
//   74/75 250, 251    -> RCPT TO for each To, CC and Bcc address (75), then DATA (76)
//   76 354            -> the message, dot-stuffed, in chunks of 8192 bytes, and "." (77)
//   77 250            -> MessageSent, then RSET for the next mail or QUIT
//
// A reply goes in, a step comes out: OnData puts the reply together from PACKET, ReadReply reads
// its code, Transition decides the SmtpStep (the command's bytes and the state that waits for the
// answer, or the end the reply leads to) from the state and the reply alone, and Apply carries it
// out through the object's properties (STATE_, PACKET, Send).
//
// Replies split over several packets, and multi-line replies, are put together before they are
// read. A reply that has begun must end within the idle time (INACTIVETIMEOUT), however its bytes
// trickle in; one longer than the packet it is read from is refused, never cut and read. The
// password goes only over TLS unless ALLOWPLAINTEXTAUTH says otherwise, and no log line shows
// either AUTH line.
#include <algorithm>

#include "net/mail/net_email_send.h"
#include "net/mail/send_text.h"

namespace merix::net {

namespace {

constexpr long kCapacity = netio::kMaxBinData;
constexpr std::size_t kChunk = 8192;
// The codes of the two reasons to stop a dialogue: the settings leave no way to send the
// password ("the object requires more properties"), and a reply too long for its packet
// ("invalid string size").
constexpr long kNeedsTls = -37;
constexpr long kReplyTooLong = -42;

bool Is(long code, std::initializer_list<long> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

SmtpReply ReadReply(std::string_view data) {
  SmtpReply reply;
  // A code is three digits; anything else is none (a reply cut to "25" is not a 250).
  if (data.size() >= 3 && std::all_of(data.begin(), data.begin() + 3, IsDigit)) {
    for (char c : data.substr(0, 3)) reply.code = reply.code * 10 + (c - '0');
  }
  if (data.size() > 3) reply.text = std::string(data.substr(3, 255));
  // The text of the first line only, for the messages.
  const std::size_t end = reply.text.find("\r\n");
  if (end != std::string::npos) reply.text.resize(end);
  return reply;
}

std::string StuffDots(std::string_view piece, char last, char before_last) {
  std::string out;
  if (piece.empty()) return out;
  out.reserve(piece.size() + piece.size() / 64 + 2);
  std::size_t i = 0;
  if (before_last == '\r' && last == '\n' && piece.front() == '.') out += '.';
  if (last == '\r' && piece.size() >= 2 && piece[0] == '\n' && piece[1] == '.') {
    out += "\n.";
    i = 1;
  }
  for (; i < piece.size(); ++i) {
    out += piece[i];
    if (piece[i] == '\n' && i >= 1 && piece[i - 1] == '\r' && i + 1 < piece.size() &&
        piece[i + 1] == '.')
      out += '.';
  }
  return out;
}

std::vector<std::string> MessageData(std::string_view message, std::size_t piece_size) {
  std::vector<std::string> pieces;
  char last = ' ', before_last = ' ';
  for (std::size_t at = 0; at < message.size(); at += piece_size) {
    std::string piece = StuffDots(message.substr(at, piece_size), last, before_last);
    if (piece.size() >= 2) {
      before_last = piece[piece.size() - 2];
      last = piece.back();
    } else {
      before_last = last;
      last = piece.back();
    }
    pieces.push_back(std::move(piece));
  }
  pieces.emplace_back("\r\n.\r\n");
  return pieces;
}

bool NetEmailSend::HasCredentials() const {
  return !AUTHUSER.Empty() || !AUTHPASSWORD.Empty();
}

// ---- connection ----

void NetEmailSend::TryOpen_() {
  if (ASYNCOPENBUSY) {
    Log("The connection is currently being opened asynchronously, we will just wait for it to "
        "work or fail.",
        SendLabel("_TryOpen"), 0);
    return;
  }
  Open(SERVER, PORT);
  if (ASYNCOPENUSE) return;
  if (OPENFLAG) {
    STATE_ = smtp::kWaitWelcome;
    return;
  }
  ERROR = -39;
  WINSOCKERROR = 0;
  SSLERROR = 0;
  STATE_ = smtp::kNotConnected;
  HideProgress();
}

void NetEmailSend::Open(std::string_view server, std::uint16_t port) {
  Log("Trying to open connection to remote " + SERVERDESC_.Text() + " Server", SendLabel("Open"),
      0);
  MESSAGESSENTONCURRENTCONNECTION_ = 0;
  SERVERREPLYBUFFERLEN_ = 0;
  SERVERREPLYBUFFER_.clear();
  quit_sent_ = false;
  reply_deadline_ = false;
  NetEmail::Open(server, port);
}

void NetEmailSend::Close() {
  Log("Trying to close connection to the remote " + SERVERDESC_.Text() + " Server",
      SendLabel("Close"), 0);
  NetEmail::Close();
  MESSAGESSENTONCURRENTCONNECTION_ = 0;
  STATE_ = smtp::kNotConnected;
}

void NetEmailSend::Abort() {
  Log("Aborting connection to " + SERVERDESC_.Text() + " Server", SendLabel("Abort"), 0);
  NetSimple::Abort();
  MESSAGESSENTONCURRENTCONNECTION_ = 0;
  STATE_ = smtp::kNotConnected;
}

// ---- events ----

void NetEmailSend::Process() {
  switch (PACKET.PACKETTYPE) {
    case netio::packet::kIdle: {
      if (STATE_ == smtp::kNotConnected && (!DATAQUEUE || DATAQUEUE->empty())) {
        // Every mail has gone and QUIT was sent: a server that does not answer it is left.
        Abort();
        return;
      }
      if (reply_deadline_) {
        reply_deadline_ = false;
        Log("A reply that began " + std::to_string(CONNECTION_.INACTIVETIMEOUT / 100) +
                " seconds ago has not ended.",
            SendLabel("Process"), 1);
      }
      Log("Received Idle Warning. Will abort connection.", SendLabel("Process"), 1);
      ERROR = -57;
      WINSOCKERROR = 0;
      SSLERROR = 0;
      MessageRejected(0, "Idle Timeout - Warning connection has been idle for more than " +
                             std::to_string(CONNECTION_.INACTIVETIMEOUT / 100) +
                             " seconds. Connection will be closed");
      return;
    }
    case netio::packet::kOpened:
      ProcessOpen_();
      return;
    case netio::packet::kData:
      OnData();
      return;
    default:
      return;
  }
}

void NetEmailSend::ProcessOpen_() {
  const std::string where = CONNECTION_.SERVER + ":" + std::to_string(CONNECTION_.PORT);
  if (STATE_ == smtp::kSwitchingToSsl && SSL == 1) {
    Log("The connection successfully switched to SSL mode (" + where + ")",
        SendLabel("_ProcessOpen"), 0);
    // Nothing kept from the plain-text part of the connection joins a reply over TLS, nor
    // times one.
    SERVERREPLYBUFFER_.clear();
    SERVERREPLYBUFFERLEN_ = 0;
    StopReplyDeadline();
    if (VerifyCommonName_() != 0) return;
    Apply(Greeting(false), {});
    return;
  }
  Log("The connection opened to " + where +
          " The EmailSend will wait for the Welcome message from the Server.",
      SendLabel("_ProcessOpen"), 0);
  STATE_ = smtp::kWaitWelcome;
}

void NetEmailSend::OnData() {
  Log("Received Data from the remote " + SERVERDESC_.Text() + " Server", SendLabel("Process"), 0);
  if (!AssembleReply()) {
    if (SERVERREPLYBUFFERLEN_ > 0) StartReplyDeadline();
    return;
  }
  StopReplyDeadline();
  if (ERROR != 0) {
    ERRORSTATUS_ = 1;
    AFTERERRORACTION_ = 1;
    ReportProcessError("Error reading data from the remote " + SERVERDESC_.Text() + " Server");
    return;
  }
  const SmtpReply reply = ReadReply(PACKET.Data());
  if (STATE_ == smtp::kConnectedAndIdle) {
    if (!DATAQUEUE || DATAQUEUE->empty()) return;
    STATE_ = smtp::kHeloSent;
  }
  Log("<-- Data : " + std::to_string(reply.code) + " [" + std::string(ClipText(reply.text)) + "]",
      SendLabel("Process"), 0);
  Apply(Transition(STATE_, reply), reply);
}

// True when PACKET holds a whole reply (with what was kept before it); false when the bytes
// were kept for the next packet.
bool NetEmailSend::AssembleReply() {
  const std::string_view data = PACKET.Data();
  const bool whole_line = PACKET.BINDATALEN > 1 && data.ends_with("\r\n");
  // What is held and what came must fit the packet the reply is read from, with room left for
  // the line end when it has not come yet.
  const long total = std::max(SERVERREPLYBUFFERLEN_, 0L) + PACKET.BINDATALEN;
  if (total > kCapacity || (!whole_line && total == kCapacity)) {
    ReplyTooLong();
    return false;
  }
  if (!whole_line) {
    Log("Warning. We Received Data from the remote " + SERVERDESC_.Text() +
            " Server - but did not receive a whole line. Will store the line in the buffer",
        SendLabel("Process"), 1);
    BufferData_();
    return false;
  }
  if (SERVERREPLYBUFFERLEN_ > 0) GetBufferedData_();
  const std::string_view reply = PACKET.Data();
  if (reply.size() > 3 && reply[3] == '-') {
    std::size_t line = 0;
    while (true) {
      const std::size_t end = reply.find("\r\n", line);
      if (line + 3 < reply.size() && reply[line + 3] != '-') break;
      if (end == std::string_view::npos || end + 2 >= reply.size() || end + 5 >= reply.size()) {
        if (reply.size() >= static_cast<std::size_t>(kCapacity)) {
          // Held bytes this long leave no room for the rest: the reply could never end, and
          // every reply after it would be swallowed.
          ReplyTooLong();
          return false;
        }
        Log("Warning. We Received **MultiLine** Data from the remote " + SERVERDESC_.Text() +
                " Server - but did not receive a whole set of lines. Will store the data in the "
                "buffer",
            SendLabel("Process"), 1);
        SERVERREPLYBUFFER_.assign(reply);
        SERVERREPLYBUFFERLEN_ = static_cast<long>(reply.size());
        return false;
      }
      line = end + 2;
    }
  }
  return true;
}

void NetEmailSend::ReplyTooLong() {
  SERVERREPLYBUFFER_.clear();
  SERVERREPLYBUFFERLEN_ = 0;
  StopReplyDeadline();
  StopDialogue(kReplyTooLong, "La respuesta del servidor " + SERVERDESC_.Text() + " no cabe en " +
                                  std::to_string(kCapacity) +
                                  " bytes: no se puede leer entera y la conexión se cierra.");
}

void NetEmailSend::StartReplyDeadline() {
  if (reply_deadline_ || CONNECTION_.INACTIVETIMEOUT <= 0) return;
  reply_deadline_ = netio::NetSimpleSetDeadline(CONNECTION_, CONNECTION_.INACTIVETIMEOUT) == 0;
}

void NetEmailSend::StopReplyDeadline() {
  if (!reply_deadline_) return;
  reply_deadline_ = false;
  netio::NetSimpleSetDeadline(CONNECTION_, 0);
}

void NetEmailSend::SendCommand(std::string_view command, std::string_view shown) {
  SetPacketData(command, static_cast<long>(command.size()));
  if (PACKET.BINDATALEN > 0) {
    const std::string_view logged = shown.empty() ? ClipText(command) : shown;
    Log("Sending --> [" + std::string(ClipText(logged)) + "]", SendLabel("Process"), 0);
  }
  Send();
}

// ---- the transition table ----

// The reply's step from the state alone; nothing is sent and no member changes here.
SmtpStep NetEmailSend::Transition(long state, const SmtpReply& reply) {
  using Kind = SmtpStep::Kind;
  const long code = reply.code;
  switch (state) {
    case smtp::kNotConnected:
      return SmtpStep::Of(code == 221 ? Kind::kClose : Kind::kFatal, state);
    case smtp::kWaitWelcome:
      if (code != 220) return SmtpStep::Of(Kind::kFatal, state);
      return Greeting(SECUREEMAILSTARTTLS == 1);
    case smtp::kHeloSent:
      if (!(code == 250 || (HasCredentials() && code == 235)))
        return SmtpStep::Of(Kind::kFatal, state);
      if (!DATAQUEUE || DATAQUEUE->empty())
        return SmtpStep::Of(Kind::kNone, smtp::kConnectedAndIdle);
      return MailFrom();
    case smtp::kMailFromSent:
    case smtp::kRcptToSent:
      if (!Is(code, {250, 251})) return SmtpStep::Of(Kind::kRejected, state);
      return NextRecipient(LISTWHICH2_, LISTINDEX2_);
    case smtp::kDataSent:
      if (code != 354) return SmtpStep::Of(Kind::kRejected, state);
      return SmtpStep::Of(Kind::kSendMessage, smtp::kMessageSent);
    case smtp::kMessageSent:
      return SmtpStep::Of(code == 250 ? Kind::kAccepted : Kind::kRejected, state);
    case smtp::kEhloSentForAuth:
      if (code != 250) return SmtpStep::Of(Kind::kFatal, state);
      return Login();
    case smtp::kAuthLoginSent:
      if (code != 334) return SmtpStep::Of(Kind::kFatal, state);
      return SmtpStep::Command(smtp::kAuthUserSent, NetBase64Encode(AUTHUSER.Text(), 0) + "\r\n",
                               "****");
    case smtp::kAuthUserSent:
      if (code != 334) return SmtpStep::Of(Kind::kFatal, state);
      return SmtpStep::Command(smtp::kHeloSent, NetBase64Encode(AUTHPASSWORD.Text(), 0) + "\r\n",
                               "****");
    case smtp::kEhloSentForTls:
      if (code != 250) return SmtpStep::Of(Kind::kFatal, state);
      return SmtpStep::Command(smtp::kStartTlsSent, "STARTTLS\r\n");
    case smtp::kStartTlsSent:
      if (code != 220) return SmtpStep::Of(Kind::kFatal, state);
      return SmtpStep::Of(Kind::kSwitchToTls, smtp::kSwitchingToSsl);
    default:
      return SmtpStep::Of(Kind::kUnknownState, state);
  }
}

// After the welcome, or after the switch to TLS: EHLO when STARTTLS or AUTH follows, else HELO.
SmtpStep NetEmailSend::Greeting(bool starttls) const {
  if (starttls) return SmtpStep::Command(smtp::kEhloSentForTls, "EHLO " + HELO.Text() + "\r\n");
  if (HasCredentials())
    return SmtpStep::Command(smtp::kEhloSentForAuth, "EHLO " + HELO.Text() + "\r\n");
  return SmtpStep::Command(smtp::kHeloSent, "HELO " + HELO.Text() + "\r\n");
}

// AUTH LOGIN only over TLS, unless the object allows it in plain text.
SmtpStep NetEmailSend::Login() const {
  if (!netio::NetSimpleIsSecure(CONNECTION_) && ALLOWPLAINTEXTAUTH == 0)
    return SmtpStep::Of(SmtpStep::Kind::kNeedsTls, STATE_);
  return SmtpStep::Command(smtp::kAuthLoginSent, "AUTH LOGIN\r\n");
}

SmtpStep NetEmailSend::MailFrom() {
  std::string name, address;
  SmtpStep step = SmtpStep::Of(SmtpStep::Kind::kBadSender, STATE_);
  if (GetAddressFromList(DATAQUEUE->front().FROM, 1, name, address) != 0)
    step = SmtpStep::Command(smtp::kMailFromSent, "MAIL FROM: <" + address + ">\r\n");
  step.recipient_list = 0;
  step.recipient_index = 0;
  return step;
}

// The RCPT TO after the address at `index` of list `list`, or DATA when the lists are done.
SmtpStep NetEmailSend::NextRecipient(long list, long index) {
  const DataQueueRecord& mail = DATAQUEUE->front();
  const std::string_view lists[] = {mail.TOLIST, mail.CCLIST, mail.BCCLIST};
  SmtpStep step = SmtpStep::Command(smtp::kDataSent, "DATA\r\n");
  while (list <= 2) {
    ++index;
    std::string name, address;
    if (GetAddressFromList(lists[list], index, name, address) != 0) {
      step = SmtpStep::Command(smtp::kRcptToSent, "RCPT TO: <" + address + ">\r\n");
      break;
    }
    index = 0;
    ++list;
  }
  step.recipient_list = list;
  step.recipient_index = index;
  return step;
}

// The step carried out through the object's properties; `reply` is what the errors report.
void NetEmailSend::Apply(const SmtpStep& step, const SmtpReply& reply) {
  using Kind = SmtpStep::Kind;
  if (step.recipient_list >= 0) {
    LISTWHICH2_ = step.recipient_list;
    LISTINDEX2_ = step.recipient_index;
  }
  switch (step.kind) {
    case Kind::kNone:
      STATE_ = step.next_state;
      return;
    case Kind::kSend:
      STATE_ = step.next_state;
      SendCommand(step.command, step.shown);
      return;
    case Kind::kSendMessage: {
      STATE_ = step.next_state;
      // The message stays in its record while it is sent: an error on the way may drop it.
      const DataQueueRecord& mail = DATAQUEUE->front();
      const long length = mail.WHOLEMESSAGELEN;
      SendMessageData(std::string(mail.WHOLEMESSAGE), length);
      return;
    }
    case Kind::kSwitchToTls:
      STATE_ = step.next_state;
      // Plain bytes kept from before the switch never join the first reply over TLS.
      SERVERREPLYBUFFER_.clear();
      SERVERREPLYBUFFERLEN_ = 0;
      StopReplyDeadline();
      SSLSwitchToSSL_(0, 0);
      return;
    case Kind::kClose:
      if (OPENFLAG) Close();
      return;
    case Kind::kAccepted:
      return MessageAccepted();
    case Kind::kRejected:
      return MessageRejected(reply.code, reply.text);
    case Kind::kFatal:
      return FatalServerError(reply.code, reply.text);
    case Kind::kNeedsTls:
      return StopDialogue(kNeedsTls,
                          "La conexión con el servidor " + SERVERDESC_.Text() +
                              " no usa TLS: la contraseña no se envía sin cifrar. Active STARTTLS "
                              "o TLS, o permita expresamente la autenticación sin cifrar.");
    case Kind::kBadSender:
      ERRORSTATUS_ = 1;
      AFTERERRORACTION_ = 1;
      return ReportProcessError("Invalid from address found in data queue");
    case Kind::kUnknownState:
      ERRORSTATUS_ = 1;
      AFTERERRORACTION_ = 1;
      return ReportProcessError("Error. NetEmailSend - no state found. State = " +
                                std::to_string(STATE_));
  }
}

// The DATA of one mail, piece by piece; `length` is what the mail counts as sent.
void NetEmailSend::SendMessageData(const std::string& message, long length) {
  const std::vector<std::string> pieces = MessageData(message, kChunk);
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    SetPacketData(pieces[i], static_cast<long>(pieces[i].size()));
    if (LOGGINGON)
      Log("Sending Message DataLen = " + std::to_string(PACKET.BINDATALEN), SendLabel("Process"),
          0);
    Send();
    // A failed send has been reported and the queue handled: nothing more goes out.
    if (STATE_ != smtp::kMessageSent || OPENFLAG == 0) return;
  }
  MESSAGEBYTESSENT_ += length;
  SetPacketData(pieces.back(), static_cast<long>(pieces.back().size()));
  Send();
}

// PACKET's bytes stuffed as one piece of the message.
void NetEmailSend::ConvertDots_(char last, char before_last) {
  if (PACKET.BINDATALEN <= 0) return;
  const std::string out = StuffDots(PACKET.Data(), last, before_last);
  const long n = std::min(static_cast<long>(out.size()), kCapacity);
  std::copy_n(out.begin(), n, PACKET.BINDATA.begin());
  PACKET.SHAREDMEMORY = nullptr;
  PACKET.BINDATALEN = n;
}

void NetEmailSend::MessageAccepted() {
  Log("Message sent to " + DATAQUEUE->front().TOLIST.Text() + ". Will call MessageSent()",
      SendLabel("Process"), 0);
  ++MESSAGESSENTONCURRENTCONNECTION_;
  MessageSent();
  NextMessage();
}

void NetEmailSend::NextMessage() {
  if (DATAQUEUE && !DATAQUEUE->empty()) DATAQUEUE->pop_front();
  const bool limit =
      RECONNECTAFTERXMSGS > 0 && MESSAGESSENTONCURRENTCONNECTION_ >= RECONNECTAFTERXMSGS;
  const std::string sent = std::to_string(MESSAGESSENTONCURRENTCONNECTION_);
  if (DATAQUEUE && !DATAQUEUE->empty()) {
    if (limit) {
      Log(sent + " messages have been sent on this connection. Connection will be restarted",
          SendLabel("Process"), 0);
      SendCommand("QUIT\r\n");
      Close();
      TryOpen_();
    } else {
      STATE_ = smtp::kHeloSent;
      SendCommand("RSET\r\n");
    }
    return;
  }
  if (OPTIONSKEEPCONNECTIONOPEN == 0 || limit) {
    Log(limit ? sent +
                    " messages have been sent on this connection. (2) Connection will be "
                    "restarted"
              : "This object has been configured to close when there are no more messages to be "
                "sent.",
        SendLabel("Process"), 0);
    // The server's 221 closes the connection (state 0 below), so that QUIT is read before the
    // connection ends, also over TLS.
    STATE_ = smtp::kNotConnected;
    quit_sent_ = true;
    SendCommand("QUIT\r\n");
  } else {
    STATE_ = smtp::kHeloSent;
    SendCommand("RSET\r\n");
  }
  HideProgress();
}

}  // namespace merix::net
