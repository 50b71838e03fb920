// A browse under the Qt back end: its list with the rows of the first page, then its find and
// query windows, opened and closed as a user does. Set MERIX_CAPTURAS to a folder to have the
// three windows written there as "examinar.png", "busqueda.png" and "consulta.png".
#include <QAbstractButton>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <thread>

#include "dictionary/archivos_maestros.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/threads/context.h"
#include "shell/services/browse.h"
#include "shell/services/record_query.h"
#include "tests/runtime/ui/qt/qt_fixture.h"

namespace merix::rt::qt {
namespace {

const services::BrowseDecl& Provincias() {
  static const services::BrowseDecl b = [] {
    services::BrowseDecl d;
    d.procedure = "ExaminarProvincia";
    d.title = "Examinando el archivo de Provincias";
    d.file = &dictionary::ProvinciasDecl();
    d.orders = {{"Por Nombre", "PRV:PRV02", "", "Provincia:", "@s20", "PRV:Provincia"}};
    d.format = "24L(2)~Código~C(0)@n2_@|M80L(2)~Provincia~C(0)@s30@|M";
    d.columns = {"PRV:Cod_Provincia", "PRV:Provincia"};
    d.find_spec = "Código|@n2_|PRV:Cod_Provincia|Provincia|@s30|PRV:Provincia|";
    d.form = "FormularioProvincia";
    d.options.close_icon = "WACLOSE.ICO";
    return d;
  }();
  return b;
}

TEST_F(QtTest, TheBrowseItsFindAndItsQueryWindows) {
  ASSERT_EQ(ConfigureStorage(DefaultStorageConfig()), "");
  dictionary::ReiniciaVariablesGlobales();
  dictionary::InstallThreadSetup();
  std::thread([] {
    dictionary::TableAccess& t = dictionary::Access(dictionary::ProvinciasDecl());
    ASSERT_TRUE(t.Open());
    std::int16_t code = 1;
    for (const char* n : {"Buenos Aires", "Catamarca", "Chaco", "Chubut", "Córdoba", "Corrientes",
                          "Entre Ríos", "Formosa", "Jujuy", "La Pampa"}) {
      auto& r = t.Buffer<dictionary::ProvinciasRecord>();
      r.Cod_Provincia = code++;
      r.Provincia = n;
      ASSERT_TRUE(t.File().Add());
    }
    t.Close();
    EndThreadContext();
    CloseThreadConnection();
  }).join();

  std::atomic<bool> done{false};
  RunOnThread(
      [] {
        services::BrowseWindow browse(Provincias());
        browse.Run();
      },
      done);
  int w = WaitWindow("Examinando el archivo de Provincias");
  ASSERT_NE(w, 0);
  auto* list = Server().ControlWidget(w, "?List");
  ASSERT_NE(list, nullptr);
  auto* tree = list->findChild<QTreeWidget*>();
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(Until([&] { return tree->topLevelItemCount() > 5; }));
  EXPECT_EQ(tree->topLevelItem(0)->text(1).trimmed().toStdString(), "Buenos Aires");
  Capture(w, "examinar");

  Activate(w);
  QTest::keyClick(tree, Qt::Key_B, Qt::ControlModifier);
  int f = WaitWindow(services::kTituloBusqueda);
  ASSERT_NE(f, 0);
  Capture(f, "busqueda");
  QTest::keyClick(Server().WindowWidget(f)->focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(WaitClosed(f));
  // Left without a criterion: the browse says so.
  int m = WaitWindow("Error");
  ASSERT_NE(m, 0);
  Server().WindowWidget(m)->close();
  ASSERT_TRUE(WaitClosed(m));

  auto* consulta = Widget<QAbstractButton>(w, "?QUERY");
  ASSERT_NE(consulta, nullptr);
  ASSERT_TRUE(Until([&] { return consulta->isEnabled(); }));
  QTest::mouseClick(consulta, Qt::LeftButton);
  int q = WaitWindow(services::kTituloConsulta);
  ASSERT_NE(q, 0);
  Capture(q, "consulta");
  Server().WindowWidget(q)->close();
  ASSERT_TRUE(WaitClosed(q));
  Server().WindowWidget(w)->close();
  ASSERT_TRUE(WaitClosed(w));
  ASSERT_TRUE(Until([&] { return done.load(); }));
}

}  // namespace
}  // namespace merix::rt::qt
