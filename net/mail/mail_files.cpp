// The file parts of an outgoing mail: the local images an HTML body names (found, rewritten to
// "cid:" references and embedded as inline parts) and the attachments. Paths are program text
// ("sub\foto.png" from the data folder, "/abs/olute" as it stands) resolved at the file call.
// A file that cannot be read stops the build: a mail is never sent without a part it names.
#include <algorithm>

#include "net/mail/mime_types.h"
#include "net/mail/net_email_send.h"
#include "net/mail/send_text.h"
#include "runtime/core/cp1252.h"
#include "runtime/settings/paths.h"

namespace merix::net {

namespace {

constexpr char kCrLfArchivos[] = "\r\n";

// Characters a Content-ID and its "cid:" reference carry as they are.
bool IsPlainIdText(std::string_view text) {
  // The ranges are spelled out so that the answer holds for ASCII alone, whatever the locale. An
  // empty text fails, which makes FixEmbedSpaces give that image an id of its own.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
  });
}

// The search goes on after the inserted text, so a `to` that contains `from` is not replaced
// again. An empty `from` would match at every position without end, hence the early return.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

// Rewrites the image references in MESSAGEHTMLST, which must be set, and adds the files behind
// them to EMBEDLIST. What the caller already listed stays in front; a file named in both places is
// dropped later by ProcessEmbedList.
void NetEmailSend::EmbedHtmlImages(std::string_view folder, bool use_current_folder) {
  const std::string base = use_current_folder || ClipText(folder).empty()
                               ? rt::DataFolderText()
                               : std::string(ClipText(folder));
  const std::string found = FindHtmlImages(*MESSAGEHTMLST, true, base);
  if (found.empty()) return;
  EMBEDLIST = EMBEDLIST.Empty() ? found : EMBEDLIST.Text() + "," + found;
}

// Changes `html` in place and returns the files found, comma separated, the last image of the
// document first. With folder "sub", the tag <img src="foto.png"> yields the file "sub\foto.png"
// and becomes <img src="cid:foto.png">; without `name_only` the reference keeps the whole path.
std::string NetEmailSend::FindHtmlImages(strings::StringValue& html, bool name_only,
                                         std::string_view folder) {
  std::string base(ClipText(folder));
  if (base.empty()) base = rt::DataFolderText();
  std::string text = html.GetValue();
  std::vector<std::string> found;
  // From the end towards the start, so that a rewrite never moves a tag still to be visited.
  std::size_t close = text.rfind('>');
  while (close != std::string::npos) {
    const std::size_t open = close == 0 ? std::string::npos : text.rfind('<', close - 1);
    if (open == std::string::npos) break;
    if (close - open + 1 <= 1024) {
      // Only this copy is lowered: searches ignore case, while the value is cut from `text` with
      // its case kept. The offsets q1 and q2 count from `open` and serve both strings, so the copy
      // must keep the tag's length.
      const std::string tag = LowerAscii(std::string_view(text).substr(open, close - open + 1));
      std::string attribute;
      if (tag.find("<img") != std::string::npos)
        attribute = "src";
      else if (tag.find("<body") != std::string::npos)
        attribute = "background";
      else if (tag.find("<input type=image") != std::string::npos ||
               tag.find("<input type=\"image\"") != std::string::npos)
        attribute = "src";
      const std::size_t name_at = attribute.empty() ? std::string::npos : tag.find(attribute);
      // Only a value in double quotes is recognised. In <img src="foto.png"> q1 is 9 and q2 is 18,
      // which leaves 8 bytes for the name.
      const std::size_t q1 = name_at == std::string::npos ? name_at : tag.find('"', name_at);
      const std::size_t q2 = q1 == std::string::npos ? q1 : tag.find('"', q1 + 1);
      if (q2 != std::string::npos && q2 - q1 - 1 <= 256) {
        std::string value = text.substr(open + q1 + 1, q2 - q1 - 1);
        const std::string lower = LowerAscii(value);
        // A reference that is already "cid:" counts as remote, so a second pass over the same HTML
        // does not rewrite it again.
        const bool remote = lower.find("http://") != std::string::npos ||
                            lower.find("https://") != std::string::npos ||
                            lower.find("cid:") != std::string::npos;
        if (!remote && !Trimmed(value).empty()) {
          // A relative reference is taken from the folder; an absolute path of this system
          // ("/...") stays as it is.
          if (value.find(':') == std::string::npos && !value.starts_with("\\\\") &&
              !value.starts_with("/")) {
            std::replace(value.begin(), value.end(), '/', '\\');
            value = base + "\\" + value;
          }
          // An image used by several tags is listed once, but each of those tags gets its
          // reference rewritten below.
          if (std::find(found.begin(), found.end(), value) == found.end()) found.push_back(value);
          std::string reference = value;
          if (name_only) {
            const std::size_t cut = reference.find_last_of("\\/");
            if (cut != std::string::npos) reference = reference.substr(cut + 1);
          }
          text.replace(open + q1 + 1, q2 - q1 - 1, "cid:" + reference);
        }
      }
    }
    // With `open` at 0 the subtraction below would wrap to the largest position, and the search
    // would start again from the end of the text.
    if (open == 0) break;
    close = text.rfind('>', open - 1);
  }
  html.SetValue(text);
  std::string list;
  for (const std::string& f : found) {
    // The comma separates the elements, so a path that contains one goes in quotes.
    const std::string element = f.find(',') == std::string::npos ? f : "\"" + f + "\"";
    if (list.size() + element.size() + 1 > 8192) break;
    list += (list.empty() ? "" : ",") + element;
  }
  return list;
}

