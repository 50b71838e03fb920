// MERIX entry point. The main thread runs the window system; the program's own procedures will
// run on procedure threads. Until the main frame exists this shows a placeholder window.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow frame;
  frame.setWindowTitle(QString::fromUtf8("MERIX - Libros de IVA"));
  auto* label = new QLabel(QString::fromUtf8("MERIX está en construcción."), &frame);
  label->setAlignment(Qt::AlignCenter);
  frame.setCentralWidget(label);
  frame.resize(640, 400);
  frame.show();
  return QApplication::exec();
}
