// The browse export's print read back word by word from its PDF, with the columns of the program's
// widest browses filled with their widest values: no two words of a line overlap or touch, every
// number, date and total prints whole, and a text is at most cut at its column's edge.
#include "shell/services/listado_exportacion.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "runtime/report/output.h"
#include "tests/support/pdf_words.h"
#include "tests/support/temporary_folders.h"

namespace merix::services {
namespace {

namespace rp = rt::report;

std::string Repetida(char c, std::size_t n) {
  return std::string(n, c);
}

struct CasoListaExportada {
  const char* titulo;
  std::vector<ColumnaImpresa> columnas;  // widths as the browse's list gives them, halved
  std::vector<std::string> fila;         // the widest value of each column
  std::vector<testing::PrintedWord> palabras;
};

TEST(ListadoExportacionTest, NoWordsOverlapOrAreGluedWithTheWidestValues) {
  static int argc = 1;
  static char name[] = "test_shell_services";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  testing::TemporaryFolders carpetas;
  const std::string monto = "$-999.999.999,99";  // as the list shows it, 16 characters
  const CasoListaExportada casos[] = {
      {"Examinando Compras",
       {{"Fecha", "@d17", 24},
        {"F. Contab.", "@d17", 24},
        {"En Edicion", "@n3", 0},
        {"Cod.", "@n13", 14},
        {"Tipo", "@s1", 9},
        {"T", "@s2", 6},
        {"L", "@s1", 5},
        {"Nro.", "@P####-########P", 24},
        {"Proveedor", "@s60", 69},
        {"Monto", "@N$(15.2)", 30, true},
        {"Vto.", "@d17", 24},
        {"Orden Compra", "@n3", 0},
        {"Descripcion", "@s120", 240}},
       {"28/12/2025", "28/12/2025", "999", "9999999999999", "W", "WW", "M", "9999-99999999",
        Repetida('W', 60), monto, "28/12/2025", "999", Repetida('M', 120)},
       {{"28/12/2025"},
        {"999"},
        {"9999999999999"},
        {"9999-99999999"},
        {Repetida('W', 60), true},
        {monto},
        {Repetida('M', 120), true},
        {"Proveedor"},
        {"Monto"}}},
      {"Examinando Clientes",
       {{"Cod.", "@n6", 12},
        {"Nombre", "@s40", 89},
        {"Domicilio", "@s40", 54},
        {"Localidad", "@s50", 45},
        {"Telefono", "@s20", 30},
        {"Inactivo", "@n1", 0, true}},
       {"999999", Repetida('W', 40), Repetida('M', 40), Repetida('W', 50), Repetida('W', 20), "1"},
       {{"999999"},
        {Repetida('W', 40), true},
        {Repetida('M', 40), true},
        {Repetida('W', 50), true},
        {Repetida('W', 20), true},
        {"Domicilio"},
        {"Localidad"},
        {"3"}}},
  };
  for (const CasoListaExportada& caso : casos) {
    SCOPED_TRACE(caso.titulo);
    std::vector<std::string> fila;
    rp::Layout l = DisenoListaExportada(caso.titulo, caso.columnas, fila);
    rp::PageSpool spool;
    {
      rp::ReportEngine e(l, spool);
      for (int i = 0; i < 3; ++i) {
        fila = caso.fila;
        e.Detail();
      }
      e.Finish();
    }
    const std::filesystem::path pdf = carpetas.Data() / (std::string(caso.titulo) + ".pdf");
    ASSERT_TRUE(rp::WritePdf(spool, pdf, {caso.titulo, "", "", ""}));
    testing::ExpectCleanLayout(pdf, caso.palabras, caso.titulo);
  }
}

}  // namespace
}  // namespace merix::services
