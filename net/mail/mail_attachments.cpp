// Received attachments: the parts that are not a text or HTML body, and the files uuencoded in
// a plain message. Each gets a file name that can only name a file inside ATTACHMENTPATH, is
// listed (attachments and embedded files apart, no two with the same name whatever their case),
// decoded (Base64, quoted-printable, uuencode) and written there.
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "net/mail/net_email.h"
#include "runtime/core/cp1252.h"
#include "runtime/core/text.h"
#include "runtime/settings/paths.h"

namespace merix::net {

namespace {

// Names made up for parts that have none: "EmailFile000000001", "EmailFile000000002", ... for
// the whole process, whichever object and thread parses.
std::atomic<long> g_made_up_names{0};

constexpr std::size_t kMaxFileName = 255;  // bytes of a file name on disk

// The bytes one uuencoded line stands for: its first character gives the count, then each group
// of four characters gives three bytes. False when the line promises more than it carries.
bool UudecodeLine(std::string_view line, std::string& out) {
  if (line.empty()) return true;
  const auto sixbits = [](char c) { return static_cast<unsigned>(c - ' ') & 63u; };
  const std::size_t count = sixbits(line[0]);
  const std::size_t groups = (count + 2) / 3;
  if (line.size() < 1 + groups * 4) return false;
  for (std::size_t g = 0, made = 0; g < groups; ++g) {
    const std::string_view four = line.substr(1 + g * 4, 4);
    const unsigned v =
        sixbits(four[0]) << 18 | sixbits(four[1]) << 12 | sixbits(four[2]) << 6 | sixbits(four[3]);
    for (int shift = 16; shift >= 0 && made < count; shift -= 8, ++made)
      out += static_cast<char>((v >> shift) & 255u);
  }
  return true;
}

// A UTF-8 name no longer than the file system allows, its extension kept when it can be.
std::string ShortenName(std::string name) {
  if (name.size() <= kMaxFileName) return name;
  const std::size_t dot = name.rfind('.');
  std::string extension = dot != std::string::npos && name.size() - dot < kMaxFileName / 2
                              ? name.substr(dot)
                              : std::string();
  std::string stem = name.substr(0, name.size() - extension.size());
  std::size_t keep = kMaxFileName - extension.size();
  while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
  return stem.substr(0, keep) + extension;
}

// A name with each letter in the capital of its Windows-1252 pair: two names are the same
// case-free (core::SameCaseFree) exactly when these are equal.
std::string FoldedName(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t c = core::DecodeUtf8(utf8, pos);
    const int byte = core::CharToCp1252(c);
    core::AppendUtf8(
        out,
        byte < 0 ? c : core::Cp1252ToChar(core::Cp1252UpperByte(static_cast<unsigned char>(byte))));
  }
  return out;
}

}  // namespace

std::string NetEmail::Clip_(std::string_view text) {
  return std::string(ClipText(text));
}

// ---- names ----

std::string NetEmail::SafeFileName_(std::string_view name) {
  std::string text = DecodeToUtf8(ClipText(name));
  // Only the last part of a path counts.
  strings::StringValue work;
  text = work.FileNamePart(text, true);
  std::erase(text, '<');
  std::erase(text, '>');
  // Cleaned in the object's code page, so that "año" stays "año".
  std::string cleaned = work.CleanFileName(core::Utf8ToCp1252(text, '_'), "_", false);
  if (cleaned.find_first_not_of('.') == std::string::npos) cleaned = "file";  // "", ".", ".."
  return FromUtf8(ShortenName(core::Cp1252ToUtf8(cleaned)));
}

void NetEmail::FollowQueues() const {
  const AttachmentQueue* queues[2] = {ATTACHMENTLISTQ, EMBEDLISTQ};
  bool rebuild = false;
  for (int q = 0; q < 2; ++q)
    rebuild = rebuild || queues[q] != names_.queues[q] ||
              (queues[q] && queues[q]->size() < names_.seen[q]);
  if (rebuild) names_ = NameIndex{{queues[0], queues[1]}, {0, 0}, {}, {}};
  for (int q = 0; q < 2; ++q) {
    if (!queues[q]) continue;
    for (std::size_t i = names_.seen[q]; i < queues[q]->size(); ++i)
      names_.taken.insert(FoldedName(ToUtf8((*queues[q])[i].NAME.Text())));
    names_.seen[q] = queues[q]->size();
  }
}

