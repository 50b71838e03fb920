// NetEmailSend: the SMTP client. A window fills the message fields of NetEmail, calls SendMail,
// and the object builds the Internet message (header, MIME parts, attachments and embedded
// images), keeps it in its outgoing queue and sends the queue over one connection: greeting,
// EHLO or HELO, STARTTLS, AUTH LOGIN, MAIL FROM, one RCPT TO per address, DATA, then RSET for
// the next mail or QUIT. Every mail the server accepts reaches MessageSent; every failure
// reaches ErrorTrap, whose report names the mails it dropped.
//
// Everything runs on the owner's procedure thread; SendMail queues and returns at once:
//
//   class Correo : public net::NetEmailSend { void MessageSent() override { ... } } c;
//   c.Init(0);
//   c.SERVER = "smtp.ejemplo.com"; c.PORT = 587; c.SECUREEMAILSTARTTLS = 1;
//   c.FROM = "Ana <ana@ejemplo.com>"; c.TOLIST = "luis@ejemplo.com"; c.SUBJECT = "Libro IVA";
//   c.SendMail(2);                            // 1: queued; the dialogue follows in TakeEvent
//   while (auto e = window.Accept()) c.TakeEvent(*e);
//
// Texts arrive in Windows-1252 (UTF-8 with ENCODING 1). The builder is in mail_builder.cpp, the
// files in mail_files.cpp, the dialogue in smtp_dialogue.cpp, the errors in smtp_errors.cpp.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/mail/net_email.h"
#include "net/mail/smtp_step.h"

namespace merix::rt {
class Window;
}

namespace merix::net {

// One queued mail. It owns its three texts.
struct DataQueueRecord {
  FieldText<8192> TOLIST;
  FieldText<8192> CCLIST;
  FieldText<8192> BCCLIST;
  FieldText<256> FROM;
  FieldText<256> REPLYTO;
  FieldText<256> ORGANIZATION;
  FieldText<1024> SUBJECT;
  FieldText<256> NEWSGROUP;
  FieldText<256> DELIVERYRECEIPTTO;
  FieldText<256> DISPOSITIONNOTIFICATIONTO;
  FieldText<256> RETURNPATH;
  FieldText<1024> EXTRAHEADER;
  std::string MESSAGETEXT;
  long MESSAGETEXTLEN = 0;
  std::string MESSAGEHTML;
  long MESSAGEHTMLLEN = 0;
  std::string WHOLEMESSAGE;
  long WHOLEMESSAGELEN = 0;
  FieldText<8192> ATTACHMENTLIST;
  FieldText<8192> EMBEDLIST;
  long MAXTRIES = 0;
  long TRIES_ = 0;
  FieldText<256> MESSAGEID;
};
using DataQueue = std::deque<DataQueueRecord>;

// One image of an HTML body to embed: where it is read, and the name and id it is sent under.
struct EmbedRecord {
  FieldText<256> FILEPATH;
  FieldText<256> FILENAME;  // as read from the folder
  std::string send_name;    // FILENAME with blanks made "-"
  std::string content_id;   // ASCII: what "cid:" names in the HTML
};
using EmbedQueue = std::vector<EmbedRecord>;

// A message as the builder makes it: its header lines, the parts of its body in the order they
// stand, and the bytes that go to the server.
struct BuiltMessage {
  struct Part {
    std::string content_type;  // "text/plain", "text/html", or the file's type
    std::string file_name;     // the attachment's or embedded image's name; "" for the texts
  };
  std::string header;  // every header line, each ending in CR LF, without the blank line
  std::string body;
  std::vector<Part> parts;
  std::string Bytes() const { return header + "\r\n" + body; }
};

class NetEmailSend : public NetEmail {
 public:
  NetEmailSend();
  ~NetEmailSend() override;

