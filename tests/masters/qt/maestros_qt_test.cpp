// The reference tables under the Qt back end: each browse with a few rows and the form it opens
// to insert, and a document-type row open for editing in the list, opened and closed as a user
// does; the customers and suppliers with their forms, the suppliers' "Browse Actions" box and a
// preview page of each list. Set MERIX_CAPTURAS to a folder to have each window written there.
#include <unistd.h>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "dictionary/archivos_maestros.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "masters/alta_categorias_iva.h"
#include "masters/maestros.h"
#include "runtime/data/storage.h"
#include "runtime/report/preview.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "shell/services/browse_in_place.h"
#include "shell/services/browse_toolbox.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/shell/qt/anchos_qt.h"
#include "tests/support/table_records.h"

namespace merix::rt::qt {
namespace {

// Fills the tables both tests start from. Storage must already be configured, since the records go
// to the current data folder. The row counts matter to the callers: three document types, for
// example, make the new row the fourth line of the list.
void Datos() {
  std::vector<dictionary::ProvinciasRecord> provincias(5);
  const char* nombres[] = {"Buenos Aires", "Chaco", "Córdoba", "Corrientes", "Santa Fe"};
  // The codes are not consecutive, so a row's position never equals its code by accident beyond
  // the first two. Localities name their province by this code written as text: "12" is Córdoba.
  const std::int16_t codigos[] = {1, 2, 12, 13, 21};
  for (int i = 0; i < 5; ++i) {
    provincias[i].Cod_Provincia = codigos[i];
    provincias[i].Provincia = nombres[i];
  }
  testing::AddRecords(dictionary::ProvinciasDecl(), provincias);
  std::vector<dictionary::LocalidadesRecord> localidades(3);
  const std::tuple<std::uint32_t, const char*, const char*> locs[] = {
      {3500, "Resistencia", "2"}, {5000, "Córdoba", "12"}, {2000, "Rosario", "21"}};
  for (int i = 0; i < 3; ++i) {
    localidades[i].Cod_Postal = std::get<0>(locs[i]);
    localidades[i].NombreLocalidad = std::get<1>(locs[i]);
    localidades[i].COD_PROVINCIA = std::get<2>(locs[i]);
  }
  testing::AddRecords(dictionary::LocalidadesDecl(), localidades);
  std::vector<dictionary::TiposDocumentoRecord> tipos(3);
  // The start date is stored as text, so "sin fecha" is kept as it stands beside real dates.
  const std::tuple<std::int16_t, const char*, const char*> tds[] = {
      {80, "CUIT", "01/01/2000"}, {86, "CUIL", "01/01/2000"}, {96, "DNI", "sin fecha"}};
  for (int i = 0; i < 3; ++i) {
    tipos[i].IdTipoDoc = std::get<0>(tds[i]);
    tipos[i].Desc = std::get<1>(tds[i]);
    tipos[i].FchDesde = std::get<2>(tds[i]);
  }
  testing::AddRecords(dictionary::TiposDocumentoDecl(), tipos);
  std::vector<dictionary::RubrosComercialesRecord> rubros(3);
  const char* descs[] = {"Almacén", "Ferretería", "Farmacia"};
  for (int i = 0; i < 3; ++i) {
    rubros[i].Cod_RubComercial = static_cast<std::uint16_t>(i + 1);
    rubros[i].Descripcion = descs[i];
  }
  testing::AddRecords(dictionary::RubrosComercialesDecl(), rubros);
  // Runs on a thread of its own so that the context and connection it uses can be ended there; the
  // join puts the categories in place before a browse opens.
  std::thread([] {
    masters::AltaCategoriasIVA();
    EndThreadContext();
    CloseThreadConnection();
  }).join();
}

// One browse to open: the registered procedure and its arguments, the titles to wait for, and the
// base name of its captures.
struct Ventana {
  const char* procedure;
  std::vector<std::string> args;
  const char* title;
  const char* form;  // the insert form's title; nullptr: edited in place
  const char* name;
};

// Every browse goes through the same steps: open on its own thread, wait for rows, press insert,
// check what opens, close, and wait for the thread to end. A null form title selects the path for
// rows edited in the list itself.
TEST_F(QtTest, EveryReferenceBrowseAndItsForm) {
  // A data folder of its own, so that a second run starts from the same rows.
  std::filesystem::path carpeta =
      std::filesystem::temp_directory_path() / ("maestros_qt_" + std::to_string(::getpid()));
  std::filesystem::create_directories(carpeta);
  StorageConfig config;
  config.data_folder = carpeta.string();
  // An empty string is success. This comes before the variables, the thread setup and the data,
  // because everything after it works on the folder chosen here.
  ASSERT_EQ(ConfigureStorage(config), "");
  dictionary::ReiniciaVariablesGlobales();
  dictionary::InstallThreadSetup();
  masters::RegistrarProcedimientosMaestros();
  Datos();
  const Ventana ventanas[] = {
      {"ExaminarProvincia",
       {},
       "Examinando el archivo de Provincias",
       "Actualizando un registro de Provincias",
       "provincias"},
      {"ExaminarLocalidades",
       {},
       "Examinando el archivo de Localidades",
       "Actualizando un registro de Localidades",
       "localidades"},
      {"ExaminarCategIVA",
       {" "},
       "Examinando el archivo de Cat. de I.V.A.",
       "Actualizando un registro de Categoría de IVA",
       "categorias_iva"},
      {"ExaminarRubrosComerciales",
       {},
       "Examinar el Archivo de Rubros Comerciales",
       "Agregando Registro",
       "rubros"},
      {"ExaminarTiposDocumento",
       {},
       "Examinar Tipos de Documentos (AFIP)",
       nullptr,
       "tipos_documento"},
  };
  for (const Ventana& v : ventanas) {
    SCOPED_TRACE(v.procedure);
    // The flag belongs to this pass of the loop while another thread sets it, so the pass must not
    // end normally before the wait on it below.
    std::atomic<bool> done{false};
    std::string procedure = v.procedure;
    std::vector<std::string> args = v.args;
    // The lambda owns copies of the name and the arguments, as it runs on the browse's thread.
    RunOnThread([procedure, args] { CallProcedure(procedure, args); }, done);
    int w = WaitWindow(v.title);
    ASSERT_NE(w, 0);
    auto* tree = Server().ControlWidget(w, "?List")->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    // The tables differ in size, so this waits only for more than one row, enough to show that the
    // list has been filled.
    ASSERT_TRUE(Until([&] { return tree->topLevelItemCount() > 1; }));
    Capture(w, v.name);
    if (std::string_view(v.procedure) == "ExaminarProvincia") {
      // The key's order: "O" before "Ó", as the locale's collation order has them.
      QStringList nombres;
      for (int i = 0; i < tree->topLevelItemCount(); ++i)
        nombres << tree->topLevelItem(i)->text(1).trimmed();
      // The second letter decides between "Corrientes" and "Córdoba", before the third and fourth
      // are looked at. An order that ignored accents would put "Córdoba" first, since "d" comes
      // before the second "r".
      EXPECT_EQ(nombres.join("|").toStdString(), "Buenos Aires|Chaco|Corrientes|Córdoba|Santa Fe");
    }
    if (!v.form) {
      // Digits typed in the list are shown by the locator and find the code at or after them.
      Activate(w);
      tree->setFocus();
      QTest::keyClicks(tree, "86");
      auto* localizador = Widget<QLabel>(w, "?Locator");
      ASSERT_NE(localizador, nullptr);
      ASSERT_TRUE(Until([&] { return localizador->text() == "86"; }));
      // The codes in order are 80, 86 and 96, so "86" lands on the second row, index 1. The insert
      // below depends on this highlight.
      ASSERT_TRUE(Until([&] { return tree->currentItem() == tree->topLevelItem(1); }));
      Capture(w, std::string(v.name) + "_localizador");
    }

    auto* agregar = Widget<QAbstractButton>(w, "?INSERT");
    ASSERT_NE(agregar, nullptr);
    // The button may exist before its window accepts input, and a click on a disabled button would
    // be lost without a trace.
    ASSERT_TRUE(Until([&] { return agregar->isEnabled() && agregar->isVisible(); }));
    Activate(w);
    QTest::mouseClick(agregar, Qt::LeftButton);
    if (v.form) {
      int f = WaitWindow(v.form);
      ASSERT_NE(f, 0);
      Capture(f, std::string(v.name) + "_formulario");
      EXPECT_EQ(Estrechos(Server().WindowWidget(f)), std::vector<std::string>{});
      auto* cancelar = Widget<QAbstractButton>(f, "?CANCEL");
      ASSERT_NE(cancelar, nullptr);
      QTest::mouseClick(cancelar, Qt::LeftButton);
      ASSERT_TRUE(WaitClosed(f));
    } else {
      // The entries over the list are controls of the browse's own window, named after the field
      // they edit, so no second window is waited for here.
      auto* desc = Server().ControlWidget(w, services::BrowseInPlaceEdit::EntryName("TDO:Desc"));
      ASSERT_NE(desc, nullptr);
      ASSERT_TRUE(Until([&] { return desc->isVisible(); }));
      auto* codigo =
          Server().ControlWidget(w, services::BrowseInPlaceEdit::EntryName("TDO:IdTipoDoc"));
      // The new row opens on a blank line at the highlighted row's place (CUIL's, where the
      // locator left it), its entries over that line: every record stays in sight.
      ASSERT_TRUE(Until([&] { return tree->topLevelItemCount() == 4; }));
      QStringList descripciones;
      for (int i = 0; i < tree->topLevelItemCount(); ++i)
        descripciones << tree->topLevelItem(i)->text(1).trimmed();
      EXPECT_EQ(descripciones.join("|").toStdString(), "CUIT||CUIL|DNI");
      QRect fila = tree->visualItemRect(tree->topLevelItem(1));
      // The row's corner is in the viewport's coordinates and the entry's position in its
      // parent's, so the corner is mapped before the two are compared. Two pixels of difference
      // are allowed for.
      QPoint arriba = tree->viewport()->mapTo(desc->parentWidget(), fila.topLeft());
      EXPECT_LE(std::abs(desc->y() - arriba.y()), 2) << desc->y() << " " << arriba.y();
      // The control may be a line edit itself or a widget that holds one; the inner one is
      // preferred when there is one.
      auto* linea = desc->findChild<QLineEdit*>() ? desc->findChild<QLineEdit*>()
                                                  : qobject_cast<QLineEdit*>(desc);
      ASSERT_NE(linea, nullptr);
      // 89 is not among the codes already stored, so the new row does not repeat one.
      Type(codigo->findChild<QLineEdit*>() ? codigo->findChild<QLineEdit*>() : codigo, "89");
      Type(linea, QString::fromUtf8("Libreta de Enrolamiento"));
      ASSERT_TRUE(Until([&] { return linea->text() == "Libreta de Enrolamiento"; }));
      Capture(w, std::string(v.name) + "_en_linea");
    }
    // The browse takes the close box once its thread has enabled it again after the form.
    ASSERT_TRUE(Until([&] { return Server().WindowWidget(w)->isEnabled(); }));
    // For the document types the list is closed with the new row still being edited, so closing
    // must also end that edit.
    Server().WindowWidget(w)->close();
    ASSERT_TRUE(WaitClosed(w));
    ASSERT_TRUE(Until([&] { return done.load(); }));
  }
  // Comes after every browse thread has finished, when none of them still uses the folder.
  EXPECT_TRUE(LeaveDataFolder(carpeta));
}

// Adds five customers and five suppliers built from the same rows, so both lists can be checked
// for the same count. Datos must not be relied on for every postcode: 9999 is not among its
// localities, which gives each list one row whose locality cannot be found.
void ClientesYProveedores() {
  const std::tuple<const char*, const char*, std::uint32_t, const char*> filas[] = {
      {"Acosta Ana", "Mitre 100", 3500, "4421"},
      {"Gómez Beto", "San Martín 5", 5000, "4422"},
      {"García Carla", "Mitre 200", 3500, "3511"},
      {"Pérez Dario", "Belgrano 9", 9999, "4423"},
      {"Núñez Fabián", "Rivadavia 1", 2000, "3512"}};
  std::vector<dictionary::ClientesRecord> clientes(5);
  std::vector<dictionary::ProveedoresRecord> proveedores(5);
  for (std::size_t i = 0; i < 5; ++i) {
    auto [nombre, domicilio, postal, telefono] = filas[i];
    clientes[i].Cod_Cliente = static_cast<std::uint16_t>(i + 1);
    clientes[i].Nombre_Cliente = nombre;
    clientes[i].Domicilio_Cliente = domicilio;
    clientes[i].COD_POSTAL = postal;
    clientes[i].Telefono1_Cliente = telefono;
    // The number is kept in a double, which holds these eleven digits exactly. Each customer gets
    // 1000 more than the one before, from 20000000001 up to 20000004001.
    clientes[i].CUIT_CLIENTE = 20000000001.0 + static_cast<double>(i) * 1000;
    proveedores[i].Cod_Proveedor = static_cast<std::uint16_t>(i + 1);
    // The prefix keeps the supplier names apart from the customer names in the captures while
    // leaving their order the same.
    proveedores[i].Nombre_Proveedor = std::string("Distribuidora ") + nombre;
    proveedores[i].Domicilio_Proveedor = domicilio;
    proveedores[i].COD_POSTAL = postal;
    proveedores[i].Telefono1_Proveedor = telefono;
  }
  testing::AddRecords(dictionary::ClientesDecl(), clientes);
  testing::AddRecords(dictionary::ProveedoresDecl(), proveedores);
}

// Takes the two larger browses through their insert forms, then starts each printed list directly,
// without its browse. The arguments tell the two apart: customers have none, suppliers pass a
// mode.
TEST_F(QtTest, CustomersAndSuppliersWithTheirFormsBoxAndLists) {
  std::filesystem::path carpeta =
      std::filesystem::temp_directory_path() / ("clientes_qt_" + std::to_string(::getpid()));
  // Creates the data folder and its "PDF" subfolder in one call.
  std::filesystem::create_directories(carpeta / "PDF");
  StorageConfig config;
  config.data_folder = carpeta.string();
  ASSERT_EQ(ConfigureStorage(config), "");
  dictionary::ReiniciaVariablesGlobales();
  dictionary::InstallThreadSetup();
  masters::RegistrarProcedimientosMaestros();
  Datos();
  ClientesYProveedores();
  dictionary::NombreEmpresa.Set("Ferretería El Tornillo S.R.L.");
  const Ventana ventanas[] = {
      {"ExaminarClientes",
       {},
       "Examinando el archivo de Clientes",
       "Actualizando un registro de Clientes",
       "clientes"},
      {"ExaminarProveedores",
       {" "},
       "Examinando el archivo de Proveedores",
       "Actualizando un registro de Proveedores",
       "proveedores"},
  };
  for (const Ventana& v : ventanas) {
    SCOPED_TRACE(v.procedure);
    std::atomic<bool> done{false};
    std::string procedure = v.procedure;
    std::vector<std::string> args = v.args;
    RunOnThread([procedure, args] { CallProcedure(procedure, args); }, done);
    int w = WaitWindow(v.title);
    ASSERT_NE(w, 0);
    auto* tree = Server().ControlWidget(w, "?List")->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(Until([&] { return tree->topLevelItemCount() == 5; }));
    // Only the customers' browse is checked for its count label, which must agree with the five
    // rows; the text is trimmed because it may carry padding.
    if (v.args.empty()) {
      auto* cantidad = Widget<QLabel>(w, "?Cantidad");
      ASSERT_NE(cantidad, nullptr);
      ASSERT_TRUE(Until([&] { return cantidad->text().trimmed() == "5"; }));
    }
    Capture(w, v.name);
    // The actions box is left open on purpose of the steps that follow: the insert and the close
    // of the browse must both work with it on screen.
    if (!v.args.empty()) {
      auto* botonera = Widget<QAbstractButton>(w, "?Botonera");
      ASSERT_NE(botonera, nullptr);
      Activate(w);
      QTest::mouseClick(botonera, Qt::LeftButton);
      int caja = WaitWindow(services::kTituloAcciones);
      ASSERT_NE(caja, 0);
      Capture(caja, "acciones");
    }
    auto* agregar = Widget<QAbstractButton>(w, "?INSERT");
    ASSERT_NE(agregar, nullptr);
    ASSERT_TRUE(Until([&] { return agregar->isEnabled() && agregar->isVisible(); }));
    Activate(w);
    QTest::mouseClick(agregar, Qt::LeftButton);
    int f = WaitWindow(v.form);
    ASSERT_NE(f, 0);
    Capture(f, std::string(v.name) + "_formulario");
    // The C.U.I.T.'s "00-00000000-0" and the lookups' "F2", "F3", "F4" show whole.
    EXPECT_EQ(Estrechos(Server().WindowWidget(f)), std::vector<std::string>{});
    auto* cancelar = Widget<QAbstractButton>(f, "?CANCEL");
    ASSERT_NE(cancelar, nullptr);
    QTest::mouseClick(cancelar, Qt::LeftButton);
    // The form has to be gone before the browse is closed, since its procedure returns to the
    // browse's on the same thread.
    ASSERT_TRUE(WaitClosed(f));
    // The browse takes the close box once its thread has enabled it again after the form.
    ASSERT_TRUE(Until([&] { return Server().WindowWidget(w)->isEnabled(); }));
    Server().WindowWidget(w)->close();
    ASSERT_TRUE(WaitClosed(w));
    ASSERT_TRUE(Until([&] { return done.load(); }));
  }

  // A preview page of each list, as the browses start them with their box ticked.
  const std::tuple<const char*, const char*, const char*, const char*> listados[] = {
      {"Listado_Clientes", "CLI:Inactivo = 0", "Listado de Clientes", "listado_clientes"},
      {"Listado_Proveedores", "PRO:Inactivo = 0", "Listado de Proveedores", "listado_proveedores"}};
  for (auto [procedure, filtro, titulo, nombre] : listados) {
    SCOPED_TRACE(procedure);
    std::atomic<bool> done{false};
    std::string p = procedure, fil = filtro;
    RunOnThread(
        [p, fil] {
          // The filter and the mode are set on the thread that runs the list, just before the
          // call, so they are in place when it starts reading.
          dictionary::FiltroListado() = fil;
          dictionary::ModoListado.Set("N");
          CallProcedure(p, {"+CLI:Nombre_Cliente"});
        },
        done);
    // The preview's caption is the common title, " - " and the list's own, so waiting for the
    // whole of it tells the two lists apart.
    int w = WaitWindow(std::string(report::kPreviewTitle) + " - " + titulo);
    ASSERT_NE(w, 0);
    // A fixed pause, as there is no condition here to poll for a drawn page. Only the capture
    // depends on it; the checks that follow do not.
    QTest::qWait(300);
    Capture(w, nombre);
    Server().WindowWidget(w)->close();
    ASSERT_TRUE(WaitClosed(w));
    // The flag is this pass's own, so the list's thread must be done with it before the next one
    // starts.
    ASSERT_TRUE(Until([&] { return done.load(); }));
  }
  EXPECT_TRUE(LeaveDataFolder(carpeta));
}

}  // namespace
}  // namespace merix::rt::qt
