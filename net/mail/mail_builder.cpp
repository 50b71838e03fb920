// The MIME builder: the message fields and options of NetEmailSend become one Internet message,
// a BuiltMessage (header, parts, bytes) that BuildMail queues. The header comes first in a fixed
// order (Message-ID, the receipt headers, From, To, CC, References, Subject, Date, Organization,
// the content type, the mailer lines, the caller's extra lines); the body nests its parts by what
// the mail holds:
//
//   text only                          text/plain
//   text + attachments                 multipart/mixed B000 (text, attachments)
//   text + HTML                        multipart/alternative B001 (text, HTML)
//   text + HTML + attachments          mixed B000 (alternative B001, attachments)
//   text + HTML + images               multipart/related B002 (alternative B001, images)
//   text + HTML + images + attachments mixed B000 (related B002 (alternative B001, images), ...)
//
// Every line ends in CR LF and none is longer than 998 bytes: address lists and References fold
// between their elements, long header texts become several encoded words. Non-ASCII text goes
// out as UTF-8. Before anything is built the fields that go into header lines are checked: a CR
// or LF in one of them is refused, so that no text of the caller can add a header line.
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "net/mail/net_email_send.h"
#include "net/mail/send_text.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/netio/netio.h"

namespace merix::net {

namespace {

constexpr char kCrLf[] = "\r\n";
constexpr std::size_t kMaxLine = 998;

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string LowerHeaderName(std::string_view text) {
  return LowerAscii(text);
}

// Joins header elements with "," and folds before an element that would carry the line past
// 998 bytes; `used` is what the line holds before the first element ("To: ").
std::string JoinFolded(const std::vector<std::string>& elements, std::size_t used,
                       std::string_view separator) {
  std::string out;
  std::size_t line = used;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const std::string& e = elements[i];
    const std::size_t first_line = std::min(e.find("\r\n"), e.size());
    if (i > 0) {
      out += separator;
      line += separator.size();
      if (line + first_line > kMaxLine) {
        out += "\r\n ";
        line = 1;
      }
    }
    out += e;
    const std::size_t last_break = e.rfind("\r\n");
    line = last_break == std::string::npos ? line + e.size() : e.size() - last_break - 2;
  }
  return out;
}

std::string TwoDigits(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", n % 100);
  return buffer;
}

}  // namespace

// ---- addresses ----

std::string NetEmailSend::FormatAddressList(std::string_view list, long index, long mode) {
  const std::vector<std::string> elements = SplitAddressList(list);
  if (elements.empty()) return {};
  const auto format = [&](const std::string& element) {
    const AddressParts parts = SplitAddress(element);
    if (mode == 2) return parts.address;
    return FormatMailbox(parts.name, parts.address);
  };
  if (index > 0) {
    if (static_cast<std::size_t>(index) > elements.size()) return {};
    return format(elements[static_cast<std::size_t>(index - 1)]);
  }
  std::vector<std::string> formatted;
  for (const std::string& e : elements) formatted.push_back(format(e));
  return JoinFolded(formatted, 0, ",");
}

// A display name that is not pure ASCII is written as an encoded word, which RFC 2047 does not
// allow inside quotes; an ASCII name (or the address when there is none) stands in quotes.
std::string NetEmailSend::FormatMailbox(std::string_view name, std::string_view address) {
  if (!name.empty() && !IsAsciiText(name))
    return EncodeWords(ToUtf8Text(name)) + " <" + std::string(address) + ">";
  return QuotedString(name.empty() ? address : name) + " <" + std::string(address) + ">";
}

long NetEmailSend::GetAddressFromList(std::string_view list, long index, std::string& name,
                                      std::string& address) {
  name.clear();
  address.clear();
  if (index <= 0) return 0;
  // Elements with no address are not counted: "a@x.com,,b@x.com" has two recipients.
  const std::vector<std::string> elements = SplitAddressList(list);
  if (static_cast<std::size_t>(index) > elements.size()) return 0;
  const AddressParts parts = SplitAddress(elements[static_cast<std::size_t>(index - 1)]);
  name = parts.name;
  address = parts.address;
  return address.empty() ? 0 : 1;
}

