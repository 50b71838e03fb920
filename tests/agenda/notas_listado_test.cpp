// The notes list as the browse's print buttons start it: one note or every note, in description
// order, read back from the PDF; a number no note has prints, writes and mails nothing; a long
// text flows over lines and pages.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <filesystem>
#include <mutex>

#include "agenda/agenda.h"
#include "agenda/notas_temas.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/procedures.h"
#include "shell/services/report_frame.h"
#include "tests/masters/maestros_fixture.h"
#include "tests/support/pdf_text.h"

namespace merix::agenda {
namespace {

namespace dic = dictionary;
using Textos = std::vector<std::string>;

constexpr const char* kExaminar = "Examinando el archivo de Textos";

// The three notes are stored with numbers in a different order from their descriptions (1 Compras,
// 2 Bancos, 3 Clientes), so a list printed by number instead of by description fails. The tests
// reach the list in two ways: through the browse's buttons, or through Listar, which starts it
// with a number no button could supply.
class NotasListadoTest : public masters::MaestrosTest {
 protected:
  // Qt allows one application object per process, so it is made only if no other suite has made
  // it, and it is never deleted. QGuiApplication keeps references to argc and argv for its whole
  // life, which is why all three variables are static.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_agenda";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  void SetUp() override {
    MaestrosTest::SetUp();
    RegistrarProcedimientosAgenda();
    std::filesystem::create_directories(Datos() / "PDF");
    dic::ArchivoINISistema.Set((Datos() / "sistema.ini").string());
    dic::NombreEmpresa.Set("Estudio Contable");
    // Mail requests are recorded here rather than sent. The handler may run on the thread of the
    // procedure that calls it, so the vector is only touched under the mutex.
    rt::RegisterProcedure(services::kProcedimientoMail, [this](const rt::ProcedureArgs& a) {
      std::lock_guard lock(correos_mutex_);
      correos_.push_back(a);
      return std::string();
    });
    Nota(1, "Compras", "comprar papel");
    Nota(2, "Bancos", "llamar al banco");
    Nota(3, "Clientes", "visitar a Gómez");
  }
  void TearDown() override {
    // Waiting comes first: a thread still running could call the mail handler, which holds this
    // fixture's address.
    EsperarFin();
    rt::UnregisterProcedure(services::kProcedimientoMail);
    rt::UnregisterProcedure("ListarNotas");
    MaestrosTest::TearDown();
  }
  void Nota(std::uint16_t codigo, const char* descripcion, const std::string& texto) {
    dic::NotasRecord n;
    n.CODIGOINTERNO = codigo;
    n.DESCRIPCION = descripcion;
    n.Nota = texto;
    Agregar(dic::NotasDecl(), n);
  }
  // The name is the same for every run, so a PDF left by an earlier print would be read as the new
  // one unless it is removed first.
  static std::filesystem::path Pdf() {
    return std::filesystem::path(rt::DataFolderText()) / "PDF" / "Listado de Notas.PDF";
  }
  // The PDF's text lines, one blank between words, blank lines left out.
  static Textos Lineas() { return testing::PdfLines(Pdf()); }
  // The list run on a thread of its own, as the browse's thread runs it; its answer.
  int Listar(long codigo, const char* modo) {
    dic::ModoListado.Set(modo);
    std::atomic<int> respuesta{-1};
    // The handler captures this call's locals by reference, so Listar must not return before
    // EsperarFin has seen the thread finish. The answer is read inside the procedure, on the
    // thread that ran the list; -1 coming back means the procedure never got that far.
    rt::RegisterProcedure("ListarNotas", [&](const rt::ProcedureArgs&) {
      ListadoDeNotas(codigo);
      respuesta = dic::RespuestaGlobal();
      return std::string();
    });
    rt::StartProcedure("ListarNotas");
    EsperarFin();
    return respuesta;
  }
  std::vector<rt::ProcedureArgs> Correos() {
    // The copy is made under the lock, so the caller can inspect it without holding the mutex.
    std::lock_guard lock(correos_mutex_);
    return correos_;
  }

