// The document types' row editors under the Qt back end: each entry lies exactly over its cell
// of the row being edited, for a changed row and for a new one. Set MERIX_CAPTURAS to a folder
// to have the window written there.
#include <unistd.h>
#include <QAbstractButton>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <filesystem>
#include <thread>

#include "dictionary/archivos_maestros.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "masters/maestros.h"
#include "runtime/data/storage.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "shell/services/browse_in_place.h"
#include "tests/runtime/ui/qt/qt_fixture.h"

namespace merix::rt::qt {
namespace {

void AgregarTipos() {
  std::thread([] {
    dictionary::TableAccess& t = dictionary::Access(dictionary::TiposDocumentoDecl());
    ASSERT_TRUE(t.Open());
    const std::pair<std::int16_t, const char*> tipos[] = {{80, "CUIT"}, {86, "CUIL"}, {96, "DNI"}};
    for (auto [codigo, desc] : tipos) {
      auto& r = t.Buffer<dictionary::TiposDocumentoRecord>();
      r = {};
      r.IdTipoDoc = codigo;
      r.Desc = desc;
      r.FchDesde = "01/01/2000";
      ASSERT_TRUE(t.File().Add());
    }
    t.Close();
    EndThreadContext();
    CloseThreadConnection();
  }).join();
}

// The cell of `column` in the tree's row `row`, as far as it is in sight, in the coordinates of
// `parent`.
QRect Celda(QTreeWidget* tree, int row, int column, QWidget* parent) {
  QRect fila = tree->visualItemRect(tree->topLevelItem(row));
  QRect celda = QRect(tree->header()->sectionViewportPosition(column), fila.top(),
                      tree->columnWidth(column), fila.height()) &
                tree->viewport()->rect();  // the part in sight: the scroll bar stays uncovered
  return QRect(tree->viewport()->mapTo(parent, celda.topLeft()), celda.size());
}

TEST_F(QtTest, EachRowEditorLiesOverItsCell) {
  std::filesystem::path carpeta =
      std::filesystem::temp_directory_path() / ("tipos_qt_" + std::to_string(::getpid()));
  std::filesystem::create_directories(carpeta);
  StorageConfig config;
  config.data_folder = carpeta.string();
  ASSERT_EQ(ConfigureStorage(config), "");
  dictionary::ReiniciaVariablesGlobales();
  dictionary::InstallThreadSetup();
  masters::RegistrarProcedimientosMaestros();
  AgregarTipos();

  std::atomic<bool> done{false};
  RunOnThread([] { CallProcedure("ExaminarTiposDocumento", {}); }, done);
  int w = WaitWindow("Examinar Tipos de Documentos (AFIP)");
  ASSERT_NE(w, 0);
  auto* tree = Server().ControlWidget(w, "?List")->findChild<QTreeWidget*>();
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(Until([&] { return tree->topLevelItemCount() == 3; }));

  const char* campos[] = {"TDO:IdTipoDoc", "TDO:Desc", "TDO:FchDesde", "TDO:FchHasta"};
  struct Paso {
    const char* boton;
    int fila;  // the tree's row the editors lie over (0-based)
    const char* captura;
  };
  // CUIL highlighted: a change edits its row; a new type opens a blank line at its place.
  for (const Paso& p : {Paso{"?CHANGE", 1, "tipos_documento_modificar"},
                        Paso{"?INSERT", 1, "tipos_documento_agregar"}}) {
    SCOPED_TRACE(p.boton);
    Activate(w);
    tree->setCurrentItem(tree->topLevelItem(1));
    QTest::mouseClick(Widget<QAbstractButton>(w, p.boton), Qt::LeftButton);
    QWidget* primero = Server().ControlWidget(w, services::BrowseInPlaceEdit::EntryName(campos[0]));
    ASSERT_NE(primero, nullptr);
    ASSERT_TRUE(Until([&] { return primero->isVisible(); }));
    if (std::string(p.boton) == "?INSERT") {
      ASSERT_TRUE(Until([&] { return tree->topLevelItemCount() == 4; }));
    }
    auto sobre_sus_celdas = [&] {
      for (int columna = 0; columna < 4; ++columna) {
        SCOPED_TRACE(campos[columna]);
        QWidget* e =
            Server().ControlWidget(w, services::BrowseInPlaceEdit::EntryName(campos[columna]));
        ASSERT_NE(e, nullptr);
        QRect celda = Celda(tree, p.fila, columna, e->parentWidget());
        EXPECT_TRUE(Until([&] { return e->geometry() == celda; }, 2000))
            << "entrada (" << e->x() << "," << e->y() << " " << e->width() << "x" << e->height()
            << ") celda (" << celda.x() << "," << celda.y() << " " << celda.width() << "x"
            << celda.height() << ")";
      }
    };
    sobre_sus_celdas();
    // A wider window widens the last column: its entry follows.
    QWidget* ventana = Server().WindowWidget(w);
    const int ultima = tree->columnWidth(3);
    ventana->resize(ventana->width() + 90, ventana->height());
    ASSERT_TRUE(Until([&] { return tree->columnWidth(3) > ultima; }, 2000));
    sobre_sus_celdas();
    Capture(w, p.captura);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : primero,
                    Qt::Key_Escape);
    ASSERT_TRUE(Until([&] { return !primero->isVisible(); }));
  }
  Server().WindowWidget(w)->close();
  ASSERT_TRUE(WaitClosed(w));
  ASSERT_TRUE(Until([&] { return done.load(); }));
  EXPECT_TRUE(LeaveDataFolder(carpeta));
}

}  // namespace
}  // namespace merix::rt::qt