// ---- header texts ----

std::string NetEmailSend::ToUtf8Text(std::string_view text) {
  if (ENCODING == 1) return std::string(text);
  if (CODEPAGE == 0) SetCodePage(0, true);
  strings::StringValue converter;
  long produced = 0;
  return converter.AnsiToUtf8(text, CODEPAGE, produced);
}

std::string NetEmailSend::EncodeHeaderText(std::string_view text) {
  std::string clean(ClipText(text));
  std::erase(clean, '\r');
  std::erase(clean, '\n');
  if (IsAsciiText(clean)) return clean;
  return EncodeWords(ToUtf8Text(clean));
}

// A header line of free text; a text too long for one line goes out as encoded words, which
// fold between them.
std::string NetEmailSend::TextHeaderLine(std::string_view name, std::string_view text) {
  std::string value = EncodeHeaderText(text);
  if (std::string(name).size() + 2 + value.size() > kMaxLine &&
      value.find("\r\n") == std::string::npos)
    value = EncodeWords(ToUtf8Text(value));
  return std::string(name) + ": " + value + kCrLf;
}

std::string NetEmailSend::MakeMessageID(std::string_view from) {
  std::string host;
  const std::size_t at = from.find('@');
  if (at != std::string_view::npos) {
    const std::size_t end = from.find('>', at);
    host = std::string(
        ClipText(from.substr(at + 1, end == std::string_view::npos ? end : end - at - 1)));
  }
  if (host.empty()) {
    if (GOTHOSTNAME_ == 0) {
      const std::string local = LocalHostName();
      if (!local.empty()) {
        HOSTNAME_ = local;
        GOTHOSTNAME_ = 1;
      } else {
        HOSTNAME_ = "UnknownHost" + RandomNumberText(100000);
      }
    }
    host = HOSTNAME_.Text();
  }
  strings::StringValue random;
  const std::string letters = random.Random(8, 5);
  const auto ms = static_cast<long long>(MillisecondsSinceDay(61730));
  return "<" + letters + "." + std::to_string(ms) + "@" + host + ">";
}

// The charsets are decided for each mail; the options keep what the caller set.
void NetEmailSend::PrepareTextCharset() {
  text_body_ = CrLfOnly(MESSAGETEXTST ? MESSAGETEXTST->GetValue() : std::string());
  text_charset_ = OPTIONSMIMETEXTCHARSET.Text();
  if (text_charset_ == "us-ascii" && !IsAsciiText(text_body_)) {
    text_charset_ = "UTF-8";
    text_body_ = ToUtf8Text(text_body_);
  }
}

void NetEmailSend::PrepareHtmlCharset() {
  html_body_ = CrLfOnly(MESSAGEHTMLST ? MESSAGEHTMLST->GetValue() : std::string());
  html_charset_ = OPTIONSMIMEHTMLCHARSET.Text();
  if (html_charset_ == "us-ascii" && !IsAsciiText(html_body_)) {
    html_charset_ = "UTF-8";
    html_body_ = ToUtf8Text(html_body_);
  }
}

// ---- checks ----

bool NetEmailSend::CheckHeaderFields() {
  const struct {
    const char* name;
    std::string_view value;
  } fields[] = {
      {"FROM", FROM},
      {"TOLIST", TOLIST},
      {"CCLIST", CCLIST},
      {"BCCLIST", BCCLIST},
      {"REPLYTO", REPLYTO},
      {"DELIVERYRECEIPTTO", DELIVERYRECEIPTTO},
      {"RETURNRECEIPTTO", RETURNRECEIPTTO},
      {"DISPOSITIONNOTIFICATIONTO", DISPOSITIONNOTIFICATIONTO},
      {"RETURNPATH", RETURNPATH},
      {"REFERENCES", REFERENCES},
      {"MESSAGEID", MESSAGEID},
      {"ATTACHMENTLIST", ATTACHMENTLIST},
      {"EMBEDLIST", EMBEDLIST},
  };
  for (const auto& f : fields)
    if (HasLineBreak(f.value))
      return Refuse(-22, std::string("El campo ") + f.name +
                             " contiene un salto de línea; el correo no se envía.");
  const std::string extra = HeaderLinesProblem(EXTRAHEADER);
  if (!extra.empty()) return Refuse(-22, "El campo EXTRAHEADER " + extra);
  if (CUSTOMHEADER) {
    const std::string custom = HeaderLinesProblem(CUSTOMHEADER->GetValuePtr());
    if (!custom.empty()) return Refuse(-22, "El campo CUSTOMHEADER " + custom);
  }
  return true;
}

