// The real desktop service: hands files and links to the user's desktop through Qt, on the
// thread of the Qt application (the UI server), without waiting for it. The program installs it
// once the application object exists; without one, nothing can be opened.
#pragma once

#include "runtime/settings/desktop.h"

namespace merix::rt {

class QtDesktopService : public DesktopService {
 public:
  bool Open(const DesktopTarget& target) override;
};

// Installs a QtDesktopService as the process's desktop service.
void InstallQtDesktopService();

}  // namespace merix::rt
