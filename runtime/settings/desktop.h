// Opening documents and links with the program the user's desktop associates with them. Only
// three kinds of target are opened: an existing file that is not a program, an http(s) address
// ("www." standing for "http://www.") and a "mailto:" link. Nothing goes through a shell.
//
//   OpenDocument("mailto:ana@x.com")        hands the link to the desktop
//   OpenDocument(".\\PDF\\Libro IVA.PDF")   hands the file to the desktop, when it exists
//   OpenDocument("/bin/sh -c ...")          refused: not a file, not a link
//
// The desktop itself is a replaceable service: the program installs the real one at start
// (runtime/settings/qt), tests install a double.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/outcome.h"
#include "runtime/settings/paths.h"

namespace merix::rt {

struct DesktopTarget {
  enum class Kind { kFile, kWeb, kMail };
  Kind kind = Kind::kFile;
  // The file's absolute path, or the address of a link.
  std::string target;
  friend bool operator==(const DesktopTarget&, const DesktopTarget&) = default;
};

class DesktopService {
 public:
  virtual ~DesktopService() = default;
  // Hands the target to the desktop. When the desktop cannot take it, the error says why in a
  // few Spanish words ("el sistema no tiene cómo abrirlo"), which OpenDocument puts in its
  // message.
  virtual core::Outcome Open(const DesktopTarget& target) = 0;
};

// The process's desktop service; null (none installed) is allowed. Thread-safe.
void InstallDesktopService(std::shared_ptr<DesktopService> service);
std::shared_ptr<DesktopService> InstalledDesktopService();

// What `text` is as a target, or the reason it is refused. Blanks at either end are dropped;
// a relative file name is a file of the data folder.
core::Outcome ClassifyDocument(std::string_view text, DesktopTarget& target);

// Classifies `text` and hands it to the installed desktop service.
core::Outcome OpenDocument(std::string_view text);

}  // namespace merix::rt
