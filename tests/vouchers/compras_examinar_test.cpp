// The purchase browse: all suppliers or one through the drop combo, the guard of "&Modificar"
// and "&Borrar" by the voucher's edit flag, its amount and the user's level, every column offered
// to the find window and the text at the end of a search.
#include <gtest/gtest.h>

#include <algorithm>

#include "dictionary/globales.h"
#include "runtime/core/text.h"
#include "shell/services/vs_find.h"
#include "tests/support/list_texts.h"
#include "tests/vouchers/compras_fixture.h"

namespace merix::vouchers {
namespace {

using dictionary::ComprasRecord;
using Textos = std::vector<std::string>;

// Each test starts with three vouchers, all with edit flag 0 and amount 0: 7 of supplier 1, 8 of
// supplier 2 and 9 with supplier 0, that is, none. The tests count on this order in the list, with
// 7 in row 1.
class ExaminarComprasTest : public ComprasTest {
 protected:
  void SetUp() override {
    ComprasTest::SetUp();
    Agregar(7, 1, "Primera", "0");
    Agregar(8, 2, "Segunda", "0");
    Agregar(9, 0, "Sin proveedor", "0");
  }
  // Compra() gives a running code, so it is overwritten here with `codigo`, which the tests look
  // up in the list; `codigo` is also the voucher number. `monto` must be a valid decimal, since
  // the parse result is used unchecked.
  void Agregar(std::uint32_t codigo, std::uint32_t proveedor, const char* descripcion,
               const char* monto, std::uint8_t en_edicion = 0) {
    ComprasRecord c = Compra(proveedor, "A", 1, codigo);
    c.Cod_Compra = codigo;
    c.Descripcion = descripcion;
    c.Monto = *core::Decimal::Parse(monto);
    c.EnEdicion = en_edicion;
    AgregarCompra(c);
  }
  // Columns count from 0, so 12 is the thirteenth, "Descripcion". Blanks are trimmed so that the
  // texts compare equal to plain literals.
  Textos Descripciones(int w) {
    Textos t;
    for (const std::string& s : Columna(w, 12)) t.emplace_back(core::TrimBlanks(s));
    return t;
  }
};

TEST_F(ExaminarComprasTest, TheBoxAndTheComboChooseTheSupplier) {
  int w = Examinar();
  ASSERT_NE(w, 0);
  EXPECT_EQ(Descripciones(w), (Textos{"Primera", "Segunda", "Sin proveedor"}));
  EXPECT_FALSE(ui_.Enabled(w, "?PRO:NOMBRE_PROVEEDOR"));
  ui_.Press(w, "?LOC:TODOSLOSPROVEEDORES");  // no supplier chosen yet: vouchers without one
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(ui_.Enabled(w, "?PRO:NOMBRE_PROVEEDOR"));
  EXPECT_EQ(Descripciones(w), (Textos{"Sin proveedor"}));
  ui_.Choose(w, "?PRO:NOMBRE_PROVEEDOR", "Bulonera Oeste");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Descripciones(w), (Textos{"Segunda"}));
  // Ticking the box again lifts the supplier filter although the combo still has a supplier
  // chosen.
  ui_.Press(w, "?LOC:TODOSLOSPROVEEDORES");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_FALSE(ui_.Enabled(w, "?PRO:NOMBRE_PROVEEDOR"));
  EXPECT_EQ(Descripciones(w).size(), 3u);
  Cerrar(w);
}

TEST_F(ExaminarComprasTest, TheEditButtonsFollowTheGuardTheAmountAndTheLevel) {
  struct Caso {
    const char* monto;
    std::uint8_t en_edicion;  // set with no station holding it: refused as held
    std::uint8_t nivel;
    bool modificar;  // shown and enabled
    bool borrar;
  };
  // The first case allows everything; the next three change one condition each (amount, level,
  // flag) and the last combines all three.
  const Caso casos[] = {
      {"0", 0, 9, true, true},   {"10", 0, 9, true, false},  {"0", 0, 5, true, false},
      {"0", 1, 9, false, false}, {"10", 1, 5, false, false},
  };
  std::uint32_t codigo = 20;
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.monto) + " " + std::to_string(k.en_edicion) + " " +
                 std::to_string(k.nivel));
    dictionary::UsuarioActual.Set({1, "Ana", k.nivel});
    // Codes run from 21 to 25 and the rows of earlier cases stay, so the row is searched by its
    // code in column 3.
    Agregar(++codigo, 1, "Guardada", k.monto, k.en_edicion);
    int w = Examinar();
    ASSERT_NE(w, 0);
    Textos codigos = Columna(w, 3);
    auto fila = std::find(codigos.begin(), codigos.end(), std::to_string(codigo));
    ASSERT_NE(fila, codigos.end());
    // PickRow counts rows from 1 and the iterator distance from 0: a code found at index 3 is row
    // 4.
    ui_.PickRow(w, "?List", static_cast<int>(fila - codigos.begin()) + 1);
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(!ui_.Control(w, "?CHANGE").hidden, k.modificar);
    EXPECT_EQ(ui_.Enabled(w, "?CHANGE"), k.modificar);
    // "?DELETE" is hidden only along with "?CHANGE", by the flag. An amount of 10 or level 5
    // leaves it shown but disabled, hence `modificar` here and `borrar` below.
    EXPECT_EQ(!ui_.Control(w, "?DELETE").hidden, k.modificar);
    EXPECT_EQ(ui_.Enabled(w, "?DELETE"), k.borrar);
    ui_.PickRow(w, "?List", 1);  // a free voucher with no amount gives both back
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_TRUE(ui_.Enabled(w, "?CHANGE"));
    // Row 1 has no amount and is free, so only the level still decides: enabled at 9, disabled at
    // 5.
    EXPECT_EQ(ui_.Enabled(w, "?DELETE"), k.nivel == 9);
    Cerrar(w);
  }
}

TEST_F(ExaminarComprasTest, FindOffersEveryColumnAndSaysWhenThereAreNoMore) {
  int w = Examinar();
  ASSERT_NE(w, 0);
  ui_.PickRow(w, "?List", 1);
  ui_.Key(w, rt::key::CtrlB);
  int f = Ventana(services::kTituloBusqueda);
  ASSERT_NE(f, 0);
  EXPECT_EQ(testing::ColumnTexts(ui_.Control(f, "?SEARCHFIELDS"), 0),
            (Textos{"Fecha", "F. Contab.", "En Edicion", "Cod.", "Tipo", "T", "L", "Nro.",
                    "Proveedor", "Monto", "Vto.", "Orden Compra", "Descripcion"}));
  // Row 13 of the field list, counted from 1, is "Descripcion".
  ui_.PickRow(f, "?SEARCHFIELDS", 13);
  ui_.Type(f, "?SEARCHVALUE", "Segunda");
  ASSERT_TRUE(ui_.Settle(f));
  ui_.Press(f, "?FIND");
  ASSERT_TRUE(ui_.WaitClosed(f));
  ASSERT_TRUE(ui_.Settle(w));
  // F3 repeats the search. Only voucher 8 holds "Segunda", so there is no further match and the
  // message appears.
  ui_.Key(w, rt::key::F3);
  ASSERT_TRUE(ui_.Settle(w));
  auto m = Mostrados();
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m.back().caption, "Buscar");
  EXPECT_EQ(m.back().text, "No hay mas ocurrencias.");
  Cerrar(w);
}

}  // namespace
}  // namespace merix::vouchers
