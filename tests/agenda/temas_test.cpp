// The topics browse and form: the active-only filter, the banded rows, a query that always starts
// empty, a new topic's values and numbers, the attached file chosen, kept or refused, the places
// of the controls after a resize; and the report of what the browse lists, by the date key.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "agenda/agenda.h"
#include "agenda/notas_temas.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/procedures.h"
#include "shell/services/record_query.h"
#include "shell/services/report_frame.h"
#include "tests/masters/maestros_fixture.h"
#include "tests/support/pdf_text.h"
#include "tests/support/shown_windows.h"

namespace merix::agenda {
namespace {

namespace dic = dictionary;
using Textos = std::vector<std::string>;

constexpr const char* kExaminar = "Examinando el archivo de Notas";
constexpr const char* kFormulario = "Actualizando una Nota (Temas)";

// One topic in short form; SetUp turns each into a full record, with the day taken in March 2025
// and the text made from the subject, so a test can tell from the text alone which topic is
// highlighted.
struct Fila {
  std::uint32_t numero;
  int dia;
  int hora;  // hours
  const char* asunto;
  int inactivo;
};
// Inserted out of time order: topics 1 and 2 share a date.
const Fila kTemas[] = {{1, 10, 15, "Cierre de mes", 0},
                       {2, 10, 9, "Balance", 0},
                       {3, 5, 12, "Viejo tema", 1},
                       {4, 12, 8, "Vencimientos", 0}};

long Dia(int dia) {
  return core::Date(3, dia, 2025);
}

// Browse, form and report are tested over the same four topics, whose stored order, date and time
// order and active state all differ. The report is read back from its PDF and its mail is caught
// in correos_, so both outcomes can be checked without leaving the process.
class TemasTest : public masters::MaestrosTest {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_agenda";
    static char* argv[] = {name, nullptr};
    // Only the first suite that needs it creates the application, which then lives until the
    // process ends; Qt goes on using argc and argv, so they are static.
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  void SetUp() override {
    MaestrosTest::SetUp();
    RegistrarProcedimientosAgenda();
    std::filesystem::create_directories(Datos() / "PDF");
    dic::ArchivoINISistema.Set((Datos() / "sistema.ini").string());
    // Called from whichever thread prints, while the test reads from its own, hence the lock on
    // both sides.
    rt::RegisterProcedure(services::kProcedimientoMail, [this](const rt::ProcedureArgs& a) {
      std::lock_guard lock(correos_mutex_);
      correos_.push_back(a);
      return std::string();
    });
    for (const Fila& f : kTemas) {
      dic::TemasRecord t;
      t.NROINTERNOTEMA = f.numero;
      t.Fecha = Dia(f.dia);
      // Hundredths of a second counted from 1 at midnight: 15 hours become 15 * 360000 + 1 =
      // 5400001.
      t.Hora = f.hora * 360000 + 1;
      t.Asunto = f.asunto;
      t.Notas = std::string("texto de ") + f.asunto;
      t.Inactivo = static_cast<std::uint8_t>(f.inactivo);
      Agregar(dic::TemasDecl(), t);
    }
  }
  void TearDown() override {
    // The threads must be through before the mail handler goes, because it points into this
    // fixture.
    EsperarFin();
    rt::UnregisterProcedure(services::kProcedimientoMail);
    MaestrosTest::TearDown();
  }
  // The records come in stored order, so topic n is at index n - 1: Temas()[1] is "Balance" and
  // Temas()[3] is "Vencimientos". New topics follow from index 4.
  std::vector<dic::TemasRecord> Temas() { return Todos<dic::TemasRecord>(dic::TemasDecl()); }
  static std::filesystem::path Pdf() {
    return std::filesystem::path(rt::DataFolderText()) / "PDF" / "Listado de Temas.PDF";
  }
  // The subjects the PDF prints, in order.
  static Textos Asuntos() {
    Textos asuntos;
    for (const std::string& linea : testing::PdfLines(Pdf())) {
      // The subject is whatever follows its label, so other fields printed to the left on the same
      // line don't matter. For "Asunto: Balance" the search for text starts 7 characters on, past
      // the label, and yields "Balance". A label with nothing after it gives an empty entry, so a
      // blank subject still counts.
      std::size_t p = linea.find("Asunto:");
      if (p == std::string::npos) continue;
      std::size_t desde = linea.find_first_not_of(' ', p + 7);
      asuntos.push_back(desde == std::string::npos ? "" : linea.substr(desde));
    }
    return asuntos;
  }
  std::vector<rt::ProcedureArgs> Correos() {
    std::lock_guard lock(correos_mutex_);
    return correos_;
  }
  // Gives the form's window number, or 0 if the form didn't open; callers check for that before
  // using it.
  int Insertar(int w) {
    ui_.Press(w, "?INSERT");
    return Ventana(kFormulario);
  }

