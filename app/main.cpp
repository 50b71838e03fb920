// MERIX entry point. The main thread runs the window system; the program's own procedures will
// run on procedure threads. Until the main frame exists this shows a placeholder window.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <filesystem>

#include "runtime/settings/paths.h"
#include "runtime/settings/qt/desktop_qt.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  merix::rt::SetDataFolder(std::filesystem::current_path());
  merix::rt::InstallQtDesktopService();
  QMainWindow frame;
  frame.setWindowTitle(QString::fromUtf8("MERIX - Libros de IVA"));
  auto* label = new QLabel(QString::fromUtf8("MERIX está en construcción."), &frame);
  label->setAlignment(Qt::AlignCenter);
  frame.setCentralWidget(label);
  frame.resize(640, 400);
  frame.show();
  return QApplication::exec();
}
