/*
 * Keeps the process's one back end behind a mutex and offers small wrappers that put a request
 * together and pass it on. Callers get their own shared_ptr, so a back end replaced by SetBackend
 * lives until the calls already using it return, and the lock is not held while it works.
 */
#include "runtime/ui/backend.h"

#include <algorithm>
#include <mutex>

#include "runtime/ui/metrics.h"
#include "runtime/ui/window.h"

namespace merix::rt {
namespace {

// Takes everything and answers with the fixed metrics: the state before a back end is installed.
class NullBackend : public Backend {
 public:
  void OpenWindow(const WindowUpdate&) override {}
  void UpdateWindow(const WindowUpdate&) override {}
  void CloseWindow(int) override {}
  UiReply Ask(const UiRequest& request) override { return FixedMetricsReply(request); }
  void PlaySound(Sound) override {}
};

std::mutex g_mutex;
std::shared_ptr<Backend> g_backend;  // guarded by g_mutex

}  // namespace

void SetBackend(std::shared_ptr<Backend> backend) {
  std::lock_guard lock(g_mutex);
  g_backend = std::move(backend);
}

std::shared_ptr<Backend> CurrentBackend() {
  std::lock_guard lock(g_mutex);
  // Also reached after SetBackend(nullptr), so the pointer returned is never null.
  if (!g_backend) g_backend = std::make_shared<NullBackend>();
  return g_backend;
}

void Beep(Sound sound) {
  CurrentBackend()->PlaySound(sound);
}

void ArrangeChildWindows(int frame, Arrangement arrangement) {
  UiRequest r;
  r.kind = RequestKind::ArrangeChildren;
  r.window = frame;
  // The enum travels as its number in width: Cascade goes as 2.
  r.width = static_cast<int>(arrangement);
  (void)CurrentBackend()->Ask(r);
}

bool EditFocusedControl(EditAction action) {
  UiRequest r;
  r.kind = RequestKind::EditSelection;
  r.window = ActiveWindow();
  r.width = static_cast<int>(action);
  return CurrentBackend()->Ask(r).number == 1;
}

}  // namespace merix::rt