 private:
  std::mutex correos_mutex_;
  std::vector<rt::ProcedureArgs> correos_;
};

TEST_F(TemasTest, ListsActiveTopicsByDateAndTimeAndBandsEverySecondRow) {
  int w = Abrir("ExaminarTemas", kExaminar);
  // Topics 1 and 2 share 10 March, so the time puts "Balance" (9:00) before "Cierre de mes"
  // (15:00), although it was stored later. "Viejo tema" is inactive and left out.
  EXPECT_EQ(Columna(w, 2), (Textos{"Balance", "Cierre de mes", "Vencimientos"}));
  EXPECT_EQ(ui_.Value(w, "?TEM:NOTAS"), "texto de Balance");
  rt::ControlState list = ui_.Control(w, "?List");
  for (std::size_t i = 0; i < list.rows.size(); ++i) {
    SCOPED_TRACE(i + 1);
    for (const rt::ListCell& c : list.rows[i]) {
      // Rows count from 1 for the bands, so the even ones are coloured: of the three listed here,
      // only the second. A plain row carries no colour at all rather than white, and a selected
      // row keeps the system's colours in both cases.
      bool banda = (i + 1) % 2 == 0;
      EXPECT_EQ(c.colors.bg, banda ? 0xEEFFF1 : rt::kNoColor);
      EXPECT_EQ(c.colors.fg, banda ? 0 : rt::kNoColor);
      EXPECT_EQ(c.colors.selected_bg, rt::kNoColor);
    }
  }
  // Lifts the active-only filter. The inactive topic of 5 March is the oldest, so it enters at the
  // top and pushes "Vencimientos" down to row 4.
  ui_.Press(w, "?SOLOACTIVOS");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Columna(w, 2), (Textos{"Viejo tema", "Balance", "Cierre de mes", "Vencimientos"}));
  ui_.PickRow(w, "?List", 4);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?TEM:NOTAS"), "texto de Vencimientos");
  ui_.Type(w, "?TEM:NOTAS", "escrito sin guardar");
  ASSERT_TRUE(ui_.Settle(w));
  Cerrar(w);
  // Text typed under this list is not stored: closing the browse leaves topic 4 as it was.
  EXPECT_EQ(Temas()[3].Notas, "texto de Vencimientos");
}

TEST_F(TemasTest, EveryQueryStartsEmpty) {
  int w = Abrir("ExaminarTemas", kExaminar);
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    ui_.Press(w, "?QUERY");
    int q = Ventana(services::kTituloConsulta);
    ASSERT_NE(q, 0);
    EXPECT_EQ(ui_.Value(q, "?Valor1"), "");
    // Only the first pass fills in a condition. The second opens the query again in the same
    // browse and must find the box empty, though the earlier query was accepted.
    if (vez == 0) {
      ui_.Choose(q, "?Operador1", "=");
      ui_.Type(q, "?Valor1", "10/03/2025");
    }
    ui_.Press(q, "?QOK");
    ASSERT_TRUE(ui_.WaitClosed(q));
    ASSERT_TRUE(ui_.Settle(w));
  }
  Cerrar(w);
}

TEST_F(TemasTest, ANewTopicTakesTodayTheTimeAndTheNextNumber) {
  // The clock is fixed before the browse opens, so the date and time given to the new topics can
  // be compared exactly.
  ui_.Clock().Set(Dia(20), 11 * 360000 + 1);
  int w = Abrir("ExaminarTemas", kExaminar);
  // Two inserts in a row, because the second number has to take the first new topic into account:
  // the highest stored number is 4, so they get 5 and 6.
  for (const char* asunto : {"Primero", "Segundo"}) {
    int f = Insertar(w);
    ASSERT_NE(f, 0);
    EXPECT_EQ(ui_.Window(f).title, kFormulario);
    EXPECT_EQ(ui_.Value(f, "?TEM:ARCHIVO_ADJUNTO"), "");
    EXPECT_FALSE(ui_.Control(f, "?TEM:Inactivo").checked);
    ui_.Type(f, "?TEM:Asunto", asunto);
    ui_.Press(f, "?OK");
    ASSERT_TRUE(ui_.WaitClosed(f));
    ASSERT_TRUE(ui_.Settle(w));
  }
  Cerrar(w);
  std::vector<dic::TemasRecord> t = Temas();
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[4].NROINTERNOTEMA, 5u);
  EXPECT_EQ(t[5].NROINTERNOTEMA, 6u);
  EXPECT_EQ(t[4].Fecha, Dia(20));
  EXPECT_EQ(t[4].Hora, 11 * 360000 + 1);
  EXPECT_EQ(t[5].Asunto.Text(), "Segundo");
}

