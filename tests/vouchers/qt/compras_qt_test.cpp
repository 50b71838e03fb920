// The purchase browse and form under the Qt back end, inside a frame: the browse kept to one
// supplier, and the form of a voucher with a total (header disabled, no Cancel) with its OK
// button inside the window. Set MERIX_CAPTURAS to a folder to have both written there.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <atomic>
#include <optional>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "runtime/ui/procedure_window.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/support/table_records.h"
#include "tests/support/temporary_folders.h"
#include "vouchers/procedimientos_comprobantes.h"

namespace merix::rt::qt {
namespace {

// Plays a user over the purchase windows. The frame, the browse and the form each run on a thread
// of their own, while the test thread loads the records, waits for each window by its title and
// clicks its controls. Each thread has a flag that tells the test when it has ended. Windows are
// opened from the frame inwards and closed in the opposite order, and the frame's own loop runs
// until a close event makes it close its window.
void Marco() {
  Window w(WindowKind::MdiFrame, "Marco de prueba");
  SizeWindow(w, 700, 380);
  w.Open();
  while (auto e = w.Accept())
    if (e->code == ev::CloseWindow || e->code == ev::CloseDown) w.Close();
}

// Gives the test its own temporary folders, held in an optional so that their life is tied to
// set-up and tear-down and not to the fixture object. Storage is configured after the folders
// exist, and a failure there ends the set-up, so the test body does not run.
class ComprasQtTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    carpetas_.emplace();
    ASSERT_EQ(ConfigureStorage(DefaultStorageConfig()), "");
    dictionary::ReiniciaVariablesGlobales();
    dictionary::InstallThreadSetup();
    vouchers::RegistrarProcedimientosComprobantes();
  }
  void TearDown() override {
    QtTest::TearDown();
    dictionary::ReiniciaVariablesGlobales();
    // The folders go last, after the Qt side is down and the globals are reset.
    carpetas_.reset();
  }

 private:
  std::optional<testing::TemporaryFolders> carpetas_;
};

