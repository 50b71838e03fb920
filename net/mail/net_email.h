// NetEmail: a NetSimple connection that also holds one mail message. It carries the message's
// header fields, its three bodies (plain text, HTML, the whole raw message), the attachment and
// embedded-file lists as text and as queues, the MIME fields of a received message and the
// options that steer the parsing of one. The SMTP client derives from it and builds outgoing
// mail from these fields; the parser of received mail spreads a message over them.
//
// NetEmail itself is never made: only classes derived from it.
//
//   class Cliente : public net::NetEmail { ... } c;
//   c.Init(0);                       // the queues, MAXTRIES 5, INACTIVETIMEOUT 9000
//   c.SUBJECT = "Libro IVA";         // at most 1024 bytes are kept
//   c.MESSAGETEXTST->SetValue("...");
//   c.Kill();                        // queues freed; ATTACHMENTLISTQ == nullptr
//
// Text fields are FieldText<N>: at most N bytes in the object's encoding (Windows-1252, or UTF-8
// with ENCODING 1), without trailing blanks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "net/mail/field_text.h"
#include "net/net_simple.h"
#include "strings/string_value.h"

namespace merix::net {

// What the parser read of one MIME part that it hands to the storing step.
struct ReceivedPart {
  std::string disposition;   // main value: "attachment", "inline", ...
  std::string content_type;  // main value: "application/pdf", ...
  std::string name;          // the Content-Type's name parameter
  std::string content_id;
  std::string filename;           // the Content-Disposition's filename parameter
  std::string transfer_encoding;  // "base64", "quoted-printable", "7bit", ...
  std::string_view body;          // the part's bytes after its header
};

// One attachment or embedded file of a message.
struct AttachmentRecord {
  FieldText<256> NAME;  // the file name as saved
  FieldText<128> CONTENTTYPE;
  FieldText<32> CONTENTENCODING;
  FieldText<256> CONTENTID;
};

// One message of a mailbox list. This program makes and frees these queues and fills none.
struct MailboxListRecord {
  long ID = 0;
  long BATCHID_ = 0;
  long TODO_ = 0;
  long TODOWNLOAD = 0;
  long TODELETE = 0;
  long SIZE = 0;
  FieldText<256> UID;
  long DOWNLOADDATE = 0;  // day number
  long DOWNLOADTIME = 0;  // time value
};

struct MailboxDoneRecord {
  long SIZE = 0;
  FieldText<256> UID;
  long DOWNLOADDATE = 0;
  long DOWNLOADTIME = 0;
};

using AttachmentQueue = std::vector<AttachmentRecord>;
using MailboxListQueue = std::vector<MailboxListRecord>;
using MailboxDoneQueue = std::vector<MailboxDoneRecord>;

class NetEmail : public NetSimple {
 public:
  ~NetEmail() override;

