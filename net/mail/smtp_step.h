// The values the SMTP dialogue of NetEmailSend passes between its steps: the states it waits in,
// a server reply as read, and what the dialogue does next (`SmtpStep`: the bytes of the next
// command and the state that waits for their reply, or the end the reply leads to). Plain data
// and two byte functions; the object that owns the connection is in net_email_send.h.
//
//   ReadReply("250-SIZE 1000\r\n250 HELP\r\n")  -> {250, "-SIZE 1000"}
//   StuffDots("a\r\n.b", ' ', ' ')               -> "a\r\n..b"
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace merix::net {

// Dialogue states.
namespace smtp {
inline constexpr long kNotConnected = 0;
inline constexpr long kWaitWelcome = 71;
inline constexpr long kConnectedAndIdle = 72;
inline constexpr long kHeloSent = 73;
inline constexpr long kMailFromSent = 74;
inline constexpr long kRcptToSent = 75;
inline constexpr long kDataSent = 76;
inline constexpr long kMessageSent = 77;
inline constexpr long kEhloSentForAuth = 79;
inline constexpr long kAuthLoginSent = 80;
inline constexpr long kAuthUserSent = 81;
inline constexpr long kEhloSentForTls = 84;
inline constexpr long kStartTlsSent = 85;
inline constexpr long kSwitchingToSsl = 86;
}  // namespace smtp

// A whole reply: its code (0 when it does not begin with three digits) and the text of its first
// line after the code, at most 255 bytes.
struct SmtpReply {
  long code = 0;
  std::string text;
};
SmtpReply ReadReply(std::string_view reply);

// What follows a reply.
struct SmtpStep {
  enum class Kind {
    kNone,          // no command: the dialogue waits in `next_state`
    kSend,          // send `command` and wait in `next_state`
    kSendMessage,   // send the queued mail's bytes and the final dot, then wait in `next_state`
    kSwitchToTls,   // the server agreed to STARTTLS: the connection turns to TLS
    kClose,         // the server answered QUIT: the connection ends
    kAccepted,      // the server took the mail: MessageSent, then the next mail or QUIT
    kRejected,      // the server refused this mail: it is dropped, the others go on
    kFatal,         // a reply the dialogue cannot go on from: every mail is dropped
    kNeedsTls,      // AUTH would send the password in clear, which the settings do not allow
    kBadSender,     // the queued mail has no address to give MAIL FROM
    kUnknownState,  // the object is in no state the dialogue knows
  };
  // A command to send, and the state that waits for its reply.
  static SmtpStep Command(long next_state, std::string bytes, std::string shown = {}) {
    SmtpStep step;
    step.kind = Kind::kSend;
    step.next_state = next_state;
    step.command = std::move(bytes);
    step.shown = std::move(shown);
    return step;
  }
  // A step that sends no command of its own.
  static SmtpStep Of(Kind kind, long next_state) {
    SmtpStep step;
    step.kind = kind;
    step.next_state = next_state;
    return step;
  }

  Kind kind = Kind::kNone;
  long next_state = 0;
  std::string command;  // the bytes to send, CR LF included
  std::string shown;    // what the log shows instead of the command (the AUTH lines); "" = it
  // Where the walk over the To, CC and Bcc lists stands after MAIL FROM or RCPT TO: the list
  // (0 To, 1 CC, 2 Bcc) and the address's place in it, from 1; -1: the step leaves it.
  long recipient_list = -1;
  long recipient_index = 0;
};

// One piece of the message as it goes out: a line that begins with "." gets another in front.
// `last` and `before_last` are the last two bytes sent before the piece (blanks at the start),
// so that a line end split between two pieces is still seen.
std::string StuffDots(std::string_view piece, char last, char before_last);
// The whole message as the DATA that follows the server's 354: pieces of at most `piece_size`
// bytes before stuffing, then the final "\r\n.\r\n".
std::vector<std::string> MessageData(std::string_view message, std::size_t piece_size);

}  // namespace merix::net
