// The find window: the find spec's tokens, the pattern and filter texts, and the window driven as a
// user drives it (preselection, the start value, the buttons, the chosen column's picture).
#include "shell/services/vs_find.h"

#include <gtest/gtest.h>

#include <mutex>

#include "runtime/core/picture.h"
#include "runtime/threads/procedures.h"
#include "tests/shell/services/formulario_fixture.h"

namespace merix::services {
namespace {

// Tokens are taken in threes: title, picture, field. Titles are cut at 32 characters, and the last
// group has only a title, so its picture and field are filled with empty texts to keep the three
// lists the same length.
TEST(VsFind, SpecTokensGoToTitlesPicturesAndFields) {
  FindColumns c = ParseFindSpec(
      "Cod.|@n6|CLI:Cod_Cliente|Nombre|@s40|CLI:Nombre_Cliente|Un título mucho más largo que "
      "treinta y dos|@s5|X:Y|Solo");
  EXPECT_EQ(c.titles, (std::vector<std::string>{"Cod.", "Nombre",
                                                "Un título mucho más largo que tr", "Solo"}));
  EXPECT_EQ(c.pictures, (std::vector<std::string>{"@n6", "@s40", "@s5", ""}));
  EXPECT_EQ(c.fields,
            (std::vector<std::string>{"CLI:Cod_Cliente", "CLI:Nombre_Cliente", "X:Y", ""}));
  EXPECT_TRUE(ParseFindSpec("").titles.empty());
}

// A text picture wraps the value in stars unless the user typed a * or ? of their own; a number
// picture adds none. Trailing blanks are dropped, an empty value stays empty, and quotes are
// doubled because the value sits inside a quoted literal: O'Hara becomes '*O''Hara*'.
TEST(VsFind, PatternsAndCriteria) {
  struct Caso {
    const char* field;
    std::string value;
    const char* picture;
    std::string criterion;
  };
  const std::string sesenta(60, 'x');
  const Caso casos[] = {
      {"CLI:Nombre_Cliente", "garcia", "@s40", "MATCH(CLI:Nombre_Cliente,'*garcia*',17)"},
      {"CLI:Nombre_Cliente", "gar*", "@s40", "MATCH(CLI:Nombre_Cliente,'gar*',17)"},
      {"CLI:Nombre_Cliente", "g?rcia  ", "@S40", "MATCH(CLI:Nombre_Cliente,'g?rcia',17)"},
      {"CLI:Cod_Cliente", "12", "@n6", "MATCH(CLI:Cod_Cliente,'12',17)"},
      {"CLI:Nombre_Cliente", "O'Hara", "@s40", "MATCH(CLI:Nombre_Cliente,'*O''Hara*',17)"},
      {"CLI:Nombre_Cliente", "", "@s40", "MATCH(CLI:Nombre_Cliente,'',17)"},
      // A full 60-character value keeps every character inside its stars.
      {"CLI:Nombre_Cliente", sesenta, "@s60", "MATCH(CLI:Nombre_Cliente,'*" + sesenta + "*',17)"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(FindCriterion(c.field, PatternValue(c.value, c.picture)), c.criterion) << c.value;
  // Only trailing blanks are cut; leading ones are kept.
  EXPECT_EQ(vsDoubleQuotes("l'a'  "), "l''a''");
  EXPECT_EQ(vsDoubleQuotes("  x"), "  x");
}

class VsFindTest : public FormularioTest {
 protected:
  struct Salida {
    std::string criterio, titulo, valor;
    // The window sets 0 or 1, so -1 left here means the procedure never delivered its results.
    int flag = -1;
  };
  // Runs the window on a procedure thread; the user's part is `drive`.
  Salida Correr(const std::string& spec, std::string titulo, std::string valor, FindStart start,
                const std::function<void(int)>& drive) {
    Salida out;
    // The lambda works on this function's locals by reference. That holds because the procedure
    // has ended and is unregistered before the function returns.
    rt::RegisterProcedure("BuscarPrueba", [&](const rt::ProcedureArgs&) {
      std::uint8_t flag = 0;
      // The title and value are passed as variables that the window may rewrite; their contents
      // after the call are what the tests compare.
      std::string criterio = vsFind(spec, titulo, valor, flag, start);
      std::lock_guard lock(mutex_);
      out = {criterio, titulo, valor, flag};
      return std::string();
    });
    rt::StartProcedure("BuscarPrueba");
    int w = Ventana(kTituloBusqueda);
    if (w) drive(w);
    // The results are stored only after vsFind returns, so they are read after this wait and not
    // right after the drive.
    EsperarFin();
    rt::UnregisterProcedure("BuscarPrueba");
    std::lock_guard lock(mutex_);
    return out;
  }
  std::mutex mutex_;
};

// Three columns of different kinds, a number, a text and a date, which are rows 1 to 3 of the
// window's list.
constexpr const char* kSpec =
    "Código|@n2_|PRV:Cod_Provincia|Provincia|@s30|PRV:Provincia|"
    "Fecha|@d6|VEN:Fecha|";

TEST_F(VsFindTest, TheButtonsAndWhatTheyWriteBack) {
  struct Caso {
    const char* titulo;  // on entry
    FindStart start;
    int fila;  // 0: keep the preselection
    const char* escrito;
    const char* boton;
    Salida esperada;
    const char* valor_al_abrir;
  };
  // An empty or unknown title selects the first column, Código, unless a row is picked.
  // "?FINDNEXT" differs from "?FIND" only in the flag, 1 instead of 0. With kLastValue nothing is
  // typed, so "antes" is searched as '*antes*'. Cancel returns an empty criterion and leaves title
  // and value as they came in, although "x" had been typed.
  const Caso casos[] = {
      {"",
       FindStart::kEmpty,
       2,
       "salta",
       "?FIND",
       {"MATCH(PRV:Provincia,'*salta*',17)", "Provincia", "salta", 0},
       ""},
      {"Provincia",
       FindStart::kEmpty,
       0,
       "sal*",
       "?FINDNEXT",
       {"MATCH(PRV:Provincia,'sal*',17)", "Provincia", "sal*", 1},
       ""},
      {"Provincia",
       FindStart::kLastValue,
       0,
       "",
       "?FIND",
       {"MATCH(PRV:Provincia,'*antes*',17)", "Provincia", "antes", 0},
       "antes"},
      {"Provincia", FindStart::kEmpty, 0, "x", "?CANCEL", {"", "Provincia", "antes", 0}, ""},
      {"Código",
       FindStart::kEmpty,
       0,
       "12",
       "?FIND",
       {"MATCH(PRV:Cod_Provincia,'12',17)", "Código", "12", 0},
       ""},
      {"No existe",
       FindStart::kEmpty,
       0,
       "a",
       "?FIND",
       {"MATCH(PRV:Cod_Provincia,'a',17)", "Código", "a", 0},
       ""},  // the entry's own picture
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.titulo) + "/" + c.escrito + "/" + c.boton);
    // Every case passes "antes" as the earlier value, so the opening text shows whether the start
    // mode used it.
    Salida s = Correr(kSpec, c.titulo, "antes", c.start, [&](int w) {
      EXPECT_EQ(ui_.Value(w, "?SEARCHVALUE"), c.valor_al_abrir);
      EXPECT_EQ(ui_.FocusName(w), "?SEARCHVALUE");
      // Row 0 and an empty text mean no action, which leaves the window's own preselection and
      // start value under test.
      if (c.fila) ui_.PickRow(w, "?SEARCHFIELDS", c.fila);
      if (*c.escrito) ui_.Type(w, "?SEARCHVALUE", c.escrito);
      ASSERT_TRUE(ui_.Settle(w));
      ui_.Press(w, c.boton);
      EXPECT_TRUE(ui_.WaitClosed(w));
    });
    EXPECT_EQ(s.criterio, c.esperada.criterio);
    EXPECT_EQ(s.titulo, c.esperada.titulo);
    EXPECT_EQ(s.valor, c.esperada.valor);
    EXPECT_EQ(s.flag, c.esperada.flag);
  }
}

// A date column chosen after the window opened reads the typed date through its own picture, so
// the filter compares the stored day number, not the typed text.
TEST_F(VsFindTest, AColumnChosenLaterReadsTheValueThroughItsPicture) {
  const std::string dia = core::DeformatPicture("05/02/24", "@d6").value->AsText();
  // If the picture returned the text unchanged, the checks below could not tell a converted date
  // from a typed one.
  ASSERT_NE(dia, "05/02/24");
  Salida s = Correr(kSpec, "", "", FindStart::kEmpty, [&](int w) {
    ui_.PickRow(w, "?SEARCHFIELDS", 3);
    ui_.Type(w, "?SEARCHVALUE", "05/02/24");
    ASSERT_TRUE(ui_.Settle(w));
    // The criterion is already complete in its control before any button is pressed, and the one
    // returned must match it.
    EXPECT_EQ(ui_.Value(w, "?MATCHCRITERIA"), "MATCH(VEN:Fecha,'" + dia + "',17)");
    ui_.Press(w, "?FIND");
    EXPECT_TRUE(ui_.WaitClosed(w));
  });
  EXPECT_EQ(s.criterio, "MATCH(VEN:Fecha,'" + dia + "',17)");
}

TEST_F(VsFindTest, WithoutColumnsItAsksForOne) {
  // Find without a column neither closes the window nor returns a filter; it shows one message and
  // waits, so Cancel is needed to end the procedure.
  Salida s = Correr("", "", "", FindStart::kEmpty, [&](int w) {
    ui_.Press(w, "?FIND");
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_TRUE(ui_.IsOpen(w));
    ui_.Press(w, "?CANCEL");
    EXPECT_TRUE(ui_.WaitClosed(w));
  });
  ASSERT_EQ(Mostrados().size(), 1u);
  EXPECT_EQ(Mostrados()[0].text, "Select a field first.");
  EXPECT_EQ(Mostrados()[0].caption, "Error");
  EXPECT_EQ(s.criterio, "");
}

}  // namespace
}  // namespace merix::services
