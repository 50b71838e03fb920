// A browse under the Qt back end: its list with the rows of the first page, then its find and
// query windows, opened and closed as a user does; a browse with buttons of its own and its
// popup. Set MERIX_CAPTURAS to a folder to have the windows written there as "examinar.png",
// "busqueda.png", "consulta.png", "examinar_botones.png" and "examinar_menu.png".
#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <filesystem>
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

// The provinces browse with two buttons of its own, each with its popup item.
const services::BrowseDecl& ProvinciasConBotones() {
  static const services::BrowseDecl b = [] {
    services::BrowseDecl d = Provincias();
    services::BrowseAction anular;
    anular.control = "?Anular";
    anular.text = "Cargar Cpte. Anulado";
    anular.tip = "Registra un comprobante anulado";
    anular.run = [](services::BrowseWindow&) {};
    services::BrowseAction marcar;
    marcar.control = "?Marcar";
    marcar.text = "Marcar";
    marcar.icon = "WIZmark.ICO";
    marcar.needs_row = true;
    marcar.run = [](services::BrowseWindow&) {};
    d.actions = {anular, marcar};
    return d;
  }();
  return b;
}

std::filesystem::path Carpeta(const std::string& test) {
  return std::filesystem::temp_directory_path() / (test + "_" + std::to_string(::getpid()));
}

// Ten provinces, in a data folder of the test's own so that every test starts from them.
void DiezProvincias(const std::string& test) {
  std::filesystem::path carpeta = Carpeta(test);
  std::filesystem::remove_all(carpeta);
  std::filesystem::create_directories(carpeta);
  StorageConfig config;
  config.data_folder = carpeta.string();
  ASSERT_EQ(ConfigureStorage(config), "");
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
}

// The provinces browse on ten provinces of a data folder of the test's own, run on a thread.
class ExaminarQtTest : public QtTest {
 protected:
  int AbrirProvincias(const std::string& test, const services::BrowseDecl& decl = Provincias()) {
    DiezProvincias(test);
    RunOnThread(
        [&decl] {
          services::BrowseWindow browse(decl);
          browse.Run();
        },
        done_);
    return WaitWindow("Examinando el archivo de Provincias");
  }
  std::atomic<bool> done_{false};
};

TEST_F(ExaminarQtTest, TheBrowseItsFindAndItsQueryWindows) {
  int w = AbrirProvincias("examinar_qt");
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
  ASSERT_TRUE(Until([&] { return Server().WindowWidget(w)->isEnabled(); }));
  Server().WindowWidget(w)->close();
  ASSERT_TRUE(WaitClosed(w));
  ASSERT_TRUE(Until([&] { return done_.load(); }));
  EXPECT_TRUE(LeaveDataFolder(Carpeta("examinar_qt")));
}

// A key that moves the row within the page (the list moves it itself) empties the locator, as a
// key that changes the page does.
TEST_F(ExaminarQtTest, AKeyMovingTheRowWithinThePageEmptiesTheLocator) {
  int w = AbrirProvincias("examinar_qt_localizador");
  ASSERT_NE(w, 0);
  auto* tree = Server().ControlWidget(w, "?List")->findChild<QTreeWidget*>();
  auto* localizador = Widget<QLabel>(w, "?Locator");
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(localizador, nullptr);
  ASSERT_TRUE(Until([&] { return tree->topLevelItemCount() > 5; }));
  const struct {
    Qt::Key key;
    int row;  // where it leaves the highlight, from Chaco's row (2)
  } casos[] = {{Qt::Key_Down, 3}, {Qt::Key_Up, 1}, {Qt::Key_Home, 0}};
  Activate(w);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.key);
    tree->setFocus();
    QTest::keyClicks(tree, "ch");
    ASSERT_TRUE(Until([&] { return localizador->text() == "ch"; }));
    ASSERT_TRUE(Until([&] { return tree->currentItem() == tree->topLevelItem(2); }));
    QTest::keyClick(tree, c.key);
    EXPECT_TRUE(Until([&] { return localizador->text().isEmpty(); }))
        << localizador->text().toStdString();
    EXPECT_EQ(tree->indexOfTopLevelItem(tree->currentItem()), c.row);
  }
  Server().WindowWidget(w)->close();
  ASSERT_TRUE(WaitClosed(w));
  ASSERT_TRUE(Until([&] { return done_.load(); }));
  EXPECT_TRUE(LeaveDataFolder(Carpeta("examinar_qt_localizador")));
}