std::string NetEmail::UniqueName(std::string_view name, const AttachmentQueue* own) const {
  FollowQueues();
  const std::string wanted = ToUtf8(name);
  const auto taken = [&](const std::string& candidate) {
    return names_.taken.count(FoldedName(candidate)) != 0;
  };
  if (!taken(wanted)) return FromUtf8(wanted);
  // "Copy (n) ", n the count of the list's records, then counting on until no file has the name.
  // Names are only added while the index lasts, so an n found taken once is never tried again.
  std::size_t& next =
      names_.next_copy[std::string(own == EMBEDLISTQ && own ? "E" : "A") + FoldedName(wanted)];
  std::size_t n = std::max({own ? own->size() : 0, std::size_t{1}, next});
  std::string candidate = "Copy (" + std::to_string(n) + ") " + wanted;
  while (taken(candidate)) candidate = "Copy (" + std::to_string(++n) + ") " + wanted;
  next = n;
  return FromUtf8(candidate);
}

void NetEmail::AddToAttachmentList_(std::string& name) {
  name = UniqueName(name, ATTACHMENTLISTQ);
  ATTACHMENTLIST = ATTACHMENTLIST.Empty() ? name : ATTACHMENTLIST.Text() + ", " + name;
  if (ATTACHMENTLISTQ) {
    AttachmentRecord record;
    record.NAME = name;
    ATTACHMENTLISTQ->push_back(std::move(record));
  }
}

void NetEmail::AddToEmbedList_(std::string& name, std::string_view content_type,
                               std::string_view transfer_encoding, std::string_view content_id) {
  name = UniqueName(name, EMBEDLISTQ);
  EMBEDLIST = EMBEDLIST.Empty() ? name : EMBEDLIST.Text() + ", " + name;
  if (EMBEDLISTQ) {
    AttachmentRecord record;
    record.NAME = name;
    record.CONTENTTYPE = content_type;
    record.CONTENTENCODING = transfer_encoding;
    record.CONTENTID = content_id;
    EMBEDLISTQ->push_back(std::move(record));
  }
}

// ---- storing ----

long NetEmail::ProcessStoreAttachment_(const ReceivedPart& part) {
  const std::string label = Label("_ProcessStoreAttachment", false);
  Log("start pContentTransfer=[" + part.transfer_encoding + "] pFileName=[" + part.filename +
          "] pContentId=[" + part.content_id + "]",
      label, 0);
  const std::string encoding = LowerAscii(ClipText(part.transfer_encoding));
  if (encoding == "x-uuencode") return ProcessUUDecode_(part.body);

  std::string name = !part.filename.empty()     ? part.filename
                     : !part.content_id.empty() ? part.content_id
                                                : part.name;
  name = FieldText<kMaxFileName>(name).Text();
  if (name.empty()) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09ld", ++g_made_up_names);
    name = "EmailFile" + std::string(digits);
    if (LowerAscii(ClipText(part.content_type)) == "message/rfc822") name += ".eml";
  }
  name = Clip_(SafeFileName_(name));

  if (!part.content_id.empty() && LowerAscii(part.disposition) != "attachment") {
    AddToEmbedList_(name, part.content_type, part.transfer_encoding, part.content_id);
    if (OPTIONSDONTSAVEEMBEDS) {
      Log("Not Saving: OptionsDontSaveEmbeds=" + std::to_string(OPTIONSDONTSAVEEMBEDS), label, 0);
      return 0;
    }
  } else {
    AddToAttachmentList_(name);
    if (OPTIONSDONTSAVEATTACHMENTS) {
      Log("Not Saving: OptionsDontSaveAttachments=" + std::to_string(OPTIONSDONTSAVEATTACHMENTS),
          label, 0);
      return 0;
    }
  }

  if (!ATTACHMENTPATH.Text().ends_with('\\') && !name.starts_with('\\'))
    ATTACHMENTPATH = ATTACHMENTPATH.Text() + "\\";
  const std::string target = ATTACHMENTPATH.Text() + name;
  // The part's bytes are the data, trailing blanks included: the line end before the next
  // delimiter is already not among them.
  strings::StringValue data;
  data.SetValue(part.body);
  if (encoding == "base64")
    data.Base64Decode();
  else if (encoding == "quoted-printable")
    data.QuotedPrintableDecode();
  const long saved = SaveFile_(target, data.GetValuePtr(), data.Length());
  Log("After call to SaveFile " + target + " len=" + std::to_string(data.Length()) +
          " result=" + std::to_string(saved),
      label, 0);
  return 0;
}

