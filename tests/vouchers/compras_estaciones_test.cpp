// Two stations on one data set: while station A has purchase 7 open in its form, B's form on it
// is refused with the guard's message and B's browse hides "&Modificar" and "&Borrar"; once A is
// killed (its flag left at 1) B's browse shows both and B's form opens the voucher at once. A
// that closes its form leaves the flag at 0. Two stations opening it at once: exactly one form
// opens, the other is refused. The stations are this test program started again
// (EstacionCompras.AbrirFormulario and EstacionCompras.AbrirALaVez play them): on the embedded
// database in the test's data folder (one computer), on a database server each in a data folder
// of its own naming the same server (two computers).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"
#include "shell/services/update_form.h"
#include "tests/support/backend.h"
#include "tests/support/child_process.h"
#include "tests/vouchers/compras_fixture.h"
#include "vouchers/procedimientos_comprobantes.h"

namespace merix::vouchers {
namespace {

using namespace std::chrono_literals;
using dictionary::ComprasRecord;
using merix::testing::Backend;

std::string Variable(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The station's storage: its data folder MERIX_COMPRAS_DATOS (MERIX_COMPRAS_DIR, where the
// stations and the test leave their signs, when unset) on the server MERIX_DATA_SERVER, if any,
// with its work files in `trabajo` inside it.
std::string ConfigurarEstacion(const std::string& trabajo) {
  std::string datos = Variable("MERIX_COMPRAS_DATOS");
  if (datos.empty()) datos = Variable("MERIX_COMPRAS_DIR");
  const std::string carpeta_trabajo = datos + "/" + trabajo;
  std::filesystem::create_directories(carpeta_trabajo);
  rt::SetProgramIdentity(merix::testing::TestIdentity());
  return rt::ConfigureStorage({datos, carpeta_trabajo, 5000, Variable("MERIX_DATA_SERVER")});
}

// Purchase 7 in the form on a procedure thread of its own, as the browse calls it.
void AbrirCompra7() {
  dictionary::TableAccess& cmp = dictionary::Access(dictionary::ComprasDecl());
  EXPECT_TRUE(cmp.Open());
  cmp.Buffer<ComprasRecord>().Cod_Compra = 7;
  EXPECT_TRUE(cmp.FetchByKey(0));
  dictionary::SolicitudGlobal() = rt::RequestChange;
  rt::CallProcedure("FormularioCompras", {});
  cmp.Close();
}

// Station A: opens purchase 7 in its form, says so, and waits to be killed.
TEST(EstacionCompras, AbrirFormulario) {
  const char* folder = std::getenv("MERIX_COMPRAS_DIR");
  if (!folder) GTEST_SKIP() << "runs only as another process of the tests below";
  ASSERT_EQ(ConfigurarEstacion("trabajo"), "");
  dictionary::InstallThreadSetup();
  RegistrarProcedimientosComprobantes();
  rt::HeadlessDriver ui;
  rt::RegisterProcedure("EstacionA", [](const rt::ProcedureArgs&) {
    AbrirCompra7();
    return std::string();
  });
  rt::StartProcedure("EstacionA");
  int f = ui.WaitWindow(kTituloFormularioCompras);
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

// A file written whole: the other process never reads it half written.
void Escribir(const std::string& path, const std::string& texto) {
  std::ofstream(path + ".tmp") << texto;
  std::filesystem::rename(path + ".tmp", path);
}

// One of two stations that open purchase 7 at once. Each says it is ready and waits for the
// other (a barrier of files), then opens the form and writes "resultado-<station>": "abierto",
// or the caption of the message that refused it. The one that opened keeps its form until the
// test asks it to close.
TEST(EstacionCompras, AbrirALaVez) {
  const char* carpeta = std::getenv("MERIX_COMPRAS_DIR");
  const char* yo = std::getenv("MERIX_ESTACION");
  const char* otra = std::getenv("MERIX_OTRA_ESTACION");
  if (!carpeta || !yo || !otra) GTEST_SKIP() << "runs only as another process of the tests below";
  const std::string dir = carpeta;
  ASSERT_EQ(ConfigurarEstacion(std::string("trabajo-") + yo), "");  // its own work files
  dictionary::InstallThreadSetup();
  RegistrarProcedimientosComprobantes();
  rt::HeadlessDriver ui;
  std::mutex mutex;
  std::string mensaje;
  rt::SetMessageHook([&](const rt::MessageArgs& args) {
    std::lock_guard lock(mutex);
    mensaje = args.caption.value_or("");
    return unsigned{rt::button::Ok};
  });
  std::atomic<bool> terminado{false};
  rt::RegisterProcedure("EstacionALaVez", [&terminado](const rt::ProcedureArgs&) {
    AbrirCompra7();
    terminado = true;
    return std::string();
  });
  merix::testing::Touch(dir + "/listo-" + yo);
  ASSERT_TRUE(merix::testing::WaitForFile(dir + "/listo-" + otra, 60s));
  rt::StartProcedure("EstacionALaVez");
  // The form's window, or the end of the call without one.
  int f = 0;
  auto limite = std::chrono::steady_clock::now() + 60s;
  while (f == 0 && !terminado && std::chrono::steady_clock::now() < limite)
    f = ui.WaitWindow(kTituloFormularioCompras, 10ms);
  if (f != 0) {
    ASSERT_TRUE(ui.Settle(f));
    Escribir(dir + "/resultado-" + yo, "abierto");
    ASSERT_TRUE(merix::testing::WaitForFile(dir + "/cerrar", 60s));
    ui.Press(f, "?CANCEL");
    ASSERT_TRUE(ui.WaitClosed(f));
  } else {
    std::lock_guard lock(mutex);
    Escribir(dir + "/resultado-" + yo, terminado ? mensaje : "sin respuesta");
  }
  ASSERT_TRUE(rt::WaitForProcedureThreads(10s));
  rt::SetMessageHook(nullptr);
  merix::testing::Touch(dir + "/cerrado-" + yo);
}

class EstacionesComprasTest : public ComprasTest, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    if (!merix::testing::BackendAvailable(GetParam())) GTEST_SKIP() << merix::testing::kNoPgServer;
    if (GetParam() == Backend::kPostgres) servidor_ = merix::testing::NewPgDatabase();
    ComprasTest::SetUp();
    ComprasRecord c = Compra(1, "A", 1, 7);
    c.Cod_Compra = 7;
    AgregarCompra(c);
  }
  // The environment of station `nombre`: where the signs go and, on a server, a data folder of
  // its own naming that server.
  std::vector<std::pair<std::string, std::string>> Entorno(const std::string& nombre) {
    std::vector<std::pair<std::string, std::string>> entorno = {
        {"MERIX_COMPRAS_DIR", Datos().string()}};
    if (!servidor_.empty()) {
      const std::filesystem::path datos = Carpeta() / ("estacion-" + nombre);
      std::filesystem::create_directories(datos);
      entorno.push_back({"MERIX_COMPRAS_DATOS", datos.string()});
      entorno.push_back({"MERIX_DATA_SERVER", servidor_});
    }
    return entorno;
  }
  pid_t EstacionA() {
    const std::string folder = Datos().string();
    std::filesystem::remove(folder + "/listo");
    pid_t child = merix::testing::SpawnTestProcess("EstacionCompras.AbrirFormulario", Entorno("a"));
    if (child > 0 && !merix::testing::WaitForFile(folder + "/listo", 60s)) {
      merix::testing::KillAndReap(child);
      return -1;
    }
    return child;
  }
  // What station `yo` wrote once it tried to open purchase 7 ("" when it wrote nothing).
  std::string Resultado(const std::string& yo) {
    const std::string path = Datos().string() + "/resultado-" + yo;
    if (!merix::testing::WaitForFile(path, 60s)) return "";
    std::ifstream in(path);
    std::string texto;
    std::getline(in, texto);
    return texto;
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

MERIX_ON_BOTH_BACKENDS(EstacionesComprasTest);

TEST_P(EstacionesComprasTest, ALiveStationsFormRefusesAKilledOnesDoesNot) {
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

TEST_P(EstacionesComprasTest, AClosedFormLeavesTheFlagAtZeroForTheOtherStation) {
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

// Both stations start from the barrier together; whatever the order in which they reach the
// guard, one takes it and the other is refused.
TEST_P(EstacionesComprasTest, TwoStationsOpeningAtOnceOnlyOneOpens) {
  const std::string folder = Datos().string();
  struct Estacion {
    std::string nombre;
    pid_t pid = -1;
    ~Estacion() {
      if (pid > 0) merix::testing::KillAndReap(pid);
    }
  } estaciones[2] = {{"a"}, {"b"}};
  for (int i = 0; i < 2; ++i) {
    auto entorno = Entorno(estaciones[i].nombre);
    entorno.push_back({"MERIX_ESTACION", estaciones[i].nombre});
    entorno.push_back({"MERIX_OTRA_ESTACION", estaciones[1 - i].nombre});
    estaciones[i].pid = merix::testing::SpawnTestProcess("EstacionCompras.AbrirALaVez", entorno);
    ASSERT_GT(estaciones[i].pid, 0);
  }
  std::string resultado[2] = {Resultado("a"), Resultado("b")};
  int abierta = resultado[0] == "abierto" ? 0 : 1;
  EXPECT_EQ(resultado[abierta], "abierto") << resultado[0] << " / " << resultado[1];
  EXPECT_EQ(resultado[1 - abierta], services::kTituloEnEdicion)
      << resultado[0] << " / " << resultado[1];
  EXPECT_EQ(Compras().at(0).EnEdicion, 1);
  merix::testing::Touch(folder + "/cerrar");
  for (const char* nombre : {"a", "b"})
    EXPECT_TRUE(merix::testing::WaitForFile(folder + "/cerrado-" + nombre, 60s)) << nombre;
  EXPECT_EQ(Compras().at(0).EnEdicion, 0);
}

}  // namespace
}  // namespace merix::vouchers