TEST_F(TemasTest, TheAttachedFileIsChosenKeptOrRefusedAndTheCurrentFolderStays) {
  std::filesystem::path carpeta = Datos() / "adjuntos";
  std::filesystem::create_directories(carpeta);
  auto crear = [](const std::filesystem::path& p) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    return p.string();
  };
  std::string bueno = crear(carpeta / "balance.txt");
  // Each folder name has 120 characters, which a file system accepts, but the whole path comes to
  // more than 240. The file really exists, so its refusal is due to the path and not to a missing
  // file.
  std::string largo = crear(carpeta / std::string(120, 'a') / std::string(120, 'b') / "c.txt");
  std::string ajeno = crear(carpeta / "informe ✓.txt");
  std::filesystem::path antes = std::filesystem::current_path();
  struct Caso {
    std::optional<std::string> respuesta;
    const char* queda;
    bool aviso;
  };
  // The order matters: the first case puts the good path in the box, and the other three must
  // leave it there. A cancelled dialog does so silently, while the long path and the name with the
  // check mark each bring up one message.
  const Caso casos[] = {{bueno, bueno.c_str(), false},
                        {std::nullopt, bueno.c_str(), false},
                        {largo, bueno.c_str(), true},
                        {ajeno, bueno.c_str(), true}};
  int w = Abrir("ExaminarTemas", kExaminar);
  ui_.Press(w, "?CHANGE");
  int f = Ventana(kFormulario);
  ASSERT_NE(f, 0);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.respuesta.value_or("(cancelado)"));
    std::size_t avisos = Mostrados().size();
    // With no answer prepared, the dialog counts as cancelled.
    if (c.respuesta) ui_.AnswerFileDialog(*c.respuesta);
    ui_.Press(f, "?LOOKUPFILE");
    ASSERT_TRUE(ui_.Settle(f));
    EXPECT_EQ(ui_.Value(f, "?TEM:ARCHIVO_ADJUNTO"), c.queda);
    EXPECT_EQ(Mostrados().size(), avisos + (c.aviso ? 1 : 0));
    // A file dialog can change the process's current folder, which relative paths depend on, so it
    // is compared after each case, the successful one included.
    EXPECT_EQ(std::filesystem::current_path(), antes);
  }
  std::vector<rt::FileDialog> pedidos = ui_.FileDialogsAsked();
  ASSERT_FALSE(pedidos.empty());
  EXPECT_EQ(pedidos[0].title, "Seleccione el archivo adjunto");
  EXPECT_EQ(pedidos[0].filter, "All Files|*.*");
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(f));
  Cerrar(w);
  // The browse opens with "Balance" highlighted, the second topic stored, so that is the record
  // the form changed.
  EXPECT_EQ(Temas()[1].ARCHIVO_ADJUNTO.Text(), bueno);
}

// The calendar closed without a pick leaves the topic's date.
TEST_F(TemasTest, TheCalendarKeepsTheDateWhenClosedWithoutAPick) {
  int w = Abrir("ExaminarTemas", kExaminar);
  ui_.Press(w, "?CHANGE");
  int f = Ventana(kFormulario);
  ASSERT_NE(f, 0);
  EXPECT_EQ(ui_.Value(f, "?TEM:Fecha"), "10/03/2025");
  ui_.Press(f, "?CalendarioFecha");
  int c = Ventana("Fecha de la Nota");
  ASSERT_NE(c, 0);
  ui_.CloseBox(c);
  ASSERT_TRUE(ui_.WaitClosed(c));
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_EQ(ui_.Value(f, "?TEM:Fecha"), "10/03/2025");
  // The form is accepted rather than cancelled, so the check at the end also shows that the date
  // written to the record is the old one and not an empty one.
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(f));
  Cerrar(w);
  EXPECT_EQ(Temas()[1].Fecha, Dia(10));
}

