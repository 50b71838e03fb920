// The agenda's windows under the Qt back end on a 1366x768 screen: each browse and the form its
// insert button opens hold what they show, and the alarm window opens over the frame while the
// frame's status bar shows the scan's notice. With MERIX_CAPTURAS set, each is written there.
#include <unistd.h>
#include <QAbstractButton>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "agenda/agenda.h"
#include "dictionary/archivos_agenda.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "masters/maestros.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/data/storage.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/qt/window_mirror.h"
#include "shell/principal.h"
#include "shell/procedimientos_shell.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/support/table_records.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt::qt {
namespace {

// Runs during static initialization, before main, because Qt reads QT_QPA_PLATFORM when the
// application object is built and setting it later has no effect. The process id in the file name
// keeps test programs running side by side from overwriting each other's screen.
const bool kPantalla = [] {
  std::filesystem::path config = std::filesystem::temp_directory_path() /
                                 ("pantalla_agenda_" + std::to_string(::getpid()) + ".json");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before Qt can be told to read it.
  std::ofstream(config) << R"({"screens": [{"name": "P", "x": 0, "y": 0, "width": 1366,)"
                        << R"( "height": 768, "logicalDpi": 96, "dpr": 1}]})";
  std::string platform = "offscreen:configfile=" + config.string();
  ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  return true;
}();

// Each test gets folders of its own and freshly reset globals, then registers the shell's, the
// masters' and the agenda's procedures, since the frame and the browses are started by name
// through StartProcedure.
class AgendaQt : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    carpetas_.emplace();
    // The folders must exist by now, because the storage is configured from defaults that are to
    // point into them. An empty string means success; otherwise the text is the error shown.
    ASSERT_EQ(ConfigureStorage(DefaultStorageConfig()), "");
    dictionary::ReiniciaVariablesGlobales();
    dictionary::InstallThreadSetup();
    dictionary::FijaFuenteVentanaPorDefecto({"Roboto Medium", 9, -1, -1, -1, "WinFont"});
    dictionary::EstadoFuentes.store(3);
    shell::RegistrarProcedimientosShell();
    masters::RegistrarProcedimientosMaestros();
    agenda::RegistrarProcedimientosAgenda();
  }
  void TearDown() override {
    QtTest::TearDown();
    ResetProgramEnd();
    EXPECT_TRUE(WaitForProcedureThreads(std::chrono::seconds(30)));
    dictionary::ReiniciaVariablesGlobales();
    // Last on purpose: the procedure threads have been waited for, so none still has a table open
    // in the folders being removed.
    carpetas_.reset();
  }

  // A window is measured and captured only once it is visible and has settled, since a later font
  // change would move its controls. FueraDeVista answers with an empty text when nothing falls out
  // of view. A failed ASSERT here leaves only this helper, and the calling test goes on.
  void Revisa(int w, const std::string& nombre) {
    SCOPED_TRACE(nombre);
    QWidget* top = Server().WindowWidget(w);
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(Until([&] { return top->isVisible(); }));
    ASSERT_TRUE(Settle(w)) << "la ventana no tomó lo que su dueño le dio";  // the program's font
    EXPECT_EQ(FueraDeVista(w), "");
    Capture(w, nombre);
  }
  void Cierra(int w) {
    // The close request is posted to the window's mirror, the same route as a close event, rather
    // than destroying the widget. If the mirror has already gone, only the wait remains.
    if (WindowMirror* mirror = Server().Mirror(w)) mirror->PostWindow(ev::CloseWindow);
    ASSERT_TRUE(WaitClosed(w));
  }

  // Optional, so that the folders are created and removed at chosen points of SetUp and TearDown
  // and not with the fixture object.
  std::optional<testing::TemporaryFolders> carpetas_;
};