TEST_F(ComprasQtTest, TheBrowseOfOneSupplierAndTheFormOfAVoucherWithATotal) {
  dictionary::CategIVARecord iva;
  iva.Cod_Iva = 1;
  iva.Descripcion = "Responsable Inscripto";
  iva.DiscriminaIVA = 1;
  testing::AddRecord(dictionary::CategIVADecl(), iva);
  const char* nombres[] = {"Agro Sur", "Bulonera Oeste"};
  for (std::uint16_t p = 1; p <= 2; ++p) {
    dictionary::ProveedoresRecord pro;
    pro.Cod_Proveedor = p;
    pro.Nombre_Proveedor = nombres[p - 1];
    pro.COD_IVA = 1;
    pro.COD_MEDIO = 1;
    pro.Telefono1_Proveedor = "4400-1234";
    testing::AddRecord(dictionary::ProveedoresDecl(), pro);
  }
  for (std::uint32_t i = 1; i <= 6; ++i) {
    dictionary::ComprasRecord c;
    c.Cod_Compra = i;
    // Odd codes go to supplier 2 and even codes to supplier 1, three purchases each, so a browse
    // kept to one supplier has rows to leave out.
    c.Cod_Proveedor = static_cast<std::uint16_t>(1 + i % 2);
    c.Fecha = c.Fecha_Pago = c.Fecha_Contabilizacion = 82000 + static_cast<long>(i);
    c.TipoComprobante = "FC";
    c.LetraComprobante = "A";
    c.NroComprobante = 100000000.0 * 3 + i;
    c.Cotizacion = core::Decimal(1);
    // Net, VAT and total agree at 21%: purchase 2, the one opened below, has 2000 + 420 = 2420.
    // The total must not be 0, since the form is tested in the state a total puts it in.
    c.MontoMedioCobroGravado21 = core::Decimal(1000 * i);
    c.MontoGravado21 = core::Decimal(1000 * i);
    c.MontoIVAMedioCobro = c.MontoIVA = core::Decimal(210 * i);
    c.MontoMedioCobro = c.Monto = core::Decimal(1210 * i);
    c.Descripcion = "Compra de insumos";
    testing::AddRecord(dictionary::ComprasDecl(), c);
  }
  std::atomic<bool> marco_fin{false}, examinar_fin{false}, form_fin{false};
  RunOnThread(Marco, marco_fin);
  int marco = WaitWindow("Marco de prueba");
  ASSERT_NE(marco, 0);
  RunOnThread([] { CallProcedure("ExaminarCompras", {}); }, examinar_fin);
  int w = WaitWindow("Examinando el archivo de Compras");
  ASSERT_NE(w, 0);
  auto* casilla = Widget<QCheckBox>(w, "?LOC:TODOSLOSPROVEEDORES");
  ASSERT_NE(casilla, nullptr);
  // Clicks near the left edge, on the box itself; the default point is the widget's centre, which
  // may fall beyond the label, where a check box does not react.
  QTest::mouseClick(casilla, Qt::LeftButton, {}, QPoint(4, casilla->height() / 2));
  auto* combo = Widget<QComboBox>(w, "?PRO:NOMBRE_PROVEEDOR");
  ASSERT_NE(combo, nullptr);
  // The list can be chosen from only once it is enabled and both suppliers have been loaded.
  ASSERT_TRUE(Until([&] { return combo->isEnabled() && combo->count() == 2; }));
  combo->setCurrentIndex(1);
  // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted by
  // hand.
  combo->activated(1);
  QTest::qWait(500);
  Capture(w, "examinar_compras_un_proveedor");

  // The record is fetched, and the change request set, on the thread that calls the form and just
  // before the call. An ASSERT that fails in here leaves only this lambda; the test then finds out
  // because the form's window does not appear.
  RunOnThread(
      [] {
        dictionary::TableAccess& cmp = dictionary::Access(dictionary::ComprasDecl());
        ASSERT_TRUE(cmp.Open());
        cmp.Buffer<dictionary::ComprasRecord>().Cod_Compra = 2;
        ASSERT_TRUE(cmp.FetchByKey(0));
        dictionary::SolicitudGlobal() = RequestChange;
        CallProcedure("FormularioCompras", {});
        cmp.Close();
      },
      form_fin);
  int f = WaitWindow("Actualizando un registro de Compras");
  ASSERT_NE(f, 0);
  auto* ok = Widget<QAbstractButton>(f, "?OK");
  ASSERT_NE(ok, nullptr);
  ASSERT_TRUE(Until([&] { return ok->isVisible(); }));
  QWidget* cuerpo = Server().WindowWidget(f);
  // The button's corner is mapped to the window's coordinates, so the check holds however deeply
  // the button is nested.
  EXPECT_TRUE(cuerpo->rect().contains(QRect(ok->mapTo(cuerpo, QPoint()), ok->size())));
  auto* cancelar = Widget<QAbstractButton>(f, "?CANCEL");
  // Either outcome will do: no widget for Cancel, or one that ends up hidden.
  ASSERT_TRUE(cancelar == nullptr || Until([&] { return !cancelar->isVisible(); }));
  QTest::qWait(300);
  Capture(f, "formulario_compras_con_total");
  QTest::mouseClick(ok, Qt::LeftButton);
  ASSERT_TRUE(WaitClosed(f));
  // The window closes before its thread is done: the flag also covers the return from the form and
  // the closing of the table.
  ASSERT_TRUE(Until([&] { return form_fin.load(); }));
  auto* cerrar = Widget<QAbstractButton>(w, "?CLOSE");
  ASSERT_NE(cerrar, nullptr);
  QTest::mouseClick(cerrar, Qt::LeftButton);
  ASSERT_TRUE(Until([&] { return examinar_fin.load(); }));
  Server().WindowWidget(marco)->close();
  ASSERT_TRUE(Until([&] { return marco_fin.load(); }));
}

}  // namespace
}  // namespace merix::rt::qt