  long SECUREEMAILSTARTTLS = 0;
  FieldText<8192> HELO;
  FieldText<8192> BCCLIST;
  FieldText<256> NEWSGROUP;
  FieldText<256> RETURNPATH;
  FieldText<1024> EXTRAHEADER;
  std::unique_ptr<strings::StringValue> CUSTOMHEADER;
  FieldText<100> XMAILER;
  long PROGRESS1000 = 0;
  long PROGRESSBYTESTOGO = 0;
  long PROGRESSBYTESMAX = 0;
  long PROGRESSCONTROL = 0;
  long SERVERERRORNUM = 0;
  DataQueue* DATAQUEUE = nullptr;
  long RECONNECTAFTERXMSGS = 0;
  long OPTIONSKEEPCONNECTIONOPEN = 0;
  FieldText<100> OPTIONSATTACHMENTCONTENTTYPE;
  FieldText<100> OPTIONSMIMETEXTCHARSET;
  FieldText<100> OPTIONSMIMETEXTTRANSFERENCODING;
  long OPTIONSMIMETEXTDONTENCODE = 0;
  FieldText<100> OPTIONSMIMEHTMLCHARSET;
  FieldText<100> OPTIONSMIMEHTMLTRANSFERENCODING;
  long OPTIONSMIMEHTMLDONTENCODE = 0;
  FieldText<100> OPTIONSCONTENTTYPE;
  long OPTIONSMULTIPARTCONTENT = 0;
  long OPTIONSSIGNED = 0;
  FieldText<255> OPTIONSSIGNEDPROTOCOL;
  FieldText<255> OPTIONSSIGNEDMICALG;
  FieldText<255> OPTIONSSIGNAME;
  FieldText<256> AUTHUSER;
  FieldText<256> AUTHPASSWORD;
  // 1 lets AUTH LOGIN go over a connection without TLS; otherwise the dialogue stops before it.
  long ALLOWPLAINTEXTAUTH = 0;
  std::unique_ptr<DataQueue> DATAQUEUE_;
  long LISTINDEX2_ = 0;
  long LISTWHICH2_ = 0;
  long SENTONTHISCONNECTION_ = 0;
  long MESSAGESSENTONCURRENTCONNECTION_ = 0;
  long MX_ = 0;
  long MESSAGEBYTESSENT_ = 0;
  long GOTHOSTNAME_ = 0;
  FieldText<128> HOSTNAME_;
  long IDCOUNT_ = 0;
  long ERRORSTATUS_ = 0;
  long AFTERERRORACTION_ = 0;
  long AFTERERRORSAVEDACTION_ = 0;

  // The window whose control PROGRESSCONTROL is; the object's own thread owns it.
  void SetOwnerWindow(rt::Window* window) { owner_window_ = window; }

  // ---- life cycle and entry points (net_email_send.cpp) ----
  void Init(long mode) override;
  long Kill() override;
  // Mode 2 composes from the fields, mode 1 sends WHOLEMESSAGEST as it is. 1 queued, 0 not.
  virtual long SendMail(long mode);
  virtual long BuildMail(long mode);
  virtual void UpdateProgress();
  virtual void ResetProgress();
  virtual long SetErrorAndTrap(long error, long status, long action, std::string_view text,
                               std::string_view method);
  virtual void DeleteAllMessagesInDataQueue_();
  virtual void MessageSent() {}
  virtual void WholeMessageParsed() {}
  virtual void MxContinue_() {}
  virtual std::string GetSignature();
  virtual std::uint8_t SignMessage(std::string_view tag, std::string_view boundary_id,
                                   std::string_view prefix, strings::StringValue& body);

  // ---- the builder (mail_builder.cpp) ----
  // The message of the fields as they stand, or nothing when it was refused (reported).
  // BuildMail checks the fields, names the Message-ID and queues what this returns.
  std::optional<BuiltMessage> BuildMessage();
  // Mode 3 a header element ("Ana" <ana@x.com>), mode 2 the bare address; index 0 every element
  // joined by ",", n > 0 element n alone.
  virtual std::string FormatAddressList(std::string_view list, long index, long mode);
  // The n-th address of a list for MAIL FROM and RCPT TO; 1 when found.
  virtual long GetAddressFromList(std::string_view list, long index, std::string& name,
                                  std::string& address);
  virtual std::string EncodeHeaderText(std::string_view text);
  virtual std::string MakeMessageID(std::string_view from);
  virtual void PrepareTextCharset();
  virtual void PrepareHtmlCharset();
  virtual void HeaderBuilt(strings::StringValue& header) { (void)header; }
  virtual void MessageBuilt() {}

