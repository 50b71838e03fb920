// The sales browse on the headless back end: the colours, icons and customer texts of each kind
// of row, the active-only box and the customer combo, a find and a narrowing on the computed
// customer column, the guard of "&Modificar" and "&Borrar", and the cancelled-voucher window on a
// thread of its own while the browse stays live.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "dictionary/globales.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "shell/services/vs_find.h"
#include "tests/runtime/export/readers.h"
#include "tests/shell/services/exportacion_directa.h"
#include "tests/support/list_texts.h"
#include "tests/vouchers/ventas_fixture.h"
#include "vouchers/ventas.h"

namespace merix::vouchers {
namespace {

using dictionary::VentasRecord;
using Textos = std::vector<std::string>;

constexpr int kColCliente = 4, kColP = 5, kColDescripcion = 7;

// A voucher of today, its number its code, with what the row shows.
struct Fila {
  const char* descripcion;
  std::uint16_t cliente = kInscripto;
  std::uint8_t cerrado = 0;
  std::uint8_t en_edicion = 0;
  std::uint8_t excede = 0, autorizado = 0;
  std::uint8_t presupuesto = 0;
  const char* total = "0";
  std::uint8_t inactivo = 0;
};

class ExaminarVentasTest : public VentasTest {
 protected:
  std::uint32_t Agregar(const Fila& f) {
    VentasRecord v;
    v.Cod_CpteVenta = ++codigo_;
    v.Fecha = core::Today();
    v.TipoComprobante = f.presupuesto ? "PR" : "FC";
    v.LetraComprobante = "A";
    v.NroComprobante = 100000000.0 + codigo_;
    v.Cod_Cliente = f.cliente;
    v.Descripcion = f.descripcion;
    v.ComprobanteCerrado = f.cerrado;
    v.Inactivo = f.inactivo;
    v.EnEdicion = f.en_edicion;
    v.ExcedeSaldo = f.excede;
    v.ExcesoSaldoAutorizado = f.autorizado;
    v.Presupuesto = f.presupuesto;
    v.MontoTotal = *core::Decimal::Parse(f.total);
    return AgregarVenta(v);
  }
  Textos Descripciones(int w) { return Columna(w, kColDescripcion); }
  // The row whose description is `d`, from 1; 0 when the list does not show it.
  int FilaDe(int w, const std::string& d) {
    Textos t = Descripciones(w);
    auto it = std::find(t.begin(), t.end(), d);
    return it == t.end() ? 0 : static_cast<int>(it - t.begin()) + 1;
  }
  void Buscar(const char* boton, int campo, const std::string& valor) {
    int f = Ventana(services::kTituloBusqueda);
    ASSERT_NE(f, 0);
    if (campo) ui_.PickRow(f, "?SEARCHFIELDS", campo);
    if (!valor.empty()) ui_.Type(f, "?SEARCHVALUE", valor);
    ASSERT_TRUE(ui_.Settle(f));
    ui_.Press(f, boton);
    ASSERT_TRUE(ui_.WaitClosed(f));
  }