  FieldText<256> USER;
  FieldText<256> PASSWORD;
  FieldText<252> SERVER;
  std::uint16_t PORT = 0;
  long MSGNUMBER = 0;
  long BYTES = 0;
  FieldText<256> UID;
  FieldText<8192> TOLIST;
  FieldText<8192> CCLIST;
  FieldText<256> FROM;
  FieldText<1024> SUBJECT;
  FieldText<256> REPLYTO;
  FieldText<256> ORGANIZATION;
  FieldText<256> DELIVERYRECEIPTTO;
  FieldText<256> RETURNRECEIPTTO;
  FieldText<256> DISPOSITIONNOTIFICATIONTO;
  FieldText<80> SENTDATE;
  FieldText<256> MESSAGEID;
  FieldText<1024> REFERENCES;
  FieldText<8192> USERFILTERCONTENT;
  FieldText<8192> ATTACHMENTLIST;  // names joined by ", "
  FieldText<256> ATTACHMENTPATH;
  AttachmentQueue* ATTACHMENTLISTQ = nullptr;
  FieldText<8192> EMBEDLIST;
  AttachmentQueue* EMBEDLISTQ = nullptr;
  std::unique_ptr<strings::StringValue> MESSAGETEXTST;
  std::unique_ptr<strings::StringValue> MESSAGEHTMLST;
  std::unique_ptr<strings::StringValue> WHOLEMESSAGEST;
  long MAXTRIES = 0;
  long ENCODING = 0;  // 0 ANSI in CODEPAGE, 1 UTF-8, 2 UTF-16
  FieldText<80> TEXTCHARSET;
  FieldText<80> HTMLCHARSET;
  FieldText<5> MIMEVERSION;
  FieldText<336> CONTENTTYPE;
  FieldText<336> CONTENTDISPOSITION;
  FieldText<80> CONTENTTRANSFERENCODING;
  FieldText<256> MIMEBOUNDARY;
  FieldText<256> MIMEALTBOUNDARY;
  FieldText<256> MIMEMIXEDBOUNDARY;
  FieldText<256> MIMERELBOUNDARY;
  FieldText<256> DELIVERYSTATUSORIGINALRECIPIENT;
  FieldText<256> DELIVERYSTATUSFINALRECIPIENT;
  FieldText<256> DELIVERYSTATUSACTION;
  FieldText<256> DELIVERYSTATUSSTATUS;
  FieldText<256> DELIVERYSTATUSREMOTEMTA;
  FieldText<256> DELIVERYSTATUSDIAGNOSTICCODE;
  FieldText<256> DELIVERYSTATUSLASTATTEMPTDATE;
  MailboxListQueue* EMAILSLISTQ = nullptr;
  MailboxDoneQueue* EMAILSDONEBEFOREQ = nullptr;
  FieldText<252> SERVERERRORDESC;  // the server's text while its error is being raised
  long OPTIONSDONTPROCESSWHOLEMESSAGE = 0;
  FieldText<79> OPTIONSUSERFILTER;  // one more header whose value goes to USERFILTERCONTENT
  long OPTIONSDONTSAVEATTACHMENTS = 0;
  long OPTIONSDONTSAVEEMBEDS = 0;
  long OPTIONSONLYPROCESSHEADER = 0;
  long OPTIONSINCLUDETEXTATTACHMENTSINTEXT = 0;  // read nowhere
  long OPTIONSCONVERTHTMLTOWEB = 0;
  long STATE_ = 0;  // 0: not connected; the derived client's protocol states otherwise
  // State of a mailbox-reading client; nothing in this program reads or writes them.
  long COMMAND_ = 0;
  long FIRSTFLAG_ = 0;
  long FIRSTFLAGLIST_ = 0;
  long CURRENTMESSAGENUM_ = 0;
  long DOWNLOADSTAGE_ = 0;
  long FIRSTPACKET1_ = 0;
  FieldText<79> SERVERDESC_;  // the kind of server, for log lines and messages
  long SERVERDESC_SET_ = 0;
  long OBJECTTYPE_ = 0;  // 1 mail, 2 POP, 3 SMTP, 4 NNTP, 5 IMAP client
  long ENDNOTFOUND_ = 0;
  std::unique_ptr<AttachmentQueue> ATTACHMENTLISTQ_;
  std::unique_ptr<AttachmentQueue> EMBEDLISTQ_;
  std::unique_ptr<MailboxListQueue> EMAILSLISTQ_;
  std::unique_ptr<MailboxDoneQueue> EMAILSDONEBEFOREQ_;
  FieldText<32768> LISTCACHE_;
  long LISTCACHELEN_ = 0;
  FieldText<336> MDCONTENTTYPE_;
  FieldText<80> MDCHARSET_;
  FieldText<336> MDCONTENTTRANSFER_;
  FieldText<256> MDCONTENTBOUNDARY_;
  FieldText<80> MDCONTENTDISPOSITION_;
  FieldText<252> MDCONTENTID_;
  FieldText<252> MDFILENAME_;
  FieldText<252> MDNAME_;
  // Server bytes held back until a reply is complete; SERVERREPLYBUFFERLEN_ of them count.
  std::string SERVERREPLYBUFFER_;
  long SERVERREPLYBUFFERLEN_ = 0;
  FieldText<5> LAST5BYTES_;
  long LAST5BYTESLEN_ = 0;

  // ---- life cycle ----
  void Init(long mode) override;
  // Opens only while no connection is open; otherwise does nothing and reports nothing.
  void Open(std::string_view server, std::uint16_t port) override;
  void Close() override;
  long Kill() override;
  void ErrorTrap(std::string_view text, std::string_view function) override;
  void FreeStrings() override;
  virtual void Free();

  // ---- packets ----
  virtual std::string ObjectTypeName();
  virtual std::string GetPacketData();
  // Puts `length` bytes of `data` into the packet (length 0 or less: the data without trailing
  // blanks); more than 16384 are reported and cut. Returns the bytes now in the packet.
  virtual long SetPacketData(std::string_view data, long length);
  virtual long GetPacketDataLength();
  // Sends the first `count` bytes of `data` (0: all of it) in packets of at most 16384 bytes.
  virtual void SendBuffer(std::string_view data, long count);
  // Of the derived client: open the connection when none is being opened, and close one idle.
  virtual void TryOpen_() {}
  virtual void CloseIdleConnection_() {}
  virtual void BufferData_();
  virtual void GetBufferedData_();
  // Sends the command that BINDATA holds as a blank- or zero-padded text.
  virtual void ProcessSendIt_();
  // The n-th part of `text` between separators; "a,,b": part 2 is "" when empty parts count and
  // "b" when they are skipped.
  virtual std::string GetDelimitedPart(std::string_view text, long n, char separator);
  virtual std::string GetDelimitedPart_(std::string_view text, long n, bool skip_empty,
                                        char separator);
  // A server answered with an error: reported through ErrorTrap, the connection closed; 1.
  virtual long ProcessRaiseError_(std::string_view error);

