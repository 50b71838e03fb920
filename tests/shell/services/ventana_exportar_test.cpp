// The browse export window on a members browse: the field list, the column buttons, the output
// buttons with their files, what follows a file export (desktop or mail), and a failed write.
#include "shell/services/ventana_exportar.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QGuiApplication>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "dictionary/archivos_sistema.h"
#include "dictionary/globales.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/settings/desktop.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "shell/services/report_frame.h"
#include "tests/runtime/settings/desktop_double.h"
#include "tests/shell/services/examinar_fixture.h"
#include "tests/support/wait_until.h"

namespace merix::services {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that the "\r\n" line ends of an export are compared as written. A file that
// cannot be opened gives an empty string, not an error.
std::string Leer(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The plain logic first: the field list and the opening of the column model.
TEST(CamposExportacionTest, TheFieldListIsReadWholeOrRefused) {
  struct Caso {
    const char* lista;
    std::vector<int> campos;
    bool valida;
  } casos[] = {{"1,3,5,7,9,11,", {1, 3, 5, 7, 9, 11}, true},
               {"1,2,3", {1, 2, 3}, true},
               {"1,x2,3, 7,", {1, 2, 3}, true},  // other characters skipped; a blank ends it
               {"1234,", {}, false},             // not read as 123
               {"1,0,", {}, false},
               {"", {}, false}};
  for (const Caso& c : casos) {
    std::vector<int> campos;
    core::Outcome o = LeerCamposExportacion(c.lista, campos);
    EXPECT_EQ(static_cast<bool>(o), c.valida) << c.lista;
    // The fields are compared only for an accepted list; what a refused one leaves in the vector
    // is not part of the check.
    if (c.valida) {
      EXPECT_EQ(campos, c.campos) << c.lista;
    }
  }
}

TEST(ModeloExportacionTest, ListedFieldsPairWithTheColumnsInOrderAndECNOEXPORTIsLeftOut) {
  // Each header takes its number from the size before it is added, so the six columns are numbered
  // 1 to 6. The last one, Saldo, is then set to be totalled.
  std::vector<ExportHeader> cab;
  for (const char* t : {"Código", "Nombre", "ECNOEXPORT", "Domicilio", "CUIT", "Saldo"})
    cab.push_back({static_cast<int>(cab.size()) + 1, t, 10, "@s20", 0});
  cab[5].tot = 1;
  ModeloExportacion m;
  // Fields and headers pair by position: 1 Código, 3 Nombre, 5 ECNOEXPORT, 7 Domicilio, 9 CUIT, 11
  // Saldo. Dropping ECNOEXPORT takes its field 5 along and shifts no other pair, which leaves 1,
  // 3, 7, 9, 11. Saldo's total setting of 1 arrives as mark 2.
  m.Abrir({1, 3, 5, 7, 9, 11}, cab);
  ASSERT_EQ(m.seleccionadas.size(), 5u);
  std::vector<int> campos;
  for (const auto& c : m.seleccionadas) campos.push_back(c.campo);
  EXPECT_EQ(campos, (std::vector<int>{1, 3, 7, 9, 11}));
  EXPECT_EQ(m.seleccionadas[4].marca, 2);
  EXPECT_TRUE(m.disponibles.empty());
  // Up on the first and down on the last change nothing; a column enters the sort once.
  EXPECT_EQ(m.Subir(0), 0);
  // Positions in the model count from 0, and both moves return where the column ends up; with five
  // columns, 4 is the last.
  EXPECT_EQ(m.Bajar(4), 4);
  EXPECT_EQ(m.seleccionadas[0].titulo, "Código");
  // Returns the place in the sort. The second call for the same column gives the same place 0
  // instead of adding an entry.
  EXPECT_EQ(m.AgregarOrden(1), 0);
  EXPECT_EQ(m.AgregarOrden(1), 0);
  EXPECT_EQ(m.orden.size(), 1u);
}

// Runs the export window over a browse of three members in one province. The desktop is replaced
// by one that records what it is asked to open, so the tests can count openings and check their
// targets without starting a program.
class VentanaExportarTest : public ExaminarTest {
 protected:
  // The print lays out its text with Qt's fonts.
  static void SetUpTestSuite() {
    // QGuiApplication keeps references to argc and argv, which must live as long as it does, hence
    // the statics. The application is made only if none exists, because Qt allows one per process,
    // and it is not deleted at the end of the suite.
    static int argc = 1;
    static char name[] = "test_shell_services";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  // The base fixture goes first because the folder and the records below depend on its data
  // folder. The members' names carry the characters that the output formats must quote or escape:
  // ampersand, angle brackets, semicolon and double quotes.
  void SetUp() override {
    ExaminarTest::SetUp();
    RegistrarExportacion();
    rt::InstallDesktopService(escritorio_);
    dictionary::CarpetaExportados.Set((Datos() / "Exportados").string());
    AgregarProvincia(1, "Chaco");
    AgregarSocio(1, "Pérez & Hijos <S.A.>", 1);
    AgregarSocio(2, "Álvarez; \"el Ruso\"", 1);
    AgregarSocio(3, "Zapata", 1);
  }
  // Also removes what single tests registered for themselves, such as the mail procedure, whose
  // handler refers to a local variable of its test. The base fixture is taken down last.
  void TearDown() override {
    rt::UnregisterProcedure(kVentanaExportar);
    rt::UnregisterProcedure(kSeleccionListas);
    rt::UnregisterProcedure(kProcedimientoMail);
    rt::InstallDesktopService(nullptr);
    ExaminarTest::TearDown();
  }
  // Opens the members browse and its export window.
  int AbrirExportar() {
    // The browse's number is kept because Cerrar needs it later and because the export window can
    // only be told apart from it by number.
    examinar_ = Abrir("ExaminarSociosPrueba", kTituloExaminarSocios);
    ui_.Press(examinar_, "?EXPEXPORTAR");
    int w = 0;
    // Both windows have the same title, so a search by title may still find the browse. The wait
    // repeats until the window found is another one; a return of 0 means that it did not appear or
    // did not settle.
    if (!merix::testing::WaitUntil(
            [&] { return (w = ui_.WaitWindow(kTituloExaminarSocios)) != examinar_; }))
      return 0;
    // Settled: the window's lists are filled before the test picks in them.
    return ui_.Settle(w) ? w : 0;
  }
  // Gives the text of the first cell of each row, in the order shown.
  std::vector<std::string> Filas(int w, const char* lista) {
    std::vector<std::string> out;
    for (const rt::ListRow& r : ui_.Control(w, lista).rows) out.push_back(r[0].text);
    return out;
  }
  // Closes from the inside out: the export window first, then the browse once it has settled
  // again. The ASSERTs return from this helper only, not from the test that calls it.
  void Cerrar(int w) {
    ui_.Press(w, "?SALIR");
    ASSERT_TRUE(ui_.WaitClosed(w));
    ASSERT_TRUE(ui_.Settle(examinar_));
    ui_.Press(examinar_, "?CLOSE");
    ASSERT_TRUE(ui_.WaitClosed(examinar_));
  }
  // The path has no extension; the tests add the one that belongs to the button pressed. The same
  // file name serves as the procedure key of the saved lists further down.
  fs::path Base() const { return Datos() / "Exportados" / "ExaminarSociosPrueba12"; }

  std::shared_ptr<rt::RecordingDesktop> escritorio_ = std::make_shared<rt::RecordingDesktop>();
  int examinar_ = 0;
};

TEST_F(VentanaExportarTest, OpensWithEveryListedColumnSelectedAndTheFolderMade) {
  int w = AbrirExportar();
  ASSERT_NE(w, 0);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Filas(w, "?SELECTED"),
            (std::vector<std::string>{"Código", "Nombre", "Provincia", "Estado"}));
  EXPECT_TRUE(Filas(w, "?AVAILABLE").empty());
  EXPECT_TRUE(fs::is_directory(Datos() / "Exportados"));
  EXPECT_TRUE(ui_.Control(w, "?L:PREVIEW").checked);
  EXPECT_FALSE(ui_.Control(w, "?ENVIARPORMAIL").checked);
  EXPECT_FALSE(ui_.Enabled(w, "?L:SAVE"));
  EXPECT_FALSE(ui_.Control(w, "?OO").hidden);
  Cerrar(w);
}

// Entry 8 offers the output kinds; the OpenDocument button is always there.
TEST_F(VentanaExportarTest, OutputButtonsFollowEntryEight) {
  // Replaces the window's procedure with one that changes the running export's parameters before
  // the window opens. Entry 8 is index 7. With "HTML|WORD|PRT|", the HTML, Word and print buttons
  // stay visible, while Excel, text and XML are hidden.
  rt::RegisterProcedure(kVentanaExportar, [](const rt::ProcedureArgs&) {
    ExportacionEnCurso()->parameters[7] = "HTML|WORD|PRT|";
    VentanaExportacion();
    return std::string();
  });
  int w = AbrirExportar();
  ASSERT_NE(w, 0);
  ASSERT_TRUE(ui_.Settle(w));
  for (auto [boton, oculto] : {std::pair{"?EXCEL", true},
                               {"?ASCII", true},
                               {"?XML", true},
                               {"?HTML", false},
                               {"?WORD", false},
                               {"?IMPRIME", false},
                               {"?OO", false}})
    EXPECT_EQ(ui_.Control(w, boton).hidden, oculto) << boton;
  Cerrar(w);
}

// Rows are picked by numbers from 1, while the rows vector read back counts from 0: the column
// picked as row 3 is rows[2].
TEST_F(VentanaExportarTest, ColumnButtonsMoveTotalRenameAndSort) {
  int w = AbrirExportar();
  ASSERT_NE(w, 0);
  ui_.PickRow(w, "?SELECTED", 1);
  ui_.Press(w, "?DESELECTSOME");  // Código leaves
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Filas(w, "?AVAILABLE"), std::vector<std::string>{"Código"});
  ui_.DoubleClickRow(w, "?AVAILABLE", 1);  // and comes back at the end
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Filas(w, "?SELECTED"),
            (std::vector<std::string>{"Nombre", "Provincia", "Estado", "Código"}));
  ui_.PickRow(w, "?SELECTED", 4);
  ui_.Press(w, "?MOVEUP");
  ASSERT_TRUE(ui_.Settle(w));
  // The selection follows the moved column from row 4 to row 3, which is why ?TOTAL, pressed next
  // without another pick, marks Código.
  EXPECT_EQ(ui_.Control(w, "?SELECTED").selected, 3);
  ui_.Press(w, "?TOTAL");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Control(w, "?SELECTED").rows[2][0].icon, 2);
  ui_.PickRow(w, "?SELECTED", 1);
  ui_.Press(w, "?MODIFICAR");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Type(w, "?LOC:ENTRY", "Socio");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Filas(w, "?SELECTED")[0], "Socio");
  EXPECT_TRUE(ui_.Control(w, "?LOC:ENTRY").hidden);
  // The second press must add nothing, since a column enters the sort once. The press on ?ASC_DESC
  // then turns that single entry from "+" to "-".
  ui_.Press(w, "?ADDORDER");
  ui_.Press(w, "?ADDORDER");
  ui_.Press(w, "?ASC_DESC");
  ASSERT_TRUE(ui_.Settle(w));
  ASSERT_EQ(ui_.Control(w, "?LIST_ORDER").rows.size(), 1u);
  EXPECT_EQ(ui_.Control(w, "?LIST_ORDER").rows[0][0].text, "-");
  EXPECT_EQ(ui_.Control(w, "?LIST_ORDER").rows[0][1].text, "Socio");
  // The sorted text export: names descending, the renamed title, Código totalled.
  ui_.Press(w, "?ASCII");
  ASSERT_TRUE(ui_.Settle(w));
  // The columns follow the moves above, with Código now third. Descending order puts Álvarez last,
  // so Á sorts as A; by character code it would come after Z and head the list. The field with a
  // semicolon and quotes is enclosed, its inner quotes doubled. The total is 3 + 1 + 2 = 6.
  EXPECT_EQ(Leer(fs::path(Base().string() + ".txt")),
            "Socio;Provincia;Código;Estado\r\n"
            "Zapata;Chaco;3;Vigente\r\n"
            "Pérez & Hijos <S.A.>;Chaco;1;Vigente\r\n"
            "\"Álvarez; \"\"el Ruso\"\"\";Chaco;2;Vigente\r\n"
            "Totales;;6;\r\n");
  ASSERT_EQ(escritorio_->opened.size(), 1u);
  EXPECT_EQ(escritorio_->opened[0].target, Base().string() + ".txt");
  Cerrar(w);
}

