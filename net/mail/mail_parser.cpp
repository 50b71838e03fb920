// The parser of received mail: a whole message is cut into its header and its body, the header
// fields are read into the object's fields, and the body is read as one part or as a MIME
// multipart whose parts are read in turn (nested multiparts with their own boundaries). Text and
// HTML parts become the bodies; every other part goes to the storing step (mail_attachments.cpp).
//
// A message saved with bare LF line ends (as mailbox files on this system keep them) is read as
// if each were CR LF; a message whose first line ends in CR LF is read as it stands.
//
// Delimiters are found as RFC 2046 says: "--" + boundary at the start of a line, followed only by
// "--" (the close), blanks and the line end. The line end before a delimiter belongs to it, so a
// part's bytes are exactly what was sent.
#include <algorithm>
#include <vector>

#include "net/mail/net_email.h"
#include "runtime/core/cp1252.h"

namespace merix::net {

namespace {

// Multiparts nested deeper than this are skipped: no sender needs more, and the parser's depth
// stays bounded whatever a message claims.
constexpr int kMaxNesting = 40;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The text cut to `n` bytes, as a field of that width keeps it.
template <std::size_t N>
std::string Cut(std::string_view text) {
  return FieldText<N>(text).Text();
}

// A quoted main value: a leading double quote and everything before it go, then a closing one
// and the blanks after it.
std::string Unquote(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first != std::string_view::npos && text[first] == '"') {
    text.remove_prefix(first + 1);
    const std::size_t last = text.find_last_not_of(' ');
    if (last != std::string_view::npos && text[last] == '"') text = text.substr(0, last);
  }
  return std::string(text);
}

struct Parameter {
  std::string name;  // lower case
  std::string value;
};

// The parameters of a header value ("main; a=1; b=\"x;y\""): split at each ";" outside a quoted
// string, names compared whole, quoted strings unquoted with their backslash escapes.
std::vector<Parameter> Parameters(std::string_view v) {
  std::vector<Parameter> out;
  std::size_t i = v.find(';');
  while (i < v.size()) {
    ++i;  // past ";"
    std::size_t j = i;
    while (j < v.size() && v[j] != '=' && v[j] != ';') ++j;
    Parameter p{LowerAscii(TrimBlanks(v.substr(i, j - i))), {}};
    i = j;
    if (i < v.size() && v[i] == '=') {
      ++i;
      while (i < v.size() && IsBlank(v[i])) ++i;
      if (i < v.size() && v[i] == '"') {
        for (++i; i < v.size() && v[i] != '"'; ++i) {
          if (v[i] == '\\' && i + 1 < v.size()) ++i;
          p.value += v[i];
        }
        while (i < v.size() && v[i] != ';') ++i;
      } else {
        j = v.find(';', i);
        if (j == std::string_view::npos) j = v.size();
        p.value = TrimBlanks(v.substr(i, j - i));
        i = j;
      }
    }
    if (!p.name.empty()) out.push_back(std::move(p));
  }
  return out;
}

const Parameter* Find(const std::vector<Parameter>& parameters, std::string_view name) {
  for (const Parameter& p : parameters)
    if (p.name == name) return &p;
  return nullptr;
}

// An RFC 2231 parameter ("name*=utf-8''a%C3%B1o", or its continuations "name*0*", "name*1"...)
// as an encoded word of its charset, which the file-name step decodes as it decodes any other;
// "" when the parameter has no such form.
std::string ExtendedParameter(const std::vector<Parameter>& parameters, std::string_view base) {
  struct Segment {
    std::string_view value;
    bool encoded;
  };
  std::vector<Segment> segments;
  const std::string b(base);
  if (const Parameter* p = Find(parameters, b + "*")) {
    segments.push_back({p->value, true});
  } else {
    for (int n = 0;; ++n) {
      const std::string key = b + "*" + std::to_string(n);
      if (const Parameter* e = Find(parameters, key + "*")) {
        segments.push_back({e->value, true});
      } else if (const Parameter* q = Find(parameters, key)) {
        segments.push_back({q->value, false});
      } else {
        break;
      }
    }
  }
  if (segments.empty()) return {};
  std::string charset;
  std::string bytes;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    std::string_view text = segments[k].value;
    if (!segments[k].encoded) {
      bytes += text;
      continue;
    }
    if (k == 0) {  // charset'language'text
      const std::size_t a = text.find('\'');
      const std::size_t z = a == std::string_view::npos ? a : text.find('\'', a + 1);
      if (z != std::string_view::npos) {
        charset = text.substr(0, a);
        text.remove_prefix(z + 1);
      }
    }
    strings::StringValue piece;
    piece.SetValue(text);
    piece.UrlDecode("%", "");
    bytes += piece.GetValuePtr();
  }
  if (charset.empty() || bytes.empty()) return bytes;
  strings::StringValue word;
  word.SetValue(bytes);
  word.Base64Encode(1);
  return "=?" + charset + "?B?" + word.GetValue() + "?=";
}

