// An export killed at random moments: another process (this test program started again) exports
// the same month in a loop and is killed with SIGKILL; afterwards each of the four files is
// absent or the complete run's, byte for byte, and the corrected document codes are stored all
// or none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "runtime/core/date.h"
#include "runtime/data/storage.h"
#include "runtime/settings/identity.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/context.h"
#include "tests/dictionary/carpeta_temporal.h"
#include "tests/support/child_process.h"
#include "tests/support/table_records.h"
#include "tests/support/temporary_folders.h"
#include "vouchers/archivos_afip.h"
#include "vouchers/importes_compras.h"
#include "vouchers/importes_ventas.h"

namespace merix::vouchers {
namespace {

namespace dic = dictionary;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kClientes = 40, kVentas = 400, kCompras = 400;

// The whole export once, as the window runs it, on a thread of its own.
std::vector<ArchivoAfip> Exportar(ContenidoAfip& contenido, bool guardar) {
  std::vector<ArchivoAfip> archivos;
  std::thread([&] {
    if (LeerPeriodo(3, 2024, contenido)) {
      archivos = EscribirArchivosAfip(contenido, "ACME SA", 3, 2024);
      if (guardar) (void)GuardarCorreccionesDocumento(contenido);
    }
    rt::EndThreadContext();
    rt::CloseThreadConnection();
  }).join();
  return archivos;
}

// The child's part: export forever, saying "listo" before the first run and counting each in
// "corridas".
TEST(ExportacionAfipHijo, Run) {
  const char* carpeta = std::getenv("MERIX_AFIP_HIJO");
  if (!carpeta) GTEST_SKIP() << "runs only as another process of the test below";
  rt::SetProgramIdentity(testing::TestIdentity());
  rt::SetDataFolder(carpeta);
  ASSERT_EQ(rt::ConfigureStorage(rt::DefaultStorageConfig()), "");
  testing::Touch(std::string(carpeta) + "/listo");
  for (;;) {
    ContenidoAfip contenido;
    Exportar(contenido, true);
    testing::RunDone(std::string(carpeta) + "/corridas");
  }
}

class ExportacionAfipMuerteTest : public testing::CarpetaTemporal {
 protected:
  void SetUp() override {
    CarpetaTemporal::SetUp();
    std::vector<dic::ClientesRecord> clientes;
    for (int i = 1; i <= kClientes; ++i) {
      dic::ClientesRecord c;
      c.Cod_Cliente = static_cast<std::uint16_t>(i);
      c.Nombre_Cliente = "Cliente " + std::to_string(i);
      clientes.push_back(c);  // document code 0: the export corrects it to 99
    }
    testing::AddRecords(dic::ClientesDecl(), clientes);
    dic::ProveedoresRecord p;
    p.Cod_Proveedor = 1;
    p.Nombre_Proveedor = "Agro Sur";
    testing::AddRecord(dic::ProveedoresDecl(), p);
    std::vector<dic::VentasRecord> ventas;
    for (int i = 1; i <= kVentas; ++i) {
      dic::VentasRecord v;
      v.Cod_CpteVenta = static_cast<std::uint32_t>(i);
      v.Fecha = core::Date(3, 1 + i % 28, 2024);
      v.TipoComprobante = "FC";
      v.LetraComprobante = "B";
      v.NroComprobante = ComponeNumeroComprobante({1, static_cast<std::uint32_t>(i)});
      v.Cod_Cliente = static_cast<std::uint16_t>(1 + i % kClientes);
      v.ComprobanteCerrado = 1;
      v.MontoGravado_1 = core::Decimal(100 + i);
      v.Alicuota_Gravado_1 = core::Decimal(21);
      CalculaTotales(v);
      ventas.push_back(v);
    }
    testing::AddRecords(dic::VentasDecl(), ventas);
    std::vector<dic::ComprasRecord> compras;
    for (int i = 1; i <= kCompras; ++i) {
      dic::ComprasRecord c;
      c.Cod_Compra = static_cast<std::uint32_t>(i);
      c.Cod_Proveedor = 1;
      c.Fecha = c.Fecha_Contabilizacion = core::Date(3, 1 + i % 28, 2024);
      c.TipoComprobante = "FC";
      c.LetraComprobante = "A";
      c.NroComprobante = ComponeNumeroComprobante({2, static_cast<std::uint32_t>(i)});
      c.Cotizacion = core::Decimal(1);
      c.MontoMedioCobroGravado21 = core::Decimal(50 + i);
      EXPECT_TRUE(RecalculaImportesCompra(c, true));
      compras.push_back(c);
    }
    testing::AddRecords(dic::ComprasDecl(), compras);
  }

