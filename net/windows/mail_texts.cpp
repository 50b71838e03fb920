// The mail windows' texts: the subject from its parts, the conversion of program text to the
// mail object's bytes, HTML escaping and the attachment list, read whole or refused.
#include "net/windows/mail_texts.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "dictionary/globales.h"
#include "net/net_all.h"
#include "runtime/core/clock.h"
#include "runtime/core/cp1252.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/settings/paths.h"

namespace merix::net {
namespace {

namespace fs = std::filesystem;
namespace dic = merix::dictionary;

std::string Trimmed(std::string_view s) {
  return std::string(core::TrimBlanks(s, " \t"));
}

// A text that does not resolve gives false before the disk is touched. The error_code form keeps a
// missing or forbidden path from throwing; that gives false too.
bool IsExistingFile(std::string_view text) {
  rt::ResolvedPath p = rt::ResolvePath(text);
  std::error_code ec;
  return p && fs::is_regular_file(p.path, ec);
}

}  // namespace

std::string FrameTitle() {
  // Read once into a local, so the name and the level shown belong to the same user.
  dic::Usuario usuario = dic::UsuarioActual.Get();
  return Trimmed(dic::TituloSistema.Get()) + " - " + Trimmed(dic::NombreEmpresa.Get()) +
         " - USUARIO: " + Trimmed(usuario.nombre) + " <" + std::to_string(usuario.nivel) + ">";
}

std::string MailSubject(const std::vector<std::string>& parts) {
  std::string subject;
  for (const std::string& p : parts) {
    // The address test picks out the first part even when it is empty, so {"", "A"} gives " - A".
    // A test on subject alone would lose that separator.
    if (!subject.empty() || &p != &parts.front()) subject += " - ";
    subject += Trimmed(p);
  }
  return subject;
}

std::string TodayText() {
  return core::FormatPicture(core::Today(), "@d17");
}

std::string NowText() {
  return core::FormatPicture(core::Clock(), "@t7");
}

std::string ToMailText(std::string_view utf8) {
  std::string out;
  // The sixteenth on top is room for the CRs added at line ends. It is an estimate; the string
  // still grows if there are more.
  out.reserve(utf8.size() + utf8.size() / 16);
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\r') {
      // Skipping the LF of a CR LF pair makes the pair count once: "a\r\nb\rc\n" becomes
      // "a\r\nb\r\nc\r\n".
      if (i + 1 < utf8.size() && utf8[i + 1] == '\n')
        ++i;
      else if (i + 1 == utf8.size())
        break;  // a trailing lone CR ends nothing
      out += "\r\n";
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  // Looking for CR and LF before the conversion works because the bytes of a multi-byte UTF-8
  // character are all 0x80 or above, so none can pass for a line end.
  return core::Utf8ToCp1252(out);
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the source: the "&" of a reference just written goes to out and is not escaped a
  // second time.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string AttachmentList::ForMail() const {
  std::string joined;
  for (const std::string& f : files) {
    if (!joined.empty()) joined += ",";
    joined += f.find(',') == std::string::npos ? f : "\"" + f + "\"";
  }
  return joined;
}

// The list is emptied first and filled file by file, so after a refusal it may hold the files
// accepted before the bad one; use it only on success. Blank text succeeds with an empty list.
core::Outcome ReadAttachmentList(std::string_view text, AttachmentList& list) {
  list.files.clear();
  std::vector<std::string> names;
  const std::string whole = Trimmed(text);
  if (whole.empty()) return {};
  if (IsExistingFile(whole)) {
    names.push_back(whole);
  } else {
    std::size_t start = 0;
    // The last name ends at size, which puts start at size + 1 and ends the loop. For "a, b" the
    // rounds cover 0 to 1 and 2 to 4, then start is 5.
    while (start <= whole.size()) {
      // A "," inside quotes belongs to the name, as ForMail writes it.
      std::size_t end = start;
      for (bool quoted = false; end < whole.size() && (quoted || whole[end] != ','); ++end)
        if (whole[end] == '"') quoted = !quoted;
      std::string name = Trimmed(std::string_view(whole).substr(start, end - start));
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = Trimmed(std::string_view(name).substr(1, name.size() - 2));
      // Doubled or trailing commas yield empty names, which are dropped: "a,,b," gives two files.
      if (!name.empty()) names.push_back(name);
      start = end + 1;
    }
  }
  for (const std::string& name : names) {
    rt::ResolvedPath p = rt::ResolvePath(name);
    if (!p) return core::Outcome::Fail("No se puede adjuntar \"" + name + "\": " + p.error);
    std::error_code ec;
    // Opening the file proves that this process may read it, which its mere existence would not.
    // The type test is still needed because a directory also opens read-only.
    const int fd = ::open(p.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    if (fd < 0 || !fs::is_regular_file(p.path, ec))
      return core::Outcome::Fail("No se puede leer el archivo adjunto \"" + name +
                                 "\": el email no se envía.");
    const std::string path = rt::PathText(p.path);
    // The mail object names files in Windows-1252, as the program's texts are.
    if (core::Cp1252ToUtf8(core::Utf8ToCp1252(path)) != path)
      return core::Outcome::Fail("El nombre del archivo adjunto \"" + name +
                                 "\" tiene caracteres que el programa no puede usar: el email no "
                                 "se envía.");
    list.files.push_back(path);
  }
  return {};
}

// Text holding "," is kept without looking at its names; ReadAttachmentList checks them when it
// reads the list.
std::string KeptAttachmentArgument(std::string_view text) {
  if (IsExistingFile(text) || text.find(',') != std::string_view::npos) return std::string(text);
  return {};
}

std::string AuthLine(std::string_view text) {
  return NetBase64Encode(text, 0);
}

}  // namespace merix::net
