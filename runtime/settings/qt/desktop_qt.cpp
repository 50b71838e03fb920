#include "runtime/settings/qt/desktop_qt.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <QUrl>

namespace merix::rt {

bool QtDesktopService::Open(const DesktopTarget& target) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return false;
  const QString text = QString::fromStdString(target.target);
  const QUrl url = target.kind == DesktopTarget::Kind::kFile ? QUrl::fromLocalFile(text)
                                                             : QUrl(text, QUrl::TolerantMode);
  if (!url.isValid()) return false;
  if (QThread::currentThread() == app->thread()) return QDesktopServices::openUrl(url);
  // The UI server opens it when it next runs its loop; the caller does not wait for the desktop.
  return QMetaObject::invokeMethod(
      app, [url] { QDesktopServices::openUrl(url); }, Qt::QueuedConnection);
}

void InstallQtDesktopService() {
  InstallDesktopService(std::make_shared<QtDesktopService>());
}

}  // namespace merix::rt