  // How many customers and suppliers have a corrected document code.
  int Corregidos() {
    int n = 0;
    for (const auto& c : testing::AllRecords<dic::ClientesRecord>(dic::ClientesDecl()))
      n += c.IDTIPODOC == 99;
    for (const auto& p : testing::AllRecords<dic::ProveedoresRecord>(dic::ProveedoresDecl()))
      n += p.IDTIPODOC == 80;
    return n;
  }
  void DescorregirTodos() {
    testing::WithOpenFile(dic::ClientesDecl(), [](dic::TableAccess& t) {
      t.File().Set(0);
      while (t.File().Next()) {
        t.Buffer<dic::ClientesRecord>().IDTIPODOC = 0;
        EXPECT_TRUE(t.File().Put());
      }
    });
    testing::WithOpenFile(dic::ProveedoresDecl(), [](dic::TableAccess& t) {
      t.File().Set(0);
      while (t.File().Next()) {
        t.Buffer<dic::ProveedoresRecord>().IDTIPODOC = 0;
        EXPECT_TRUE(t.File().Put());
      }
    });
  }
};

TEST_F(ExportacionAfipMuerteTest, EveryFileIsWholeOrAbsentAndTheCorrectionsAllOrNone) {
  // The complete run's files, read without storing the corrections.
  ContenidoAfip esperado;
  std::vector<ArchivoAfip> archivos = Exportar(esperado, false);
  ASSERT_EQ(archivos.size(), 4u);
  const std::string contenidos[] = {esperado.compras_cpte, esperado.compras_alic,
                                    esperado.ventas_cpte, esperado.ventas_alic};
  ASSERT_EQ(Corregidos(), 0);

  // The kills fall anywhere in the child's first two runs, paced by the runs it reports.
  const std::string carpeta = Datos().string();
  testing::RunPacedKiller verdugo(carpeta + "/listo", carpeta + "/corridas");
  int enteros = 0, ausentes = 0;
  for (int ronda = 0; ronda < 12; ++ronda) {
    SCOPED_TRACE("ronda " + std::to_string(ronda));
    for (const ArchivoAfip& a : archivos) fs::remove(a.ruta);
    DescorregirTodos();
    pid_t hijo = verdugo.Start("ExportacionAfipHijo.Run", {{"MERIX_AFIP_HIJO", carpeta}});
    ASSERT_GT(hijo, 0);
    ASSERT_TRUE(verdugo.Kill(hijo)) << verdugo.Failure();
    for (std::size_t i = 0; i < archivos.size(); ++i) {
      if (!fs::exists(archivos[i].ruta)) {
        ++ausentes;
        continue;
      }
      ++enteros;
      EXPECT_EQ(Lee(archivos[i].ruta), contenidos[i]) << archivos[i].nombre;
    }
    int corregidos = Corregidos();
    EXPECT_TRUE(corregidos == 0 || corregidos == kClientes + 1) << corregidos;
  }
  // Both outcomes are seen over the rounds, unless the kills did not land inside the runs.
  std::cout << "archivos enteros " << enteros << ", ausentes " << ausentes << ", corrida del hijo "
            << verdugo.LastRun().count() << " ms\n";
}

}  // namespace
}  // namespace merix::vouchers
