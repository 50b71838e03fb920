// The notes and topics windows under the Qt back end: each browse with a few rows and the form it
// opens to insert, and a preview page of each report. Set MERIX_CAPTURAS to a folder to have
// each window written there.
#include <unistd.h>
#include <QAbstractButton>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <filesystem>
#include <thread>

#include "agenda/agenda.h"
#include "agenda/notas_temas.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/core/date.h"
#include "runtime/data/storage.h"
#include "runtime/report/preview.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/support/table_records.h"

namespace merix::rt::qt {
namespace {

// The storage must already be configured when this runs, since the records go straight into its
// tables. The topics fall on four consecutive days, 10 to 13 March 2025, an hour later each day,
// and none is marked inactive, so the browse and the report below have several rows to show.
void Datos() {
  const char* descripciones[] = {"Bancos", "Clientes", "Compras"};
  const char* textos[] = {"Llamar al banco por el resumen de marzo.",
                          "Visitar a Gómez el jueves.\nLlevar las facturas.",
                          "Comprar papel y tóner."};
  std::vector<dictionary::NotasRecord> notas(3);
  for (int i = 0; i < 3; ++i) {
    notas[i].CODIGOINTERNO = static_cast<std::uint16_t>(i + 1);
    notas[i].DESCRIPCION = descripciones[i];
    notas[i].Nota = textos[i];
  }
  testing::AddRecords(dictionary::NotasDecl(), notas);
  const char* asuntos[] = {"Cierre de mes", "Balance anual", "Vencimientos IVA", "Reunión"};
  std::vector<dictionary::TemasRecord> temas(4);
  for (int i = 0; i < 4; ++i) {
    temas[i].NROINTERNOTEMA = static_cast<std::uint32_t>(i + 1);
    temas[i].Fecha = core::Date(3, 10 + i, 2025);
    // Times count hundredths of a second, 360000 to the hour, starting from 1 at midnight. The
    // first topic's 9:00 is 9 * 360000 + 1 = 3240001.
    temas[i].Hora = (9 + i) * 360000 + 1;
    temas[i].Asunto = asuntos[i];
    temas[i].Notas = std::string("Notas sobre ") + asuntos[i] + ".";
  }
  testing::AddRecords(dictionary::TemasDecl(), temas);
}

TEST_F(QtTest, NotesAndTopicsBrowsesFormsAndReports) {
  std::filesystem::path carpeta =
      std::filesystem::temp_directory_path() / ("agenda_qt_" + std::to_string(::getpid()));
  // Named after the process id, so that two runs at the same time don't share tables.
  std::filesystem::create_directories(carpeta);
  StorageConfig config;
  config.data_folder = carpeta.string();
  ASSERT_EQ(ConfigureStorage(config), "");
  dictionary::ReiniciaVariablesGlobales();
  dictionary::InstallThreadSetup();
  agenda::RegistrarProcedimientosAgenda();
  dictionary::NombreEmpresa.Set("Estudio Contable Ejemplo");
  Datos();
  const std::tuple<const char*, const char*, const char*, const char*> ventanas[] = {
      {"Notas", "Examinando el archivo de Textos", "Actualizando un registro de Textos", "notas"},
      {"ExaminarTemas", "Examinando el archivo de Notas", "Actualizando una Nota (Temas)",
       "temas"}};
  for (auto [procedure, titulo, formulario, nombre] : ventanas) {
    SCOPED_TRACE(procedure);
    // The thread sets this flag when its procedure returns, so each pass has to wait for it before
    // the variable goes out of scope.
    std::atomic<bool> done{false};
    // Copied into a variable of its own because C++17 doesn't let a lambda capture a structured
    // binding; the copy also belongs to the thread, not to the loop.
    std::string p = procedure;
    RunOnThread([p] { CallProcedure(p); }, done);
    int w = WaitWindow(titulo);
    ASSERT_NE(w, 0);
    auto* tree = Server().ControlWidget(w, "?List")->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    // The rows arrive after the window has opened; without this wait the capture could show an
    // empty list.
    ASSERT_TRUE(Until([&] { return tree->topLevelItemCount() > 1; }));
    // Gives the event loop time to paint, as the row count says nothing about what is on screen
    // yet.
    QTest::qWait(200);
    Capture(w, nombre);
    auto* agregar = Widget<QAbstractButton>(w, "?INSERT");
    ASSERT_NE(agregar, nullptr);
    ASSERT_TRUE(Until([&] { return agregar->isEnabled() && agregar->isVisible(); }));
    Activate(w);
    QTest::mouseClick(agregar, Qt::LeftButton);
    int f = WaitWindow(formulario);
    ASSERT_NE(f, 0);
    QTest::qWait(200);
    Capture(f, std::string(nombre) + "_formulario");
    auto* cancelar = Widget<QAbstractButton>(f, "?CANCEL");
    ASSERT_NE(cancelar, nullptr);
    QTest::mouseClick(cancelar, Qt::LeftButton);
    ASSERT_TRUE(WaitClosed(f));
    // The browse takes the close box once its thread has enabled it again after the form.
    ASSERT_TRUE(Until([&] { return Server().WindowWidget(w)->isEnabled(); }));
    Server().WindowWidget(w)->close();
    ASSERT_TRUE(WaitClosed(w));
    // The window closes before its procedure has returned; the next browse starts only when the
    // thread is through.
    ASSERT_TRUE(Until([&] { return done.load(); }));
  }

  // Each entry is the whole call as it runs on the report's thread. Number 0 asks for every note,
  // and the topics report takes its condition from FiltroListado(), which is therefore filled in
  // on the same thread just before the call.
  const std::tuple<std::function<void()>, const char*, const char*> listados[] = {
      {[] { agenda::ListadoDeNotas(0); }, "Listado de Notas", "listado_notas"},
      {[] {
         dictionary::FiltroListado() = "TEM:Inactivo = 0";
         agenda::ReporteTemasFiltrado();
       },
       "Listado de Temas", "reporte_temas"}};
  for (const auto& [correr, titulo, nombre] : listados) {
    SCOPED_TRACE(titulo);
    std::atomic<bool> done{false};
    auto c = correr;
    RunOnThread(
        [c] {
          // With "N" the report opens in the preview window, which is what the rest of this loop
          // looks for.
          dictionary::ModoListado.Set("N");
          c();
        },
        done);
    // The preview's caption is the common title, a dash and the report's own title, so the two
    // reports can't be mistaken for each other.
    int w = WaitWindow(std::string(report::kPreviewTitle) + " - " + titulo);
    ASSERT_NE(w, 0);
    QTest::qWait(300);
    Capture(w, nombre);
    Server().WindowWidget(w)->close();
    ASSERT_TRUE(WaitClosed(w));
    // The report call returns only after its preview has closed, so the flag also shows that
    // closing the window lets the procedure finish.
    ASSERT_TRUE(Until([&] { return done.load(); }));
  }
  // Left until both loops have seen their threads finish, when nothing uses the tables any more.
  EXPECT_TRUE(LeaveDataFolder(carpeta));
}

}  // namespace
}  // namespace merix::rt::qt
