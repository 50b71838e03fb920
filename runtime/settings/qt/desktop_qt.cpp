#include "runtime/settings/qt/desktop_qt.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <QUrl>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace merix::rt {
namespace {

const char* kNotOpened = "el sistema no tiene cómo abrirlo";

// One request from a procedure thread to the UI server, and the server's answer.
struct Request {
  enum class State { kQueued, kTaken, kWithdrawn, kAnswered };
  std::mutex mutex;
  std::condition_variable changed;
  State state = State::kQueued;
  core::Outcome answer;

  void Answer(core::Outcome outcome) {
    {
      std::lock_guard lock(mutex);
      state = State::kAnswered;
      answer = std::move(outcome);
    }
    changed.notify_all();
  }
};

// Travels with the queued call. When Qt drops the call without running it (the application
// object is destroyed with the call still queued), its end answers the waiting thread.
class Ticket {
 public:
  explicit Ticket(std::shared_ptr<Request> request) : request_(std::move(request)) {}
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;
  ~Ticket() {
    bool dropped;
    {
      std::lock_guard lock(request_->mutex);
      dropped = request_->state == Request::State::kQueued;
    }
    if (dropped) request_->Answer(core::Outcome::Fail("la ventana del programa se cerró"));
  }
  // On the UI server: true when the waiting thread still wants the answer.
  bool Take() {
    std::lock_guard lock(request_->mutex);
    if (request_->state != Request::State::kQueued) return false;
    request_->state = Request::State::kTaken;
    return true;
  }
  Request& request() { return *request_; }

 private:
  std::shared_ptr<Request> request_;
};

core::Outcome OpenOnThisThread(const QUrl& url) {
  return QDesktopServices::openUrl(url) ? core::Outcome{} : core::Outcome::Fail(kNotOpened);
}

}  // namespace

core::Outcome QtDesktopService::Open(const DesktopTarget& target) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return core::Outcome::Fail("el programa no tiene abierta su ventana");
  const QString text = QString::fromStdString(target.target);
  const QUrl url = target.kind == DesktopTarget::Kind::kFile ? QUrl::fromLocalFile(text)
                                                             : QUrl(text, QUrl::TolerantMode);
  if (!url.isValid()) return core::Outcome::Fail("la dirección no es válida");
  if (QThread::currentThread() == app->thread()) return OpenOnThisThread(url);

  auto request = std::make_shared<Request>();
  auto ticket = std::make_shared<Ticket>(request);
  const bool queued = QMetaObject::invokeMethod(
      app,
      [ticket, url] {
        if (ticket->Take()) ticket->request().Answer(OpenOnThisThread(url));
      },
      Qt::QueuedConnection);
  ticket.reset();  // from here on the queued call holds the only one
  if (!queued) return core::Outcome::Fail("la ventana del programa no recibe pedidos");

  std::unique_lock lock(request->mutex);
  const auto taken = [&] { return request->state != Request::State::kQueued; };
  if (!request->changed.wait_for(lock, start_limit_, taken)) {
    request->state = Request::State::kWithdrawn;  // the server will find it withdrawn
    return core::Outcome::Fail("la ventana del programa no responde");
  }
  request->changed.wait(lock, [&] { return request->state == Request::State::kAnswered; });
  return request->answer;
}

void InstallQtDesktopService() {
  InstallDesktopService(std::make_shared<QtDesktopService>());
}

}  // namespace merix::rt
