// The place and size a window keeps in the program INI: moved and resized once, then opened and
// closed again and again, the frame and a procedure window come back exactly where they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/procedures.h"
#include "shell/whats_new.h"
#include "tests/shell/marco_fixture.h"

namespace merix::shell {
namespace {

using namespace std::chrono_literals;
using LugarVentanas = MarcoTest;

// The defaulted comparison covers all four fields, so one EXPECT_EQ checks place and size
// together.
struct Lugar {
  int x, y, ancho, alto;
  bool operator==(const Lugar&) const = default;
};

// Filled by position, so the order has to match the fields of Lugar: width goes to `ancho` and
// height to `alto`.
Lugar LugarDe(const rt::WindowState& s) {
  return {s.x, s.y, s.width, s.height};
}

TEST_F(LugarVentanas, TheFrameAndTheHistoryComeBackWhereTheyWereClosed) {
  ConfiguracionExistente();
  {
    // The inner block closes the stream, so the text is on disk before a window opens.
    std::ofstream f(rt::DataFolder() / "Historial.txt");
    f << "!Versión 8.0\n+ Nuevo\n";
  }
  rt::RegisterProcedure("WhatsNew", [](const rt::ProcedureArgs&) {
    WhatsNew();
    return std::string();
  });
  const Lugar marco{17, 23, 571, 300};
  const Lugar historial{40, 12, 300, 150};
  // The first round sets the places and the other three check them. Each close saves again, so a
  // shift of one pixel per round would show up.
  for (int vez = 0; vez < 4; ++vez) {
    SCOPED_TRACE(vez);
    AbrirMarco();
    rt::StartProcedure("WhatsNew");
    int w = ui_.WaitWindow("Historial de Modificaciones");
    ASSERT_NE(w, 0);
    ASSERT_TRUE(ui_.Settle(w));
    if (vez == 0) {
      ui_.Move(marco_, marco.x, marco.y);
      ui_.Resize(marco_, marco.ancho, marco.alto);
      ui_.Move(w, historial.x, historial.y);
      ui_.Resize(w, historial.ancho, historial.alto);
      ASSERT_TRUE(ui_.Settle(marco_));
      ASSERT_TRUE(ui_.Settle(w));
    } else {
      EXPECT_EQ(LugarDe(ui_.Window(marco_)), marco);
      EXPECT_EQ(LugarDe(ui_.Window(w)), historial);
    }
    // Closed before the frame, so its own closing stores its place.
    ui_.CloseBox(w);
    ASSERT_TRUE(ui_.WaitClosed(w));
    CerrarMarco();
    rt::IniFile ini(".\\PRUEBA.INI");
    EXPECT_EQ(ini.Fetch("Principal", "width"), std::to_string(marco.ancho));
    EXPECT_EQ(ini.Fetch("Principal", "ypos"), std::to_string(marco.y));
    EXPECT_EQ(ini.Fetch("WhatsNew", "height"), std::to_string(historial.alto));
  }
}

}  // namespace
}  // namespace merix::shell