// ---- the build ----

std::optional<BuiltMessage> NetEmailSend::BuildMessage() {
  ++IDCOUNT_;
  const core::DateTime now = core::LocalNow();
  const core::TimeOfDay t = core::ToTimeOfDay(now.time);
  const std::string prefix = "--=_NextPart";
  const std::string id = "d" + std::to_string(core::Year(now.date)) +
                         TwoDigits(core::Month(now.date)) + TwoDigits(core::Day(now.date)) + "t" +
                         TwoDigits(t.hours) + TwoDigits(t.minutes) + TwoDigits(t.seconds) + "." +
                         std::to_string(t.hundredths % 100) + "c" + std::to_string(IDCOUNT_) + "r" +
                         RandomNumberText(1000000);
  build_ = BuildState{};
  build_.prefix = prefix;
  build_.id = id;
  build_.b000 = prefix + "_000_" + id;
  build_.b001 = prefix + "_001_" + id;
  build_.b002 = prefix + "_002_" + id;

  strings::StringValue header;
  header.SetValue(HeaderAddressLines());

  // The images the HTML names, then the attachments: both are read before anything is sent.
  if (MESSAGEHTMLST && MESSAGEHTMLST->Length() > 0 && !EMBEDLIST.Empty()) {
    ProcessEmbedList(EMBEDLIST, build_.embeds);
    FixEmbedSpaces(build_.embeds);
  }
  build_.with_embeds = !build_.embeds.empty();
  build_.attachments = AttachmentFiles();
  build_.with_attachments = !build_.attachments.empty();
  PrepareTextCharset();
  PrepareHtmlCharset();
  build_.with_html = !html_body_.empty();

  header.Append(ContentTypeLines());
  header.Append("X-Mailer: " + XMAILER.Text() + kCrLf);
  header.Append(std::string("X-NetKit: NetKit Email 11.05") + kCrLf);
  if (!EXTRAHEADER.Empty()) {
    if (!EXTRAHEADER.Text().ends_with(kCrLf)) EXTRAHEADER = EXTRAHEADER.Text() + kCrLf;
    header.Append(EXTRAHEADER.Text());
  }
  if (CUSTOMHEADER && CUSTOMHEADER->Length() > 0) {
    if (!CUSTOMHEADER->GetValuePtr().ends_with(kCrLf)) CUSTOMHEADER->Append(kCrLf);
    header.Append(*CUSTOMHEADER);
  }
  HeaderBuilt(header);

  BuiltMessage message;
  strings::StringValue body;
  if (!BuildBody(body, message.parts)) return std::nullopt;
  build_.embeds.clear();
  message.header = header.GetValue();
  message.body = body.GetValue();
  return message;
}

