// Two stations on one data set store the same sales voucher number at the same moment: by the
// header confirmation, by OK or "Deshabilitar Recalculo" on a number never confirmed, or as two
// cancelled vouchers; exactly one voucher keeps the number. And a station killed at random
// moments while it records cancelled vouchers leaves every voucher whole and no number twice.
// The stations are this test program started again (EstacionVentas.Grabar plays them): on the
// embedded database in the test's data folder (one computer), on a database server each in a
// data folder of its own naming the same server (two computers).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/core/date.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/data/storage.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"
#include "tests/support/backend.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folders.h"
#include "tests/vouchers/ventas_fixture.h"
#include "vouchers/procedimientos_comprobantes.h"
#include "vouchers/ventas.h"

namespace merix::vouchers {
namespace {

using namespace std::chrono_literals;
using dictionary::VentasRecord;
using merix::testing::Backend;

std::string Variable(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string Numero(long n) {
  std::string cifras = std::to_string(n);
  return "0001-" + std::string(8 - std::min<std::size_t>(8, cifras.size()), '0') + cifras;
}

// After a press that stores: true when the window stayed open, waiting for the user (the store
// was refused), false when it closed; nothing when neither came within two minutes. Awaited as
// such, however long the store waits for another station's write to end: a wait of a few seconds
// took a slow store for a refused one.
std::optional<bool> SigueAbierta(rt::HeadlessDriver& ui, int w) {
  for (auto hasta = std::chrono::steady_clock::now() + 120s;
       std::chrono::steady_clock::now() < hasta;) {
    if (!ui.IsOpen(w)) return false;
    if (ui.Settle(w, 100ms) && ui.IsOpen(w)) return true;
  }
  return std::nullopt;
}

// A cancelled voucher of 5 March 2024, type "FC" and letter "A", saved once the file `go`
// appears (at once without one; `listo` says it waits): true when OK stored it.
bool GrabarAnulado(rt::HeadlessDriver& ui, const std::string& numero, const std::string& go,
                   const std::string& listo) {
  rt::StartProcedure("CargarCpteAnulado");
  int w = ui.WaitWindow(kTituloCpteAnulado);
  if (w == 0) return false;
  ui.Type(w, "?Fecha", core::FormatPicture(core::PictureValue(core::Date(3, 5, 2024)), "@d17"));
  ui.Choose(w, "?Tipo", "FC");
  ui.Choose(w, "?Letra", "A");
  ui.Type(w, "?Numero", numero);
  if (!ui.Settle(w)) return false;
  if (!go.empty()) {
    merix::testing::Touch(listo);
    if (!merix::testing::WaitForFile(go, 60s)) return false;
  }
  const bool libre = ui.Control(w, "?OK").enabled;
  ui.Press(w, libre ? "?OK" : "?CANCELBUTTON");
  const std::optional<bool> abierta = SigueAbierta(ui, w);
  if (!abierta) return false;
  if (*abierta) {
    ui.Press(w, "?CANCELBUTTON");  // the number was taken meanwhile
    (void)ui.WaitClosed(w, 120s);
  }
  return libre;
}

// A station: as MERIX_VENTAS_MODO says, stores number MERIX_VENTAS_NUMERO once the file
// MERIX_VENTAS_GO appears ("confirmar", "aceptar", "deshabilitar", "anulado"), or records
// cancelled vouchers numbered from 1 until it is killed ("bucle"). Its signs go to
// MERIX_VENTAS_DIR; its data folder is MERIX_VENTAS_DATOS (that one when unset), on the server
// MERIX_DATA_SERVER if any.
TEST(EstacionVentas, Grabar) {
  const std::string folder = Variable("MERIX_VENTAS_DIR");
  if (folder.empty()) GTEST_SKIP() << "runs only as another process of the tests below";
  const std::string modo = Variable("MERIX_VENTAS_MODO");
  const std::string numero = Variable("MERIX_VENTAS_NUMERO");
  const std::string go = Variable("MERIX_VENTAS_GO");
  const std::string listo = go + ".listo-" + Variable("MERIX_VENTAS_ID");
  const std::string datos =
      Variable("MERIX_VENTAS_DATOS").empty() ? folder : Variable("MERIX_VENTAS_DATOS");
  std::filesystem::create_directories(datos + "/trabajo");
  rt::SetProgramIdentity(merix::testing::TestIdentity());
  ASSERT_EQ(rt::ConfigureStorage({datos, datos + "/trabajo", 5000, Variable("MERIX_DATA_SERVER")}),
            "");
  dictionary::InstallThreadSetup();
  dictionary::UsuarioActual.Set({7, "Ana Operadora", 5});
  RegistrarProcedimientosComprobantes();
  // Each message the station shows is kept for the test's failure text.
  const std::string mensajes = folder + "/mensajes-" + Variable("MERIX_VENTAS_ID");
  rt::SetMessageHook([mensajes](const rt::MessageArgs& m) {
    std::ofstream(mensajes, std::ios::app) << m.caption.value_or("") << ": " << m.text << "\n";
    return rt::button::Ok;
  });
  rt::HeadlessDriver ui;
  if (modo == "bucle") {
    bool dicho = false;
    for (long n = 1;; ++n) {
      if (GrabarAnulado(ui, Numero(n), "", "") && !dicho) {
        merix::testing::Touch(folder + "/listo");
        dicho = true;
      }
    }
  }
  if (modo == "anulado") {
    GrabarAnulado(ui, numero, go, listo);
  } else {
    rt::RegisterProcedure("EstacionVentas", [](const rt::ProcedureArgs&) {
      dictionary::TableAccess& ven = dictionary::Access(dictionary::VentasDecl());
      EXPECT_TRUE(ven.Open());
      EXPECT_TRUE(ven.PrepareInsert());
      dictionary::SolicitudGlobal() = rt::RequestInsert;
      rt::CallProcedure("FormularioVentas");
      ven.Close();
      return std::string();
    });
    rt::StartProcedure("EstacionVentas");
    int f = ui.WaitWindow(kTituloFormularioVentas);
    ASSERT_NE(f, 0);
    ui.Type(f, "?VEN:Cod_Cliente", std::to_string(kInscripto));  // letter "A"
    ASSERT_TRUE(ui.Settle(f));
    ui.Type(f, "?VEN:NROCOMPROBANTE", numero);
    ASSERT_TRUE(ui.Settle(f));
    merix::testing::Touch(listo);
    ASSERT_TRUE(merix::testing::WaitForFile(go, 60s));
    const char* boton = modo == "confirmar" ? "?BUTTON5" : modo == "aceptar" ? "?OK" : "?BUTTON17";
    ui.Press(f, boton);
    // Stored, the form closes; refused, it stays open with its number cleared.
    const std::optional<bool> abierta = SigueAbierta(ui, f);
    ASSERT_TRUE(abierta) << "el formulario no se cerró ni quedó esperando tras " << boton;
    // Then OK, as the user ends: a voucher held by a station that dies is not kept. The one
    // refused has its number cleared and is stored without one.
    if (*abierta) {
      ui.Press(f, "?OK");  // which may store, waiting for the other station as above
      ASSERT_TRUE(ui.WaitClosed(f, 120s));
    }
    ASSERT_TRUE(rt::WaitForProcedureThreads(120s));
  }
  merix::testing::Touch(go + "." + Variable("MERIX_VENTAS_ID"));
  // Killed here.
  merix::testing::WaitToBeKilled();
}

class EstacionesVentasTest : public VentasTest, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    if (!merix::testing::BackendAvailable(GetParam())) GTEST_SKIP() << merix::testing::kNoPgServer;
    if (GetParam() == Backend::kPostgres) servidor_ = merix::testing::NewPgDatabase();
    VentasTest::SetUp();
  }
  // Station `id` ("" for the killed one): on a server, in a data folder of its own naming it.
  pid_t Estacion(const std::string& modo, const std::string& numero, const std::string& go,
                 const std::string& id) {
    std::vector<std::pair<std::string, std::string>> entorno = {
        {"MERIX_VENTAS_DIR", Datos().string()},
        {"MERIX_VENTAS_MODO", modo},
        {"MERIX_VENTAS_NUMERO", numero},
        {"MERIX_VENTAS_GO", go},
        {"MERIX_VENTAS_ID", id}};
    if (!servidor_.empty()) {
      entorno.push_back({"MERIX_VENTAS_DATOS", (Carpeta() / ("estacion-" + id)).string()});
      entorno.push_back({"MERIX_DATA_SERVER", servidor_});
    }
    return merix::testing::SpawnTestProcess("EstacionVentas.Grabar", entorno);
  }
};
MERIX_ON_BOTH_BACKENDS(EstacionesVentasTest);

TEST_P(EstacionesVentasTest, TwoStationsStoringOneNumberAtOnceStoreItOnce) {
  const char* modos[] = {"confirmar", "aceptar", "deshabilitar", "anulado"};
  long n = 40;
  for (const char* modo : modos) {
    SCOPED_TRACE(modo);
    const std::string numero = Numero(++n);
    const std::string go = (Datos() / (std::string("go-") + modo)).string();
    pid_t a = Estacion(modo, numero, go, "a");
    pid_t b = Estacion(modo, numero, go, "b");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // Both wait with the number typed; each sees the file within a few milliseconds of the other.
    bool listas = merix::testing::WaitForFile(go + ".listo-a", 60s) &&
                  merix::testing::WaitForFile(go + ".listo-b", 60s);
    merix::testing::Touch(go);
    bool hechas = listas && merix::testing::WaitForFile(go + ".a", 60s) &&
                  merix::testing::WaitForFile(go + ".b", 60s);
    merix::testing::KillAndReap(a);
    merix::testing::KillAndReap(b);
    ASSERT_TRUE(hechas);
    int con_numero = 0;
    for (const VentasRecord& v : Ventas())
      if (v.TipoComprobante.Text() == "FC" && v.LetraComprobante.Text() == "A" &&
          v.NroComprobante == 100000000.0 + static_cast<double>(n))
        ++con_numero;
    EXPECT_EQ(con_numero, 1) << merix::testing::ReadFile(Datos() / "mensajes-a") << "\n"
                             << merix::testing::ReadFile(Datos() / "mensajes-b");
  }
}

// Each round starts a station that records cancelled vouchers from number 1 (those stored
// already are refused by its check) and kills it 5 to 400 ms after its first save.
TEST_P(EstacionesVentasTest, AStationKilledWhileRecordingCancelledVouchersLeavesThemWhole) {
  const std::string folder = Datos().string();
  std::mt19937 azar(2024);
  std::size_t antes = 0;
  for (int ronda = 0; ronda < 12; ++ronda) {
    SCOPED_TRACE(ronda);
    std::filesystem::remove(folder + "/listo");
    pid_t hijo = Estacion("bucle", "", "", "");
    ASSERT_GT(hijo, 0);
    const bool listo = merix::testing::WaitForFile(folder + "/listo", 60s);
    if (listo) std::this_thread::sleep_for(std::chrono::milliseconds(5 + azar() % 396));
    ASSERT_TRUE(merix::testing::KillAndReap(hijo));
    ASSERT_TRUE(listo);
    std::vector<VentasRecord> ventas = Ventas();
    EXPECT_GE(ventas.size(), antes);
    antes = ventas.size();
    std::set<std::tuple<std::string, std::string, double>> numeros;
    for (const VentasRecord& v : ventas) {
      EXPECT_NE(v.Fecha, 0) << v.Cod_CpteVenta;
      EXPECT_FALSE(core::TrimBlanks(v.TipoComprobante.Text()).empty()) << v.Cod_CpteVenta;
      EXPECT_TRUE(
          numeros.insert({v.TipoComprobante.Text(), v.LetraComprobante.Text(), v.NroComprobante})
              .second)
          << "número repetido " << v.NroComprobante;
    }
  }
  EXPECT_GE(antes, 12u);
}

}  // namespace
}  // namespace merix::vouchers
