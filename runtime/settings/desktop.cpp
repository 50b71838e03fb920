#include "runtime/settings/desktop.h"

#include <sys/stat.h>

#include <fstream>
#include <mutex>

#include "runtime/core/text.h"
#include "runtime/settings/blanks.h"

namespace merix::rt {
namespace fs = std::filesystem;

namespace {

// Guards only the pointer: callers copy it under the lock and use the service after releasing it.
std::mutex service_mutex;
std::shared_ptr<DesktopService> service;

bool StartsCaseFree(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && core::SameCaseFree(text.substr(0, prefix.size()), prefix);
}

bool HasControl(std::string_view text) {
  // Read as unsigned char, because with a signed char the UTF-8 bytes of "ñ" would be negative and
  // count as below 0x20.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// "ftp:" of "ftp://x"; "" when the text does not start with a scheme name.
std::string_view SchemeOf(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    char c = text[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Digits, "+", "-" and "." are accepted after the first character only, and a blank or slash
    // before the colon means there is no scheme.
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
      return {};
  }
  return text.substr(0, colon + 1);
}

// A file the desktop would run rather than show: a program or script marked executable, or a
// desktop launcher.
bool IsProgram(const fs::path& path) {
  // Judged by its name alone, before the permission bits, so a launcher is refused even when it is
  // not marked executable.
  if (core::SameCaseFree(PathText(path.extension()), ".desktop")) return true;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || (info.st_mode & 0111) == 0) return false;
  // Zeroed so that a file shorter than four bytes still compares cleanly. An executable bit
  // without either mark leaves the file a document.
  char magic[4] = {};
  std::ifstream(path, std::ios::binary).read(magic, sizeof magic);
  return std::string_view(magic, 4) ==
             "\x7F"
             "ELF" ||
         std::string_view(magic, 2) == "#!";
}

core::Outcome ClassifyFile(std::string_view text, DesktopTarget& target) {
  const std::string quoted = "\"" + std::string(text) + "\"";
  ResolvedPath path = ResolvePath(text);
  if (!path) return core::Outcome::Fail(path.error);
  std::error_code ec;
  // Follows links; a missing file or a folder gives false, and `ec` keeps a failed lookup from
  // throwing.
  if (!fs::is_regular_file(path.path, ec))
    return core::Outcome::Fail(quoted + " no es un archivo, ni una dirección web o de correo.");
  if (IsProgram(path.path))
    return core::Outcome::Fail(quoted + " es un programa y no se abre como documento.");
  target = {DesktopTarget::Kind::kFile, PathText(path.path)};
  return {};
}

}  // namespace

void InstallDesktopService(std::shared_ptr<DesktopService> new_service) {
  std::lock_guard lock(service_mutex);
  service = std::move(new_service);
}

std::shared_ptr<DesktopService> InstalledDesktopService() {
  std::lock_guard lock(service_mutex);
  return service;
}

core::Outcome ClassifyDocument(std::string_view text, DesktopTarget& target) {
  text = TrimBlanks(text);
  if (text.empty()) return core::Outcome::Fail("No se indicó qué documento abrir.");
  const std::string quoted = "\"" + std::string(text) + "\"";
  if (HasControl(text)) return core::Outcome::Fail(quoted + " contiene caracteres no válidos.");

  if (StartsCaseFree(text, "mailto:")) {
    target = {DesktopTarget::Kind::kMail, std::string(text)};
    return {};
  }
  if (StartsCaseFree(text, "www.")) {
    target = {DesktopTarget::Kind::kWeb, "http://" + std::string(text)};
    return {};
  }
  for (std::string_view scheme : {"http://", "https://"}) {
    if (!StartsCaseFree(text, scheme)) continue;
    std::string_view rest = text.substr(scheme.size());
    if (rest.empty() || rest.front() == '/')
      return core::Outcome::Fail("La dirección " + quoted + " no indica un sitio.");
    target = {DesktopTarget::Kind::kWeb, std::string(text)};
    return {};
  }
  std::string_view scheme = SchemeOf(text);
  if (scheme.size() > 2)  // "C:" is a drive letter, which ResolvePath explains
    return core::Outcome::Fail(
        "No se abren direcciones del tipo \"" + std::string(scheme) +
        "\"; sólo archivos, direcciones web (http, https) y de correo (mailto).");
  return ClassifyFile(text, target);
}

core::Outcome OpenDocument(std::string_view text) {
  DesktopTarget target;
  if (core::Outcome classified = ClassifyDocument(text, target); !classified) return classified;
  // This copy keeps the service alive through Open even if another thread installs a different one
  // meanwhile.
  std::shared_ptr<DesktopService> desktop = InstalledDesktopService();
  const std::string quoted = "\"" + target.target + "\"";
  if (!desktop)
    return core::Outcome::Fail("No hay un escritorio disponible para abrir " + quoted + ".");
  if (core::Outcome opened = desktop->Open(target); !opened)
    return core::Outcome::Fail("El escritorio no pudo abrir " + quoted + ": " + opened.error + ".");
  return {};
}

}  // namespace merix::rt