// The selected list's menu: its items carry their icons and act as ?TOTAL and ?DESELECTSOME.
TEST_F(VentanaExportarTest, TheSelectedListsMenuTotalsAndOmits) {
  int w = AbrirExportar();
  ASSERT_NE(w, 0);
  // The answer is set before the right click that brings up the menu. Answers count from 1: 1 is
  // Totalizar and 2, used below, is Omitir.
  ui_.AnswerPopup(1);
  ui_.RightClickRow(w, "?SELECTED", 2);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.LastPopup(), "[total.ico]Totalizar |[back2.ico]Omitir");
  EXPECT_EQ(ui_.Control(w, "?SELECTED").rows[1][0].icon, 2);
  ui_.AnswerPopup(2);
  ui_.RightClickRow(w, "?SELECTED", 1);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Filas(w, "?AVAILABLE"), std::vector<std::string>{"Código"});
  Cerrar(w);
}

TEST_F(VentanaExportarTest, ExcelLeavesNoOldXlsAndMailGoesBeforeOpening) {
  fs::create_directories(Datos() / "Exportados");
  // The temporary stream closes at the end of the statement, so the old .xls is on disk before the
  // window opens.
  std::ofstream(Base().string() + ".xls") << "viejo";
  std::vector<std::string> recibido;
  // The handler only keeps a copy of its arguments, for comparison after the export; nothing is
  // sent.
  rt::RegisterProcedure(kProcedimientoMail, [&](const rt::ProcedureArgs& a) {
    recibido = a;
    return std::string();
  });
  int w = AbrirExportar();
  ASSERT_NE(w, 0);
  ui_.Press(w, "?EXCEL");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(fs::exists(Base().string() + ".xlsx"));
  EXPECT_FALSE(fs::exists(Base().string() + ".xls"));
  EXPECT_EQ(escritorio_->opened.size(), 1u);
  // The box starts unchecked, as the opening test shows, so one press turns mailing on for the
  // HTML export that follows.
  ui_.Press(w, "?ENVIARPORMAIL");
  ui_.Press(w, "?HTML");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(escritorio_->opened.size(), 1u);  // mailed, not opened
  EXPECT_EQ(recibido,
            (std::vector<std::string>{"", "", "Archivo Exportado", Base().string() + ".html",
                                      "Archivo Enviado Automáticamente", "1"}));
  Cerrar(w);
}

