// The printed lists of the customers, the suppliers, the notes and the topics read back word by
// word from their PDFs, on records that fill every field with the widest value the list prints:
// no two words of a line overlap or touch, and each value comes out as a word of its own (a text
// may be cut at its box's edge).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <atomic>
#include <filesystem>
#include <functional>

#include "agenda/agenda.h"
#include "agenda/notas_temas.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "masters/maestros.h"
#include "runtime/core/date.h"
#include "runtime/threads/procedures.h"
#include "shell/services/report_frame.h"
#include "tests/masters/maestros_fixture.h"
#include "tests/support/pdf_words.h"

namespace merix::agenda {
namespace {

namespace dic = dictionary;

std::string Letras(char c, std::size_t n) {
  return std::string(n, c);
}

class InformesDisenoTest : public masters::MaestrosTest {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_agenda";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  void SetUp() override {
    MaestrosTest::SetUp();
    std::filesystem::create_directories(Datos() / "PDF");
    dic::ArchivoINISistema.Set((Datos() / "sistema.ini").string());
    dic::NombreEmpresa.Set(Letras('W', 80));
    AgregarLocalidad(9400, Letras('W', 50).c_str(), "23");
    dic::ClientesRecord c;
    c.Cod_Cliente = 1;
    c.Nombre_Cliente = Letras('W', 40);
    c.Domicilio_Cliente = Letras('M', 40);
    c.COD_POSTAL = 9400;
    c.Telefono1_Cliente = Letras('W', 20);
    c.CUIT_CLIENTE = 99999999999.0;
    c.ORDENAMIENTO = Letras('W', 40);
    Agregar(dic::ClientesDecl(), c);
    dic::ProveedoresRecord p;
    p.Cod_Proveedor = 1;
    p.Nombre_Proveedor = Letras('W', 60);
    p.Domicilio_Proveedor = Letras('M', 60);
    p.COD_POSTAL = 9400;
    p.Telefono1_Proveedor = Letras('W', 20);
    Agregar(dic::ProveedoresDecl(), p);
    dic::NotasRecord n;
    n.CODIGOINTERNO = 1;
    n.DESCRIPCION = Letras('W', 60);
    n.Nota = Letras('M', 200) + " " + Letras('W', 30);
    Agregar(dic::NotasDecl(), n);
    dic::TemasRecord t;
    t.NROINTERNOTEMA = 1;
    t.Fecha = core::Date(12, 28, 2025);
    t.Hora = 23 * 360000 + 59 * 6000 + 59 * 100 + 1;
    t.Asunto = Letras('W', 120);
    t.Notas = Letras('M', 100) + " " + Letras('W', 30);
    Agregar(dic::TemasDecl(), t);
  }
  void TearDown() override {
    rt::UnregisterProcedure("Informe");
    MaestrosTest::TearDown();
  }
  // Runs `informe` to a PDF on a thread of its own, as a browse's thread runs it; its answer.
  int Correr(std::function<void()> informe) {
    dic::ModoListado.Set("P");
    dic::FiltroListado().clear();
    std::atomic<int> respuesta{-1};
    rt::RegisterProcedure("Informe", [&](const rt::ProcedureArgs&) {
      informe();
      respuesta = dic::RespuestaGlobal();
      return std::string();
    });
    rt::StartProcedure("Informe");
    EXPECT_TRUE(rt::WaitForProcedureThreads(std::chrono::seconds(60)));
    rt::UnregisterProcedure("Informe");
    return respuesta;
  }
};

struct Caso {
  const char* titulo;  // the PDF's name
  std::function<void()> informe;
  std::vector<testing::PrintedWord> palabras;
};

TEST_F(InformesDisenoTest, NoWordsOverlapOrAreGluedWithTheWidestValues) {
  const testing::PrintedWord empresa{Letras('W', 80), true};
  const Caso casos[] = {
      {"Listado de Clientes",
       [] { masters::Listado_Clientes("+CLI:Nombre_Cliente"); },
       {empresa,
        {Letras('W', 40), true},
        {Letras('M', 40), true},
        {Letras('W', 50), true},
        {"99-99999999-9"},
        {"Cantidad"},
        {"Registros:"},
        {"Pag.:"}}},
      {"Listado de Proveedores",
       [] { masters::Listado_Proveedores(); },
       {empresa, {Letras('W', 60), true}, {Letras('M', 60), true}, {Letras('W', 50), true}}},
      {"Listado de Notas",
       [] { ListadoDeNotas(0); },
       {empresa, {"Pag."}, {"Listado"}, {"Notas"}, {Letras('W', 60), true}, {Letras('W', 30)}}},
      {"Listado de Temas",
       [] { ReporteTemasFiltrado(); },
       {empresa,
        {"Pag.:"},
        {"Fecha:"},
        {"28/12/2025"},
        {"Hora:"},
        {"Asunto:"},
        {Letras('W', 120), true},
        {Letras('W', 30)}}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.titulo);
    ASSERT_EQ(Correr(caso.informe), rt::ResponseCompleted);
    testing::ExpectCleanLayout(
        std::filesystem::path(rt::DataFolderText()) / "PDF" / (std::string(caso.titulo) + ".PDF"),
        caso.palabras, caso.titulo);
  }
}

}  // namespace
}  // namespace merix::agenda
