// MERIX entry point. The main thread runs the window system (the UI server); the program itself
// runs on procedure threads, the first of which runs the main procedure and the frame.
//
//   merix               the program, with the current folder as its data folder
//   merix --verificar   checks the data folder's databases and ends (no window)
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/arranque.h"
#include "dictionary/programa.h"
#include "runtime/data/storage.h"
#include "runtime/data/verify.h"
#include "runtime/settings/command_line.h"
#include "runtime/settings/identity.h"
#include "runtime/settings/paths.h"
#include "runtime/settings/qt/desktop_qt.h"
#include "runtime/ui/qt/platform_failure.h"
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

// The display the environment names, as the user would write it.
std::string PantallaIndicada() {
  std::string nombres;
  for (const char* nombre : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* v = std::getenv(nombre);
    if (!v || !*v) continue;
    if (!nombres.empty()) nombres += ", ";
    nombres += std::string(nombre) + "=" + v;
  }
  return nombres;
}

// One line per database file; exit status 1 when one is damaged or cannot be read.
int Verificar() {
  std::vector<merix::rt::StorageCheck> checks =
      merix::rt::VerifyStorage(merix::rt::DefaultStorageConfig());
  std::vector<std::string> orden;
  std::map<std::string, std::vector<std::string>> problemas;
  std::map<std::string, bool> existe;
  for (const auto& c : checks) {
    if (!problemas.count(c.database)) orden.push_back(c.database);
    auto& lista = problemas[c.database];
    existe[c.database] = c.exists;
    for (const std::string& p : c.problems)
      lista.push_back(c.table.empty() ? p : c.table + ": " + p);
  }
  bool danado = false;
  for (const std::string& base : orden) {
    const auto& lista = problemas[base];
    if (!existe[base]) {
      std::cout << base << ": no existe (nada que verificar)\n";
    } else if (lista.empty()) {
      std::cout << base << ": correcto\n";
    } else {
      danado = true;
      std::cout << base << ": dañado: " << lista.front();
      if (lista.size() > 1) std::cout << " (y " << lista.size() - 1 << " problemas más)";
      std::cout << '\n';
    }
  }
  return danado ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  merix::rt::DataFolder();  // fixes the data folder: the current folder at start
  std::vector<std::string> argumentos(argv + (argc > 0 ? 1 : 0), argv + argc);
  merix::rt::SetCommandLine(argumentos);
  for (std::string_view a : argumentos) {
    if (a != "--verificar") continue;
    merix::rt::SetProgramIdentity(merix::dictionary::IdentidadPrograma());
    return Verificar();
  }
  if (!HayEscritorio()) {
    std::cerr << "MERIX necesita un escritorio gráfico: no hay una pantalla disponible (ni DISPLAY "
                 "ni WAYLAND_DISPLAY). Inícielo desde una sesión gráfica.\n";
    return 2;
  }
  merix::rt::qt::ExitWhenNoPlatform(
      "MERIX necesita un escritorio gráfico: no se pudo conectar con la pantalla indicada (" +
          PantallaIndicada() + "). Inícielo desde una sesión gráfica.",
      2);
  merix::rt::InstallQtDesktopService();
  merix::app::PreparaProceso();
  std::atomic<int> resultado{0};
  int servidor = merix::rt::qt::RunUiServer(
      argc, argv, [&] { resultado.store(merix::app::ProgramaMERIX(argumentos)); });
  return resultado.load() != 0 ? resultado.load() : servidor;
}
