#include "shell/resetear_posicion_ventanas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "runtime/ui/procedure_window.h"
#include "tests/shell/marco_fixture.h"

namespace merix::shell {
namespace {

using ResetTest = MarcoTest;

TEST_F(ResetTest, TheMenuItemBlanksTheFiveKeysOfEveryCataloguedProcedure) {
  rt::IniFile ini(".\\PRUEBA.INI");
  // Names of windows, of window-less procedures and of procedures nothing calls alike.
  for (const char* seccion : {"ExaminarClientes", "AgregaLog", "Cuit", "FormularioLocalidades"})
    for (std::string_view clave : kClavesPosicion) ASSERT_TRUE(ini.Update(seccion, clave, "37"));
  ASSERT_TRUE(ini.Update("WinFont", "FontName", "DejaVu Sans"));
  ConfiguracionExistente();
  AbrirMarco();
  ui_.Press(marco_, "?ResetearPosicion");
  int aviso = ui_.WaitWindow("");
  ASSERT_NE(aviso, 0);
  ASSERT_TRUE(ui_.Settle(aviso));
  EXPECT_EQ(ui_.Window(aviso).thread, hilo_marco_);
  EXPECT_NE(ui_.Text(aviso, "?TEXT").find("Proceso de Reseto de Ventanas Finalizado"),
            std::string::npos);
  for (std::string_view procedimiento : kCatalogoProcedimientos)
    for (std::string_view clave : kClavesPosicion)
      ASSERT_EQ(ini.Fetch(procedimiento, clave, "falta"), "") << procedimiento << " " << clave;
  EXPECT_EQ(ini.Fetch("WinFont", "FontName"), "DejaVu Sans");
  ui_.Press(aviso, "?BUTTON1");
  ASSERT_TRUE(ui_.WaitClosed(aviso));

  // The frame stores its own place again when it closes.
  CerrarMarco();
  EXPECT_NE(ini.Fetch("Principal", "width", ""), "");
}

// A write that fails is reported instead of the message of success.
TEST_F(ResetTest, AFailedWriteIsReported) {
  std::filesystem::path merix = rt::DataFolder() / "PRUEBA.INI";
  std::filesystem::remove_all(merix);
  std::filesystem::create_directory(merix);  // no file can be written there
  std::jthread t([] { ResetearPosicionVentanas(); });
  int aviso = ui_.WaitWindow("Resetear Posición de las Ventanas");
  ASSERT_NE(aviso, 0);
  ASSERT_TRUE(ui_.Settle(aviso));
  EXPECT_NE(ui_.Text(aviso, "?TEXT").find("No se pudieron borrar 320 posiciones"),
            std::string::npos);
  ui_.Press(aviso, "?BUTTON1");
  t.join();
  std::filesystem::remove_all(merix);
}

}  // namespace
}  // namespace merix::shell