  // ---- received mail (mail_parser.cpp) ----
  // A whole message (header, blank line, body; MIME parts nested) spread over the fields above.
  // Nothing is reported: a missing field is empty, a malformed part is skipped or read as text.
  virtual long ProcessMessageFile(std::string_view name);
  virtual long ProcessMessageString(const strings::StringValue& message);
  virtual long ProcessSplitWholeMessage_();
  virtual void ProcessHeader_(long header_end);
  // The value of a header field of `block` (CR LF separated lines), its folded lines joined;
  // with `decode` set, encoded words decoded to the object's encoding and the folds taken out.
  virtual std::string ReadHeaderField_(const strings::StringValue& block, long decode,
                                       std::string_view name);
  // Encoded words decoded; other text read as UTF-8 when it is valid UTF-8, else Windows-1252;
  // the result in ENCODING (and CODEPAGE when ENCODING is 0).
  virtual std::string DecodeHeaderText_(std::string_view text, long unfold);
  // `value` becomes its main part, decoded; each receiver given gets its parameter. The name
  // and the filename are also read in their RFC 2231 forms.
  virtual void ExtractHeaderParameters_(std::string& value, std::string* boundary,
                                        std::string* filename, std::string* charset,
                                        std::string* name);
  // One parameter of a header value by its whole name, unquoted; an empty name gives the main
  // value: ("text/plain; charset=utf-8", "charset") gives "utf-8".
  virtual std::string ExtractHeaderPart_(std::string_view value, std::string_view parameter);
  virtual long ProcessBody_(long header_end);
  virtual long ProcessParts_(const strings::StringValue& text, long start,
                             std::string_view boundary);
  virtual long ProcessPart_(const strings::StringValue& part);
  virtual long ProcessTextPart_(std::string_view charset, std::string_view transfer_encoding,
                                std::string_view body);
  virtual long ProcessHtmlPart_(std::string_view charset, std::string_view transfer_encoding,
                                std::string_view body);
  virtual void ConvertCidToFile_(strings::StringValue& text);
  virtual long ProcessDeliveryStatus_(long start, long end);
  virtual void ClearMessageFields_();

  // ---- received attachments (mail_attachments.cpp) ----
  virtual long ProcessStoreAttachment_(const ReceivedPart& part);
  // A name that can only be a file inside ATTACHMENTPATH: decoded, its folders dropped, the
  // characters a file name may not hold made "_", at most 255 bytes, "file" when nothing is left.
  virtual std::string SafeFileName_(std::string_view name);
  virtual std::string Clip_(std::string_view text);
  virtual void AddToAttachmentList_(std::string& name);
  virtual void AddToEmbedList_(std::string& name, std::string_view content_type,
                               std::string_view transfer_encoding, std::string_view content_id);
  // 1 when the file was written, 0 when not (the reason is logged).
  virtual long SaveFile_(std::string_view name, std::string_view data, long length);
  virtual long ProcessUUDecode_(std::string_view text);
  virtual long ProcessBodyNoContentType_(long header_end);

 protected:
  NetEmail();

  // "NetEmail." + the operation, and " (" + SERVERDESC_ + ")" when `with_server` is set.
  std::string Label(std::string_view operation, bool with_server) const;

 private:
  // A unique name among the attachments and embedded files listed so far (case-free); `own` is
  // the list the name goes to.
  std::string UniqueName(std::string_view name, const AttachmentQueue* own) const;
  // The names in the two queues, folded for the case-free look-up of UniqueName. It follows the
  // queues as they grow and is built again when one shrank or was replaced, so that each new
  // name costs the same whatever the number listed before it.
  struct NameIndex {
    const AttachmentQueue* queues[2] = {nullptr, nullptr};
    std::size_t seen[2] = {0, 0};
    std::unordered_set<std::string> taken;
    // For a queue and a folded name: every "Copy (n) name" below this n was found taken.
    std::unordered_map<std::string, std::size_t> next_copy;
  };
  void FollowQueues() const;
  mutable NameIndex names_;
  // Header text as UTF-8: encoded words decoded, other bytes as UTF-8 or else Windows-1252.
  std::string DecodeToUtf8(std::string_view text) const;
  // Bytes in the object's encoding as UTF-8, and back.
  std::string ToUtf8(std::string_view text) const;
  std::string FromUtf8(std::string_view text) const;
  // Multiparts inside multiparts being read; deeper ones are skipped.
  int nesting_ = 0;
};

}  // namespace merix::net
