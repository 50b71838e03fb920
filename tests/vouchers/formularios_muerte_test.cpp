// A station killed while a new voucher is open in its form: a voucher that one of the form's
// writes stored as the user's (the header's confirmation, "Deshabilitar Recalculo", "Habilitar
// Recalculo", "Cerrar Comprobante", OK) stays, and a new voucher no such write reached leaves
// nothing behind. The station is this test program started again (FormularioHijo.Run), killed
// at a random moment after the path's first write; the next open for writing then removes what
// the dead station left primed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "dictionary/agrega_log.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/data/file.h"
#include "runtime/data/storage.h"
#include "runtime/settings/identity.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"
#include "tests/support/child_process.h"
#include "tests/support/table_records.h"
#include "tests/support/temporary_folders.h"
#include "tests/vouchers/ventas_fixture.h"
#include "vouchers/procedimientos_comprobantes.h"

namespace merix::vouchers {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using dictionary::ComprasRecord;
using dictionary::VentasRecord;

constexpr const char* kTituloCompras = "Actualizando un registro de Compras";
constexpr int kRondas = 40;

// What the station does with its new voucher, after the write that says "listo" (for the
// untouched vouchers: once the form is open).
enum class Paso { kNada, kDeshabilitar, kHabilitar, kCerrar, kAceptar };

struct Camino {
  const char* nombre;
  bool compra;
  bool confirma;  // a sale: the header is confirmed before "listo"
  Paso paso;
  // What the stored voucher shows once the path has ended.
  std::uint8_t cerrado;
};

const Camino kCaminos[] = {
    {"VentaIntacta", false, false, Paso::kNada, 0},
    {"VentaConfirmada", false, true, Paso::kNada, 0},
    {"VentaDeshabilitada", false, true, Paso::kDeshabilitar, 1},
    {"VentaHabilitada", false, true, Paso::kHabilitar, 0},
    {"VentaCerrada", false, true, Paso::kCerrar, 1},
    {"VentaAceptada", false, true, Paso::kAceptar, 0},
    {"CompraIntacta", true, false, Paso::kNada, 0},
    {"CompraAceptada", true, false, Paso::kAceptar, 0},
};

const Camino& CaminoLlamado(const std::string& nombre) {
  for (const Camino& c : kCaminos)
    if (nombre == c.nombre) return c;
  throw std::invalid_argument(nombre);
}

std::string NumeroVenta(int numero) {
  char texto[16];
  std::snprintf(texto, sizeof texto, "0001-%08d", numero);
  return texto;
}

// ---- the station ----------------------------------------------------------------------------

void Settle(rt::HeadlessDriver& ui, int w) {
  ASSERT_TRUE(ui.Settle(w));
}

void CaminoVenta(rt::HeadlessDriver& ui, int w, const Camino& c, int numero,
                 const std::string& carpeta) {
  if (c.confirma) {
    ui.Type(w, "?VEN:Cod_Cliente", std::to_string(kInscripto));
    Settle(ui, w);
    ui.Choose(w, "?VEN:TipoComprobante", "Factuta");
    ui.Type(w, "?VEN:NROCOMPROBANTE", NumeroVenta(numero));
    Settle(ui, w);
    ui.Press(w, "?BUTTON5");
    Settle(ui, w);
  }
  testing::Touch(carpeta + "/listo");
  ui.Type(w, "?VEN:MONTOGRAVADO_1", "1000");
  Settle(ui, w);
  switch (c.paso) {
    case Paso::kNada:
      ui.Type(w, "?VEN:Descripcion", "Sin grabar");
      Settle(ui, w);
      break;
    case Paso::kHabilitar:
      ui.Press(w, "?BUTTON17");
      Settle(ui, w);
      ui.Press(w, "?BUTTON16");
      Settle(ui, w);
      break;
    case Paso::kDeshabilitar:
      ui.Press(w, "?BUTTON17");
      Settle(ui, w);
      break;
    case Paso::kCerrar:
      ui.Press(w, "?CERRARCPTE");  // answered Yes
      ASSERT_TRUE(ui.WaitClosed(w));
      break;
    case Paso::kAceptar:
      ui.Press(w, "?OK");
      ASSERT_TRUE(ui.WaitClosed(w));
      break;
  }
}

void CaminoCompra(rt::HeadlessDriver& ui, int w, const Camino& c, int numero,
                  const std::string& carpeta) {
  testing::Touch(carpeta + "/listo");  // the form took its edit guard: a write of the record
  ui.Type(w, "?CMP:Cod_Proveedor", "1");
  Settle(ui, w);
  ui.Choose(w, "?CMP:LetraComprobante", "A");
  ui.Type(w, "?LOC:SUFIJOFACTURA", "0001");
  char texto[16];
  std::snprintf(texto, sizeof texto, "%08d", numero);
  ui.Type(w, "?LOC:PREFIJOFACTURA", texto);
  ui.Type(w, "?CMP:MONTOMEDIOCOBROGRAVADO21", "1000");
  Settle(ui, w);
  if (c.paso == Paso::kAceptar) {
    ui.Press(w, "?OK");
    ASSERT_TRUE(ui.WaitClosed(w));
  }
}

// The station: opens a new voucher as the browses do, walks the path named by MERIX_MUERTE_CAMINO
// and says "fin" (its one run done); then waits to be killed.
TEST(FormularioHijo, Run) {
  const char* carpeta_env = std::getenv("MERIX_MUERTE_HIJO");
  if (!carpeta_env) GTEST_SKIP() << "runs only as another process of the tests below";
  const std::string carpeta = carpeta_env;
  const Camino& c = CaminoLlamado(std::getenv("MERIX_MUERTE_CAMINO"));
  const int numero = std::atoi(std::getenv("MERIX_MUERTE_NUMERO"));
  rt::SetProgramIdentity(testing::TestIdentity());
  rt::SetDataFolder(carpeta);
  ASSERT_EQ(rt::ConfigureStorage(rt::DefaultStorageConfig()), "");
  dictionary::InstallThreadSetup();
  dictionary::NombreArchivoLog.Set(dictionary::ArmaNombreArchivoLog());
  rt::SetMessageHook([](const rt::MessageArgs&) { return rt::button::Yes; });
  RegistrarProcedimientosComprobantes();
  dictionary::UsuarioActual.Set({7, "Ana Operadora", 5});
  rt::HeadlessDriver ui;
  rt::RegisterProcedure("LlamadorMuerte", [&c](const rt::ProcedureArgs&) {
    const rt::FileDecl& decl = c.compra
                                   ? static_cast<const rt::FileDecl&>(dictionary::ComprasDecl())
                                   : dictionary::VentasDecl();
    dictionary::TableAccess& t = dictionary::Access(decl);
    if (t.Open() && t.PrepareInsert()) {
      dictionary::SolicitudGlobal() = rt::RequestInsert;
      rt::CallProcedure(c.compra ? "FormularioCompras" : "FormularioVentas");
    }
    return std::string();
  });
  rt::StartProcedure("LlamadorMuerte");
  int w = ui.WaitWindow(c.compra ? kTituloCompras : kTituloFormularioVentas);
  ASSERT_NE(w, 0);
  Settle(ui, w);
  if (c.compra) {
    CaminoCompra(ui, w, c, numero, carpeta);
  } else {
    CaminoVenta(ui, w, c, numero, carpeta);
  }
  testing::RunDone(carpeta + "/fin");
  merix::testing::WaitToBeKilled();
}

// ---- the test -------------------------------------------------------------------------------

class FormulariosMuerteTest : public VentasTest, public ::testing::WithParamInterface<Camino> {
 protected:
  void SetUp() override {
    VentasTest::SetUp();
    dictionary::MediosFinancierosRecord m;
    m.Cod_Medio = 1;
    m.Cotizacion = core::Decimal(1);
    testing::AddRecord(dictionary::MediosFinancierosDecl(), m);
    dictionary::ProveedoresRecord p;
    p.Cod_Proveedor = 1;
    p.Nombre_Proveedor = "Agro Sur";
    p.COD_IVA = 2;
    p.COD_MEDIO = 1;
    testing::AddRecord(dictionary::ProveedoresDecl(), p);
  }

