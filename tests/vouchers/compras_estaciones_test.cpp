// Two stations on one data folder: while station A has purchase 7 open in its form, B's form on
// it is refused with the guard's message and B's browse hides "&Modificar" and "&Borrar"; once A
// is killed (its flag left at 1) B's browse shows both and B's form opens the voucher at once.
// A that closes its form leaves the flag at 0. Station A is this test program started again
// (EstacionCompras.AbrirFormulario plays it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "tests/support/child_process.h"
#include "tests/vouchers/compras_fixture.h"
#include "vouchers/procedimientos_comprobantes.h"

namespace merix::vouchers {
namespace {

using namespace std::chrono_literals;
using dictionary::ComprasRecord;

// Station A: opens purchase 7 in its form, says so, and waits to be killed.
TEST(EstacionCompras, AbrirFormulario) {
  const char* folder = std::getenv("MERIX_COMPRAS_DIR");
  if (!folder) GTEST_SKIP() << "runs only as another process of the tests below";
  rt::SetProgramIdentity(merix::testing::TestIdentity());
  ASSERT_EQ(rt::ConfigureStorage({folder, std::string(folder) + "/trabajo", 5000}), "");
  dictionary::InstallThreadSetup();
  RegistrarProcedimientosComprobantes();
  rt::HeadlessDriver ui;
  rt::RegisterProcedure("EstacionA", [](const rt::ProcedureArgs&) {
    dictionary::TableAccess& cmp = dictionary::Access(dictionary::ComprasDecl());
    EXPECT_TRUE(cmp.Open());
    cmp.Buffer<ComprasRecord>().Cod_Compra = 7;
    EXPECT_TRUE(cmp.FetchByKey(0));
    dictionary::SolicitudGlobal() = rt::RequestChange;
    rt::CallProcedure("FormularioCompras", {});
    return std::string();
  });
  rt::StartProcedure("EstacionA");
  int f = ui.WaitWindow(kTituloFormulario);
  ASSERT_NE(f, 0);
  ASSERT_TRUE(ui.Settle(f));
  merix::testing::Touch(std::string(folder) + "/listo");
  // Killed here, or asked to close its form.
  if (!merix::testing::WaitForFile(std::string(folder) + "/cerrar", 60s)) return;
  ui.Press(f, "?CANCEL");
  ASSERT_TRUE(ui.WaitClosed(f));
  ASSERT_TRUE(rt::WaitForProcedureThreads(10s));
  merix::testing::Touch(std::string(folder) + "/cerrado");
}

class EstacionesComprasTest : public ComprasTest {
 protected:
  void SetUp() override {
    ComprasTest::SetUp();
    ComprasRecord c = Compra(1, "A", 1, 7);
    c.Cod_Compra = 7;
    AgregarCompra(c);
  }
  pid_t EstacionA() {
    const std::string folder = Datos().string();
    std::filesystem::remove(folder + "/listo");
    pid_t child = merix::testing::SpawnTestProcess("EstacionCompras.AbrirFormulario",
                                                   {{"MERIX_COMPRAS_DIR", folder}});
    if (child > 0 && !merix::testing::WaitForFile(folder + "/listo", 60s)) {
      merix::testing::KillAndReap(child);
      return -1;
    }
    return child;
  }
  // B's browse on purchase 7: whether "&Modificar" and "&Borrar" are shown.
  bool BotonesVisibles() {
    int w = Examinar();
    EXPECT_NE(w, 0);
    ui_.PickRow(w, "?List", 1);
    EXPECT_TRUE(ui_.Settle(w));
    bool visibles = !ui_.Control(w, "?CHANGE").hidden && !ui_.Control(w, "?DELETE").hidden;
    Cerrar(w);
    return visibles;
  }
};

TEST_F(EstacionesComprasTest, ALiveStationsFormRefusesAKilledOnesDoesNot) {
  pid_t a = EstacionA();
  ASSERT_GT(a, 0);
  EXPECT_EQ(Compras().at(0).EnEdicion, 1);
  EXPECT_FALSE(BotonesVisibles());
  rt::RegisterProcedure("LlamadorCompras", [this](const rt::ProcedureArgs&) {
    dictionary::TableAccess& cmp = dictionary::Access(dictionary::ComprasDecl());
    EXPECT_TRUE(cmp.Open());
    cmp.Buffer<ComprasRecord>().Cod_Compra = 7;
    EXPECT_TRUE(cmp.FetchByKey(0));
    dictionary::SolicitudGlobal() = rt::RequestChange;
    rt::CallProcedure("FormularioCompras", {});
    respuesta_ = dictionary::RespuestaGlobal();
    cmp.Close();
    return std::string();
  });
  rt::StartProcedure("LlamadorCompras");
  EsperarFin();
  EXPECT_EQ(respuesta_, rt::ResponseCancelled);
  ASSERT_EQ(Mostrados().size(), 1u);
  EXPECT_EQ(Mostrados()[0].caption, "Registro en Edición");

  ASSERT_TRUE(merix::testing::KillAndReap(a));
  EXPECT_EQ(Compras().at(0).EnEdicion, 1);  // as the killed station left it
  EXPECT_TRUE(BotonesVisibles());
  int f = Formulario(rt::RequestChange, 7);
  ASSERT_NE(f, 0);
  ui_.Type(f, "?CMP:Descripcion", "Retomada");
  ASSERT_TRUE(ui_.Settle(f));
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(f));
  EsperarFin();
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
  EXPECT_EQ(Compras().at(0).EnEdicion, 0);
}

TEST_F(EstacionesComprasTest, AClosedFormLeavesTheFlagAtZeroForTheOtherStation) {
  pid_t a = EstacionA();
  ASSERT_GT(a, 0);
  EXPECT_EQ(Compras().at(0).EnEdicion, 1);
  const std::string folder = Datos().string();
  merix::testing::Touch(folder + "/cerrar");
  EXPECT_TRUE(merix::testing::WaitForFile(folder + "/cerrado", 60s));
  merix::testing::KillAndReap(a);
  EXPECT_EQ(Compras().at(0).EnEdicion, 0);
  EXPECT_TRUE(BotonesVisibles());
  int f = Formulario(rt::RequestChange, 7);
  ASSERT_NE(f, 0);
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(f));
  EsperarFin();
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
  EXPECT_TRUE(Mostrados().empty());
}

}  // namespace
}  // namespace merix::vouchers
