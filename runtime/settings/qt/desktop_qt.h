// The real desktop service: hands files and links to the user's desktop through Qt, on the
// thread of the Qt application (the UI server). A procedure thread waits for the desktop's
// answer, so that a target the desktop cannot open is reported as such. The program installs
// it once the application object exists; without one, nothing can be opened.
#pragma once

#include <chrono>

#include "runtime/settings/desktop.h"

namespace merix::rt {

class QtDesktopService : public DesktopService {
 public:
  // `start_limit`: how long a procedure thread waits for the UI server to take the request up.
  // A server that does not in that time runs no event loop (it has not started, has ended or
  // is stuck); the request is then withdrawn and reported as failed, never opened later.
  explicit QtDesktopService(std::chrono::milliseconds start_limit = std::chrono::seconds(5))
      : start_limit_(start_limit) {}
  core::Outcome Open(const DesktopTarget& target) override;

 private:
  std::chrono::milliseconds start_limit_;
};

// Installs a QtDesktopService as the process's desktop service.
void InstallQtDesktopService();

}  // namespace merix::rt