  std::uint32_t codigo_ = 0;
};

TEST_F(ExaminarVentasTest, EachKindOfRowHasItsColoursIconAndCustomerText) {
  using rt::CellColors;
  constexpr rt::Color N = rt::kNoColor;
  const CellColors normal{};
  const CellColors azul{16711680, N, 16776960, N};
  const CellColors amarilla{N, 65535, N, 255};
  const CellColors roja{255, N, 65535, N};
  struct Caso {
    Fila fila;
    CellColors tipo_letra, numero, cliente;
    int icono;
    const char* nombre;
  };
  const Caso casos[] = {
      {{"Abierta"}, normal, normal, normal, 1, "Gómez Beto"},
      {{"Cerrada", kInscripto, 1, 0, 0, 0, 0, "0", 1}, azul, azul, normal, 1, "Gómez Beto"},
      {{"Cerrada en edición", kInscripto, 1, 1, 0, 0, 0, "0", 1},
       azul,
       azul,
       normal,
       1,
       "Gómez Beto"},
      {{"En edición", kConsumidor, 0, 1}, normal, amarilla, normal, 1, "Pérez Dario"},
      {{"Excede", kMoroso, 0, 0, 1, 0}, normal, normal, roja, 1, "Moroso Mario"},
      {{"Autorizada", kMoroso, 0, 0, 1, 1}, normal, normal, normal, 1, "Moroso Mario"},
      {{"Presupuesto", kInscripto, 0, 0, 0, 0, 1}, normal, normal, normal, 2, "Gómez Beto"},
      {{"Anulada", 0, 1, 0, 0, 0, 0, "0", 1}, azul, azul, normal, 1, "Comprobante Anulado"},
  };
  for (const Caso& c : casos) Agregar(c.fila);
  int w = Examinar();
  ASSERT_NE(w, 0);
  EXPECT_EQ(ui_.Control(w, "?List").choices, (Textos{"~BoxOff.ico", "~BoxOn.ico"}));
  ui_.Press(w, "?SOLOACTIVOS");  // the closed vouchers are inactive
  ASSERT_TRUE(ui_.Settle(w));
  rt::ControlState lista = ui_.Control(w, "?List");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.fila.descripcion);
    int n = FilaDe(w, c.fila.descripcion);
    ASSERT_NE(n, 0);
    const rt::ListRow& r = lista.rows[static_cast<std::size_t>(n) - 1];
    EXPECT_EQ(r[1].colors, c.tipo_letra);
    EXPECT_EQ(r[2].colors, c.tipo_letra);
    EXPECT_EQ(r[3].colors, c.numero);
    EXPECT_EQ(r[kColCliente].colors, c.cliente);
    EXPECT_EQ(r[kColP].icon, c.icono);
    EXPECT_EQ(core::TrimBlanks(r[kColCliente].text), c.nombre);
    for (const rt::ListCell& cell : r) EXPECT_EQ(cell.tip, "");
  }
  Cerrar(w);
}

// The export names its columns by the row's fields, each column's tip among them: every format
// holds the row as the list shows it (spreadsheets with the date and the plain numbers as such).
TEST_F(ExaminarVentasTest, EveryExportFormatHoldsTheRowAsTheListShowsIt) {
  VentasRecord v;
  v.Cod_CpteVenta = 1;
  v.Fecha = core::Date(3, 5, 2025);
  v.TipoComprobante = "NC";
  v.LetraComprobante = "A";
  v.NroComprobante = 300004567;
  v.Cod_Cliente = kInscripto;
  v.MontoTotal = *core::Decimal::Parse("-1234.56");
  v.Descripcion = "Nota de crédito ñ";
  v.ComprobanteCerrado = 1;  // its type, letter and number in colour
  v.ExcedeSaldo = 1;         // and the customer's name
  AgregarVenta(v);
  dictionary::CarpetaExportados.Set((Datos() / "Exportados").string());
  using services::Salida;
  services::RegistrarExportacionDirecta(
      {Salida::kTexto, Salida::kHtml, Salida::kExcel, Salida::kOds, Salida::kWord, Salida::kXml});
  int w = Examinar();
  ASSERT_NE(w, 0);
  const rt::ControlState lista = ui_.Control(w, "?List");
  ASSERT_FALSE(lista.rows.empty());
  Textos fila;
  for (const rt::ListCell& c : lista.rows[0]) fila.emplace_back(core::TrimBlanks(c.text));
  EXPECT_EQ(fila, (Textos{"05/03/2025", "NC", "A", "0003-00004567", "Gómez Beto", "0", "-$1,234.56",
                          "Nota de crédito ñ", "0", "1"}));
  ui_.Press(w, "?EXPEXPORTAR");
  ASSERT_TRUE(ui_.Settle(w));
  Cerrar(w);
  rt::UnregisterProcedure(services::kVentanaExportar);

  const std::string texto =
      R"(["05/03/2025", "NC", "A", "0003-00004567", "Gómez Beto", "0", "-$1,234.56", )"
      R"("Nota de crédito ñ", "0", "1"])";
  const std::string planilla =
      R"(["d:2025-03-05", "NC", "A", "0003-00004567", "Gómez Beto", "n:0.00", "n:-1234.56", )"
      R"("Nota de crédito ñ", "n:0.00", "n:1.00"])";
  struct Caso {
    const char* formato;
    const std::string& fila;
  } casos[] = {{"txt", texto},  {"html", texto},    {"xml", texto},
               {"docx", texto}, {"xlsx", planilla}, {"ods", planilla}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.formato);
    rt::exports::testing::ProgramRun leido = rt::exports::testing::ReadBack(
        c.formato, Datos() / "Exportados" / (std::string("ExaminarVentas5.") + c.formato));
    ASSERT_EQ(leido.status, 0) << leido.err;
    std::size_t desde = leido.out.find('\n') + 1;
    EXPECT_EQ(leido.out.substr(desde, leido.out.find('\n', desde) - desde), c.fila) << leido.out;
  }
}

