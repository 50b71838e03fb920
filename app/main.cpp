// MERIX entry point. The main thread runs the window system (the UI server); the program itself
// runs on procedure threads, the first of which runs the main procedure and the frame.
//
//   merix               the program, with the current folder as its data folder
//   merix --verificar   checks the data folder's databases (its data set on the database server
//                       when the folder's settings name one) and ends (no window)
//   merix --copiar-datos <servidor|carpeta>
//                       copies the data folder's data set to a database server or into a folder's
//                       embedded database, checks the copy, and ends (no window)
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/arranque.h"
#include "app/copiar_datos.h"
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

// One line per database file (and one for the server that holds the data set, if any); the
// engine's own findings too when MERIX_DEBUG is set. Exit status 1 when one is damaged or cannot
// be opened or reached.
int Verificar() {
  const char* depuracion = std::getenv("MERIX_DEBUG");
  int estado = 0;
  for (const std::string& linea :
       merix::rt::VerificationLines(merix::rt::VerifyStorage(merix::rt::DefaultStorageConfig()),
                                    depuracion && *depuracion, estado))
    std::cout << linea << '\n';
  return estado;
}

}  // namespace

int main(int argc, char** argv) {
  merix::rt::DataFolder();  // fixes the data folder: the current folder at start
  std::vector<std::string> argumentos(argv + (argc > 0 ? 1 : 0), argv + argc);
  merix::rt::SetCommandLine(argumentos);
  for (std::size_t i = 0; i < argumentos.size(); ++i) {
    const std::string& a = argumentos[i];
    if (a == "--verificar") {
      merix::rt::SetProgramIdentity(merix::dictionary::IdentidadPrograma());
      return Verificar();
    }
    if (a == "--copiar-datos") {
      if (i + 1 >= argumentos.size()) {
        std::cerr << "Indique el destino: merix --copiar-datos <servidor|carpeta>\n";
        return 2;
      }
      merix::rt::SetProgramIdentity(merix::dictionary::IdentidadPrograma());
      return merix::app::CopiarDatos(argumentos[i + 1], std::cout, std::cerr);
    }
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
