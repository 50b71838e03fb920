// MERIX entry point. The main thread runs the window system (the UI server); the program itself
// runs on procedure threads, the first of which runs the main procedure and the frame.
#include <atomic>
#include <string>
#include <vector>

#include "app/arranque.h"
#include "runtime/settings/command_line.h"
#include "runtime/settings/paths.h"
#include "runtime/settings/qt/desktop_qt.h"
#include "runtime/ui/qt/qt_backend.h"

int main(int argc, char** argv) {
  merix::rt::DataFolder();  // fixes the data folder: the current folder at start
  std::vector<std::string> argumentos(argv + (argc > 0 ? 1 : 0), argv + argc);
  merix::rt::SetCommandLine(argumentos);
  merix::rt::InstallQtDesktopService();
  merix::app::PreparaProceso();
  std::atomic<int> resultado{0};
  int servidor = merix::rt::qt::RunUiServer(
      argc, argv, [&] { resultado.store(merix::app::ProgramaMERIX(argumentos)); });
  return resultado.load() != 0 ? resultado.load() : servidor;
}