// Where each delimiter line of `boundary` starts in `text` from `from` on, and whether it closes.
struct Delimiter {
  std::size_t start;     // of "--"
  std::size_t after;     // past the line's end
  std::size_t data_end;  // the preceding part's end: before the line end that leads here
  bool close;
};

bool NextDelimiter(std::string_view text, std::string_view dash_boundary, std::size_t from,
                   Delimiter& d) {
  for (std::size_t at = text.find(dash_boundary, from); at != std::string_view::npos;
       at = text.find(dash_boundary, at + 1)) {
    if (at != 0 && text[at - 1] != '\n') continue;
    std::size_t i = at + dash_boundary.size();
    const bool close = text.substr(i, 2) == "--";
    if (close) i += 2;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] != '\n') continue;  // a longer boundary, or other text
    d.start = at;
    d.after = std::min(i + 1, text.size());
    d.data_end = at;
    if (d.data_end > 0 && text[d.data_end - 1] == '\n') {
      --d.data_end;
      if (d.data_end > 0 && text[d.data_end - 1] == '\r') --d.data_end;
    }
    d.close = close;
    return true;
  }
  return false;
}

// True when the message's first line ends in a bare LF.
bool HasBareLineEnds(std::string_view text) {
  const std::size_t lf = text.find('\n');
  return lf != std::string_view::npos && (lf == 0 || text[lf - 1] != '\r');
}

// Every LF that no CR precedes becomes CR LF.
std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace

// ---- the message ----

long NetEmail::ProcessMessageFile(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  strings::StringValue message;
  if (!message.LoadFile(name, 0, 0, false))
    Log("Could not load " + std::string(name) + ": " + message.LASTERROR(),
        Label("ProcessMessageFile", false), 1);
  return ProcessMessageString(message);
}

long NetEmail::ProcessMessageString(const strings::StringValue& message) {
  WHOLEMESSAGEST->SetValue(message);
  return ProcessSplitWholeMessage_();
}

long NetEmail::ProcessSplitWholeMessage_() {
  const std::string label = Label("_ProcessSplitWholeMessage", true);
  if (OPTIONSDONTPROCESSWHOLEMESSAGE) {
    Log("Ignoring function as .optionsDontProcessWholeMessage is set.", label, 0);
    return 0;
  }
  Log("start", label, 0);
  if (ATTACHMENTLISTQ) ATTACHMENTLISTQ->clear();
  if (EMBEDLISTQ) EMBEDLISTQ->clear();
  if (HasBareLineEnds(WHOLEMESSAGEST->GetValuePtr())) {
    Log("The message has LF line ends; it is read with CR LF.", label, 0);
    WHOLEMESSAGEST->SetValue(WithCrLf(WHOLEMESSAGEST->GetValuePtr()));
  }
  const long length = WHOLEMESSAGEST->Length();
  if (length == 0) {
    Log(") Warning self.wholeMessageLen = 0. Nothing to do. Returning from function", label, 0);
    return 0;
  }
  long h = WHOLEMESSAGEST->FindExact("\r\n\r\n");
  if (h == 0) h = length;
  nesting_ = 0;
  ProcessHeader_(h);
  if (OPTIONSONLYPROCESSHEADER) {
    Log(" Wont process email body as .OptionsOnlyProcessHeader is set.", label, 0);
    return 0;
  }
  return ProcessBody_(h);
}