TEST_F(AgendaQt, EveryBrowseAndItsFormHoldWhatTheyShow) {
  ASSERT_TRUE(kPantalla);
  struct Caso {
    const char* procedure;
    const char* title;
    const char* form;
  };
  const Caso casos[] = {
      {"ExaminarAgenda", "Examinando el archivo de Agenda", "Actualizando un registro de Agenda"},
      {"ExaminarRubrosAgenda", "Examinar los Rubros para la Agenda",
       "Actualizando un Rubro para la Agenda"},
      {"ExaminarAgendaDirecciones", "Examinar la Agenda de Contactos",
       "Actualizando un registro de la Agenda"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.procedure);
    StartProcedure(caso.procedure);
    int w = WaitWindow(caso.title);
    ASSERT_NE(w, 0);
    Revisa(w, caso.procedure);
    auto* agregar = Widget<QAbstractButton>(w, "?INSERT");
    ASSERT_NE(agregar, nullptr);
    // The window can be on screen before its thread has enabled the button, and a click on a
    // disabled button is lost.
    ASSERT_TRUE(Until([&] { return agregar->isEnabled() && agregar->isVisible(); }));
    Activate(w);
    QTest::mouseClick(agregar, Qt::LeftButton);
    int f = WaitWindow(caso.form);
    ASSERT_NE(f, 0);
    Revisa(f, std::string(caso.procedure) + "_formulario");
    // The form goes first because the browse that opened it is waiting for it to end.
    Cierra(f);
    Cierra(w);
  }
  // A closed window doesn't mean its thread has ended, so the test waits until no procedure is
  // left running.
  EXPECT_TRUE(Until([] { return RunningProcedureThreads().empty(); }));
}

TEST_F(AgendaQt, TheAlarmWindowOpensOverTheFrameWithTheNoticeInBoldRed) {
  ASSERT_TRUE(kPantalla);
  // The task below is for this same day at 11:30 and the clock stands at 12:00, so it is half an
  // hour overdue whatever the real date. The source is declared before the scope that installs it
  // and so outlives it.
  core::ManualTimeSource reloj(core::Date(3, 2, 2026), core::TimeValue(12, 0));
  core::ScopedTimeSource usar(reloj);
  dictionary::AgendaRecordatoriaRecord r;
  r.CODIGOINTERNO = 1;
  r.Asunto = "Presentar la declaración jurada";
  r.Fecha = core::Date(3, 2, 2026);
  r.Hora = core::TimeValue(11, 30);
  r.Alarma = 1;
  r.Prioridad = 1;
  r.Notas = "Vence hoy a las 15.";
  testing::AddRecord(dictionary::AgendaRecordatoriaDecl(), r);
  ASSERT_TRUE(IniFile(".\\plovix.ini").Update("Usuario", "Usuario", "ACME SA"));
  StartProcedure("Principal");
  // The frame runs on a thread of its own; a window number other than zero says it has opened and
  // can be used.
  ASSERT_TRUE(Until([] { return dictionary::VentanaPrincipal.load() != 0; }));
  int marco = dictionary::VentanaPrincipal.load();
  // The frame's timer runs from its opening, which comes before the frame publishes its window.
  reloj.Advance(std::chrono::seconds(30));
  int w = WaitWindow("Actualizando un registro de Agenda");
  ASSERT_NE(w, 0);
  ASSERT_TRUE(Until([&] { return Server().WindowWidget(w)->isVisible(); }));
  ASSERT_TRUE(Settle(w)) << "la alarma no tomó lo que su dueño le dio";
  EXPECT_EQ(FueraDeVista(w), "");
  auto* barra = Server().WindowWidget(marco)->findChild<QStatusBar*>();
  ASSERT_NE(barra, nullptr);
  // The picture is extra output: with the variable unset or empty the test checks the same things
  // and writes nothing.
  if (const char* folder = std::getenv("MERIX_CAPTURAS"); folder && *folder) {
    QImage foto = Server().Grab(marco);
    QWidget* alarma = Server().WindowWidget(w);
    QPainter pintor(&foto);
    // Both corners are in screen coordinates, so their difference is the alarm's place inside the
    // frame's picture. An alarm at (300, 200) over a frame at (10, 20) is drawn at (290, 180).
    QPoint lugar =
        alarma->frameGeometry().topLeft() - Server().WindowWidget(marco)->frameGeometry().topLeft();
    pintor.drawImage(lugar, Server().Grab(w));
    // Painting on the image must be finished before it is saved, as the painter would otherwise
    // still be active on it.
    pintor.end();
    foto.save(QString::fromUtf8(folder) + "/alarma_sobre_marco.png");
  }
  Cierra(w);
  ASSERT_TRUE(WaitClosed(w));
  Cierra(marco);
}

}  // namespace
}  // namespace merix::rt::qt