  // ---- files (mail_files.cpp) ----
  virtual void EmbedHtmlImages(std::string_view folder, bool use_current_folder);
  virtual std::string FindHtmlImages(strings::StringValue& html, bool name_only,
                                     std::string_view folder);
  virtual std::string NormalizeFileList(std::string_view list);
  virtual void ProcessEmbedList(std::string_view list, EmbedQueue& embeds);
  virtual void FixEmbedSpaces(EmbedQueue& embeds);
  // Appends one part; 0, or -35 when the file cannot be read (reported, the mail not queued).
  virtual long AddAttachmentFromFile(std::string_view path, std::string_view name,
                                     std::string_view prefix, std::string_view boundary_id,
                                     strings::StringValue& body, bool embedded, long index);
  virtual std::string GetAttachmentContentType(std::string_view name);

  // ---- the dialogue (smtp_dialogue.cpp) ----
  void Process() override;
  virtual void ProcessOpen_();
  void TryOpen_() override;
  virtual void ConvertDots_(char last, char before_last);
  void Open(std::string_view server, std::uint16_t port) override;
  void Close() override;
  void Abort() override;

  // ---- errors (smtp_errors.cpp) ----
  void ErrorTrap(std::string_view text, std::string_view function) override;
  void ConnectionClosed() override;
  void CloseIdleConnection_() override;

 protected:
  // "NetEmailSend." + the operation + " (" + SERVERDESC_ + ")".
  std::string SendLabel(std::string_view operation) const;

 private:
  // The parts of the build under way.
  struct AttachmentFile {
    std::string folder;
    std::string name;
  };
  struct BuildState {
    std::string prefix, id, b000, b001, b002;
    EmbedQueue embeds;
    std::vector<AttachmentFile> attachments;
    bool with_html = false, with_embeds = false, with_attachments = false;
  };

  // Builder steps (mail_builder.cpp).
  bool CheckHeaderFields();
  std::string HeaderAddressLines();
  std::string DateText();
  std::string ContentTypeLines() const;
  bool BuildBody(strings::StringValue& body, std::vector<BuiltMessage::Part>& parts);
  bool EncodePart(std::string_view text, std::string_view encoding, bool dont_encode,
                  std::string_view field, std::string& out);
  std::string TextHeaderLine(std::string_view name, std::string_view text);
  std::string FormatMailbox(std::string_view name, std::string_view address);
  std::string ToUtf8Text(std::string_view text);
  std::vector<AttachmentFile> AttachmentFiles();
  // Reports a mail that is not queued (status 2, action 2); false.
  bool Refuse(long error, std::string_view text);
  static bool HasLineBreakIn(std::initializer_list<std::string_view> values);

  // Dialogue steps (smtp_dialogue.cpp). A reply is read from PACKET by OnData, Transition
  // decides the step it leads to, and Apply sends the step's bytes and takes its state.
  void OnData();
  bool AssembleReply();
  SmtpStep Transition(long state, const SmtpReply& reply);
  SmtpStep Greeting(bool starttls) const;
  SmtpStep Login() const;
  SmtpStep MailFrom();
  SmtpStep NextRecipient(long list, long index);
  void Apply(const SmtpStep& step, const SmtpReply& reply);
  // A reply longer than the packet it is read from: the dialogue stops.
  void ReplyTooLong();
  // The limit of a reply that has begun: the idle time, counted from its first bytes.
  void StartReplyDeadline();
  void StopReplyDeadline();
  // Sends bytes through PACKET; `shown` stands for them in the log (the AUTH lines).
  void SendCommand(std::string_view command, std::string_view shown = {});
  void SendMessageData(const std::string& message, long length);
  void MessageAccepted();
  void NextMessage();
  bool HasCredentials() const;

  // Error paths (smtp_errors.cpp).
  void ReportProcessError(std::string_view text);
  void MessageRejected(long code, std::string_view text);
  void FatalServerError(long code, std::string_view text);
  void StopDialogue(long error, std::string_view text);
  void ApplyAfterErrorAction();
  // The mails the action about to be taken drops, as a text for the report; each is logged.
  std::string DroppedMails(long action);
  void HideProgress();

  rt::Window* owner_window_ = nullptr;
  BuildState build_;
  std::string text_body_, html_body_;
  std::string text_charset_, html_charset_;
  long embed_counter_ = 0;
  // QUIT went out after the last mail; the server's 221 will close the connection.
  bool quit_sent_ = false;
  // The engine holds a deadline for the reply being read.
  bool reply_deadline_ = false;
};

}  // namespace merix::net