void NetEmail::ProcessHeader_(long header_end) {
  const long length = WHOLEMESSAGEST->Length();
  if (header_end <= 0 || header_end > length) header_end = length;
  strings::StringValue block;
  block.SetValue(WHOLEMESSAGEST->GetValuePtr().substr(
      0, static_cast<std::size_t>(std::min(header_end + 1, length))));

  const auto read = [&](std::string_view name) { return ReadHeaderField_(block, 1, name); };
  TOLIST = read("to");
  CCLIST = read("cc");
  FROM = read("from");
  SUBJECT = read("subject");
  REPLYTO = read("reply-to");
  ORGANIZATION = read("organization");
  DELIVERYRECEIPTTO = read("delivery-receipt-to");
  DISPOSITIONNOTIFICATIONTO = read("dispositionnotificationto");
  if (DISPOSITIONNOTIFICATIONTO.Empty())
    DISPOSITIONNOTIFICATIONTO = read("disposition-notification-to");
  SENTDATE = read("date");
  MESSAGEID = read("message-id");
  REFERENCES = read("references");
  MIMEVERSION = read("mime-version");
  CONTENTTRANSFERENCODING = read("content-transfer-encoding");
  MDCONTENTTRANSFER_ = CONTENTTRANSFERENCODING.Text();
  if (!OPTIONSUSERFILTER.Empty()) USERFILTERCONTENT = read(OPTIONSUSERFILTER.Text());

  std::string disposition = ReadHeaderField_(block, 0, "Content-Disposition");
  std::string filename;
  ExtractHeaderParameters_(disposition, nullptr, &filename, nullptr, nullptr);
  CONTENTDISPOSITION = disposition;
  MDFILENAME_ = filename;

  std::string type = ReadHeaderField_(block, 0, "Content-Type");
  std::string boundary, name;
  ExtractHeaderParameters_(type, &boundary, nullptr, nullptr, &name);
  CONTENTTYPE = type;
  MIMEBOUNDARY = boundary;
  MDNAME_ = name;

  MIMEMIXEDBOUNDARY.Clear();
  MIMEALTBOUNDARY.Clear();
  MIMERELBOUNDARY.Clear();
  const std::string kind = LowerAscii(CONTENTTYPE.Text());
  if (kind == "multipart/mixed" || kind == "multipart/report")
    MIMEMIXEDBOUNDARY = MIMEBOUNDARY.Text();
  else if (kind == "multipart/alternative")
    MIMEALTBOUNDARY = MIMEBOUNDARY.Text();
  else if (kind == "multipart/related")
    MIMERELBOUNDARY = MIMEBOUNDARY.Text();
}

// ---- header fields ----

std::string NetEmail::ReadHeaderField_(const strings::StringValue& block, long decode,
                                       std::string_view name) {
  name = ClipText(name);
  if (name.empty()) return {};
  const std::string_view text = block.GetValuePtr();
  const std::string upper = UpperAscii(text);
  std::string key = "\r\n" + UpperAscii(name) + ":";
  std::size_t at = upper.find(key);
  if (at == std::string::npos) {
    key.erase(0, 2);  // a field on the first line
    if (!upper.starts_with(key)) return {};
    at = 0;
  }
  const std::size_t start = at + key.size();
  std::size_t end = text.size();
  for (std::size_t from = at + 1;;) {
    const std::size_t crlf = text.find("\r\n", from);
    if (crlf == std::string_view::npos) break;
    if (crlf + 2 < text.size() && IsBlank(text[crlf + 2])) {  // a folded line goes on
      from = crlf + 2;
      continue;
    }
    end = crlf;
    break;
  }
  std::string_view value = start < end ? text.substr(start, end - start) : std::string_view();
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  value = ClipText(value);
  // Every decoded field is decoded whole, so that the blanks and folds between two adjacent
  // encoded words go as RFC 2047 says, in addresses as in any other field.
  if (decode) return DecodeHeaderText_(value, 1);
  return std::string(value);
}

std::string NetEmail::DecodeToUtf8(std::string_view text) const {
  strings::StringValue v;
  v.SetValue(text);
  v.CODEPAGE = 1252;
  v.MimeWordDecode();
  if (v.ENCODING == 1) return v.GetValue();
  if (v.ENCODING == 2) {
    v.ToUnicode(1, 0);
    return v.GetValue();
  }
  return core::TextLineToUtf8(v.GetValuePtr());
}

