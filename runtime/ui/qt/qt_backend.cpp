/*
 * Carries the calls of procedure threads to the UI server and runs the process around both. Window
 * updates and sounds are copied into closures and posted to the server's thread, while Ask goes
 * through Call and blocks until a reply arrives. RunUiServer ties the lifetimes together:
 * application first, then back end, then program thread, taken down in the reverse order.
 */
#include "runtime/ui/qt/qt_backend.h"

#include <QApplication>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <stdexcept>
#include <string>
#include <thread>

#include "runtime/threads/context.h"
#include "runtime/ui/qt/ui_server.h"

namespace merix::rt::qt {

QtBackend::QtBackend() : server_(std::make_unique<UiServer>()) {}

QtBackend::~QtBackend() = default;

bool QtBackend::OnServerThread() const {
  return QThread::currentThread() == server_->thread();
}

// Posts even when called on the server thread, so one thread's work runs in the order it was
// queued: an OpenWindow before the UpdateWindow that follows it. The server is also the context
// object, so Qt drops calls still pending when it is destroyed.
void QtBackend::Queue(std::function<void(UiServer&)> work) {
  UiServer* server = server_.get();
  QMetaObject::invokeMethod(
      server, [server, work = std::move(work)] { work(*server); }, Qt::QueuedConnection);
}

// Tests `done` every 5 ms inside a nested event loop, which keeps the awaited dialog alive. A
// reply given during `start` makes the first test true, and the loop is never entered.
void QtBackend::WaitOnServer(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(5);
  if (!done()) loop.exec();
}

void QtBackend::OpenWindow(const WindowUpdate& update) {
  Queue([update](UiServer& s) { s.Open(update); });
}

void QtBackend::UpdateWindow(const WindowUpdate& update) {
  Queue([update](UiServer& s) { s.Update(update); });
}

void QtBackend::CloseWindow(int window) {
  Queue([window](UiServer& s) { s.Close(window); });
}

UiReply QtBackend::Ask(const UiRequest& request) {
  return Call<UiReply>([request](UiServer& s, std::function<void(UiReply)> reply) {
    s.Answer(request, std::move(reply));
  });
}

void QtBackend::PlaySound(Sound sound) {
  Queue([sound](UiServer& s) { s.Play(sound); });
}

std::shared_ptr<QtBackend> InstallQtBackend() {
  auto backend = std::make_shared<QtBackend>();
  SetBackend(backend);
  return backend;
}

std::shared_ptr<QtBackend> CurrentQtBackend() {
  return std::dynamic_pointer_cast<QtBackend>(CurrentBackend());
}

QTranslator* InstallQtTranslations(QCoreApplication& app) {
  // Qt's own dialogs (font, colour, file, print) speak Spanish, as the program does.
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* own = new QTranslator(&app);
  if (own->load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
      app.installTranslator(own))
    return own;
  DebugOutput("No se encontraron las traducciones de Qt al castellano en " + folder.toStdString());
  delete own;
  return nullptr;
}

int RunUiServer(int& argc, char** argv, std::function<void()> program) {
  UiApplication app(argc, argv);
  // The program's return ends the loop, not its last window closing: it may open another.
  app.setQuitOnLastWindowClosed(false);
  InstallQtTranslations(app);
  auto backend = InstallQtBackend();
  std::thread program_thread([&app, program = std::move(program)] {
    try {
      program();
    } catch (const std::exception& e) {
      DebugOutput(std::string("El programa terminó por un error: ") + e.what());
    }
    // However the program ends, the event loop ends with it.
    QMetaObject::invokeMethod(
        &app, [] { QApplication::quit(); }, Qt::QueuedConnection);
  });
  int result = app.exec();
  program_thread.join();
  // Only after the join, since the program's calls need the back end. The local reference then
  // goes before `app`, which the server's destructor still uses through qApp.
  SetBackend(nullptr);
  return result;
}

}  // namespace merix::rt::qt