  // The vouchers as the next station's open for writing finds them, on a thread of its own.
  template <class Rec>
  std::vector<Rec> Guardados(const rt::FileDecl& decl) {
    std::vector<Rec> todos;
    std::thread([&] {
      {
        Rec rec;
        rt::DataFile archivo(decl, &rec);
        if (archivo.Open()) {
          archivo.Set();
          while (archivo.Next()) todos.push_back(rec);
        }
      }
      rt::CloseThreadConnection();
    }).join();
    return todos;
  }
};

TEST_P(FormulariosMuerteTest, AStoredVoucherOutlivesItsStationAndAnUntouchedOneLeavesNothing) {
  const Camino& c = GetParam();
  const std::string carpeta = Datos().string();
  // The first round ends the path and learns its pace; the others are killed anywhere in it or
  // in as long again after its end, paced by the path the station reports.
  testing::RunPacedKiller verdugo(carpeta + "/listo", carpeta + "/fin");
  int perdidos = 0, sobrantes = 0, tras_el_fin = 0, guardados = 0;
  for (int ronda = 0; ronda < kRondas; ++ronda) {
    SCOPED_TRACE("ronda " + std::to_string(ronda));
    const int numero = 100 + ronda;
    pid_t hijo =
        verdugo.Start("FormularioHijo.Run", {{"MERIX_MUERTE_HIJO", carpeta},
                                             {"MERIX_MUERTE_CAMINO", c.nombre},
                                             {"MERIX_MUERTE_NUMERO", std::to_string(numero)}});
    ASSERT_GT(hijo, 0);
    ASSERT_TRUE(verdugo.Kill(hijo)) << "la estación: " << verdugo.Failure();
    const bool fin = fs::exists(carpeta + "/fin");
    tras_el_fin += fin;

    bool hallado = false;
    if (c.compra) {
      for (const ComprasRecord& r : Guardados<ComprasRecord>(dictionary::ComprasDecl())) {
        if (r.Cod_Proveedor == 0 || r.Monto.Value() != core::Decimal(1210)) {
          ++sobrantes;  // a blank or half-written purchase
        } else if (r.NroComprobante == 100000000.0 + numero) {
          hallado = true;
        }
      }
    } else {
      for (const VentasRecord& r : Guardados<VentasRecord>(dictionary::VentasDecl())) {
        if (r.ClienteConfirmado != 1) {
          ++sobrantes;  // a new voucher no write of the user's reached
        } else if (r.NroComprobante == 100000000.0 + numero) {
          hallado = true;
          if (fin) {
            EXPECT_EQ(r.ComprobanteCerrado, c.cerrado);
            EXPECT_EQ(r.Inactivo, c.cerrado);
          }
          if (fin && c.paso != Paso::kNada) {
            EXPECT_EQ(r.MontoTotal.Value(), core::Decimal(1210));
          }
        }
      }
    }
    // Stored as the user's: confirmed sales from "listo" on, purchases once OK was through.
    const bool debe_estar = c.confirma || (c.paso == Paso::kAceptar && fin);
    const bool no_debe_estar = c.paso == Paso::kNada && !c.confirma;
    if (debe_estar && !hallado) ++perdidos;
    if (no_debe_estar && hallado) ++sobrantes;
    guardados += hallado;
  }
  std::cout << c.nombre << ": " << kRondas << " rondas, " << tras_el_fin
            << " muertas tras el fin del camino, camino de " << verdugo.LastRun().count() << " ms, "
            << guardados << " comprobantes guardados, " << perdidos << " perdidos, " << sobrantes
            << " sobrantes\n";
  EXPECT_EQ(perdidos, 0);
  EXPECT_EQ(sobrantes, 0);
}

INSTANTIATE_TEST_SUITE_P(Caminos, FormulariosMuerteTest, ::testing::ValuesIn(kCaminos),
                         [](const ::testing::TestParamInfo<Camino>& caso) {
                           return std::string(caso.param.nombre);
                         });

}  // namespace
}  // namespace merix::vouchers
