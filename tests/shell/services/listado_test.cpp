// The report frame over a list of provinces (page header with page-of-pages, one line per
// province, a closing count), started on a procedure thread of its own with the browse's filter
// in FiltroListado(): modes and destinations, mail by name, PDF names, display strings, and the
// real output read back with pdfinfo and pdftotext.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "dictionary/archivos_maestros.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/report/preview.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"
#include "runtime/ui/procedure_window.h"
#include "shell/services/report_frame.h"
#include "shell/services/textos_listado.h"
#include "shell/services/ventana_parametros_listado.h"
#include "tests/dictionary/carpeta_temporal.h"
#include "tests/shell/services/listado_provincias.h"
#include "tests/support/report_hold.h"

namespace merix::services {
namespace {

namespace dic = dictionary;
namespace rep = rt::report;
using dic::ProvinciasRecord;

using testing::Retencion;

// Fixture in which the test thread plays the user through ui_ while the report runs on a procedure
// thread. Message boxes go to a hook that records their text and answers from a queue, so a test
// queues its answers and sets the mode before it starts the report.
class ListadoTest : public testing::CarpetaTemporal {
 protected:
  static void SetUpTestSuite() {
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does;
    // hence the statics. Only one application object may exist in a process, so an existing one is
    // reused.
    static int argc = 1;
    static char name[] = "test_shell_services";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  void SetUp() override {
    CarpetaTemporal::SetUp();
    dic::InstallThreadSetup();
    std::filesystem::create_directories(Datos() / "PDF");
    dic::ArchivoINISistema.Set((Datos() / "plovix.ini").string());
    // May be called from a report's thread, so both containers are touched under the lock. Answers
    // are used up in order and 1 is given once none is left: after Responder({1, 3}) the replies
    // are 1, 3, 1, 1.
    rt::SetMessageHook([this](const rt::MessageArgs& a) {
      std::lock_guard lock(mutex_);
      mensajes_.push_back(a.text);
      unsigned r = 1;
      if (!respuestas_.empty()) r = respuestas_.front(), respuestas_.pop_front();
      return r;
    });
  }
  void TearDown() override {
    // The threads must be over first: the hook and the registered procedures refer to this
    // fixture, which goes away after the test.
    EXPECT_TRUE(rt::WaitForProcedureThreads(std::chrono::seconds(20)));
    rt::SetMessageHook(nullptr);
    for (const char* p : {"ListadoPrueba", "ListadoUno", "ListadoDos"}) rt::UnregisterProcedure(p);
    rt::UnregisterProcedure(kProcedimientoMail);
    rt::ForgetPrinter();
    CarpetaTemporal::TearDown();
  }

  // Provinces `desde` .. `desde` + n - 1, named "Provincia <code>".
  void Provincias(int n, int desde = 1) {
    // The records are added on a short-lived thread that closes its own table, context and
    // connection, in that order. The join makes the records present on return and keeps the
    // captured locals alive. With n = 0 none is added.
    std::thread([&] {
      dic::TableAccess& t = dic::Access(dic::ProvinciasDecl());
      EXPECT_TRUE(t.Open());
      for (int i = desde; i < desde + n; ++i) {
        t.Buffer<ProvinciasRecord>().Cod_Provincia = static_cast<std::int16_t>(i);
        t.Buffer<ProvinciasRecord>().Provincia = "Provincia " + std::to_string(i);
        EXPECT_TRUE(t.File().Add());
      }
      t.Close();
      rt::EndThreadContext();
      rt::CloseThreadConnection();
    }).join();
  }

  // Starts the report on its own thread with `filtro`, as the browse does; `retencion` holds it
  // at the records the test chose.
  void Iniciar(std::string filtro = {}, Retencion* retencion = nullptr,
               ReportDecl decl = ListadoProvincias()) {
    Iniciar("ListadoPrueba", respuesta_, filtro, retencion, std::move(decl));
  }
  void Iniciar(const std::string& nombre, std::atomic<int>& respuesta, std::string filtro,
               Retencion* retencion, ReportDecl decl = ListadoProvincias()) {
    // Reset before the thread starts, so a result left by an earlier run can't be taken for this
    // one's.
    respuesta = -1;
    if (retencion) decl.hold = retencion->Gancho();
    // The result is captured by reference and written from the report's thread, so the caller's
    // atomic must outlive the run. Filter and declaration are copied.
    rt::RegisterProcedure(nombre, [&respuesta, filtro, decl](const rt::ProcedureArgs&) {
      dic::FiltroListado() = filtro;
      respuesta = EjecutarListado(decl, "+PRV:Provincia");
      return std::string();
    });
    rt::StartProcedure(nombre);
  }
  // Polls for up to 30 seconds (3000 waits of 10 ms) for one report's result. Unlike Esperar() it
  // doesn't need the other reports to have ended, so it serves while a second one is still in its
  // preview.
  static bool EsperarRespuesta(const std::atomic<int>& respuesta) {
    for (int i = 0; i < 3000 && respuesta == -1; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return respuesta != -1;
  }
  // Waits for the end of all procedure threads, then gives respuesta_. For a report started with
  // an atomic of its own, the value returned says nothing about that run.
  int Esperar() {
    EXPECT_TRUE(rt::WaitForProcedureThreads(std::chrono::seconds(20)));
    return respuesta_;
  }
  void Responder(std::vector<unsigned> r) {
    std::lock_guard lock(mutex_);
    respuestas_.assign(r.begin(), r.end());
  }
  std::vector<std::string> Mensajes() {
    std::lock_guard lock(mutex_);
    return mensajes_;
  }
  std::filesystem::path Pdf() const { return Datos() / "PDF" / "Listado de Provincias.PDF"; }

  // Returns what the command writes to its standard output, or an empty text if it can't be
  // started. Callers put paths in single quotes because the PDF's name has blanks in it.
  static std::string Ejecutar(const std::string& comando) {
    std::string out;
    if (FILE* f = ::popen(comando.c_str(), "r")) {
      char buf[4096];
      while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
      ::pclose(f);
    }
    return out;
  }
  // Reads the number after "Pages:" (6 characters; atoi skips the blanks that follow), so "Pages:
  // 4" gives 4. A file that pdfinfo can't read yields no such line and gives -1.
  static int Paginas(const std::filesystem::path& pdf) {
    std::string info = Ejecutar("pdfinfo '" + pdf.string() + "'");
    auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
  }

  rt::HeadlessDriver ui_;
  // -1 means no result yet. Atomic because the report's thread writes it while the test thread
  // polls.
  std::atomic<int> respuesta_{-1};
  // Guards respuestas_ and mensajes_.
  std::mutex mutex_;
  std::deque<unsigned> respuestas_;
  std::vector<std::string> mensajes_;
};

// Modes "A" and "N" open the preview, "P" and "M" write the PDF; after each completed run the mode
// must be back at "A".
TEST_F(ListadoTest, EachModeReachesItsDestinationAndResetsTheMode) {
  Provincias(5);
  rt::IniFile(dic::ArchivoINISistema.Get()).Update("General", "MailContador", "a@b.com.ar");
  struct Caso {
    const char* modo;
    bool preview, pdf;
  };
  for (Caso c : {Caso{"A", true, false}, Caso{"N", true, false}, Caso{"P", false, true},
                 Caso{"M", false, true}}) {
    SCOPED_TRACE(c.modo);
    std::filesystem::remove(Pdf());
    dic::ModoListado.Set(c.modo);
    Iniciar();
    if (c.preview) {
      int w = ui_.WaitWindow(std::string(rep::kPreviewTitle) + " - Listado de Provincias");
      ASSERT_NE(w, 0);
      ASSERT_TRUE(ui_.Settle(w));
      EXPECT_EQ(ui_.Control(w, "?Pagina").page, 1);
      EXPECT_EQ(ui_.Control(w, "?Pagina").zoom, 100);
      // Closing the preview still counts as a completed run; leaving it with ?Cancelar doesn't.
      ui_.Press(w, "?Cerrar");
    }
    EXPECT_EQ(Esperar(), rt::ResponseCompleted);
    EXPECT_EQ(std::filesystem::exists(Pdf()), c.pdf);
    EXPECT_EQ(dic::ModoListado.Get(), "A");
  }
  // Without the mail window, "M" says where the PDF is.
  auto m = Mensajes();
  ASSERT_FALSE(m.empty());
  EXPECT_NE(m.back().find("Listado de Provincias.PDF"), std::string::npos) << m.back();
}

TEST_F(ListadoTest, TheMailWindowReceivesItsSixArgumentsByName) {
  Provincias(3);
  rt::IniFile(dic::ArchivoINISistema.Get())
      .Update("General", "MailContador", "contador@estudio.com.ar");
  // Filled during the run and read only after Esperar() has seen the report's thread end, so it
  // needs no lock.
  std::vector<rt::ProcedureArgs> llamadas;
  rt::RegisterProcedure(kProcedimientoMail, [&](const rt::ProcedureArgs& a) {
    llamadas.push_back(a);
    return std::string();
  });
  dic::ModoListado.Set("M");
  Iniciar();
  EXPECT_EQ(Esperar(), 1);
  ASSERT_EQ(llamadas.size(), 1u);
  EXPECT_EQ(llamadas[0], (rt::ProcedureArgs{"contador@estudio.com.ar", "", "Listado de Provincias",
                                            Pdf().string(), kMensajeMailListado, "1"}));
  EXPECT_TRUE(std::filesystem::exists(Pdf()));

  // An empty address: the PDF, no mail.
  rt::IniFile(dic::ArchivoINISistema.Get()).Update("General", "MailContador", "");
  dic::ModoListado.Set("M");
  Iniciar();
  EXPECT_EQ(Esperar(), 1);
  EXPECT_EQ(llamadas.size(), 1u);
}

TEST_F(ListadoTest, AnEmptyViewOrABadFilterChangesNothing) {
  Provincias(3);
  // A marker in the PDF's place: if a refused run touched the file, its text would differ.
  testing::WriteFile(Pdf(), "el del mes pasado");
  // The test adds only codes 1 to 3, so the first filter is valid but lets nothing through; the
  // second names a field the table lacks.
  for (const char* filtro : {"PRV:Cod_Provincia > 50", "PRV:NoExiste = 1"}) {
    SCOPED_TRACE(filtro);
    dic::ModoListado.Set("P");
    Iniciar(filtro);
    EXPECT_EQ(Esperar(), rt::ResponseCancelled);
    EXPECT_EQ(dic::ModoListado.Get(), "P");
    EXPECT_EQ(testing::ReadFile(Pdf()), "el del mes pasado");
  }
  auto m = Mensajes();
  // Two runs but one message: only the filter that can't be used is reported, and the message
  // quotes it.
  ASSERT_EQ(m.size(), 1u) << "the empty view says nothing";
  EXPECT_NE(m[0].find("PRV:NoExiste = 1"), std::string::npos) << m[0];
}

TEST_F(ListadoTest, NinetyNineProvincesToPdf) {
  Provincias(99);
  dic::ModoListado.Set("P");
  Iniciar();
  EXPECT_EQ(Esperar(), 1);
  int paginas = Paginas(Pdf());
  EXPECT_GE(paginas, 3);
  std::string meta = Ejecutar("pdfinfo -meta '" + Pdf().string() + "'");
  EXPECT_NE(meta.find("<xmp:CreatorTool>MERIX</xmp:CreatorTool>"), std::string::npos) << meta;
  EXPECT_NE(meta.find("<pdf:Producer>Listado_Provincias</pdf:Producer>"), std::string::npos);
  EXPECT_NE(meta.find("Listado_Provincias</rdf:li>"), std::string::npos) << "the subject";
  std::string info = Ejecutar("pdfinfo '" + Pdf().string() + "'");
  // The search starts at "Creator:", so an earlier MERIX doesn't count; if "Creator:" is missing
  // the start is npos, nothing is found and the check fails.
  EXPECT_NE(info.find("MERIX", info.find("Creator:")), std::string::npos) << info;
  std::string texto = Ejecutar("pdftotext -layout '" + Pdf().string() + "' -");
  // One blank between words, whatever room the layout left.
  for (std::size_t at; (at = texto.find("  ")) != std::string::npos;) texto.erase(at, 1);
  // The header must carry the real page total after "de", with no "?PP?" left in the text.
  EXPECT_EQ(texto.find("?PP?"), std::string::npos);
  EXPECT_NE(texto.find("de " + std::to_string(paginas)), std::string::npos);
  int lineas = 0;
  // The line end or blank after the number keeps "Provincia 1" from being found in "Provincia 10".
  for (int i = 1; i <= 99; ++i)
    if (texto.find("Provincia " + std::to_string(i) + "\n") != std::string::npos ||
        texto.find("Provincia " + std::to_string(i) + " ") != std::string::npos)
      ++lineas;
  EXPECT_EQ(lineas, 99);
  EXPECT_NE(texto.find("Provincias: 99"), std::string::npos) << "the count equals the lines";
}

TEST_F(ListadoTest, PreviewPrintsTheChosenPagesWithTheirCopies) {
  Provincias(99);
  dic::ModoListado.Set("A");
  auto salida = Carpeta() / "impreso.pdf";
  // Pages 2 to 3 in 2 copies: 2 x 2 = 4 pages in the file. The answer is queued before the report
  // starts, so it is ready when ?Imprimir is pressed.
  ui_.AnswerPrintDialog(2, 3, 2, salida.string());
  Iniciar();
  int w = ui_.WaitWindow(std::string(rep::kPreviewTitle) + " - Listado de Provincias");
  ASSERT_NE(w, 0);
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(w, "?Siguiente");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Control(w, "?Pagina").page, 2);
  ui_.Press(w, "?Imprimir");
  // Printing ends the preview too, so the run completes without ?Cerrar.
  EXPECT_EQ(Esperar(), 1);
  EXPECT_EQ(Paginas(salida), 4);
  EXPECT_EQ(dic::ModoListado.Get(), "A");
}

// The preview prints to the printer set up last (here its printing to a PDF file); a list report
// of the reference tables forgets that printer when it ends, the other reports keep it.
TEST_F(ListadoTest, PreviewPrintsToThePrinterSetUpAndAListReportForgetsItAtItsEnd) {
  Provincias(3);
  struct Caso {
    const char* procedimiento;
    bool olvida;
  };
  for (Caso c : {Caso{"ListadoUno", true}, Caso{"ListadoDos", false}}) {
    SCOPED_TRACE(c.procedimiento);
    dic::ModoListado.Set("A");
    auto salida = Carpeta() / (std::string(c.procedimiento) + ".pdf");
    ui_.AnswerPrinterSetup({"", salida.string()});
    ASSERT_TRUE(rt::SetUpPrinter(0));
    ui_.AnswerPrintDialog(1, 0, 1, "");  // printed where the dialog opened
    ReportDecl d = ListadoProvincias();
    d.forget_printer = c.olvida;
    std::atomic<int> respuesta{-1};
    Iniciar(c.procedimiento, respuesta, {}, nullptr, d);
    int w = ui_.WaitWindow(std::string(rep::kPreviewTitle) + " - Listado de Provincias");
    ASSERT_NE(w, 0);
    ASSERT_TRUE(ui_.Settle(w));
    ui_.Press(w, "?Imprimir");
    // The result is stored after EjecutarListado() returns, so by then a report that forgets its
    // printer has done so. Waiting also keeps the local atomic in scope until it has been written.
    ASSERT_TRUE(EsperarRespuesta(respuesta));
    EXPECT_EQ(respuesta.load(), 1);
    EXPECT_EQ(Paginas(salida), 1);
    const rt::Printer queda = c.olvida ? rt::Printer{} : rt::Printer{"", salida.string()};
    EXPECT_EQ(rt::ChosenPrinter(), queda);
  }
}

TEST_F(ListadoTest, CancelBeforeTheFirstPageAsksOnceAndChangesNothing) {
  Provincias(99);
  testing::WriteFile(Pdf(), "el del mes pasado");
  dic::ModoListado.Set("P");
  Responder({1});
  // Holds the run at record 1, before a page exists. Esc is sent while it is held and only then is
  // it released; the other way round the run could finish before the key arrived.
  Retencion r({1});
  Iniciar({}, &r);
  ASSERT_TRUE(r.Llego(1));
  int w = ui_.WaitWindow("Generating Report");
  ASSERT_NE(w, 0);
  ui_.Key(w, rt::key::Esc);
  r.Soltar();
  EXPECT_EQ(Esperar(), rt::ResponseCancelled);
  auto m = Mensajes();
  ASSERT_EQ(m.size(), 1u) << "no pages yet: no question about them";
  EXPECT_EQ(m[0], TextosListadoActuales().CancelAreYouSureText);
  EXPECT_EQ(dic::ModoListado.Get(), "P");
  EXPECT_EQ(testing::ReadFile(Pdf()), "el del mes pasado") << "last month's file is kept";
}

// Esc (or the cancel button) before record 60 of 99, with page 1 done and page 2 under way.
TEST_F(ListadoTest, CancelAfterAPageAsksTwiceAndDeliversThePagesSoFarOnYes) {
  Provincias(99);
  struct Caso {
    const char* nombre;
    std::vector<unsigned> respuestas;  // 1 yes, 2 no, 3 ignore
    bool boton;                        // the cancel button instead of Esc
    int preguntas, respuesta, lineas;  // the lines in the PDF; 0: no PDF written
  };
  // The run is held before record 60, so stopping there delivers 59 lines. The first answer says
  // whether to cancel at all; the second decides between the pages so far, nothing, or going on to
  // 99.
  for (const Caso& c : {
           Caso{"yes, yes: the pages so far", {1, 1}, false, 2, 1, 59},
           Caso{"yes, ignore: goes on", {1, 3}, true, 2, 1, 99},
           Caso{"yes, no: nothing", {1, 2}, false, 2, 2, 0},
           // The run completes although the last key pressed was Esc: it still delivers.
           Caso{"no: goes on", {2}, false, 1, 1, 99},
       }) {
    SCOPED_TRACE(c.nombre);
    testing::WriteFile(Pdf(), "el del mes pasado");
    {
      // The cases share one fixture, so the earlier case's messages would spoil the count below.
      std::lock_guard lock(mutex_);
      mensajes_.clear();
    }
    dic::ModoListado.Set("P");
    Responder(c.respuestas);
    Retencion r({60});
    Iniciar({}, &r);
    ASSERT_TRUE(r.Llego(60));
    int w = ui_.WaitWindow("Generating Report");
    ASSERT_NE(w, 0);
    if (c.boton)
      ui_.Press(w, "?PROGRESS:CANCEL");
    else
      ui_.Key(w, rt::key::Esc);
    r.Soltar();
    EXPECT_EQ(Esperar(), c.respuesta);
    auto m = Mensajes();
    ASSERT_EQ(m.size(), static_cast<std::size_t>(c.preguntas));
    if (c.preguntas == 2) {
      EXPECT_EQ(m[1], TextosListadoActuales().CancelPrvwPartialText);
    }
    EXPECT_EQ(dic::ModoListado.Get(), c.respuesta == 1 ? "A" : "P");
    if (c.lineas == 0) {
      EXPECT_EQ(testing::ReadFile(Pdf()), "el del mes pasado");
      continue;
    }
    std::string texto = Ejecutar("pdftotext -layout '" + Pdf().string() + "' -");
    for (std::size_t at; (at = texto.find("  ")) != std::string::npos;) texto.erase(at, 1);
    // Read in order of name, so the lines are counted rather than looked up by number.
    int lineas = 0;
    for (int i = 1; i <= 99; ++i)
      if (texto.find("Provincia " + std::to_string(i) + "\n") != std::string::npos ||
          texto.find("Provincia " + std::to_string(i) + " ") != std::string::npos)
        ++lineas;
    EXPECT_EQ(lineas, c.lineas);
    // The closing count follows the lines delivered: 59 after a stop, not the 99 in the table.
    EXPECT_NE(texto.find("Provincias: " + std::to_string(c.lineas)), std::string::npos) << texto;
    EXPECT_EQ(texto.find("?PP?"), std::string::npos);
  }
}

TEST_F(ListadoTest, TwoReportsOnTwoThreadsKeepTheirOwnDestinations) {
  Provincias(40);
  // The first, to a PDF, is held at its first record while the second starts for the preview.
  dic::ModoListado.Set("P");
  Retencion r({1});
  std::atomic<int> uno{-1}, dos{-1};
  Iniciar("ListadoUno", uno, {}, &r);
  ASSERT_TRUE(r.Llego(1));
  // The mode is one value shared by both reports; the first, already held, must go on with the "P"
  // it started with.
  dic::ModoListado.Set("A");
  Iniciar("ListadoDos", dos, {}, nullptr);
  int p = ui_.WaitWindow(std::string(rep::kPreviewTitle) + " - Listado de Provincias");
  ASSERT_NE(p, 0);
  // The first goes on to its PDF and resets the mode while the second's preview is open.
  r.Soltar();
  ASSERT_TRUE(EsperarRespuesta(uno));
  EXPECT_EQ(uno, rt::ResponseCompleted);
  EXPECT_EQ(Paginas(Pdf()), 2);
  EXPECT_EQ(dic::ModoListado.Get(), "A");
  ASSERT_TRUE(ui_.IsOpen(p)) << "the second run is still in its preview";
  ASSERT_TRUE(ui_.Settle(p));
  ui_.Press(p, "?Cerrar");
  // Both threads must be over before uno and dos, which they write by reference, go out of scope.
  Esperar();
  EXPECT_EQ(dos, rt::ResponseCompleted);
}

// Provinces added after the count, before the view is read: the percentage stops at 100, and
// with none counted it does not divide by zero.
TEST_F(ListadoTest, ThePercentageStopsAt100WhenRecordsAreAddedAfterTheCount) {
  // Rows stay between rounds, so hay numbers the new ones. Round 1: 0 counted, codes 1 to 3 added,
  // total 3. Round 2: codes 4 and 5 make 5 counted, codes 6 to 10 follow, total 10.
  int hay = 0;
  // Provinces added before the run (counted) and after the count.
  for (auto [antes, despues] : {std::pair{0, 3}, {2, 5}}) {
    SCOPED_TRACE(hay + antes);
    Provincias(antes, hay + 1);
    int contadas = hay + antes, total = contadas + despues;
    hay = total;
    dic::ModoListado.Set("P");
    // Hold 0 comes after the count and before the first read, the moment to add rows the count
    // missed. The other two are the last record but one and the last.
    Retencion r({0, total - 1, total});
    Iniciar({}, &r);
    ASSERT_TRUE(r.Llego(0));
    Provincias(despues, contadas + 1);
    r.Soltar();
    ASSERT_TRUE(r.Llego(total - 1));
    r.Soltar();  // the window shows what the records before this one gave
    ASSERT_TRUE(r.Llego(total));
    int w = ui_.WaitWindow("Generating Report");
    ASSERT_NE(w, 0);
    // In round 2, nine records read of five counted would be 180 without the limit; in round 1 the
    // count is 0.
    EXPECT_EQ(ui_.Control(w, "?PROGRESS:THERMOMETER").progress, 100);
    EXPECT_EQ(ui_.Value(w, "?PROGRESS:PCTTEXT"), "100% Completed");
    r.Soltar();
    EXPECT_EQ(Esperar(), rt::ResponseCompleted);
    std::string texto = Ejecutar("pdftotext -layout '" + Pdf().string() + "' -");
    for (std::size_t at; (at = texto.find("  ")) != std::string::npos;) texto.erase(at, 1);
    EXPECT_NE(texto.find("Provincias: " + std::to_string(total)), std::string::npos) << texto;
  }
}

// The VAT books' run window: a parameter field, and the start button that starts, pauses and
// resumes the run.
TEST_F(ListadoTest, TheStartButtonStartsPausesAndResumesTheRun) {
  Provincias(99);
  dic::ModoListado.Set("P");
  long primera = 1;
  ReportDecl d = ListadoProvincias();
  d.start_pause = true;
  // Adds the page number entry to the run window and binds it to primera, so what the user types
  // is there when the start callback reads it.
  d.fields = [&primera](rt::Window& w) {
    int prompt = w.Add(rt::ControlType::Prompt, "?Prompt:NumeroInicial", "Nro. de la 1º página:");
    int entrada = w.Add(rt::ControlType::Entry, "?NUMEROINICIAL");
    w.Bind(entrada, primera, "@n6");
    w.Control(prompt).x = 6, w.Control(prompt).y = 6, w.Control(prompt).width = 70;
    w.Control(prompt).height = 10;
    w.Control(entrada).x = 80, w.Control(entrada).y = 4, w.Control(entrada).width = 40;
    w.Control(entrada).height = 12;
    return 18;
  };
  d.start = [&primera](ReportRun& run) { run.SetFirstPage(static_cast<int>(primera)); };
  Retencion r({0, 30});
  Iniciar({}, &r, d);
  int w = ui_.WaitWindow("Generating Report");
  ASSERT_NE(w, 0);
  // Idle with nothing read: a started run would be held before its first read.
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Text(w, "?PAUSE"), "Comenzar");
  EXPECT_EQ(ui_.Value(w, "?PROGRESS:PCTTEXT"), "  0% Completed");
  ui_.Type(w, "?NUMEROINICIAL", "7");
  ui_.Press(w, "?PAUSE");
  ASSERT_TRUE(r.Llego(0));
  r.Soltar();
  ASSERT_TRUE(r.Llego(30));
  // Pressed while the run is held before record 30, so it pauses with exactly 29 records read: 29
  // of 99 is 29.3 percent, shown as 29.
  ui_.Press(w, "?PAUSE");
  r.Soltar();
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Text(w, "?PAUSE"), "Continuar");
  EXPECT_EQ(ui_.Control(w, "?PROGRESS:THERMOMETER").progress, 29) << "paused after 29 of 99";
  ui_.Press(w, "?PAUSE");
  EXPECT_EQ(Esperar(), rt::ResponseCompleted);
  std::string texto = Ejecutar("pdftotext -layout '" + Pdf().string() + "' -");
  for (std::size_t at; (at = texto.find("  ")) != std::string::npos;) texto.erase(at, 1);
  // The 99 lines take three pages, numbered from the 7 typed above, so there is a page 9 and no
  // page 1.
  EXPECT_NE(texto.find("Pag.: 7 "), std::string::npos) << texto;
  EXPECT_NE(texto.find("Pag.: 9 "), std::string::npos);
  EXPECT_EQ(texto.find("Pag.: 1 "), std::string::npos);
  EXPECT_NE(texto.find("Provincias: 99"), std::string::npos) << "the pause lost no record";
}

TEST_F(ListadoTest, PdfNames) {
  dic::CarpetaDatosLocales.Set((Carpeta() / "local").string());
  std::filesystem::create_directories(Carpeta() / "local");
  // The outer blanks and the comma are dropped from the title.
  EXPECT_EQ(NombrePDF("  Libro de IVA, Ventas "),
            rt::DataFolderText() + "/PDF/Libro de IVA Ventas.PDF");
  rt::DefaultIni().Update("Espera", "PDFLocal", "1");
  EXPECT_EQ(NombrePDF("Listado"), (Carpeta() / "local" / "PDF" / "Listado.PDF").string());
  // Only "local" was created above, so its PDF folder is made by NombrePDF().
  EXPECT_TRUE(std::filesystem::is_directory(Carpeta() / "local" / "PDF"));
  // Put back so that later readers of the default INI don't get the local folder.
  rt::DefaultIni().Update("Espera", "PDFLocal", "0");
}

TEST_F(ListadoTest, AnUnwritableFolderIsRefusedWithoutMailOrReset) {
  Provincias(3);
  // Without its folder the PDF can't be written, which must end as a cancelled run with the mode
  // kept and one message that names the file.
  std::filesystem::remove_all(Datos() / "PDF");
  dic::ModoListado.Set("P");
  Iniciar();
  EXPECT_EQ(Esperar(), rt::ResponseCancelled);
  EXPECT_EQ(dic::ModoListado.Get(), "P");
  auto m = Mensajes();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_NE(m[0].find("Listado de Provincias.PDF"), std::string::npos) << m[0];
}

TEST_F(ListadoTest, DisplayStrings) {
  LoadReportDisplayStrings("Pregunta", "Titulo", "Usuario", "RPTPREV.INI");
  TextosListado t = TextosListadoActuales();
  EXPECT_EQ(t.ProgWinTitlePrvw, "Generating Report");
  EXPECT_EQ(t.AskPrvwDialogText, "Pregunta");
  EXPECT_EQ(t.ProgWinUsrText, "Usuario");
  EXPECT_EQ(t.ButtonYesNoIgnore, "&Yes|&No|&Ignore");
  // "Generando " is 10 characters, so 53 of the 80 x's fit in the 63 kept.
  rt::IniFile("RPTPREV.INI")
      .Update("DISPLAY STRINGS 2.0", "ProgWinTitlePrvw", "Generando " + std::string(80, 'x'));
  // Goes to the default INI: the load that names RPTPREV.INI must not see it, and the load with a
  // blank name must.
  rt::DefaultIni().Update("DISPLAY STRINGS 2.0", "ButtonYesNo", "&Sí|&No");
  LoadReportDisplayStrings("", "", "", "RPTPREV.INI");
  t = TextosListadoActuales();
  EXPECT_EQ(t.ProgWinTitlePrvw, "Generando " + std::string(53, 'x')) << "cut to 63 characters";
  EXPECT_EQ(t.ButtonYesNo, "&Yes|&No");
  LoadReportDisplayStrings("", "", "", "  ");
  EXPECT_EQ(TextosListadoActuales().ButtonYesNo, "&Sí|&No") << "a blank name reads the default INI";
}

TEST_F(ListadoTest, ParametersWindowDestinations) {
  // "A" and "N" both give "N". "X" gives an empty text: that mode has no destination until its
  // window has been answered.
  for (auto [modo, destino] : {std::pair{"A", "N"}, {"N", "N"}, {"P", "P"}, {"M", "M"}, {"X", ""}})
    EXPECT_EQ(DestinoSinVentana(modo, "N"), destino) << modo;
}

TEST_F(ListadoTest, ModeXShowsTheWindowAndOkWithoutAChoicePrintsAsNormal) {
  Provincias(2);
  dic::ModoListado.Set("X");
  Iniciar();
  int w = ui_.WaitWindow(kTituloParametrosListado);
  ASSERT_NE(w, 0);
  ASSERT_TRUE(ui_.Settle(w));
  // The mail group's fields take input only while "Mail" is chosen.
  for (auto [radio, mail] : {std::pair{"?Mail", true}, {"?Normal", false}}) {
    // ?Normal comes last, so it is the choice in force when OK is pressed.
    ui_.Press(w, radio);
    ASSERT_TRUE(ui_.Settle(w));
    for (const char* campo : {"?GLO:MAILLISTADO", "?GLO:NOMBREPDF", "?GLO:TEXTOMAIL"})
      EXPECT_EQ(ui_.Enabled(w, campo), mail) << radio << " " << campo;
  }
  ui_.Press(w, "?OK");
  int p = ui_.WaitWindow(std::string(rep::kPreviewTitle) + " - Listado de Provincias");
  ASSERT_NE(p, 0);
  ASSERT_TRUE(ui_.Settle(p));
  ui_.Press(p, "?Cancelar");
  EXPECT_EQ(Esperar(), rt::ResponseCancelled) << "cancel in the preview is no completed run";
  EXPECT_EQ(dic::ModoListado.Get(), "X");
}

}  // namespace
}  // namespace merix::services