// The buttons a browse declares stand with the frame's own, and its popup offers them after the
// frame's items.
TEST_F(ExaminarQtTest, DeclaredButtonsAndTheirPopupItems) {
  int w = AbrirProvincias("examinar_qt_botones", ProvinciasConBotones());
  ASSERT_NE(w, 0);
  auto* tree = Server().ControlWidget(w, "?List")->findChild<QTreeWidget*>();
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(Until([&] { return tree->topLevelItemCount() > 5; }));
  auto* anular = Widget<QAbstractButton>(w, "?Anular");
  auto* marcar = Widget<QAbstractButton>(w, "?Marcar");
  auto* agregar = Widget<QAbstractButton>(w, "?INSERT");
  ASSERT_TRUE(anular && marcar && agregar);
  EXPECT_EQ(anular->text().toStdString(), "Cargar Cpte. Anulado");
  EXPECT_TRUE(Until([&] { return marcar->isEnabled(); }));
  EXPECT_LT(marcar->geometry().right(), agregar->geometry().left());
  EXPECT_EQ(marcar->geometry().top(), agregar->geometry().top());
  Capture(w, "examinar_botones");

  Activate(w);
  QRect fila = tree->visualItemRect(tree->topLevelItem(2));
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, fila.center());
  QMenu* menu = nullptr;
  ASSERT_TRUE(Until([&] {
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr;
  }));
  QStringList items;
  for (QAction* a : menu->actions()) items << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(items.join("|").toStdString(),
            "&Agregar|&Modificar|&Borrar|-|Exportar|Cargar Cpte. Anulado|Marcar");
  if (const char* folder = std::getenv("MERIX_CAPTURAS"); folder && *folder) {
    // The window with its popup drawn where it opened.
    QImage foto = Server().Grab(w);
    QWidget* ventana = Server().WindowWidget(w);
    QPainter pintor(&foto);
    pintor.drawPixmap(tree->viewport()->mapTo(ventana, fila.center()), menu->grab());
    pintor.end();
    QDir().mkpath(QString::fromUtf8(folder));
    foto.save(QString::fromUtf8(folder) + "/examinar_menu.png");
  }
  menu->close();
  ASSERT_TRUE(Until([] { return QApplication::activePopupWidget() == nullptr; }));
  Server().WindowWidget(w)->close();
  ASSERT_TRUE(WaitClosed(w));
  ASSERT_TRUE(Until([&] { return done_.load(); }));
  EXPECT_TRUE(LeaveDataFolder(Carpeta("examinar_qt_botones")));
}

// Forty provinces: more than any list shows at once.
void CuarentaProvincias(const std::string& test) {
  DiezProvincias(test);
  std::thread([] {
    dictionary::TableAccess& t = dictionary::Access(dictionary::ProvinciasDecl());
    ASSERT_TRUE(t.Open());
    for (std::int16_t code = 11; code <= 40; ++code) {
      auto& r = t.Buffer<dictionary::ProvinciasRecord>();
      r.Cod_Provincia = code;
      r.Provincia = "Zona " + std::to_string(code);
      ASSERT_TRUE(t.File().Add());
    }
    t.Close();
    EndThreadContext();
    CloseThreadConnection();
  }).join();
}

// The list is filled: it holds as many rows as its rows' area shows whole at the list's font, at
// the size it opens with, after the user makes the window taller, and after the list alone
// changes size.
TEST_F(ExaminarQtTest, TheListHoldsAsManyRowsAsItShows) {
  const std::string carpeta = "examinar_qt_filas";
  CuarentaProvincias(carpeta);
  RunOnThread(
      [] {
        services::BrowseWindow browse(Provincias());
        browse.Run();
      },
      done_);
  int w = WaitWindow("Examinando el archivo de Provincias");
  ASSERT_NE(w, 0);
  auto* tree = Server().ControlWidget(w, "?List")->findChild<QTreeWidget*>();
  ASSERT_NE(tree, nullptr);
  // The rows the list's area holds whole, once a row is there to measure.
  auto caben = [&] {
    QTreeWidgetItem* first = tree->topLevelItem(0);
    int line = first ? tree->visualItemRect(first).height() : 0;
    return line > 0 ? tree->viewport()->height() / line : -1;
  };
  auto lleno = [&] { return tree->isVisible() && tree->topLevelItemCount() == caben(); };
  EXPECT_TRUE(Until(lleno)) << tree->topLevelItemCount() << " filas donde caben " << caben();
  Capture(w, "examinar_filas");
  QWidget* top = Server().WindowWidget(w);
  const int antes = tree->topLevelItemCount();
  top->resize(top->width(), top->height() + 120);
  EXPECT_TRUE(Until([&] { return lleno() && tree->topLevelItemCount() > antes; }))
      << tree->topLevelItemCount() << " filas donde caben " << caben();
  // The list alone made taller and then shorter, the window's size unchanged (as the frame's
  // sizing or a font arriving late leave it): the page follows, the highlighted record in sight.
  QWidget* lista = Server().ControlWidget(w, "?List");
  for (int cambio : {90, -150}) {
    const int tenia = tree->topLevelItemCount();
    Activate(w);
    QTest::keyClick(tree, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(Until([&] {
      return tree->currentItem() && tree->currentItem()->text(1) == QStringLiteral("Zona 40");
    }));
    lista->resize(lista->width(), lista->height() + cambio);
    EXPECT_TRUE(Until([&] { return lleno() && tree->topLevelItemCount() != tenia; }))
        << tree->topLevelItemCount() << " filas donde caben " << caben();
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(1).toStdString(), "Zona 40");
  }
  top->close();
  ASSERT_TRUE(WaitClosed(w));
  ASSERT_TRUE(Until([&] { return done_.load(); }));
  EXPECT_TRUE(LeaveDataFolder(Carpeta(carpeta)));
}

}  // namespace
}  // namespace merix::rt::qt