 private:
  std::mutex correos_mutex_;
  std::vector<rt::ProcedureArgs> correos_;
};

TEST_F(NotasListadoTest, TheButtonsPrintTheHighlightedNoteOrEveryNoteInDescriptionOrder) {
  struct Caso {
    const char* boton;
    int fila;
    Textos esperadas;
  };
  // Rows count from 1 in description order: Bancos, Clientes, Compras. Row 2 is therefore
  // Clientes, note number 3, and printing every note must ignore that row 1 is highlighted.
  const Caso casos[] = {
      {"?BUTTONIMPTODAS",
       1,
       {"Bancos", "llamar al banco", "Clientes", "visitar a Gómez", "Compras", "comprar papel"}},
      {"?BUTTONIMPNOTA", 2, {"Clientes", "visitar a Gómez"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.boton);
    // Without this the second case could pass or fail on the PDF the first one wrote.
    std::filesystem::remove(Pdf());
    // Set again for each case, because a finished print leaves the mode at "A", as the last check
    // of the loop requires.
    dic::ModoListado.Set("P");
    int w = Abrir("Notas", kExaminar);
    ui_.PickRow(w, "?List", c.fila);
    ASSERT_TRUE(ui_.Settle(w));
    ui_.Press(w, c.boton);
    ASSERT_TRUE(ui_.Settle(w));
    Cerrar(w);
    Textos lineas = Lineas();
    ASSERT_GE(lineas.size(), 2u);
    EXPECT_EQ(lineas[0].rfind("Estudio Contable", 0), 0u) << lineas[0];
    EXPECT_NE(lineas[0].find("1 de 1"), std::string::npos) << lineas[0];
    EXPECT_EQ(lineas[1], "Listado de Notas");
    // The first two lines are the page heading and the title; what follows is a description and
    // its text for each note.
    EXPECT_EQ(Textos(lineas.begin() + 2, lineas.end()), c.esperadas);
    EXPECT_EQ(dic::ModoListado.Get(), "A");
  }
}

TEST_F(NotasListadoTest, ANumberNoNoteHasPrintsWritesAndMailsNothing) {
  // With an address configured, an empty Correos() after mode "M" can't be put down to there being
  // nobody to write to.
  rt::IniFile(dic::ArchivoINISistema.Get())
      .Update("General", "MailContador", "contador@estudio.com.ar");
  for (const char* modo : {"P", "M"}) {
    SCOPED_TRACE(modo);
    EXPECT_EQ(Listar(99, modo), rt::ResponseCancelled);
    EXPECT_FALSE(std::filesystem::exists(Pdf()));
  }
  EXPECT_TRUE(Correos().empty());
}

TEST_F(NotasListadoTest, ALongTextFlowsOverLinesAndPages) {
  std::string texto;
  for (int i = 1; i <= 120; ++i) texto += "Renglón " + std::to_string(i) + "\n";
  Nota(4, "Larga", texto);
  ASSERT_EQ(Listar(4, "P"), rt::ResponseCompleted);
  Textos lineas = Lineas();
  // Whole lines are compared, so "Renglón 10" or "Renglón 100" can't pass for "Renglón 1". Finding
  // the first and the last line shows that neither end of the text was cut.
  EXPECT_NE(std::find(lineas.begin(), lineas.end(), "Renglón 1"), lineas.end());
  EXPECT_NE(std::find(lineas.begin(), lineas.end(), "Renglón 120"), lineas.end());
  std::size_t paginas = 0;
  // The title is printed again at the top of each page, so lines that begin with it count the
  // pages. Only a minimum is checked, which leaves fonts and margins free to change.
  for (const std::string& l : lineas)
    if (l.find("Listado de Notas") == 0) ++paginas;
  EXPECT_GE(paginas, 2u);
}

}  // namespace
}  // namespace merix::agenda