long NetEmail::SaveFile_(std::string_view name, std::string_view data, long length) {
  const std::string label = Label("_SaveFile", false);
  name = ClipText(name);
  if (name.empty()) return 0;
  const std::size_t count =
      length > 0 ? std::min(static_cast<std::size_t>(length), data.size()) : data.size();
  // Written only inside its folder: a name without one ("\x", an empty ATTACHMENTPATH) is
  // refused, as is any path the runtime does not accept.
  const std::size_t cut = name.find_last_of("\\/");
  const std::string folder(cut == std::string_view::npos ? std::string_view()
                                                         : name.substr(0, cut));
  const std::string file(cut == std::string_view::npos ? name : name.substr(cut + 1));
  const rt::ResolvedPath where = rt::JoinPath(ToUtf8(folder), ToUtf8(file));
  if (!where) {
    Log("Not saved: " + core::Utf8ToCp1252(where.error), label, 1);
    return 0;
  }
  strings::StringValue writer;
  const std::string program_name = core::Utf8ToCp1252(ToUtf8(folder) + "\\" + ToUtf8(file));
  if (!writer.SaveFile(program_name, static_cast<long>(count), data.data(), false,
                       static_cast<long>(count))) {
    Log("Not saved: " + writer.LASTERROR(), label, 1);
    return 0;
  }
  Log(" Saved File " + std::string(name) + " length=" + std::to_string(count), label, 0);
  return 1;
}

// ---- uuencoded files in a plain message ----

long NetEmail::ProcessUUDecode_(std::string_view text) {
  text = ClipText(text);
  if (text.empty()) return 0;
  long text_end = 0;
  bool found = false;
  std::size_t from = 0;
  for (;;) {
    const std::size_t begin = text.find("\r\nbegin ", from);
    if (begin == std::string_view::npos) break;
    const std::size_t line_end = text.find("\r\n", begin + 2);
    if (line_end == std::string_view::npos) break;
    // "begin 644 name": the name from the line's eleventh character.
    const std::string_view begin_line = text.substr(begin + 2, line_end - begin - 2);
    std::string name = Clip_(SafeFileName_(begin_line.size() > 10 ? begin_line.substr(10) : ""));
    // The "end" line: "end" alone on its line (blanks after it allowed).
    std::size_t end_line = std::string_view::npos;
    for (std::size_t at = text.find("\r\nend", begin); at != std::string_view::npos;
         at = text.find("\r\nend", at + 2)) {
      const std::size_t after = text.find_first_not_of(' ', at + 5);
      if (after == std::string_view::npos || text.substr(after, 2) == "\r\n") {
        end_line = at + 2;
        break;
      }
    }
    if (end_line == std::string_view::npos) break;
    if (!found) {
      found = true;
      text_end = static_cast<long>(begin);  // the text before the block's line end
    }
    AddToAttachmentList_(name);
    from = end_line + 1;
    if (OPTIONSDONTSAVEATTACHMENTS) continue;
    std::string bytes;
    for (std::size_t line = line_end + 2; line < end_line;) {
      const std::size_t next = text.find("\r\n", line);
      if (next == std::string_view::npos || next > end_line) break;
      if (!UudecodeLine(text.substr(line, next - line), bytes)) break;
      line = next + 2;
    }
    if (!ATTACHMENTPATH.Text().ends_with('\\')) ATTACHMENTPATH = ATTACHMENTPATH.Text() + "\\";
    SaveFile_(ATTACHMENTPATH.Text() + name, bytes, static_cast<long>(bytes.size()));
  }
  return text_end;
}

long NetEmail::ProcessBodyNoContentType_(long header_end) {
  Log("No Mime or ContentType - (may have UUDecode)", Label("_ProcessBodyNoContentType", true), 0);
  const std::string_view whole = WHOLEMESSAGEST->GetValuePtr();
  const std::size_t start = static_cast<std::size_t>(std::max(header_end, 0L)) + 3;
  const std::string_view body = start < whole.size() ? whole.substr(start) : std::string_view();
  const long text_end = ProcessUUDecode_(body);
  MESSAGETEXTST->SetValue(text_end > 0 ? body.substr(0, static_cast<std::size_t>(text_end)) : body);
  return 0;
}

}  // namespace merix::net
