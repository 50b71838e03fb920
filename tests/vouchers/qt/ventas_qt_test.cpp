// The sales voucher windows under the Qt back end: the form of a new voucher (both tabs), the
// cancelled-voucher window, opened and cancelled as a user does, and the browse. Set MERIX_CAPTURAS
// to a folder to have each window written there.
#include <unistd.h>
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_sistema.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/core/date.h"
#include "runtime/data/storage.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "runtime/ui/procedure_window.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/shell/qt/anchos_qt.h"
#include "tests/support/table_records.h"
#include "vouchers/procedimientos_comprobantes.h"
#include "vouchers/ventas.h"

namespace merix::rt::qt {
namespace {

// Drives the sales windows as a user would: each test sets up a data folder of its own, loads
// these master records, starts a procedure on another thread and works its window from the test
// thread. Storage, globals, thread set-up and procedure registration come before the records, and
// the records before the procedure that reads them. Each test waits for the procedure's thread to
// end, not just for its window to close, before it leaves the data folder.
void Datos() {
  dictionary::CategIVARecord iva;
  iva.Cod_Iva = 2;
  iva.Descripcion = "Responsable Inscripto";
  iva.Alicuota1 = core::Decimal(21);
  iva.DiscriminaIVA = 1;
  iva.LETRACOMPROBANTE = "A";
  merix::testing::AddRecord(dictionary::CategIVADecl(), iva);
  // Four article rates, one for each rate box; the last one read is not a customer's category.
  iva.SoloArticulos = 1;
  // The same variable serves for all the categories, so whatever is not overwritten carries over:
  // the article rates keep DiscriminaIVA = 1 from the customer's category.
  iva.LETRACOMPROBANTE = "";
  const std::pair<std::int16_t, const char*> articulos[] = {
      {6, "21"}, {7, "10.5"}, {8, "27"}, {9, "2.5"}};
  for (const auto& [codigo, alicuota] : articulos) {
    iva.Cod_Iva = codigo;
    iva.Descripcion = std::string(alicuota) + "%";
    // The parse result is dereferenced unchecked, so each text in the list must be a valid decimal
    // with a point.
    iva.Alicuota1 = *core::Decimal::Parse(alicuota);
    merix::testing::AddRecord(dictionary::CategIVADecl(), iva);
  }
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
  // Code and name match the user record just added; the form test waits for this name to appear.
  dictionary::UsuarioActual.Set({7, "Ana Operadora", 5});
}

TEST_F(QtTest, TheSalesFormAndTheCancelledVoucherWindow) {
  // The process number keeps simultaneous runs apart; the browse test adds "_b_" to its folder
  // name so that the two tests do not share one either.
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
  // The form expects its new record ready: the table is opened, the insert prepared and the
  // request set, all on the calling thread, before the call. The table stays open until the form
  // returns.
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
  // The rate boxes show the four article rates, the header without a customer shows no
  // category and no tax number, and every entry is wide enough for what it shows.
  auto texto = [&](const char* control) {
    // A control may be an entry or a label. A missing widget fails both casts and gives "(sin
    // control)", so the checks below that expect an empty text cannot pass on a control that is
    // not there.
    QWidget* w = Server().ControlWidget(f, control);
    if (auto* e = dynamic_cast<QLineEdit*>(w)) return e->text().trimmed().toStdString();
    if (auto* l = dynamic_cast<QLabel*>(w)) return l->text().trimmed().toStdString();
    return std::string("(sin control)");
  };
  // The other texts are read once, without waiting, so the test first waits for the user's name as
  // the sign that the form has been filled.
  ASSERT_TRUE(Until([&] { return texto("?LVE:NombreUsuario") == "Ana Operadora"; }));
  // The boxes follow the order of the article codes, 6 to 9, and show two decimals with a comma:
  // "10.5" becomes "%10,50". Category 2 also has a rate of 21 but is not marked as an article
  // rate, so it takes no box.
  const std::pair<const char*, const char*> tasas[] = {{"?VEN:ALICUOTA_GRAVADO_1", "%21,00"},
                                                       {"?VEN:ALICUOTA_GRAVADO_2", "%10,50"},
                                                       {"?VEN:ALICUOTA_GRAVADO_3", "%27,00"},
                                                       {"?VEN:ALICUOTA_GRAVADO_4", "%2,50"}};
  for (const auto& [control, tasa] : tasas) EXPECT_EQ(texto(control), tasa) << control;
  EXPECT_EQ(texto("?IVA:Descripcion"), "");
  EXPECT_EQ(texto("?CLI:CUIT_CLIENTE"), "");
  EXPECT_EQ(texto("?CLI:Nombre_Cliente"), "");
  // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
  // entries found.
  EXPECT_EQ(Estrechos(Server().WindowWidget(f)), std::vector<std::string>{});
  auto* hoja = Server().ControlWidget(f, "?CurrentTab")->findChild<QTabBar*>();
  ASSERT_NE(hoja, nullptr);
  Capture(f, "ventas_formulario");
  hoja->setCurrentIndex(1);
  QTest::qWait(300);
  Capture(f, "ventas_formulario_control_kv");
  // Back to the first tab, so that the form is cancelled from the tab it opened on.
  hoja->setCurrentIndex(0);
  // Cancel on a voucher left as it opened asks nothing; were it to ask, "No" drops the voucher.
  SetMessageHook([](const MessageArgs&) { return button::No; });
  auto* cancelar = Widget<QAbstractButton>(f, "?CANCEL");
  ASSERT_NE(cancelar, nullptr);
  Activate(f);
  QTest::mouseClick(cancelar, Qt::LeftButton);
  EXPECT_TRUE(WaitClosed(f));
  // The flag is set after the table has been closed, which the window's closing alone does not
  // prove.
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
  // The hook stays in place through the cancelled-voucher window too, and is taken away only when
  // both threads have ended.
  SetMessageHook(nullptr);
  ASSERT_TRUE(LeaveDataFolder(carpeta));
}

// The browse with one row of each kind: closed (blue), quote (ticked), open in a form (yellow
// number), over its customer's credit (red name) and cancelled; its buttons inside the window and
// wide enough. With MERIX_PAUSA set to seconds, the browse stays open that long on a real display.
TEST_F(QtTest, TheSalesBrowseWithAClosedAndAQuoteRow) {
  std::filesystem::path carpeta =
      std::filesystem::temp_directory_path() / ("ventas_qt_b_" + std::to_string(::getpid()));
  std::filesystem::create_directories(carpeta);
  StorageConfig config;
  config.data_folder = carpeta.string();
  ASSERT_EQ(ConfigureStorage(config), "");
  dictionary::ReiniciaVariablesGlobales();
  dictionary::InstallThreadSetup();
  vouchers::RegistrarProcedimientosComprobantes();
  Datos();
  dictionary::ClientesRecord c;
  // The customer of the fourth row below, kept apart from customer 1 so that only that row shows a
  // customer over the credit limit.
  c.Cod_Cliente = 3;
  c.Nombre_Cliente = "Moroso Mario";
  c.COD_IVA = 2;
  merix::testing::AddRecord(dictionary::ClientesDecl(), c);
  // One browse row. The four flags sit side by side as plain numbers, so their order here must
  // match the order in the table below.
  struct Fila {
    const char* tipo;
    std::uint16_t cliente;
    std::uint8_t cerrado, presupuesto, en_edicion, excede;
    const char* total;
    const char* descripcion;
  };
  // The position gives the voucher its code, 1 to 5. The last row has customer 0, for which there
  // is no record, and a total of 0: that is how a cancelled voucher is stored here.
  const Fila filas[] = {
      {"FC", 1, 1, 0, 0, 0, "1210", "Venta cerrada"},
      {"PR", 1, 0, 1, 0, 0, "605", "Presupuesto de obra"},
      {"FC", 1, 0, 0, 1, 0, "242", "En edición en otra terminal"},
      {"FC", 3, 0, 0, 0, 1, "3630", "Excede el saldo del cliente"},
      {"FC", 0, 1, 0, 0, 0, "0", "Anulado por error de impresión"},
  };
  std::uint32_t codigo = 0;
  for (const Fila& f : filas) {
    dictionary::VentasRecord v;
    v.Cod_CpteVenta = ++codigo;
    // Adding to a date moves it by days, so the vouchers fall on consecutive days, from March 2
    // for code 1 to March 6 for code 5.
    v.Fecha = core::Date(3, 1, 2026) + static_cast<long>(codigo);
    v.TipoComprobante = f.tipo;
    v.LetraComprobante = "A";
    v.NroComprobante = 100000000.0 + codigo;
    v.Cod_Cliente = f.cliente;
    // Closed rows are marked inactive as well, here the first and the last, which is why the check
    // box is cleared before the browse is captured.
    v.ComprobanteCerrado = v.Inactivo = f.cerrado;
    v.Presupuesto = f.presupuesto;
    v.EnEdicion = f.en_edicion;
    v.ExcedeSaldo = f.excede;
    v.MontoTotal = *core::Decimal::Parse(f.total);
    v.Descripcion = f.descripcion;
    merix::testing::AddRecord(dictionary::VentasDecl(), v);
  }
  std::atomic<bool> fin{false};
  RunOnThread([] { CallProcedure("ExaminarVentas"); }, fin);
  int w = WaitWindow("Examinando el archivo de Ventas");
  ASSERT_NE(w, 0);
  auto* activos = Widget<QCheckBox>(w, "?SOLOACTIVOS");
  ASSERT_NE(activos, nullptr);
  QTest::mouseClick(activos, Qt::LeftButton, {}, QPoint(4, activos->height() / 2));
  // One click has to leave the box cleared, so the browse is expected to open with it ticked.
  ASSERT_TRUE(Until([&] { return !activos->isChecked(); }));
  // Positions and widths are measured only after the browse has settled, as clearing the box makes
  // it load its rows again.
  ASSERT_TRUE(Settle(w)) << "el examinador no tomó lo que su dueño le dio";
  QWidget* cuerpo = Server().WindowWidget(w);
  for (const char* boton : {"?BUTTON9", "?INSERT", "?CHANGE", "?DELETE", "?CLOSE"}) {
    auto* b = Widget<QAbstractButton>(w, boton);
    ASSERT_NE(b, nullptr) << boton;
    // Mapped to the window's coordinates, the whole button must lie inside, not just its corner.
    EXPECT_TRUE(cuerpo->rect().contains(QRect(b->mapTo(cuerpo, QPoint()), b->size()))) << boton;
  }
  EXPECT_EQ(Estrechos(cuerpo), std::vector<std::string>{});
  Capture(w, "ventas_examinar");
  // Seconds turned into milliseconds; a text that is not a number counts as 0 and gives no real
  // pause.
  if (const char* pausa = std::getenv("MERIX_PAUSA")) QTest::qWait(1000 * std::atoi(pausa));
  auto* cerrar = Widget<QAbstractButton>(w, "?CLOSE");
  QTest::mouseClick(cerrar, Qt::LeftButton);
  EXPECT_TRUE(WaitClosed(w));
  // The data folder is left only after the browse's thread has returned from its procedure.
  EXPECT_TRUE(Until([&] { return fin.load(); }));
  ASSERT_TRUE(LeaveDataFolder(carpeta));
}

}  // namespace
}  // namespace merix::rt::qt