// Turns the form "folder|file|file" into a plain comma list: "sub|a.png||b,c.png" gives
// sub\a.png,"sub\b,c.png". Empty names are skipped, and a folder followed by no name gives an
// empty list. A list without "|" is only clipped, so normalizing a result again does no harm.
std::string NetEmailSend::NormalizeFileList(std::string_view list) {
  list = ClipText(list);
  if (list.find('|') == std::string_view::npos) return std::string(list);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find('|', start);
    if (end == std::string_view::npos) end = list.size();
    parts.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  std::string joined;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (Trimmed(parts[i]).empty()) continue;
    const std::string path = parts[0] + "\\" + parts[i];
    if (!joined.empty()) joined += ",";
    joined += path.find(',') == std::string::npos ? path : "\"" + path + "\"";
  }
  return joined;
}

void NetEmailSend::ProcessEmbedList(std::string_view list, EmbedQueue& embeds) {
  // BuildMessage passes EMBEDLIST itself as `list`, so `list` is not read after this assignment;
  // the loop works from the field.
  EMBEDLIST = NormalizeFileList(list);
  strings::StringValue parts;
  for (const std::string& element : SplitFileList(EMBEDLIST)) {
    EmbedRecord record;
    record.FILEPATH = parts.PathPart(element);
    record.FILENAME = parts.FileNamePart(element, true);
    // A duplicate has the same folder and the same name, compared with case. Equal names from
    // different folders both stay.
    const bool listed = std::any_of(embeds.begin(), embeds.end(), [&](const EmbedRecord& e) {
      return e.FILEPATH.Text() == record.FILEPATH.Text() &&
             e.FILENAME.Text() == record.FILENAME.Text();
    });
    if (listed || record.FILENAME.Empty()) continue;
    Log("Add an embed: " + record.FILENAME.Text(), SendLabel("ProcessEmbedList"), 0);
    embeds.push_back(std::move(record));
  }
}

// Blanks in an image's name become "-"; its Content-ID is that name when the name holds only
// letters, digits, "-", "_" and ".", else an ASCII id of the builder's. The HTML's "cid:"
// references follow.
void NetEmailSend::FixEmbedSpaces(EmbedQueue& embeds) {
  std::string html = MESSAGEHTMLST->GetValue();
  for (EmbedRecord& e : embeds) {
    // FILENAME stays untouched because the file is still opened by it; `send_name` is only what
    // the mail shows.
    e.send_name = e.FILENAME.Text();
    std::replace(e.send_name.begin(), e.send_name.end(), ' ', '-');
    // "mi foto.png" becomes "mi-foto.png" and serves as its own id. A name with an accented letter
    // gets "imagen", the next counter value, "." and the build's id, so `build_.id` must be set
    // before this call.
    e.content_id = IsPlainIdText(e.send_name)
                       ? e.send_name
                       : "imagen" + std::to_string(++embed_counter_) + "." + build_.id;
    // The quotes are part of the match, so a name is replaced only as a whole reference and not
    // where it begins a longer one.
    if (e.content_id != e.FILENAME.Text())
      ReplaceAll(html, "\"cid:" + e.FILENAME.Text() + "\"", "\"cid:" + e.content_id + "\"");
  }
  // PrepareHtmlCharset copies the HTML into the body that is sent, so BuildMessage has to call
  // this method first.
  MESSAGEHTMLST->SetValue(html);
}

