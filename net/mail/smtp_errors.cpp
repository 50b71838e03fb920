// How NetEmailSend reports an error and what follows it. Every report names the action after it:
//
//   0  the connection failed or closed: every queued mail is dropped
//   1  the server refused this mail (path B) or the dialogue could not go on with it (path A):
//      the mail is dropped, the others go on
//   2  the mail was refused before it was queued: nothing else happens
//   3  a reply the dialogue cannot go on from (path C): every queued mail is dropped
//
// A mail is never dropped unseen: the report lists the mails its action drops (Message-ID and
// To list), and each of them is also logged on its own, whatever the logging switches say.
#include "net/mail/net_email_send.h"

namespace merix::net {

std::string NetEmailSend::DroppedMails(long action) {
  if (!DATAQUEUE || DATAQUEUE->empty()) return {};
  std::size_t count = 0;
  if (action == 0 || action == 3) count = DATAQUEUE->size();
  if (action == 1) count = 1;
  std::string list;
  for (std::size_t i = 0; i < count; ++i) {
    const DataQueueRecord& r = (*DATAQUEUE)[i];
    const std::string mail = r.MESSAGEID.Text() + " para " + r.TOLIST.Text();
    Log("Correo no enviado: " + mail, SendLabel("ErrorTrap"), 2);
    list += (list.empty() ? "" : "; ") + mail;
  }
  return list.empty() ? list : " Correos no enviados: " + list + ".";
}

void NetEmailSend::ErrorTrap(std::string_view text, std::string_view function) {
  const long action = AFTERERRORACTION_;
  std::string message =
      ERROR == netio::err::kWsaRefused
          ? "Could not open a connection to the remote " + SERVERDESC_.Text() + " Server"
          : std::string(ClipText(text));
  if (message.size() > 512) message.resize(512);
  // The list of dropped mails follows the text whole: NetEmail's trap would replace or cut it.
  message += DroppedMails(action);
  NetSimple::ErrorTrap(message, function);
  const std::string label = "NetEmailSend.ErrorTrap (" + SERVERDESC_.Text() + ")";
  switch (action) {
    case 0:
      break;
    case 1:
      Log("Attempting to send next message", label, 1);
      break;
    case 2:
      Log("The email was not added to the DataQueue, so no further actions are necessary.", label,
          1);
      break;
    case 3:
      Log("This error was so bad we need to delete all records from DataQueue and abort the "
          "connection, but this will be done after ErrorTrap.",
          label, 1);
      break;
    default:
      Log("ERROR. Invalid Error Status in NetEmailSend.ErrorTrap..", label, 1);
      break;
  }
  if (action == 0) {
    Log("This error was so bad we need to delete all records from DataQueue and abort the "
        "connection",
        label, 1);
    DeleteAllMessagesInDataQueue_();
    if (OPENFLAG || ASYNCOPENBUSY) Abort();
    STATE_ = smtp::kNotConnected;
  }
  if (PROGRESSCONTROL != 0 && (!DATAQUEUE || DATAQUEUE->size() <= 1)) HideProgress();
  AFTERERRORSAVEDACTION_ = action;
  ERRORSTATUS_ = 0;
  AFTERERRORACTION_ = 0;
}

// Path A: a local error of the dialogue; the caller has set the status and the action.
void NetEmailSend::ReportProcessError(std::string_view text) {
  ErrorTrap(text, "NetEmailSend.Process");
  if (AFTERERRORSAVEDACTION_ == 1) NextMessage();
}

// Path B: the server refused this mail, or the connection went idle.
void NetEmailSend::MessageRejected(long code, std::string_view text) {
  SERVERERRORNUM = code;
  SERVERERRORDESC = text;
  ERRORSTATUS_ = 1;
  AFTERERRORACTION_ = 1;
  std::string_view reply = text;
  while (!reply.empty() && reply.front() == ' ') reply.remove_prefix(1);
  ErrorTrap("Error in this Message. The remote " + SERVERDESC_.Text() + " server sent error = " +
                std::to_string(code) + " " + std::string(ClipText(reply)) +
                " State = " + std::to_string(STATE_) + ". Will try and send next email",
            "NetEmailSend.Process");
  SERVERERRORNUM = 0;
  SERVERERRORDESC.Clear();
  ApplyAfterErrorAction();
}

// Path C: a reply the dialogue cannot go on from.
void NetEmailSend::FatalServerError(long code, std::string_view text) {
  SERVERERRORNUM = code;
  SERVERERRORDESC = text;
  ERRORSTATUS_ = 0;
  AFTERERRORACTION_ = 3;
  ErrorTrap("Fatal Error. The remote " + SERVERDESC_.Text() +
                " server sent error = " + std::to_string(code) + " " + std::string(ClipText(text)) +
                " State = " + std::to_string(STATE_) + ". Will abort all messages in the DataQueue",
            "NetEmailSend.Process");
  SERVERERRORNUM = 0;
  SERVERERRORDESC.Clear();
  ApplyAfterErrorAction();
}

// The dialogue cannot go on over this connection (the server wants the password and there is no
// TLS, or its reply cannot be read): nothing more is sent on it and every queued mail is dropped.
// `error` is never 0: a dropped mail is never left looking like a success.
void NetEmailSend::StopDialogue(long error, std::string_view text) {
  ERROR = error;
  WINSOCKERROR = 0;
  SSLERROR = 0;
  ERRORSTATUS_ = 0;
  AFTERERRORACTION_ = 3;
  ErrorTrap(text, "NetEmailSend.Process");
  ApplyAfterErrorAction();
}

void NetEmailSend::ApplyAfterErrorAction() {
  switch (AFTERERRORSAVEDACTION_) {
    case 3:
      DeleteAllMessagesInDataQueue_();
      Abort();
      return;
    case 1:
      if (DATAQUEUE && !DATAQUEUE->empty()) DATAQUEUE->pop_front();
      Abort();
      if (DATAQUEUE && !DATAQUEUE->empty()) TryOpen_();
      return;
    default:
      return;
  }
}

void NetEmailSend::CloseIdleConnection_() {
  Log("The connection was idle and will be aborted.", SendLabel("_CloseIdleConnection"), 1);
  ERROR = -57;
  WINSOCKERROR = 0;
  SSLERROR = 0;
  ErrorTrap("Idle Timeout - Warning connection has been idle for more than " +
                std::to_string(CONNECTION_.INACTIVETIMEOUT / 100.0) +
                " seconds. Connection will be closed. State = " + std::to_string(STATE_),
            "NetEmailSend._CloseIdleConnection");
  Abort();
}

void NetEmailSend::ConnectionClosed() {
  Log("The remote " + SERVERDESC_.Text() +
          " server closed the connection or a dial-up connection closed.",
      SendLabel("ConnectionClosed"), 1);
  MESSAGESSENTONCURRENTCONNECTION_ = 0;
  if (STATE_ == smtp::kNotConnected) return;
  ERRORSTATUS_ = 0;
  AFTERERRORACTION_ = 0;
  ErrorTrap("The remote " + SERVERDESC_.Text() +
                " server closed the connection or a dial-up connection closed",
            "NetEmailSend.ConnectionClosed");
  STATE_ = smtp::kNotConnected;
}

}  // namespace merix::net
