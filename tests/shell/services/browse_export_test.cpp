// A browse's export and list report: what the export window receives (every row of the filtered
// view, read a page at a time, while the list shows one page), the parameter entries and the
// identity of the saved lists; the list report's filter and order; and the notices while neither
// window is there.
#include "shell/services/browse_export.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "dictionary/globales.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/data/transaction.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "tests/shell/services/examinar_fixture.h"

namespace merix::services {
namespace {

// The tests register their own handler under kVentanaExportar, so it receives the request that
// "?EXPEXPORTAR" puts together in the browse.
class BrowseExportTest : public ExaminarTest {
 protected:
  // The handlers capture locals of the test body by reference, and those are gone by now, so the
  // name must not stay registered. The test of the notice also relies on finding no handler left
  // by an earlier test.
  void TearDown() override {
    rt::UnregisterProcedure(kVentanaExportar);
    ExaminarTest::TearDown();
  }
  // `n` members in one transaction; every third inactive, all in province 1.
  void Socios(int n) {
    // The rows are written on a thread of their own, which ends its table context and connection
    // itself. The join means they are committed before the browse opens.
    std::thread([&] {
      dictionary::TableAccess& t = dictionary::Access(SociosDecl());
      ASSERT_TRUE(t.Open());
      rt::Transaction tx;
      ASSERT_TRUE(tx.Started());
      for (int i = 1; i <= n; ++i) {
        SocioRecord& r = t.Buffer<SocioRecord>();
        // The buffer is reused from row to row, so it is cleared first and no field of the
        // previous member carries over.
        r = SocioRecord();
        r.Codigo = static_cast<std::uint32_t>(i);
        char name[32];
        // Padding to four digits makes name order the same as code order, up to 9999; the tests
        // compare these names as strings.
        std::snprintf(name, sizeof name, "Socio %04d", i);
        r.Nombre = name;
        r.Cod_Provincia = 1;
        // With n = 1000 this makes 333 inactive and leaves 667 active; with n = 450 it leaves 300.
        r.Inactivo = i % 3 == 0;
        ASSERT_TRUE(t.File().Add());
      }
      ASSERT_TRUE(tx.Commit());
      t.Close();
      rt::EndThreadContext();
      rt::CloseThreadConnection();
    }).join();
  }
};

TEST_F(BrowseExportTest, TheExportWindowGetsEveryRowOfTheFilteredViewAPageAtATime) {
  AgregarProvincia(1, "Chaco");
  Socios(1000);
  dictionary::CarpetaExportados.Set("/tmp/exportados-prueba");
  // The handler copies what it sees in here, and the test checks it once the browse has settled.
  struct Visto {
    int rows = 0, inactivos = 0;
    std::string first, last, estado_last, provincia_last, hidden_last;
    std::vector<std::string> params;
    std::vector<ExportHeader> headers;
    ExportIdentity identity;
    std::string title, folder;
    std::size_t list_rows = 0;
  } visto;
  // Compared again inside the handler: preparing an export to another folder must not change the
  // process's current directory.
  std::string before = std::filesystem::current_path().string();
  rt::RegisterProcedure(kVentanaExportar, [&](const rt::ProcedureArgs&) {
    ExportRequest* r = ExportacionEnCurso();
    EXPECT_NE(r, nullptr);
    if (!r) return std::string();
    BrowseRow row;
    while (r->rows->Next(row)) {
      // Field counts columns from 1 while the headers vector counts from 0, so column 2 here is
      // headers[1], "Nombre". Column 5 has no header, yet its value can still be read.
      if (visto.rows == 0) visto.first = r->rows->Field(row, 2);
      ++visto.rows;
      visto.last = r->rows->Field(row, 2);
      visto.estado_last = r->rows->Field(row, 4);
      visto.provincia_last = r->rows->Field(row, 3);
      visto.hidden_last = r->rows->Field(row, 5);
    }
    visto.params = r->parameters;
    visto.headers = r->headers;
    visto.identity = r->identity;
    visto.title = r->title;
    visto.folder = r->folder;
    EXPECT_EQ(std::filesystem::current_path().string(), before);
    return std::string();
  });
  int w = Abrir("ExaminarSociosPrueba", kTituloExaminarSocios);
  // Taken before the export starts, to compare with the list afterwards: reading the whole view
  // must not alter the page on show.
  visto.list_rows = ui_.Control(w, "?List").rows.size();
  ui_.Press(w, "?EXPEXPORTAR");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(visto.list_rows, 4u);  // one page
  EXPECT_EQ(ui_.Control(w, "?List").rows.size(), 4u);
  EXPECT_EQ(visto.rows, 667);  // the active ones, in name order
  EXPECT_EQ(visto.first, "Socio 0001");
  // 1000 is not a multiple of 3, so the last member is active and closes the name order.
  EXPECT_EQ(visto.last, "Socio 1000");
  EXPECT_EQ(visto.estado_last, "Vigente");  // the computed column, filled as the list fills it
  EXPECT_EQ(visto.provincia_last, "Chaco");
  EXPECT_EQ(visto.hidden_last, "0");
  ASSERT_EQ(visto.params.size(), 23u);
  EXPECT_EQ(visto.params[0], "1,2,3,4,");
  EXPECT_EQ(visto.params[3], "/tmp/exportados-prueba");
  EXPECT_EQ(visto.params[7], "HTML|EXCEL|WORD|ASCII|XML|PRT|");
  EXPECT_EQ(visto.params[9], " 0");
  EXPECT_EQ(visto.folder, "/tmp/exportados-prueba");
  EXPECT_EQ(visto.identity.procedure, "ExaminarSociosPrueba12");
  EXPECT_EQ(visto.identity.app, "MERIX");
  EXPECT_EQ(visto.title, kTituloExaminarSocios);
  ASSERT_EQ(visto.headers.size(), 4u);
  EXPECT_EQ(visto.headers[1].nombre, "Nombre");
  EXPECT_EQ(visto.headers[1].longitud, 40);
  EXPECT_EQ(visto.headers[0].pict, "@n6");
  ui_.Press(w, "?CLOSE");
  ASSERT_TRUE(ui_.WaitClosed(w));
}

// The export reads on past the last row of each page: when another workstation deletes that row
// meanwhile, the rows after it are still written, each once.
TEST_F(BrowseExportTest, ARowDeletedWhileTheExportReadsCostsNoOtherRow) {
  AgregarProvincia(1, "Chaco");
  Socios(450);  // 300 active ones
  std::vector<std::string> nombres;
  rt::RegisterProcedure(kVentanaExportar, [&](const rt::ProcedureArgs&) {
    ExportRequest* r = ExportacionEnCurso();
    BrowseRow row;
    // With no request in progress the loop does not run, and the count of names below fails the
    // test.
    while (r && r->rows->Next(row)) {
      nombres.push_back(r->rows->Field(row, 2));
      // True once only, so a single row is deleted. Two of every three members are active, so the
      // 200th name is "Socio 0299"; substr(6) drops "Socio " and leaves code 299.
      if (nombres.size() != 200) continue;  // the last row of the first page read
      std::uint32_t codigo = static_cast<std::uint32_t>(std::stoul(nombres.back().substr(6)));
      // A separate thread with its own context and connection plays the other workstation. Joining
      // it here completes the deletion before the next call to Next.
      std::thread([codigo] {
        dictionary::TableAccess& t = dictionary::Access(SociosDecl());
        ASSERT_TRUE(t.Open());
        // The code goes into the buffer first because Get looks the record up by it; Delete then
        // removes the record just read.
        t.Buffer<SocioRecord>().Codigo = codigo;
        ASSERT_TRUE(t.File().Get(0));
        ASSERT_TRUE(t.File().Delete());
        t.Close();
        rt::EndThreadContext();
        rt::CloseThreadConnection();
      }).join();
    }
    return std::string();
  });
  int w = Abrir("ExaminarSociosPrueba", kTituloExaminarSocios);
  ui_.Press(w, "?EXPEXPORTAR");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(w, "?CLOSE");
  ASSERT_TRUE(ui_.WaitClosed(w));
  // Still 300, because the deleted row had already been read when it was removed.
  ASSERT_EQ(nombres.size(), 300u);
  // Strictly ascending names rule out a repeated row as well as a wrong order; together with the
  // count, that leaves none missing.
  for (std::size_t i = 1; i < nombres.size(); ++i) EXPECT_LT(nombres[i - 1], nombres[i]);
}

TEST_F(BrowseExportTest, WithoutTheExportWindowANoticeSaysSo) {
  AgregarProvincia(1, "Chaco");
  int w = Abrir("ExaminarProvincia", kTituloExaminarProvincias);
  ui_.AnswerPopup(4);  // Agregar, Modificar, Borrar, (a line), Exportar
  ui_.RightClickRow(w, "?List", 1);
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(w, "?CLOSE");
  ASSERT_TRUE(ui_.WaitClosed(w));
  ASSERT_EQ(Mostrados().size(), 1u);
  EXPECT_EQ(Mostrados()[0].text, "La exportación no está disponible en esta versión.");
}

// The wait window shows, with the wait cursor, while the request is put together, and is gone
// before the export window opens over the browse.
TEST_F(BrowseExportTest, TheWaitWindowShowsWhileTheExportIsPrepared) {
  AgregarProvincia(1, "Chaco");
  AgregarProvincia(2, "Salta");
  // espera_abierta starts as true, so the check below passes only if the handler really looked and
  // found the window gone.
  bool espera_abierta = true, llamada = false;
  rt::RegisterProcedure(kVentanaExportar, [&](const rt::ProcedureArgs&) {
    llamada = true;
    // A zero timeout asks whether the window is open at this moment, without waiting for one to
    // appear.
    espera_abierta = ui_.WaitWindow("Exportando", std::chrono::milliseconds(0)) != 0;
    return std::string();
  });
  int w = Abrir("ExaminarProvincia", kTituloExaminarProvincias);
  ASSERT_NE(w, 0);
  ui_.Press(w, "?EXPEXPORTAR");
  ASSERT_TRUE(ui_.Settle(w));
  ASSERT_TRUE(llamada);
  EXPECT_FALSE(espera_abierta);
  int espera = 0;
  // The wait window has closed by now, so it is searched for by id among the ten that follow the
  // browse's own. An id that was never used throws logic_error and is skipped; a closed window can
  // still be queried.
  for (int id = w + 1; id <= w + 10 && !espera; ++id) {
    try {
      if (ui_.Window(id).title == "Exportando") espera = id;
    } catch (const std::logic_error&) {
    }
  }
  ASSERT_NE(espera, 0) << "no wait window was shown";
  EXPECT_FALSE(ui_.IsOpen(espera));
  EXPECT_GE(ui_.BusyFlushes(espera), 1);
  EXPECT_EQ(ui_.Text(espera, "?Preparando"), "Preparando datos para Exportacion");
  EXPECT_EQ(ui_.Text(espera, "?Aguarde"), "Aguarde un instante por Favor...");
  ui_.Press(w, "?CLOSE");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EXPECT_TRUE(Mostrados().empty());
}

TEST_F(BrowseExportTest, TheListReportGetsTheViewsFilterAndOrder) {
  AgregarProvincia(1, "Chaco");
  AgregarSocio(1, "Pérez", 1);
  std::string filtro, orden, argumento;
  // The report gets the filter and order through the dictionary's globals, and the order a second
  // time as its first argument.
  rt::RegisterProcedure("ListadoSociosPrueba", [&](const rt::ProcedureArgs& args) {
    filtro = dictionary::FiltroListado();
    orden = dictionary::OrdenListado();
    argumento = args.empty() ? "" : args[0];
    return std::string();
  });
  int w = Abrir("ExaminarSociosPrueba", kTituloExaminarSocios);
  // The second tab changes the order to the member's code, which is what the report must receive
  // instead of the name order.
  ui_.PickTab(w, "?CurrentTab", 2);
  ui_.Key(w, rt::key::F4);
  int f = Ventana(kTituloBusqueda);
  ui_.PickRow(f, "?SEARCHFIELDS", 2);
  ui_.Type(f, "?SEARCHVALUE", "pé");
  ui_.Press(f, "?FINDNEXT");
  ASSERT_TRUE(ui_.WaitClosed(f));
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(w, "?Listado");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(w, "?CLOSE");
  ASSERT_TRUE(ui_.WaitClosed(w));
  // The browse's procedure has to finish before the handler is unregistered and the strings it
  // fills are read.
  EsperarFin();
  // TearDown does not cover this name, and the handler refers to locals of this test.
  rt::UnregisterProcedure("ListadoSociosPrueba");
  // The browse's own condition and the search are each put in parentheses and joined with AND; the
  // typed "pé" becomes the pattern '*pé*', matching anywhere in the name.
  EXPECT_EQ(filtro, "(SOC:Inactivo = 0) AND (MATCH(SOC:Nombre,'*pé*',17))");
  EXPECT_EQ(orden, "+SOC:Codigo");
  EXPECT_EQ(argumento, "+SOC:Codigo");
}

}  // namespace
}  // namespace merix::services
