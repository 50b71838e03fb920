// The program's frame started for a test under the Qt back end, as on a first run.
#pragma once

#include <string>

#include "dictionary/globales.h"
#include "dictionary/programa.h"
#include "runtime/settings/identity.h"
#include "runtime/threads/procedures.h"
#include "shell/procedimientos_shell.h"
#include "tests/runtime/ui/qt/qt_fixture.h"

namespace merix::rt::qt {

// Starts the frame's procedure with the program as the test has set it up (procedures, folders,
// settings); its window number, 0 when it did not open.
inline int LaunchFrame() {
  dictionary::VentanaPrincipal.store(0);
  StartProcedure("Principal");
  if (!QtTest::Until([] { return dictionary::VentanaPrincipal.load() != 0; })) return 0;
  return dictionary::VentanaPrincipal.load();
}

// Starts the program's frame on a thread of its own; its window number, 0 when it did not open.
// The settings window that follows the first-run message would open on a thread of its own at
// any moment and take the place of the active window; here it opens nothing (the test removes
// "VentanaParametrosSistema" again at its end).
inline int StartFrame() {
  ProgramIdentity identity = Identity();  // the test's folders with the program's pictures
  identity.pictures = dictionary::IdentidadPrograma().pictures;
  SetProgramIdentity(identity);
  dictionary::ReiniciaVariablesGlobales();
  dictionary::FijaFuenteVentanaPorDefecto({"Roboto Medium", 9, -1, -1, -1, "WinFont"});
  dictionary::EstadoFuentes.store(3);
  shell::RegistrarProcedimientosShell();
  RegisterProcedure("VentanaParametrosSistema", [](const ProcedureArgs&) { return std::string(); });
  return LaunchFrame();
}

// Starts the frame as LaunchFrame does and waits until it shows and stands still; its window
// number.
inline int OpenFrame(UiServer& server) {
  int frame = LaunchFrame();
  EXPECT_NE(frame, 0) << "el marco no se abrió";
  QWidget* top = nullptr;
  EXPECT_TRUE(QtTest::Until([&] {
    top = server.WindowWidget(frame);
    return top && top->isVisible();
  }));
  if (top) QtTest::Still(top);
  return frame;
}

}  // namespace merix::rt::qt