TEST_F(ExaminarVentasTest, TheBoxesAndTheComboChooseTheVouchers) {
  Agregar({"Gómez activa"});
  Agregar({"Gómez cerrada", kInscripto, 1, 0, 0, 0, 0, "0", 1});
  Agregar({"Pérez activa", kConsumidor});
  Agregar({"Anulada", 0, 1, 0, 0, 0, 0, "0", 1});
  Agregar({"Sin cliente activa", 0});
  int w = Examinar();
  ASSERT_NE(w, 0);
  auto ordenadas = [&] {
    Textos t = Descripciones(w);
    std::sort(t.begin(), t.end());
    return t;
  };
  EXPECT_EQ(ordenadas(), (Textos{"Gómez activa", "Pérez activa", "Sin cliente activa"}));
  EXPECT_FALSE(ui_.Enabled(w, "?CLI:NOMBRE_CLIENTE"));
  ui_.Press(w, "?SOLOACTIVOS");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ordenadas().size(), 5u);
  ui_.Press(w, "?TODOSLOSCLIENTES");  // no customer chosen yet: the vouchers without one
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(ui_.Enabled(w, "?CLI:NOMBRE_CLIENTE"));
  EXPECT_EQ(ordenadas(), (Textos{"Anulada", "Sin cliente activa"}));
  ui_.Choose(w, "?CLI:NOMBRE_CLIENTE", "Gómez Beto");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ordenadas(), (Textos{"Gómez activa", "Gómez cerrada"}));
  ui_.Press(w, "?SOLOACTIVOS");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ordenadas(), (Textos{"Gómez activa"}));
  ui_.Press(w, "?TODOSLOSCLIENTES");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_FALSE(ui_.Enabled(w, "?CLI:NOMBRE_CLIENTE"));
  EXPECT_EQ(ordenadas().size(), 3u);
  Cerrar(w);
}

// The customer's name is not a field of the voucher: the find and the narrowing read the column
// the row hook computes, "Comprobante Anulado" included.
TEST_F(ExaminarVentasTest, FindAndNarrowReadTheComputedCustomerColumn) {
  Agregar({"Primera de Pérez", kConsumidor});
  Agregar({"De Gómez"});
  Agregar({"Segunda de Pérez", kConsumidor});
  Agregar({"Sin cliente", 0});
  int w = Examinar();
  ASSERT_NE(w, 0);
  ASSERT_EQ(Descripciones(w).size(), 4u);
  ui_.PickRow(w, "?List", 1);
  ui_.Key(w, rt::key::CtrlB);
  int f = Ventana(services::kTituloBusqueda);
  ASSERT_NE(f, 0);
  EXPECT_EQ(testing::ColumnTexts(ui_.Control(f, "?SEARCHFIELDS"), 0),
            (Textos{"Fecha", "Cliente", "P", "Total", "Descripcion", "En Edicion", "Cod."}));
  Buscar("?FIND", 2, "pérez");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(testing::SelectedText(ui_.Control(w, "?List"), kColDescripcion), "Primera de Pérez");
  ui_.Key(w, rt::key::F3);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(testing::SelectedText(ui_.Control(w, "?List"), kColDescripcion), "Segunda de Pérez");
  ui_.Key(w, rt::key::F3);
  ASSERT_TRUE(ui_.Settle(w));
  ASSERT_FALSE(Mostrados().empty());
  EXPECT_EQ(Mostrados().back().text, "No hay más ocurrencias.");
  // F4 keeps only the rows whose computed name matches.
  ui_.Key(w, rt::key::F4);
  Buscar("?FINDNEXT", 2, "anulado");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Descripciones(w), (Textos{"Sin cliente"}));
  Cerrar(w);
}