TEST_F(TemasTest, ControlsKeepTheirPlacesWhenTheFormGrows) {
  int w = Abrir("ExaminarTemas", kExaminar);
  ui_.Press(w, "?CHANGE");
  int f = Ventana(kFormulario);
  ASSERT_NE(f, 0);
  rt::WindowState antes = ui_.Window(f);
  auto c0 = [&](const char* n) { return ui_.Control(f, n); };
  // Taken before the resize; each control stands for one way of following the window. The date
  // stays where it is and widens, OK moves with the bottom right corner, the subject scales
  // across, and the file button moves right with the edge.
  rt::ControlState fecha = c0("?TEM:Fecha"), ok = c0("?OK"), asunto = c0("?TEM:Asunto"),
                   archivo = c0("?LOOKUPFILE");
  const int dx = 100, dy = 40;
  ui_.Resize(f, antes.width + dx, antes.height + dy);
  ASSERT_TRUE(ui_.Settle(f));
  rt::ControlState fecha2 = c0("?TEM:Fecha"), ok2 = c0("?OK"), asunto2 = c0("?TEM:Asunto"),
                   archivo2 = c0("?LOOKUPFILE");
  EXPECT_EQ(fecha2.x, fecha.x);
  EXPECT_EQ(fecha2.width, fecha.width + dx);
  EXPECT_EQ(fecha2.height, fecha.height);
  EXPECT_EQ(ok2.x, ok.x + dx);
  EXPECT_EQ(ok2.y, ok.y + dy);
  EXPECT_EQ(asunto2.y, asunto.y);
  // Proportional in whole numbers, multiplied before dividing so that only the final result is
  // rounded down. In a window 400 wide that grows to 500, a control at 40 goes to 40 * 500 / 400 =
  // 50. Dividing first would lose the fraction and miss by more.
  EXPECT_EQ(asunto2.x, asunto.x * (antes.width + dx) / antes.width);
  EXPECT_EQ(asunto2.width, asunto.width * (antes.width + dx) / antes.width);
  EXPECT_EQ(archivo2.x, archivo.x + dx);
  ui_.Press(f, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(f));
  Cerrar(w);
}

TEST_F(TemasTest, ImprimirPrintsWhatTheListShowsByTheDateKey) {
  int w = Abrir("ExaminarTemas", kExaminar);
  // Puts the report into the PDF that Asuntos() reads; it is set again before the second print
  // below.
  dic::ModoListado.Set("P");
  ui_.Press(w, "?BUTTON10:2");
  ASSERT_TRUE(ui_.Settle(w));
  // Topics 1 and 2 share a date: the date key keeps them in the order they were stored.
  EXPECT_EQ(Asuntos(), (Textos{"Cierre de mes", "Balance", "Vencimientos"}));
  int progreso = testing::WindowAfter(ui_, w, "Generating Report");
  ASSERT_NE(progreso, 0);
  EXPECT_EQ(ui_.Text(progreso, "?PROGRESS:CANCEL"), "Cancelar");
  // The first report would otherwise still be there to be read if the second wrote nothing.
  std::filesystem::remove(Pdf());
  ui_.PickRow(w, "?List", 1);  // the find keys belong to the list
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Key(w, rt::key::F4);
  Buscar(3, "Balance", "?FINDNEXT");
  ASSERT_TRUE(ui_.Settle(w));
  dic::ModoListado.Set("P");
  ui_.Press(w, "?BUTTON10:2");
  ASSERT_TRUE(ui_.Settle(w));
  // The search has narrowed the list to one topic, and the report follows the list as it stands,
  // not the whole table.
  EXPECT_EQ(Asuntos(), (Textos{"Balance"}));
  Cerrar(w);
}

TEST_F(TemasTest, AFilterNoTopicPassesProducesNothing) {
  // Gives the mail mode an address to send to, so that no mail at the end means the report itself
  // stopped.
  rt::IniFile(dic::ArchivoINISistema.Get())
      .Update("General", "MailContador", "contador@estudio.com.ar");
  for (const char* modo : {"P", "M"}) {
    SCOPED_TRACE(modo);
    std::atomic<int> respuesta{-1};
    // The handler refers to this pass's variables, so EsperarFin has to come before the pass ends.
    // Filter, mode and answer are all handled on the report's own thread.
    rt::RegisterProcedure("ListarTemas", [&](const rt::ProcedureArgs&) {
      // Stored topics carry 0 or 1 here, so the condition is valid but matches none of them.
      dic::FiltroListado() = "TEM:Inactivo = 7";
      dic::ModoListado.Set(modo);
      ReporteTemasFiltrado();
      respuesta = dic::RespuestaGlobal();
      return std::string();
    });
    rt::StartProcedure("ListarTemas");
    EsperarFin();
    // The initial -1 would show that the procedure never ran, which a check for a missing PDF
    // alone could not tell from a cancelled report.
    EXPECT_EQ(respuesta, rt::ResponseCancelled);
    EXPECT_FALSE(std::filesystem::exists(Pdf()));
  }
  rt::UnregisterProcedure("ListarTemas");
  EXPECT_TRUE(Correos().empty());
}

}  // namespace
}  // namespace merix::agenda