// Header lines 1 to 13: the identity, the addresses, the subject and the date.
std::string NetEmailSend::HeaderAddressLines() {
  std::string h = "Message-ID: " + MESSAGEID.Text() + kCrLf;
  const auto optional = [&](const char* name, std::string_view value) {
    if (!value.empty()) h += std::string(name) + ": " + std::string(value) + kCrLf;
  };
  optional("Return-Path", RETURNPATH);
  optional("Delivery-receipt-to", DELIVERYRECEIPTTO);
  optional("Return-receipt-to", RETURNRECEIPTTO);
  optional("Disposition-Notification-To", DISPOSITIONNOTIFICATIONTO);
  optional("Reply-To", REPLYTO);
  h += "From: " + FormatAddressList(FROM, 1, 3) + kCrLf;
  const auto list = [&](const char* name, std::string_view value) {
    if (value.empty()) return;
    std::vector<std::string> formatted;
    for (const std::string& e : SplitAddressList(value)) {
      const AddressParts parts = SplitAddress(e);
      formatted.push_back(FormatMailbox(parts.name, parts.address));
    }
    if (!formatted.empty())
      h += std::string(name) + ": " + JoinFolded(formatted, std::string(name).size() + 2, ",") +
           kCrLf;
  };
  list("To", TOLIST);
  list("CC", CCLIST);
  if (!REFERENCES.Empty()) {
    std::vector<std::string> ids;
    std::string current;
    for (char c : REFERENCES.Text()) {
      if (c == ' ' || c == '\t') {
        if (!current.empty()) ids.push_back(std::move(current));
        current.clear();
      } else {
        current += c;
      }
    }
    if (!current.empty()) ids.push_back(std::move(current));
    const std::string joined = JoinFolded(ids, 12, " ");
    h += "References: " + (joined.find("\r\n") == std::string::npos ? REFERENCES.Text() : joined) +
         kCrLf;
  }
  h += TextHeaderLine("Subject", SUBJECT);
  h += "Date: " + DateText() + kCrLf;
  if (!ORGANIZATION.Empty()) h += TextHeaderLine("Organization", ORGANIZATION);
  return h;
}

// "Sat, 3 Feb 2024 09:05:00 -0300": English names, the zone in numbers.
std::string NetEmailSend::DateText() {
  static constexpr std::string_view kDays = "SunMonTueWedThuFriSat";
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const core::DateTime now = core::LocalNow();
  const core::TimeOfDay t = core::ToTimeOfDay(now.time);
  const int weekday = core::Weekday(now.date);
  const int month = core::Month(now.date);
  return std::string(kDays.substr(static_cast<std::size_t>(weekday) * 3, 3)) + ", " +
         std::to_string(core::Day(now.date)) + " " +
         std::string(kMonths.substr(static_cast<std::size_t>(month - 1) * 3, 3)) + " " +
         std::to_string(core::Year(now.date)) + " " + TwoDigits(t.hours) + ":" +
         TwoDigits(t.minutes) + ":" + TwoDigits(t.seconds) + " " +
         std::string(ClipText(netio::NetGetTimeZone()));
}

std::string NetEmailSend::ContentTypeLines() const {
  std::string s = std::string("MIME-version: 1.0") + kCrLf;
  const auto boundary = [](const std::string& b) {
    return std::string("\tboundary=\"") + b + "\"" + kCrLf;
  };
  const std::string text_part =
      "\tcharset=" + text_charset_ + kCrLf +
      "Content-Transfer-Encoding: " + OPTIONSMIMETEXTTRANSFERENCODING.Text() + kCrLf;
  if (!OPTIONSCONTENTTYPE.Empty() && OPTIONSMULTIPARTCONTENT)
    return s + "Content-Type: " + OPTIONSCONTENTTYPE.Text() + ";" + kCrLf + boundary(build_.b001);
  if (!OPTIONSCONTENTTYPE.Empty())
    return s + "Content-Type: " + OPTIONSCONTENTTYPE.Text() + ";" + kCrLf + text_part;
  if (build_.with_attachments)
    return s + "Content-Type: multipart/mixed;" + kCrLf + boundary(build_.b000);
  if (build_.with_embeds)
    return s + "Content-Type: multipart/related; type=\"multipart/alternative\";" + kCrLf +
           boundary(build_.b002);
  if (!build_.with_html) return s + "Content-Type: text/plain;" + kCrLf + text_part;
  return s + "Content-Type: multipart/alternative;" + kCrLf + boundary(build_.b001);
}

// One body text as its part sends it; "" with the refusal reported when a line left as it is
// would be too long for mail.
bool NetEmailSend::EncodePart(std::string_view text, std::string_view encoding, bool dont_encode,
                              std::string_view field, std::string& out) {
  const std::string lower = LowerHeaderName(ClipText(encoding));
  strings::StringValue work;
  work.SetValue(text);
  if (!dont_encode && lower == "quoted-printable") {
    work.QuotedPrintableEncode();
  } else if (!dont_encode && lower == "base64") {
    work.Base64Encode(0);
  } else if (LongestLine(text) > kMaxLine) {
    return Refuse(-22, "El texto de " + std::string(field) +
                           " tiene una línea de más de 998 bytes y no se envía sin codificar.");
  }
  out = work.GetValue();
  return true;
}