std::string NetEmail::ToUtf8(std::string_view text) const {
  if (ENCODING == 1 || text.empty()) return std::string(text);
  strings::StringValue v;
  v.SetValue(text);
  v.ENCODING = static_cast<std::uint8_t>(ENCODING == 2 ? 2 : 0);
  v.ToUnicode(1, CODEPAGE);
  return v.GetValue();
}

std::string NetEmail::FromUtf8(std::string_view text) const {
  if (ENCODING == 1 || text.empty()) return std::string(text);
  strings::StringValue v;
  v.SetValue(text);
  v.ENCODING = 1;
  if (ENCODING == 2)
    v.ToUnicode(2, 0);
  else
    v.ToAnsi(0, CODEPAGE);
  return v.GetValue();
}

std::string NetEmail::DecodeHeaderText_(std::string_view text, long unfold) {
  text = ClipText(text);
  if (text.empty()) return {};
  std::string raw(text);
  if (unfold) {
    std::replace(raw.begin(), raw.end(), '\t', ' ');
    std::string joined;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
        ++i;
        continue;
      }
      joined += raw[i];
    }
    raw.swap(joined);
  }
  if (ENCODING == 0 && CODEPAGE == 0) SetCodePage(0, true);
  return FromUtf8(DecodeToUtf8(raw));
}

void NetEmail::ExtractHeaderParameters_(std::string& value, std::string* boundary,
                                        std::string* filename, std::string* charset,
                                        std::string* name) {
  for (std::string* receiver : {boundary, filename, charset, name})
    if (receiver) receiver->clear();
  if (ClipText(value).empty()) return;
  std::vector<Parameter> parameters;
  if (name || filename) {
    std::string flat(value);
    std::erase(flat, '\r');
    std::erase(flat, '\n');
    parameters = Parameters(flat);
  }
  const auto named = [&](std::string_view key) {
    std::string extended = ExtendedParameter(parameters, key);
    return extended.empty() ? ExtractHeaderPart_(value, key) : extended;
  };
  if (boundary) *boundary = ExtractHeaderPart_(value, "boundary");
  if (name) *name = named("name");
  if (charset) *charset = ExtractHeaderPart_(value, "charset");
  if (filename) *filename = named("filename");
  value = DecodeHeaderText_(ExtractHeaderPart_(value, ""), 1);
}

std::string NetEmail::ExtractHeaderPart_(std::string_view value, std::string_view parameter) {
  const std::string label = Label("_ExtractHeaderPart", false);
  if (LOGGINGON)
    Log("Extract Header Part: pwhat=[" + std::string(parameter) + "] pStr=[" + std::string(value) +
            "]",
        label, 0);
  std::string flat(ClipText(value));
  std::erase(flat, '\r');
  std::erase(flat, '\n');
  std::string result;
  parameter = ClipText(parameter);
  if (parameter.empty()) {
    result = Unquote(std::string_view(flat).substr(0, flat.find(';')));
  } else {
    const std::vector<Parameter> parameters = Parameters(flat);
    if (const Parameter* p = Find(parameters, LowerAscii(parameter))) result = p->value;
  }
  if (LOGGINGON) Log(" result: " + result, label, 0);
  return result;
}

// ---- the body and its parts ----

long NetEmail::ProcessBody_(long header_end) {
  Log("self.MimeVersion=" + MIMEVERSION.Text() + " self.ContentType=" + CONTENTTYPE.Text() +
          " self.MimeBoundary=" + MIMEBOUNDARY.Text(),
      Label("_ProcessBody", false), 0);
  if (MIMEVERSION.Empty() && CONTENTTYPE.Empty()) return ProcessBodyNoContentType_(header_end);
  if (MIMEBOUNDARY.Empty()) return ProcessPart_(*WHOLEMESSAGEST);
  return ProcessParts_(*WHOLEMESSAGEST, header_end, MIMEBOUNDARY.Text());
}