// Keeps the order of the list and, unlike ProcessEmbedList, does not drop duplicates: a file
// listed twice is attached twice. ATTACHMENTLIST itself is not changed.
std::vector<NetEmailSend::AttachmentFile> NetEmailSend::AttachmentFiles() {
  std::vector<AttachmentFile> files;
  if (ATTACHMENTLIST.Empty()) return files;
  strings::StringValue parts;
  for (const std::string& element : SplitFileList(NormalizeFileList(ATTACHMENTLIST))) {
    AttachmentFile f;
    f.folder = parts.PathPart(element);
    if (f.folder.empty()) f.folder = rt::DataFolderText();
    f.name = parts.FileNamePart(element, true);
    if (!f.name.empty()) files.push_back(std::move(f));
  }
  return files;
}

// Appends one base64 part to `body` and returns 0, or reports the refusal and returns -35 before
// anything is appended. BuildBody then gives up the whole message.
long NetEmailSend::AddAttachmentFromFile(std::string_view path, std::string_view name,
                                         std::string_view prefix, std::string_view boundary_id,
                                         strings::StringValue& body, bool embedded, long index) {
  Log(std::string(ClipText(path)) + " " + std::string(ClipText(name)),
      "NetEmailSend.AddAttachmentFromFile", 0);
  const std::string file = std::string(ClipText(path)) + "\\" + std::string(ClipText(name));
  // The name is in the object's encoding; the string library reads names in Windows-1252.
  const std::string shown = ToUtf8Text(file);
  // ToUtf8Text above calls SetCodePage when CODEPAGE is still 0, so this test has to come after
  // it.
  const bool as_is = ENCODING == 0 && CODEPAGE == 1252;
  const std::string local = as_is ? file : core::Utf8ToCp1252(shown);
  // Converting the name back must give the same text. Otherwise a character was lost on the way,
  // and the name would point to another file or to none.
  if (!as_is && core::Cp1252ToUtf8(local) != shown) {
    Refuse(-35, "El nombre del archivo " + shown +
                    " tiene caracteres que el programa no puede usar en un nombre de archivo; "
                    "el correo no se envía.");
    return -35;
  }
  strings::StringValue data;
  data.LOGERRORS = 1;
  // An empty file is read as no data; a file that cannot be read stops the mail.
  if (!data.LoadFile(local, 0, 0, false) && strings::StringValue::FileSize(local) != 0) {
    Refuse(-35, "No se puede leer el archivo " + shown + " (" +
                    core::Cp1252ToUtf8(data.LASTERROR()) + "); el correo no se envía.");
    return -35;
  }
  std::string send_name(ClipText(name));
  std::string content_id = send_name;
  if (embedded) {
    // The shown name and the id come from the record FixEmbedSpaces prepared, so the Content-ID
    // equals the reference in the HTML. BuildMessage therefore clears `build_.embeds` only after
    // the body is built.
    for (const EmbedRecord& e : build_.embeds)
      if (e.FILEPATH.Text() == ClipText(path) && e.FILENAME.Text() == send_name) {
        send_name = e.send_name;
        content_id = e.content_id;
        // `send_name` is also the search key and has just changed, so the loop must end here.
        break;
      }
  }
  const std::string utf8_name = ToUtf8Text(send_name);
  const std::string type = GetAttachmentContentType(name);
  // Images come with index 0 and attachments count from 1, so the extra line break goes before the
  // second attachment and the later ones.
  if (index > 1) body.Append(kCrLfArchivos);
  // Must spell the same boundary as `b002` or `b000` in BuildMessage, or a reader would not find
  // the part.
  const std::string boundary =
      std::string(prefix) + (embedded ? "_002_" : "_000_") + std::string(boundary_id);
  // The leading CR LF ends the line of the part before. The space before the name parameter makes
  // that line a continuation of Content-Type, and the empty line that closes either branch below
  // separates the headers from the data.
  std::string head = std::string(kCrLfArchivos) + "--" + boundary + kCrLfArchivos +
                     "Content-Type: " + type + ";" + kCrLfArchivos + " " +
                     FileParameter("name", utf8_name) + kCrLfArchivos +
                     "Content-Transfer-Encoding: base64" + kCrLfArchivos;
  if (embedded)
    head += "Content-ID: <" + content_id + ">" + kCrLfArchivos + kCrLfArchivos;
  else
    head += std::string("Content-Disposition: attachment;") + kCrLfArchivos + " " +
            FileParameter("filename", utf8_name) + kCrLfArchivos + kCrLfArchivos;
  body.Append(head);
  data.Base64Encode(0);
  body.Append(ClipText(data.GetValuePtr()));
  return 0;
}

// BuildBody uses this same choice for its list of parts, so list and header agree. A name
// MimeTypeOf does not know takes the type set in the options.
std::string NetEmailSend::GetAttachmentContentType(std::string_view name) {
  const std::string type = MimeTypeOf(name);
  return type.empty() ? OPTIONSATTACHMENTCONTENTTYPE.Text() : type;
}

}  // namespace merix::net
