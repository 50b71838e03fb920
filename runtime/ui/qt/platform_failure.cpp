// The platform failure handler: Qt reports a desktop it cannot reach through a fatal message that
// names the platform plugin; that message, and only that, is turned into the program's line.
#include "runtime/ui/qt/platform_failure.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace merix::rt::qt {
namespace {

std::string& Line() {
  static std::string line;
  return line;
}
int exit_status = 2;
QtMessageHandler previous = nullptr;

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg && message.contains(QStringLiteral("platform plugin"))) {
    std::fprintf(stderr, "%s\n", Line().c_str());
    std::fflush(stderr);
    std::_Exit(exit_status);
  }
  // The warnings Qt gives just before that fatal message say the same in English.
  if (message.contains(QStringLiteral("connect to display")) ||
      message.contains(QStringLiteral("platform plugin")))
    return;
  if (previous) {
    previous(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (type == QtFatalMsg) std::abort();
  }
}

}  // namespace

void ExitWhenNoPlatform(std::string line, int status) {
  Line() = std::move(line);
  exit_status = status;
  previous = qInstallMessageHandler(Handle);
}

}  // namespace merix::rt::qt
