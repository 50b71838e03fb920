// NetEmailSend's life cycle, its outgoing queue and the entry points a window calls: SendMail
// (check, build, queue, and start or continue the dialogue), BuildMail, and the progress that
// the window shows while the queue empties.
#include "net/mail/net_email_send.h"

#include "net/mail/send_text.h"
#include "runtime/ui/window.h"

namespace merix::net {

// CUSTOMHEADER exists from construction on, so a caller can fill it before Init.
NetEmailSend::NetEmailSend() : CUSTOMHEADER(std::make_unique<strings::StringValue>()) {}

// The report of unsent mails is made in Kill, so an owner who needs it calls Kill before the
// object goes.
NetEmailSend::~NetEmailSend() {
  CUSTOMHEADER.reset();
}

std::string NetEmailSend::SendLabel(std::string_view operation) const {
  return "NetEmailSend." + std::string(operation) + " (" + SERVERDESC_.Text() + ")";
}

void NetEmailSend::Init(long mode) {
  Log("Init called", SendLabel("Init"), 0);
  // A class that has set SERVERDESC_SET_ beforehand keeps its own OBJECTTYPE_ and SERVERDESC_; the
  // description also appears in the labels and error texts below.
  if (SERVERDESC_SET_ == 0) {
    SERVERDESC_SET_ = 1;
    OBJECTTYPE_ = 3;
    SERVERDESC_ = "Email (SMTP)";
  }
  if (XMAILER.Empty()) XMAILER = "NetKit Email 11.05";
  if (PORT == 0) PORT = 25;
  // The first Init sets PORT to 25 whatever it held, so a caller assigns PORT and these options
  // after Init. A later Init finds INITED_ at 1 and keeps them: a PORT of 587 stays 587.
  if (INITED_ == 0) {
    PORT = 25;
    OPTIONSMIMETEXTCHARSET = "us-ascii";
    OPTIONSMIMEHTMLCHARSET = "us-ascii";
    OPTIONSMIMETEXTTRANSFERENCODING = "quoted-printable";
    OPTIONSMIMEHTMLTRANSFERENCODING = "quoted-printable";
    OPTIONSATTACHMENTCONTENTTYPE = "application/x-unknown";
    OPTIONSSIGNEDPROTOCOL = "application/x-pkcs7-signature";
    OPTIONSSIGNEDMICALG = "SHA1";
    OPTIONSSIGNAME = "smime.p7s";
    INITED_ = 1;
  }
  // Unlike the options above, these values are written again on every Init.
  ASYNCOPENUSE = 1;
  ASYNCOPENTIMEOUT = 1200;
  INACTIVETIMEOUT = 9000;
  // DATAQUEUE_ owns the queue and DATAQUEUE is the plain pointer the other methods use. A repeated
  // Init keeps the queue and its mails. Init must come before BuildMail, which appends through
  // DATAQUEUE.
  if (!DATAQUEUE_) DATAQUEUE_ = std::make_unique<DataQueue>();
  DATAQUEUE = DATAQUEUE_.get();
  NetEmail::Init(mode);
}

long NetEmailSend::Kill() {
  Log("Kill called", SendLabel("Kill"), 0);
  // Mails still queued are not sent: the report names them before they go.
  if (DATAQUEUE && !DATAQUEUE->empty())
    SetErrorAndTrap(0, 0, 0, "El objeto de correo se cerró con correos sin enviar.",
                    "NetEmailSend.Kill");
  // The base is shut down while the queue still exists, so an override of this class reached from
  // there still finds DATAQUEUE valid.
  const long result = NetEmail::Kill();
  DeleteAllMessagesInDataQueue_();
  if (DATAQUEUE_) DATAQUEUE_->clear();
  DATAQUEUE_.reset();
  // The plain pointer is cleared with its owner; UpdateProgress and _DeleteAllMessagesInDataQueue_
  // test it for null.
  DATAQUEUE = nullptr;
  NetEmail::Free();
  Log("Kill complete", SendLabel("Kill"), 0);
  return result;
}

// The mail is queued before the connection is looked at, so 1 means that it was queued, not that a
// server took it. When BuildMail refuses the mail, the connection and its dialogue are left alone.
long NetEmailSend::SendMail(long mode) {
  if (BuildMail(mode) == 0) return 0;
  ResetProgress();
  // A connection that has sent QUIT and waits for its 221 is ended now; the mail takes a new one.
  if (OPENFLAG != 0 && STATE_ == smtp::kNotConnected && quit_sent_) Close();
  if (OPENFLAG == 0) {
    TryOpen_();
    return 1;
  }
  if (STATE_ == smtp::kNotConnected) {
    HideProgress();
    SetErrorAndTrap(ERROR, 0, 0, "Illegal State. NET:ES_NOTCONNECTED in section of SendMail.",
                    "NetEmailSend.SendMail");
    return 0;
  }
  // A dialogue is under way. The mail waits in the queue, and sending a command now would mix with
  // the reply being awaited.
  if (STATE_ != smtp::kConnectedAndIdle) return 1;
  // The open, idle connection is used again: RSET begins the next mail without a new greeting. The
  // state is set before the command goes out, so the reply is met in kHeloSent.
  STATE_ = smtp::kHeloSent;
  SendCommand("RSET\r\n");
  return 1;
}

long NetEmailSend::BuildMail(long mode) {
  Log("SendMail called. Will try and send " + SERVERDESC_.Text() + " to " + SERVER.Text() +
          " on port " + std::to_string(PORT),
      SendLabel("BuildMail"), 0);
  ERROR = 0;
  WINSOCKERROR = 0;
  SSLERROR = 0;
  ResetProgress();
  // With STARTTLS the connection has to open in plain text and change to TLS later, so SSL is
  // asked for but held back at the opening. The hold is cleared for each mail, since an earlier
  // one may have set it.
  SSLDONTCONNECTONOPEN_ = 0;
  if (SECUREEMAILSTARTTLS == 1) {
    SSL = 1;
    SSLDONTCONNECTONOPEN_ = 1;
  }
  DataQueueRecord record;
  if (mode == 2) {
    // The fields that go into header lines are checked before the HTML is rewritten.
    if (!CheckHeaderFields()) return 0;
    EmbedHtmlImages("", true);
    // One filled list of the three is enough, so a mail with only BCC recipients passes.
    if (TOLIST.Empty() && CCLIST.Empty() && BCCLIST.Empty())
      return SetErrorAndTrap(-37, 2, 2,
                             "No To, CC or BCC field specified when sending " + SERVERDESC_.Text(),
                             "NetEmailSend.BuildMail");
    if (FROM.Empty())
      return SetErrorAndTrap(-37, 2, 2,
                             "No From Field specified when sending " + SERVERDESC_.Text(),
                             "NetEmailSend.BuildMail");
    if (MESSAGEID.Empty()) MESSAGEID = MakeMessageID(FROM);
    const std::optional<BuiltMessage> message = BuildMessage();
    if (!message) return 0;
    // The property layer: the message is also in WHOLEMESSAGEST, which MessageBuilt may change
    // before it is queued.
    WHOLEMESSAGEST->SetValue(message->Bytes());
    MessageBuilt();
    record.WHOLEMESSAGE = WHOLEMESSAGEST->GetValue();
    // The record takes the fields after MessageBuilt has run, and holds its own values, so the
    // window can fill in the next mail while this one waits.
    record.TOLIST = TOLIST.Text();
    record.CCLIST = CCLIST.Text();
    record.BCCLIST = BCCLIST.Text();
    record.FROM = FROM.Text();
    record.REPLYTO = REPLYTO.Text();
    record.ORGANIZATION = ORGANIZATION.Text();
    record.SUBJECT = SUBJECT.Text();
    record.NEWSGROUP = NEWSGROUP.Text();
    record.DELIVERYRECEIPTTO = DELIVERYRECEIPTTO.Text();
    record.DISPOSITIONNOTIFICATIONTO = DISPOSITIONNOTIFICATIONTO.Text();
    record.RETURNPATH = RETURNPATH.Text();
    record.EXTRAHEADER = EXTRAHEADER.Text();
    record.MESSAGETEXT = MESSAGETEXTST->GetValue();
    record.MESSAGEHTML = MESSAGEHTMLST->GetValue();
    record.ATTACHMENTLIST = ATTACHMENTLIST.Text();
    record.EMBEDLIST = EMBEDLIST.Text();
    record.MESSAGEID = MESSAGEID.Text();
  } else if (mode == 1) {
    // The message goes as the caller made it, with CR LF line ends, so that no line end of it
    // can be read by a server as the end of the data.
    record.WHOLEMESSAGE = CrLfOnly(WHOLEMESSAGEST->GetValuePtr());
    const auto header = [&](const char* name) {
      return GetHeaderFieldFromObject(name, *WHOLEMESSAGEST, 0, 0, 1);
    };
    // In mode 1 the addresses come from the message's own header lines and replace what the caller
    // had in these fields.
    TOLIST = header("To");
    CCLIST = header("CC");
    BCCLIST = header("Bcc");
    FROM = header("From");
    NEWSGROUP = header("Newsgroups");
    if (HasLineBreakIn({TOLIST, CCLIST, BCCLIST, FROM}))
      return Refuse(-22, "Una dirección del mensaje contiene un salto de línea.") ? 1L : 0L;
    // The lists are recorded after this hook, so changes a derived class makes to them reach the
    // queue. The bytes to send were taken earlier, and a change to WHOLEMESSAGEST here no longer
    // alters them.
    WholeMessageParsed();
    record.TOLIST = TOLIST.Text();
    record.CCLIST = CCLIST.Text();
    record.BCCLIST = BCCLIST.Text();
    record.FROM = FROM.Text();
    record.NEWSGROUP = NEWSGROUP.Text();
    record.MESSAGEID = header("Message-ID");
  } else {
    return SetErrorAndTrap(-22, 2, 2, "Incorrect Mode parameter passed to function.",
                           "NetEmailSend.BuildMail");
  }
  // HELO becomes part of a command line, where a line break would end the command early and start
  // another. The check serves both modes.
  if (HELO.Text().find_first_of("\r\n") != std::string::npos)
    return Refuse(-22, "El campo HELO contiene un salto de línea; el correo no se envía.") ? 1L
                                                                                           : 0L;
  // The computer's name is reduced to ASCII letters, digits and dots, with "mypc" when nothing is
  // left. The result stays in HELO, so later mails use it again.
  if (HELO.Empty()) {
    std::string host = LocalHostName();
    strings::StringValue::KeepCharsIn(
        host, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.", "", false);
    HELO = host.empty() ? "mypc" : host;
  }
  // The lengths are taken once the texts are final; UpdateProgress adds up WHOLEMESSAGELEN. In
  // mode 1 the text and HTML lengths are 0.
  record.WHOLEMESSAGELEN = static_cast<long>(record.WHOLEMESSAGE.size());
  record.MESSAGETEXTLEN = static_cast<long>(record.MESSAGETEXT.size());
  record.MESSAGEHTMLLEN = static_cast<long>(record.MESSAGEHTML.size());
  record.MAXTRIES = MAXTRIES;
  record.TRIES_ = 0;
  // Queueing is the last step, so every refusal above leaves the queue without this mail.
  DATAQUEUE->push_back(std::move(record));
  return 1;
}

bool NetEmailSend::HasLineBreakIn(std::initializer_list<std::string_view> values) {
  for (std::string_view v : values)
    if (v.find_first_of("\r\n") != std::string_view::npos) return true;
  return false;
}

// A mail that is refused never enters the queue: error status 2, action 2.
bool NetEmailSend::Refuse(long error, std::string_view text) {
  SetErrorAndTrap(error, 2, 2, text, "NetEmailSend.BuildMail");
  return false;
}

// The codes are stored before ErrorTrap runs, so that it can read them. The result is 0 in every
// case, which lets a caller report and return failure in one statement.
long NetEmailSend::SetErrorAndTrap(long error, long status, long action, std::string_view text,
                                   std::string_view method) {
  ERROR = error;
  ERRORSTATUS_ = status;
  AFTERERRORACTION_ = action;
  ErrorTrap(ClipText(text), method);
  return 0;
}

void NetEmailSend::DeleteAllMessagesInDataQueue_() {
  if (!DATAQUEUE || DATAQUEUE->empty()) return;
  Log("Attention: All messages in the queue will be deleted now.",
      SendLabel("_DeleteAllMessagesInDataQueue"), 0);
  DATAQUEUE->clear();
}

// ---- progress ----

void NetEmailSend::UpdateProgress() {
  // An empty queue counts as finished. The maximum returns to 0, so the next batch is measured by
  // its own size; the control is not touched here.
  if (!DATAQUEUE || DATAQUEUE->empty()) {
    PROGRESS1000 = 1000;
    PROGRESSBYTESTOGO = 0;
    PROGRESSBYTESMAX = 0;
    return;
  }
  // Worked out in 64 bits: (max - sum) * 1000 passes 32 bits above 2 MB.
  std::int64_t sum = 0;
  for (const DataQueueRecord& r : *DATAQUEUE) sum += r.WHOLEMESSAGELEN;
  // The maximum only grows while mails wait. With 400 of 1000 bytes left the progress is 600;
  // adding a mail of 900 makes both sum and maximum 1300, and the progress falls to 0.
  if (sum > PROGRESSBYTESMAX) PROGRESSBYTESMAX = static_cast<long>(sum);
  if (STATE_ == smtp::kMessageSent) {
    GetInfo(2, 0, 0);
    // For the mail being sent, the bytes still outgoing replace its full size. With mails of 300
    // and 700 bytes and 100 still outgoing, 800 remain of 1000 and PROGRESS1000 is 200.
    sum += OUTGOINGDLLPACKETSBYTES - DATAQUEUE->front().WHOLEMESSAGELEN;
  }
  PROGRESSBYTESTOGO = static_cast<long>(sum);
  PROGRESS1000 = PROGRESSBYTESMAX <= 0
                     ? 1000
                     : static_cast<long>((PROGRESSBYTESMAX - sum) * 1000 / PROGRESSBYTESMAX);
  if (PROGRESSCONTROL == 0 || owner_window_ == nullptr) return;
  rt::ControlState& control = owner_window_->Control(static_cast<int>(PROGRESSCONTROL));
  // The control changes only when the progress enters another step of ten: from 204 to 209 it
  // stays, at 210 it is written.
  if (control.progress / 10 != PROGRESS1000 / 10) control.progress = static_cast<int>(PROGRESS1000);
}

// The range matches the scale of PROGRESS1000. Only the control is set back; the byte counts stay
// as UpdateProgress left them.
void NetEmailSend::ResetProgress() {
  if (PROGRESSCONTROL == 0 || owner_window_ == nullptr) return;
  rt::ControlState& control = owner_window_->Control(static_cast<int>(PROGRESSCONTROL));
  control.range_low = 0;
  control.range_high = 1000;
  control.progress = 0;
  control.hidden = false;
}

void NetEmailSend::HideProgress() {
  if (PROGRESSCONTROL == 0 || owner_window_ == nullptr) return;
  rt::ControlState& control = owner_window_->Control(static_cast<int>(PROGRESSCONTROL));
  control.hidden = true;
  control.progress = 0;
}

// ---- signed mail: no signing component here ----

std::string NetEmailSend::GetSignature() {
  SetErrorAndTrap(-81, 2, 2,
                  "No signing component is included: a class derived from NetEmailSend has to "
                  "provide GetSignature to send signed mail.",
                  "NetEmailSend.GetSignature");
  return {};
}

std::uint8_t NetEmailSend::SignMessage(std::string_view, std::string_view, std::string_view,
                                       strings::StringValue&) {
  // The base GetSignature reports -81 and returns nothing, so the result here is 1 and the body
  // stays unchanged.
  return GetSignature().empty() ? 1 : 0;
}

}  // namespace merix::net