TEST_F(ExaminarVentasTest, TheEditButtonsFollowTheGuardTheTotalTheCustomerAndTheLevel) {
  struct Caso {
    const char* nombre;
    const char* total;
    std::uint16_t cliente;
    std::uint8_t en_edicion;  // set with no station holding it: refused as held
    std::uint8_t nivel;
    bool modificar;  // shown and enabled
    bool borrar;
  };
  const Caso casos[] = {
      {"libre", "0", kInscripto, 0, 9, true, true},
      {"con total", "10", kInscripto, 0, 9, true, false},
      {"total negativo", "-5", kInscripto, 0, 9, true, false},
      {"sin cliente", "0", 0, 0, 9, true, false},
      {"nivel 5", "0", kInscripto, 0, 5, true, false},
      {"en edición", "0", kInscripto, 1, 9, false, false},
  };
  Agregar({"Referencia"});  // a free voucher with no total, first in the list
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    dictionary::UsuarioActual.Set({7, "Ana Operadora", k.nivel});
    Fila f{k.nombre, k.cliente, 0, k.en_edicion};
    f.total = k.total;
    Agregar(f);
    int w = Examinar();
    ASSERT_NE(w, 0);
    int n = FilaDe(w, k.nombre);
    ASSERT_NE(n, 0);
    ui_.PickRow(w, "?List", n);
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(!ui_.Control(w, "?CHANGE").hidden, k.modificar);
    EXPECT_EQ(ui_.Enabled(w, "?CHANGE"), k.modificar);
    EXPECT_EQ(!ui_.Control(w, "?DELETE").hidden, k.modificar);
    EXPECT_EQ(ui_.Enabled(w, "?DELETE"), k.borrar);
    ui_.PickRow(w, "?List", FilaDe(w, "Referencia"));  // gives both back
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_TRUE(ui_.Enabled(w, "?CHANGE"));
    EXPECT_EQ(ui_.Enabled(w, "?DELETE"), k.nivel == 9);
    Cerrar(w);
  }
}

// "Cargar Cpte. Anulado" opens its window on a thread of its own: the browse answers meanwhile,
// and lists the cancelled voucher once it is reloaded after the save.
TEST_F(ExaminarVentasTest, TheCancelledVoucherWindowRunsBesideALiveBrowse) {
  Agregar({"Gómez activa"});
  Agregar({"Gómez cerrada", kInscripto, 1, 0, 0, 0, 0, "0", 1});
  int w = Examinar();
  ASSERT_NE(w, 0);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Text(w, "?BUTTON9"), "Cargar Cpte. Anulado");
  ui_.Press(w, "?BUTTON9");
  int a = Ventana(kTituloCpteAnulado);
  ASSERT_NE(a, 0);
  // The browse is live while the other window waits.
  ui_.Press(w, "?SOLOACTIVOS");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Descripciones(w).size(), 2u);
  EXPECT_TRUE(ui_.IsOpen(a));
  ui_.Type(a, "?Fecha", core::FormatPicture(core::PictureValue(core::Date(5, 3, 2024)), "@d17"));
  ui_.Choose(a, "?Tipo", "FC");
  ui_.Choose(a, "?Letra", "B");
  ui_.Type(a, "?Numero", "0001-00000077");
  ASSERT_TRUE(ui_.Settle(a));
  ui_.Press(a, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(a));
  ui_.Press(w, "?TODOSLOSCLIENTES");  // reloads: the vouchers without a customer
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Columna(w, kColCliente), (Textos{"Comprobante Anulado"}));
  EXPECT_EQ(Columna(w, 3), (Textos{"0001-00000077"}));
  Cerrar(w);
}

}  // namespace
}  // namespace merix::vouchers
