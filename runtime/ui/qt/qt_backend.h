// The Qt back end of the window models: QtBackend implements the back-end seam by queueing every
// call of a procedure thread onto the UI server (ui_server.h), the OS main thread that runs Qt's
// event loop and nothing else. Calls that only hand over data return at once; a request waits on
// its own procedure thread for the UI server's answer, and the UI server never waits.
//
//   int main(int argc, char** argv) {
//     return merix::rt::qt::RunUiServer(argc, argv, [] { /* the main procedure, thread 1 */ });
//   }
//
// The standard dialogs, an image of a window, printer settings and the busy cursor are asked
// through requests.h, which reaches the same server.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "runtime/threads/failures.h"
#include "runtime/ui/backend.h"

class QCoreApplication;
class QThread;
class QTranslator;

namespace merix::rt::qt {

class UiServer;

class QtBackend : public Backend {
 public:
  // Made on the UI server thread, once the QApplication exists.
  QtBackend();
  ~QtBackend() override;

  void OpenWindow(const WindowUpdate& update) override;
  void UpdateWindow(const WindowUpdate& update) override;
  void CloseWindow(int window) override;
  UiReply Ask(const UiRequest& request) override;
  void PlaySound(Sound sound) override;

  // The server, for code that runs on the UI thread (drivers, the support screenshot).
  UiServer& Server() { return *server_; }

  // Runs `work` on the UI server thread without waiting for it.
  void Queue(std::function<void(UiServer&)> work);
  // Starts `start` on the UI server thread and waits for the value it hands to its reply
  // function, which it may call at once or later (when a dialog closes). On the UI thread itself
  // the wait runs Qt's event loop.
  template <class T>
  T Call(std::function<void(UiServer&, std::function<void(T)>)> start);

 private:
  bool OnServerThread() const;
  void WaitOnServer(const std::function<bool()>& done);
  std::unique_ptr<UiServer> server_;
};

// Makes a QtBackend the process's back end; call on the UI server thread.
std::shared_ptr<QtBackend> InstallQtBackend();
// The installed Qt back end, or null when another one is installed (the headless one in tests).
std::shared_ptr<QtBackend> CurrentQtBackend();

// Loads Qt's own Spanish texts for its dialogs into `app` (from the system's Qt translations);
// the translator installed, owned by `app`, or null when they are not there.
QTranslator* InstallQtTranslations(QCoreApplication& app);

// The UI server: makes the application, installs the back end, runs `program` on a new procedure
// thread (the program's thread 1) and Qt's event loop on this one until the program returns.
int RunUiServer(int& argc, char** argv, std::function<void()> program);

// ---- details ------------------------------------------------------------------------------------

template <class T>
T QtBackend::Call(std::function<void(UiServer&, std::function<void(T)>)> start) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<T> value;
  };
  auto shared = std::make_shared<Shared>();
  auto reply = [shared](T v) {
    {
      std::lock_guard lock(shared->mutex);
      if (shared->value) return;
      shared->value = std::move(v);
    }
    shared->cv.notify_all();
  };
  auto done = [shared] {
    std::lock_guard lock(shared->mutex);
    return shared->value.has_value();
  };
  if (OnServerThread()) {
    start(*server_, reply);
    WaitOnServer(done);
  } else {
    Queue([start, reply](UiServer& server) {
      try {
        start(server, reply);
      } catch (...) {
        // The asking thread gets an empty answer, and the user the reason.
        ReportFailureOnItsOwnThread({"", CurrentExceptionText()});
        reply(T{});
      }
    });
    std::unique_lock lock(shared->mutex);
    shared->cv.wait(lock, [&] { return shared->value.has_value(); });
  }
  std::lock_guard lock(shared->mutex);
  return std::move(*shared->value);
}

}  // namespace merix::rt::qt