TEST_F(VentanaExportarTest, AFailedWriteOpensNothingAndLeavesNoFile) {
  int w = AbrirExportar();
  ASSERT_NE(w, 0);
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(w, "?XML");
  ASSERT_TRUE(ui_.Settle(w));
  // This first export must succeed, so that a stale file name exists which the failed export could
  // open by mistake. The count has to stay at 1 afterwards.
  ASSERT_EQ(escritorio_->opened.size(), 1u);
  // The folder goes away: the next export fails, and does not open the first one's file.
  fs::remove_all(Datos() / "Exportados");
  ui_.Press(w, "?WORD");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(escritorio_->opened.size(), 1u);
  std::vector<Mostrado> m = Mostrados();
  ASSERT_FALSE(m.empty());
  EXPECT_NE(m.back().text.find(Base().string() + ".docx"), std::string::npos) << m.back().text;
  EXPECT_FALSE(fs::exists(Base().string() + ".docx"));
  Cerrar(w);
}

// An export that fails leaves the previous export's file as it was, and no other file beside it:
// for each output button, a disk that takes no more (the process's file-size limit: writes fail as
// on a full disk) and, where permissions bind (not for root), a folder that may not be written.
TEST_F(VentanaExportarTest, AFailedExportLeavesThePreviousFileAsItWas) {
  struct Boton {
    const char* nombre;
    const char* ext;
  };
  const Boton botones[] = {{"?ASCII", ".txt"},  {"?HTML", ".html"}, {"?XML", ".xml"},
                           {"?EXCEL", ".xlsx"}, {"?OO", ".ods"},    {"?WORD", ".docx"}};
  struct Falla {
    const char* nombre;
    std::function<void()> causar, reparar;
  };
  const fs::path carpeta = Datos() / "Exportados";
  // The limits in force are kept so that each case can put them back; the hard limit stays
  // untouched throughout, since an unprivileged process could not raise it again.
  rlimit antes{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
  std::vector<Falla> fallas = {
      {"disco lleno",
       [antes] {
         std::signal(SIGXFSZ, SIG_IGN);    // the write fails instead of ending the process
         rlimit poco{16, antes.rlim_max};  // the soft limit only, so that it can be raised again
         ::setrlimit(RLIMIT_FSIZE, &poco);
       },
       [antes] {
         ::setrlimit(RLIMIT_FSIZE, &antes);
         std::signal(SIGXFSZ, SIG_DFL);
       }},
  };
  // Root passes over permission bits, so this case would not fail for it. Read and execute still
  // let the folder be listed and its files reached, but nothing can be created, renamed or removed
  // in it. The old file itself remains writable, so an export that wrote straight into it would be
  // caught by the comparison of its text.
  if (::geteuid() != 0)
    fallas.push_back(
        {"carpeta sin permiso de escritura",
         [carpeta] { fs::permissions(carpeta, fs::perms::owner_read | fs::perms::owner_exec); },
         [carpeta] { fs::permissions(carpeta, fs::perms::owner_all); }});
  int w = AbrirExportar();
  ASSERT_NE(w, 0);
  ASSERT_TRUE(ui_.Settle(w));
  for (const Falla& falla : fallas) {
    for (const Boton& b : botones) {
      SCOPED_TRACE(std::string(falla.nombre) + " " + b.nombre);
      const std::string archivo = Base().string() + b.ext;
      // Written before the failure is caused: its 21 bytes would not fit under the 16-byte limit,
      // nor could it be created in the locked folder.
      std::ofstream(archivo) << "exportación anterior";
      const std::size_t mostrados = Mostrados().size();
      falla.causar();
      ui_.Press(w, b.nombre);
      // The result is only kept here and asserted after the repair. An ASSERT at this point could
      // leave the test with the limit or the permissions still in force, which would disturb the
      // teardown and later tests.
      const bool quieta = ui_.Settle(w);
      falla.reparar();
      ASSERT_TRUE(quieta);
      std::ifstream leido(archivo);
      std::stringstream texto;
      texto << leido.rdbuf();
      EXPECT_EQ(texto.str(), "exportación anterior");
      std::vector<Mostrado> m = Mostrados();
      ASSERT_EQ(m.size(), mostrados + 1);
      EXPECT_NE(m.back().text.find(archivo), std::string::npos) << m.back().text;
      // Listing the whole folder shows temporary files left behind under whatever name. The
      // comparison with a single name works because each case removes its file at the end.
      std::vector<std::string> nombres;
      for (const fs::directory_entry& e : fs::directory_iterator(carpeta))
        nombres.push_back(e.path().filename().string());
      EXPECT_EQ(nombres, std::vector<std::string>{fs::path(archivo).filename().string()});
      fs::remove(archivo);
    }
  }
  // Checked once for all the failures together, since none of them may open a file.
  EXPECT_TRUE(escritorio_->opened.empty());
  Cerrar(w);
}

// The print goes through the preview; printed to a PDF file, it shows titles, rows and totals.
TEST_F(VentanaExportarTest, PrintShowsTitlesRowsAndTotals) {
  fs::path pdf = Datos() / "impreso.pdf";
  // The print dialog's answer, with the PDF as its target, is set before the print is started.
  ui_.AnswerPrintDialog(1, 0, 1, pdf.string());
  int w = AbrirExportar();
  ASSERT_NE(w, 0);
  // Totals Código, whose values 1, 2 and 3 give the 6 looked for in the printed text.
  ui_.PickRow(w, "?SELECTED", 1);
  ui_.Press(w, "?TOTAL");
  ui_.Press(w, "?IMPRIME");
  int p = ui_.WaitWindow(std::string("Vista Previa - ") + kTituloExaminarSocios);
  ASSERT_NE(p, 0);
  ASSERT_TRUE(ui_.Settle(p));
  ui_.Press(p, "?Imprimir");
  ASSERT_TRUE(ui_.WaitClosed(p));
  // The PDF is read only after the preview has closed and the export window has settled again.
  ASSERT_TRUE(ui_.Settle(w));
  // The command turns the PDF into text and needs pdftotext at that path. The file names are in
  // single quotes, so blanks in the data folder's path do not split them.
  std::string texto = "/usr/bin/pdftotext -layout '" + pdf.string() + "' '" +
                      (Datos() / "impreso.txt").string() + "'";
  ASSERT_EQ(std::system(texto.c_str()), 0);
  std::string t = Leer(Datos() / "impreso.txt");
  for (const char* visto :
       {"Examinando Socios", "Código", "Nombre", "Pérez & Hijos <S.A.>", "Zapata", "Vigente", "6"})
    EXPECT_NE(t.find(visto), std::string::npos) << visto << "\n" << t;
  Cerrar(w);
}

// Saved lists of exp::SaveC on another thread, as the test reads them.
std::vector<std::string> NombresGuardados() {
  // Reads on a thread of its own, which ends its context and its connection before it finishes;
  // the join makes the filled vector ready for the caller. If the table does not open, the result
  // is empty, and the comparisons of the tests then fail.
  std::vector<std::string> out;
  std::thread([&] {
    dictionary::TableAccess& c = dictionary::Access(dictionary::ExpSaveCDecl());
    if (!c.Open()) return;
    // Set without a key followed by Next goes through the whole table, so lists of all procedure
    // keys and application words are returned.
    c.File().Set();
    while (c.File().Next()) out.push_back(c.Buffer<dictionary::ExpSaveCRecord>().ENAME.Text());
    c.Close();
    rt::EndThreadContext();
    rt::CloseThreadConnection();
  }).join();
  return out;
}

TEST_F(VentanaExportarTest, AListSavedAndLoadedInANewWindowRestoresColumnsTitlesMarksAndSort) {
  // Lists of another procedure key and of another application word are not offered.
  std::thread([] {
    ModeloExportacion otro;
    // The content does not matter here: the first list differs from the window's own only by
    // procedure key, the second only by application word, so each condition is tested alone.
    otro.seleccionadas = {{"Otra", 1, 1}};
    ASSERT_TRUE(GuardarListaExportacion({"ExaminarClientes12", "MERIX", 0}, "De clientes", otro));
    ASSERT_TRUE(GuardarListaExportacion({"ExaminarSociosPrueba12", "OTRA", 0}, "De otra", otro));
    rt::EndThreadContext();
    rt::CloseThreadConnection();
  }).join();
  int w = AbrirExportar();
  ASSERT_NE(w, 0);
  // With Código gone, the rows are Nombre 1, Provincia 2 and Estado 3, which the picks below rely
  // on.
  ui_.PickRow(w, "?SELECTED", 1);
  ui_.Press(w, "?DESELECTSOME");   // Código is not saved
  ui_.PickRow(w, "?SELECTED", 2);  // Provincia
  ui_.Press(w, "?TOTAL");
  ui_.Press(w, "?ADDORDER");
  ui_.PickRow(w, "?SELECTED", 1);  // Nombre, renamed, sorted second but descending
  ui_.Press(w, "?MODIFICAR");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Type(w, "?LOC:ENTRY", "Socio");
  ui_.Press(w, "?ADDORDER");
  ui_.Press(w, "?ASC_DESC");
  ASSERT_TRUE(ui_.Settle(w));
  // "-Socio" first, then "+Provincia": the saved order starts with a "-" entry.
  ui_.PickRow(w, "?LIST_ORDER", 1);
  // The sort holds "+Provincia" and then "-Socio". Deleting the first and adding Provincia again
  // puts it behind, giving "-Socio", "+Provincia".
  ui_.Press(w, "?DELORDER");
  ui_.PickRow(w, "?SELECTED", 2);
  ui_.Press(w, "?ADDORDER");
  ui_.Press(w, "?L:SAVEEXP");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(ui_.Enabled(w, "?L:SAVE"));
  ui_.Type(w, "?L:SAVE", "Mi lista");
  ui_.Press(w, "?SALVAR");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_FALSE(ui_.Enabled(w, "?L:SAVEEXP"));  // once per window
  EXPECT_FALSE(ui_.Enabled(w, "?SALVAR"));
  Cerrar(w);
  // All three lists are in the table, so the single row offered in the picker below comes from
  // filtering and not from missing records.
  EXPECT_EQ(NombresGuardados(), (std::vector<std::string>{"De clientes", "De otra", "Mi lista"}));

  // A new window starts with its default columns, so whatever differs from them after loading must
  // come from the saved list.
  w = AbrirExportar();
  ASSERT_NE(w, 0);
  ui_.Press(w, "?BLOAD");
  int l = ui_.WaitWindow("Listas Guardadas [Examinando Socios]");
  ASSERT_NE(l, 0);
  ASSERT_TRUE(ui_.Settle(l));
  EXPECT_EQ(ui_.Control(l, "?List").rows.size(), 1u);
  EXPECT_EQ(ui_.Control(l, "?List").rows[0][0].text, "Mi lista");
  EXPECT_TRUE(ui_.Control(l, "?INSERT").hidden);
  EXPECT_TRUE(ui_.Control(l, "?QUERY").hidden);
  EXPECT_EQ(ui_.Control(l, "?List").text, "Recorriendo Registros");
  ui_.Press(l, "?SELECT");
  ASSERT_TRUE(ui_.WaitClosed(l));
  ASSERT_TRUE(ui_.Settle(w));
  // Código was not in the saved list, so loading moves it to the available columns; the renamed
  // title and Provincia's total mark come back with the rest.
  EXPECT_EQ(Filas(w, "?SELECTED"), (std::vector<std::string>{"Socio", "Provincia", "Estado"}));
  EXPECT_EQ(Filas(w, "?AVAILABLE"), std::vector<std::string>{"Código"});
  EXPECT_EQ(ui_.Control(w, "?SELECTED").rows[1][0].icon, 2);
  const auto& orden = ui_.Control(w, "?LIST_ORDER").rows;
  ASSERT_EQ(orden.size(), 2u);
  EXPECT_EQ(orden[0][0].text + orden[0][1].text, "-Socio");
  EXPECT_EQ(orden[1][0].text + orden[1][1].text, "+Provincia");
  Cerrar(w);
}

TEST_F(VentanaExportarTest, AFailedDetailInsertLeavesNoHeaderAndTheSaveAvailable) {
  std::thread([] {
    ModeloExportacion m;
    m.seleccionadas = {{"Nombre", 1, 2}};
    // This good save comes before the trigger is made, because SQLite refuses a trigger on a table
    // that does not exist. It also gives the record that must still be there at the end.
    ASSERT_TRUE(GuardarListaExportacion({"ExaminarSociosPrueba12", "MERIX", 0}, "Primera", m));
    rt::EndThreadContext();
    rt::CloseThreadConnection();
  }).join();
  // The trigger aborts inserts into the detail table only. The header can still be written, so it
  // would stay behind alone if the save did not undo it.
  std::string orden = "sqlite3 '" + (Datos() / "prueba.db").string() +
                      "' \"CREATE TRIGGER falla BEFORE INSERT ON ExpSaveD "
                      "BEGIN SELECT RAISE(ABORT, 'sin lugar'); END;\"";
  ASSERT_EQ(std::system(orden.c_str()), 0);
  int w = AbrirExportar();
  ASSERT_NE(w, 0);
  ui_.Press(w, "?L:SAVEEXP");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Type(w, "?L:SAVE", "Segunda");
  ui_.Press(w, "?SALVAR");
  ASSERT_TRUE(ui_.Settle(w));
  // After a successful save this button is disabled; after a failed one it must stay available for
  // another try.
  EXPECT_TRUE(ui_.Enabled(w, "?SALVAR"));
  std::vector<Mostrado> m = Mostrados();
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m.back().text, "No se pudo guardar la lista de columnas.");
  Cerrar(w);
  // The absence of "Segunda" shows that its header was undone, and "Primera" shows that the
  // earlier list was left alone.
  EXPECT_EQ(NombresGuardados(), std::vector<std::string>{"Primera"});
}

}  // namespace
}  // namespace merix::services