bool NetEmailSend::BuildBody(strings::StringValue& body, std::vector<BuiltMessage::Part>& parts) {
  const BuildState& b = build_;
  const std::string preamble = std::string("This is a multi-part message in MIME format.") + kCrLf +
                               "This email requires a MIME compatible email reader." + kCrLf +
                               kCrLf;
  const std::string text_type =
      std::string("Content-Type: text/plain;") + kCrLf + "\tcharset=" + text_charset_ + kCrLf +
      "Content-Transfer-Encoding: " + OPTIONSMIMETEXTTRANSFERENCODING.Text() + kCrLf + kCrLf;
  body.SetValue("");
  if (b.with_html) {
    body.Append(preamble);
    if (b.with_embeds && b.with_attachments)
      body.Append("--" + b.b000 + kCrLf + "Content-Type: multipart/related;" + kCrLf +
                  "\ttype=\"multipart/related\";" + kCrLf + "\tboundary=\"" + b.b002 + "\"" +
                  kCrLf + kCrLf + kCrLf);
    if (b.with_embeds || b.with_attachments)
      body.Append("--" + (b.with_embeds ? b.b002 : b.b000) + kCrLf +
                  "Content-Type: multipart/alternative;" + kCrLf + "\tboundary=\"" + b.b001 + "\"" +
                  kCrLf + kCrLf);
    body.Append("--" + b.b001 + kCrLf + text_type);
  } else if (b.with_attachments) {
    body.Append(preamble + "--" + b.b000 + kCrLf + text_type);
  }
  if (text_body_.empty() && LOGGINGON)
    Log(OPTIONSMIMETEXTDONTENCODE == 1 ? "Attention. TextLen = 0" : "Attention. (b) TextLen = 0",
        SendLabel("BuildMail"), 0);
  std::string part;
  if (!EncodePart(text_body_, OPTIONSMIMETEXTTRANSFERENCODING, OPTIONSMIMETEXTDONTENCODE == 1,
                  "MESSAGETEXTST", part))
    return false;
  body.Append(part);
  parts.push_back({"text/plain", ""});
  if (!b.with_html && b.with_attachments) body.Append(kCrLf);
  if (b.with_html) {
    body.Append(std::string(kCrLf) + kCrLf + "--" + b.b001 + kCrLf + "Content-Type: text/html;" +
                kCrLf + "\tcharset=" + html_charset_ + kCrLf + "Content-Transfer-Encoding: " +
                OPTIONSMIMEHTMLTRANSFERENCODING.Text() + kCrLf + kCrLf);
    if (!EncodePart(html_body_, OPTIONSMIMEHTMLTRANSFERENCODING, OPTIONSMIMEHTMLDONTENCODE == 1,
                    "MESSAGEHTMLST", part))
      return false;
    body.Append(part);
    parts.push_back({"text/html", ""});
    body.Append(std::string(kCrLf) + kCrLf + "--" + b.b001 + "--" + kCrLf);
  }
  if (b.with_embeds) {
    for (const EmbedRecord& e : b.embeds) {
      if (AddAttachmentFromFile(e.FILEPATH, e.FILENAME, b.prefix, b.id, body, true, 0) != 0)
        return false;
      parts.push_back({GetAttachmentContentType(e.FILENAME), e.send_name});
    }
    body.Append(std::string(kCrLf) + kCrLf + "--" + b.b002 + "--" + kCrLf);
  }
  if (b.with_attachments) {
    long index = 0;
    for (const AttachmentFile& a : b.attachments) {
      if (AddAttachmentFromFile(a.folder, a.name, b.prefix, b.id, body, false, ++index) != 0)
        return false;
      parts.push_back({GetAttachmentContentType(a.name), a.name});
    }
    body.Append(std::string(kCrLf) + kCrLf + "--" + b.b000 + "--" + kCrLf);
  }
  return true;
}

}  // namespace merix::net
