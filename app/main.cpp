// MERIX entry point. The main thread runs the window system (the UI server); the program itself
// runs on procedure threads, the first of which runs the main procedure and the frame.
//
//   merix               the program, with the current folder as its data folder
//   merix --verificar   checks the data folder's databases and ends (no window)
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/arranque.h"
#include "runtime/data/storage.h"
#include "runtime/data/verify.h"
#include "runtime/settings/paths.h"
#include "runtime/settings/qt/desktop_qt.h"
#include "runtime/ui/qt/qt_backend.h"

namespace {

// True when Qt can reach a desktop: a platform named outright, or an X or Wayland display.
bool HayEscritorio() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

int Verificar() {
  merix::rt::VerifyResult r = merix::rt::VerifyDatabases(merix::rt::DefaultStorageConfig());
  for (const std::string& linea : r.lines) std::cout << linea << '\n';
  return r.damaged ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  merix::rt::SetDataFolder(std::filesystem::current_path());
  std::vector<std::string> argumentos(argv + (argc > 0 ? 1 : 0), argv + argc);
  for (std::string_view a : argumentos)
    if (a == "--verificar") return Verificar();
  if (!HayEscritorio()) {
    std::cerr << "MERIX necesita un escritorio gráfico: no hay una pantalla disponible (ni DISPLAY "
                 "ni WAYLAND_DISPLAY). Inícielo desde una sesión gráfica.\n";
    return 2;
  }
  merix::rt::InstallQtDesktopService();
  merix::app::PreparaProceso();
  std::atomic<int> resultado{0};
  int servidor = merix::rt::qt::RunUiServer(
      argc, argv, [&] { resultado.store(merix::app::ProgramaMERIX(argumentos)); });
  return resultado.load() != 0 ? resultado.load() : servidor;
}
