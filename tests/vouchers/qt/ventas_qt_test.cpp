// The sales voucher windows under the Qt back end: the form of a new voucher (both tabs) and the
// cancelled-voucher window, opened and cancelled as a user does. Set MERIX_CAPTURAS to a folder
// to have each window written there.
#include <unistd.h>
#include <QAbstractButton>
#include <QTabBar>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <thread>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_sistema.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "runtime/ui/procedure_window.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/support/table_records.h"
#include "vouchers/procedimientos_comprobantes.h"
#include "vouchers/ventas.h"

namespace merix::rt::qt {
namespace {

void Datos() {
  dictionary::CategIVARecord iva;
  iva.Cod_Iva = 2;
  iva.Descripcion = "Responsable Inscripto";
  iva.Alicuota1 = core::Decimal(21);
  iva.DiscriminaIVA = 1;
  iva.LETRACOMPROBANTE = "A";
  merix::testing::AddRecord(dictionary::CategIVADecl(), iva);
  iva.Cod_Iva = 6;
  iva.Descripcion = "21%";
  iva.SoloArticulos = 1;
  iva.LETRACOMPROBANTE = "";
  merix::testing::AddRecord(dictionary::CategIVADecl(), iva);
  dictionary::ClientesRecord c;
  c.Cod_Cliente = 1;
  c.Nombre_Cliente = "Gómez Beto";
  c.Domicilio_Cliente = "Mitre 10";
  c.COD_IVA = 2;
  merix::testing::AddRecord(dictionary::ClientesDecl(), c);
  dictionary::UsuariosRecord u;
  u.Cod_Usuario = 7;
  u.Nombre_Usuario = "Ana Operadora";
  merix::testing::AddRecord(dictionary::UsuariosDecl(), u);
  dictionary::UsuarioActual.Set({7, "Ana Operadora", 5});
}

TEST_F(QtTest, TheSalesFormAndTheCancelledVoucherWindow) {
  std::filesystem::path carpeta =
      std::filesystem::temp_directory_path() / ("ventas_qt_" + std::to_string(::getpid()));
  std::filesystem::create_directories(carpeta);
  StorageConfig config;
  config.data_folder = carpeta.string();
  ASSERT_EQ(ConfigureStorage(config), "");
  dictionary::ReiniciaVariablesGlobales();
  dictionary::InstallThreadSetup();
  vouchers::RegistrarProcedimientosComprobantes();
  Datos();

  std::atomic<bool> done{false};
  RunOnThread(
      [] {
        dictionary::TableAccess& ven = dictionary::Access(dictionary::VentasDecl());
        ASSERT_TRUE(ven.Open());
        ASSERT_TRUE(ven.PrepareInsert());
        dictionary::SolicitudGlobal() = RequestInsert;
        CallProcedure("FormularioVentas");
        ven.Close();
      },
      done);
  int f = WaitWindow("Actualizando un registro de Comprobante de Ventas");
  ASSERT_NE(f, 0);
  auto* hoja = Server().ControlWidget(f, "?CurrentTab")->findChild<QTabBar*>();
  ASSERT_NE(hoja, nullptr);
  Capture(f, "ventas_formulario");
  hoja->setCurrentIndex(1);
  QTest::qWait(300);
  Capture(f, "ventas_formulario_control_kv");
  hoja->setCurrentIndex(0);
  // Cancel asks whether to keep the changes the form made at its start; "No" drops them.
  SetMessageHook([](const MessageArgs&) { return button::No; });
  auto* cancelar = Widget<QAbstractButton>(f, "?CANCEL");
  ASSERT_NE(cancelar, nullptr);
  Activate(f);
  QTest::mouseClick(cancelar, Qt::LeftButton);
  EXPECT_TRUE(WaitClosed(f));
  EXPECT_TRUE(Until([&] { return done.load(); }));

  std::atomic<bool> hecho{false};
  RunOnThread([] { CallProcedure("CargarCpteAnulado"); }, hecho);
  int a = WaitWindow(vouchers::kTituloCpteAnulado);
  ASSERT_NE(a, 0);
  Capture(a, "ventas_anulado");
  auto* cancelar_anulado = Widget<QAbstractButton>(a, "?CANCELBUTTON");
  ASSERT_NE(cancelar_anulado, nullptr);
  Activate(a);
  QTest::mouseClick(cancelar_anulado, Qt::LeftButton);
  EXPECT_TRUE(WaitClosed(a));
  EXPECT_TRUE(Until([&] { return hecho.load(); }));
  SetMessageHook(nullptr);
  ASSERT_TRUE(LeaveDataFolder(carpeta));
}

}  // namespace
}  // namespace merix::rt::qt