long NetEmail::ProcessParts_(const strings::StringValue& text, long start,
                             std::string_view boundary) {
  Log("start", Label("_ProcessParts", false), 0);
  boundary = ClipText(boundary);
  if (boundary.empty() || nesting_ >= kMaxNesting) return 0;
  const std::string_view all = text.GetValuePtr();
  const std::string dash_boundary = "--" + std::string(boundary);
  const std::size_t from = static_cast<std::size_t>(std::max(start - 1, 0L));
  if (from >= all.size()) return 0;

  ++nesting_;
  long result = 0;
  Delimiter open{}, next{};
  bool found = NextDelimiter(all, dash_boundary, from, open);
  while (found && !open.close && NextDelimiter(all, dash_boundary, open.after, next)) {
    strings::StringValue part;
    part.SetValue(
        all.substr(open.after, next.data_end > open.after ? next.data_end - open.after : 0));
    result = ProcessPart_(part);
    open = next;
  }
  --nesting_;
  return result;
}

long NetEmail::ProcessPart_(const strings::StringValue& part) {
  const std::string_view all = part.GetValuePtr();
  if (LOGGINGON)
    Log("start pPart=" + std::string(all.substr(0, 200)), Label("_ProcessPart", false), 0);
  if (all.empty()) return 0;
  // The header ends at the blank line; a part that starts with its line end has none.
  std::size_t body_start = 0;
  std::size_t header_end = 0;
  if (all.starts_with("\r\n")) {
    body_start = 2;
  } else if (const std::size_t blank = all.find("\r\n\r\n"); blank != std::string_view::npos) {
    header_end = blank + 4;
    body_start = blank + 4;
  }
  strings::StringValue header;
  header.SetValue(all.substr(0, header_end));

  ReceivedPart p;
  p.transfer_encoding = Cut<80>(ReadHeaderField_(header, 1, "content-transfer-encoding"));
  p.content_id = Cut<256>(ReadHeaderField_(header, 1, "content-id"));
  // Read undecoded, as the disposition is: an encoded name is decoded once, as a file name, and
  // what it decodes to can never break the parameters apart.
  p.content_type = ReadHeaderField_(header, 0, "content-type");
  p.disposition = ReadHeaderField_(header, 0, "content-disposition");
  std::string boundary, charset;
  ExtractHeaderParameters_(p.content_type, &boundary, nullptr, &charset, &p.name);
  ExtractHeaderParameters_(p.disposition, nullptr, &p.filename, nullptr, nullptr);
  p.content_type = Cut<336>(p.content_type);
  p.disposition = Cut<336>(p.disposition);
  boundary = Cut<256>(boundary);
  charset = Cut<80>(charset);
  p.name = Cut<256>(p.name);
  p.filename = Cut<256>(p.filename);
  p.body = all.substr(body_start);

  // Content types compare exactly; dispositions without case, and one not known is an
  // attachment (RFC 2183), so that no part is lost.
  const bool multipart = p.content_type.starts_with("multipart/");
  if (multipart && !boundary.empty()) {
    return ProcessParts_(part, static_cast<long>(body_start) + 1, boundary);
  }
  const std::string disposition = LowerAscii(p.disposition);
  if (disposition == "inline" || disposition.empty()) {
    if (p.content_type == "text/html")
      return ProcessHtmlPart_(charset, p.transfer_encoding, p.body);
    // A multipart without a boundary cannot be cut into parts: it is read as one text.
    if (p.content_type == "text/plain" || p.content_type.empty() || multipart)
      return ProcessTextPart_(charset, p.transfer_encoding, p.body);
  }
  return ProcessStoreAttachment_(p);
}

long NetEmail::ProcessTextPart_(std::string_view charset, std::string_view transfer_encoding,
                                std::string_view body) {
  TEXTCHARSET = charset;
  MESSAGETEXTST->SetValue(ClipText(body));
  const std::string encoding = LowerAscii(ClipText(transfer_encoding));
  if (encoding == "quoted-printable")
    MESSAGETEXTST->QuotedPrintableDecode();
  else if (encoding == "base64")
    MESSAGETEXTST->Base64Decode();
  return 0;
}

