// The export window under the Qt back end: a browse's rows printed from the window through the
// preview and the print dialog into a PDF file standing in for the printer, on A4 across. Set
// MERIX_CAPTURAS to a folder to have the window written there as "exportar.png".
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "dictionary/archivos_maestros.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/programa.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/settings/identity.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "shell/services/browse.h"
#include "shell/services/browse_export.h"
#include "shell/services/ventana_exportar.h"
#include "tests/runtime/ui/qt/qt_fixture.h"

namespace merix::rt::qt {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTitulo = "Examinando el archivo de Provincias";

const services::BrowseDecl& Provincias() {
  static const services::BrowseDecl b = [] {
    services::BrowseDecl d;
    d.procedure = "ExaminarProvincia";
    d.title = kTitulo;
    d.file = &dictionary::ProvinciasDecl();
    d.orders = {{"Por Nombre", "PRV:PRV02", "", "Provincia:", "@s20", "PRV:Provincia"}};
    d.format = "24L(2)~Código~C(0)@n2_@|M80L(2)~Provincia~C(0)@s30@|M";
    d.columns = {"PRV:Cod_Provincia", "PRV:Provincia"};
    d.export_fields = "1,2,";
    d.export_columns = {{"Código", "@n2_"}, {"Provincia", "@s30"}};
    d.export_number = 7;
    return d;
  }();
  return b;
}

fs::path Carpeta() {
  return fs::temp_directory_path() / ("exportar_qt_" + std::to_string(::getpid()));
}

// Five provinces in a data folder of the test's own.
void CincoProvincias() {
  fs::remove_all(Carpeta());
  fs::create_directories(Carpeta());
  StorageConfig config;
  config.data_folder = Carpeta().string();
  ASSERT_EQ(ConfigureStorage(config), "");
  dictionary::ReiniciaVariablesGlobales();
  dictionary::InstallThreadSetup();
  dictionary::CarpetaExportados.Set((Carpeta() / "Exportados").string());
  std::thread([] {
    dictionary::TableAccess& t = dictionary::Access(dictionary::ProvinciasDecl());
    ASSERT_TRUE(t.Open());
    std::int16_t code = 1;
    for (const char* n : {"Buenos Aires", "Catamarca", "Chaco", "Chubut", "Córdoba"}) {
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

std::string Ejecutar(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

class ExportarQtTest : public QtTest {
 protected:
  // The program's pictures, so that the buttons show their own icons.
  void SetUp() override {
    QtTest::SetUp();
    SetProgramIdentity(dictionary::IdentidadPrograma());
  }
  void TearDown() override {
    UnregisterProcedure(services::kVentanaExportar);
    UnregisterProcedure(services::kSeleccionListas);
    SetProgramIdentity(antes_);
    QtTest::TearDown();
  }
  ProgramIdentity antes_ = Identity();
  // The open dialog of type D, waiting for it to show.
  template <class D>
  D* Dialogo() {
    D* found = nullptr;
    Until([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<D*>(w); d && d->isVisible()) found = d;
      return found != nullptr;
    });
    return found;
  }
  void Pulsar(int window, const char* boton) {
    auto* b = Widget<QAbstractButton>(window, boton);
    ASSERT_NE(b, nullptr) << boton;
    ASSERT_TRUE(Until([&] { return b->isEnabled() && b->isVisible(); })) << boton;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  std::atomic<bool> done_{false};
};

TEST_F(ExportarQtTest, ThePrintGoesThroughThePreviewAndTheDialogAcrossTheSheet) {
  CincoProvincias();
  services::RegistrarExportacion();
  RunOnThread(
      [] {
        services::BrowseWindow browse(Provincias());
        browse.Run();
      },
      done_);
  int examinar = WaitWindow(kTitulo);
  ASSERT_NE(examinar, 0);
  auto* tree = Server().ControlWidget(examinar, "?List")->findChild<QTreeWidget*>();
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(Until([&] { return tree->topLevelItemCount() == 5; }));
  Pulsar(examinar, "?EXPEXPORTAR");
  // The export window takes the browse's title.
  int w = 0;
  ASSERT_TRUE(Until([&] { return (w = WaitWindow(kTitulo)) != examinar && w != 0; }));
  Capture(w, "exportar");
  Pulsar(w, "?TOTAL");  // the first column, highlighted at the start, totalled
  Pulsar(w, "?IMPRIME");
  int vista = WaitWindow(std::string("Vista Previa - ") + kTitulo);
  ASSERT_NE(vista, 0);
  Pulsar(vista, "?Imprimir");
  auto* dialogo = Dialogo<QPrintDialog>();
  ASSERT_NE(dialogo, nullptr);
  fs::path pdf = Carpeta() / "impreso.pdf";
  // The dialog's own choice: printing to a file, the file's name typed in its field.
  auto* combo = dialogo->findChild<QComboBox*>("printers");
  ASSERT_NE(combo, nullptr);
  combo->setCurrentIndex(combo->count() - 1);
  auto* archivo = dialogo->findChild<QLineEdit*>("filename");
  ASSERT_NE(archivo, nullptr);
  archivo->setText(QString::fromStdString(pdf.string()));
  dialogo->accept();
  ASSERT_TRUE(WaitClosed(vista));
  ASSERT_TRUE(Until([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; }));

  std::string texto = Ejecutar("/usr/bin/pdftotext -layout '" + pdf.string() + "' -");
  for (const char* visto : {kTitulo, "Código", "Provincia", "Buenos Aires", "Córdoba", "15"})
    EXPECT_NE(texto.find(visto), std::string::npos) << visto << "\n" << texto;
  // A4 across: 842 points wide, 595 high.
  std::string info = Ejecutar("/usr/bin/pdfinfo '" + pdf.string() + "'");
  EXPECT_NE(info.find("Page size:       842 x 595 pts"), std::string::npos) << info;

  Pulsar(w, "?SALIR");
  ASSERT_TRUE(WaitClosed(w));
  // The browse takes the close box once its thread has enabled it again after the export.
  ASSERT_TRUE(Until([&] { return Server().WindowWidget(examinar)->isEnabled(); }));
  Server().WindowWidget(examinar)->close();
  ASSERT_TRUE(WaitClosed(examinar));
  ASSERT_TRUE(Until([&] { return done_.load(); }));
  EXPECT_TRUE(LeaveDataFolder(Carpeta()));
}

}  // namespace
}  // namespace merix::rt::qt