long NetEmail::ProcessHtmlPart_(std::string_view charset, std::string_view transfer_encoding,
                                std::string_view body) {
  if (MESSAGEHTMLST->Length() > 0) return 0;  // the first HTML part is the message's
  HTMLCHARSET = charset;
  MESSAGEHTMLST->SetValue(ClipText(body));
  const std::string encoding = LowerAscii(ClipText(transfer_encoding));
  if (encoding == "quoted-printable") {
    MESSAGEHTMLST->QuotedPrintableDecode();
    if (OPTIONSCONVERTHTMLTOWEB) ConvertCidToFile_(*MESSAGEHTMLST);
  } else if (encoding == "base64") {
    MESSAGEHTMLST->Base64Decode();
  }
  return 0;
}

void NetEmail::ConvertCidToFile_(strings::StringValue& text) {
  text.Replace("src=\"cid:", "src=\"file:", 0, 1, 0, false);
}

long NetEmail::ProcessDeliveryStatus_(long start, long end) {
  const long first = start + 4;
  const long last = std::min(end - 5, WHOLEMESSAGEST->Length());
  if (first < 1 || last < first) return 0;
  // A report holds blocks of fields (the message's, then each recipient's) apart by blank
  // lines; a field is sought in each block of the range in turn, and never in the message's
  // own header before it.
  const std::string_view range = WHOLEMESSAGEST->GetValuePtr().substr(
      static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
  const auto field = [&](std::string_view name) {
    for (std::size_t at = 0; at < range.size();) {
      std::size_t blank = range.find("\r\n\r\n", at);
      if (blank == std::string_view::npos) blank = range.size();
      std::string value = GetHeaderField(name, range.substr(at, blank - at), 1, 0, 1);
      if (!value.empty()) return value;
      at = blank + 4;
    }
    return std::string();
  };
  const auto recipient = [](std::string value) {
    if (LowerAscii(value.substr(0, 7)) == "rfc822;")
      value = TrimBlanks(std::string_view(value).substr(7));
    return value;
  };
  DELIVERYSTATUSORIGINALRECIPIENT = recipient(field("Original-recipient"));
  DELIVERYSTATUSFINALRECIPIENT = recipient(field("Final-recipient"));
  DELIVERYSTATUSACTION = field("Action");
  DELIVERYSTATUSSTATUS = field("Status");
  DELIVERYSTATUSREMOTEMTA = field("Remote-MTA");
  DELIVERYSTATUSDIAGNOSTICCODE = field("Diagnostic-Code");
  DELIVERYSTATUSLASTATTEMPTDATE = field("Last-Attempt-Date");
  return 0;
}

void NetEmail::ClearMessageFields_() {
  FreeStrings();
  MSGNUMBER = 0;
  BYTES = 0;
  UID = "0";
  for (auto* field : {&TOLIST, &CCLIST, &USERFILTERCONTENT, &ATTACHMENTLIST, &EMBEDLIST})
    field->Clear();
  for (auto* field :
       {&FROM, &REPLYTO, &ORGANIZATION, &MESSAGEID, &MIMEALTBOUNDARY, &MIMEMIXEDBOUNDARY,
        &MIMERELBOUNDARY, &DELIVERYSTATUSORIGINALRECIPIENT, &DELIVERYSTATUSFINALRECIPIENT,
        &DELIVERYSTATUSACTION, &DELIVERYSTATUSSTATUS, &DELIVERYSTATUSREMOTEMTA,
        &DELIVERYSTATUSDIAGNOSTICCODE, &DELIVERYSTATUSLASTATTEMPTDATE, &DELIVERYRECEIPTTO,
        &DISPOSITIONNOTIFICATIONTO, &MDCONTENTBOUNDARY_})
    field->Clear();
  SUBJECT.Clear();
  REFERENCES.Clear();
  SENTDATE.Clear();
  MIMEVERSION.Clear();
  for (auto* field : {&CONTENTTYPE, &CONTENTDISPOSITION, &MDCONTENTTYPE_, &MDCONTENTTRANSFER_})
    field->Clear();
  for (auto* field :
       {&TEXTCHARSET, &HTMLCHARSET, &CONTENTTRANSFERENCODING, &MDCHARSET_, &MDCONTENTDISPOSITION_})
    field->Clear();
  for (auto* field : {&MDCONTENTID_, &MDFILENAME_, &MDNAME_}) field->Clear();
}

}  // namespace merix::net
