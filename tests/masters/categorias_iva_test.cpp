// The VAT-category browse and form over a first run's eight categories: the mode letter against
// the rows listed, the colours and check icons of each row, the single query field, and the
// voucher letter that only an administrator may change.
#include <gtest/gtest.h>

#include <map>

#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/threads/procedures.h"
#include "shell/services/browse_export.h"

#include "dictionary/globales.h"
#include "masters/maestros.h"
#include "shell/services/record_query.h"
#include "tests/masters/maestros_fixture.h"

namespace merix::masters {
namespace {

using Textos = std::vector<std::string>;

// Opens the VAT-category browse through the simulated interface and compares what its windows show
// with the categories of a first start. The tests go from the browse's mode argument to the rows,
// then to the cell colours and icons, the fields handed to the export, the query window and
// finally the form. Windows are found by their titles, so these constants must match the captions
// exactly. The user level is global state, which the fixture resets after each test.
constexpr const char* kExaminar = "Examinando el archivo de Cat. de I.V.A.";
constexpr const char* kFormulario = "Actualizando un registro de Categoría de IVA";

// Both lists stand in the order the browse shows, as they are compared with the whole description
// column, position by position.
const Textos kContribuyentes = {"Consumidor Final", "Responsable Exento", "Responsable Inscripto",
                                "Responsable Monotributo", "Responsable No Inscripto"};
const Textos kArticulos = {"10.5%", "21%", "27%"};

class CategoriasIVATest : public MaestrosTest {
 protected:
  void SetUp() override {
    MaestrosTest::SetUp();
    PrimerArranque();
  }
  void TearDown() override {
    dictionary::UsuarioActual.Set({});
    MaestrosTest::TearDown();
  }
};

TEST_F(CategoriasIVATest, TheModeLetterChoosesTheCategoriesListed) {
  // The descriptions that begin with a digit sort before those that begin with a letter, so the
  // full list is the three article rates followed by the five taxpayer categories, eight rows.
  Textos todas = kArticulos;
  todas.insert(todas.end(), kContribuyentes.begin(), kContribuyentes.end());
  const std::pair<const char*, Textos> casos[] = {
      {"A", kArticulos}, {"F", kContribuyentes},  {"G", todas},       {" ", todas},
      {"", todas},       {"Fx", kContribuyentes}, {"Ag", kArticulos}, {"f", todas}};
  for (const auto& [modo, filas] : casos) {
    SCOPED_TRACE(std::string("modo \"") + modo + "\"");
    int w = Abrir("ExaminarCategIVA", kExaminar, 0, {modo});
    EXPECT_EQ(Columna(w, 1), filas);
    Cerrar(w);
  }
}

// An empty filter and no filter are different results: "G" is a known letter that restricts
// nothing, while a blank, an empty text or " F" gives nullopt. In the browse both kinds list all
// eight rows.
TEST(FiltroModoCategIVA, OnlyTheFirstCharacterCounts) {
  EXPECT_EQ(FiltroModoCategIVA("A"), "IVA:SoloArticulos = 1");
  EXPECT_EQ(FiltroModoCategIVA("Fabc"), "IVA:SoloArticulos = 0");
  EXPECT_EQ(FiltroModoCategIVA("G"), "");
  EXPECT_EQ(FiltroModoCategIVA(" F"), std::nullopt);
  EXPECT_EQ(FiltroModoCategIVA(""), std::nullopt);
}

TEST_F(CategoriasIVATest, EachRowShowsItsColourAndCheckIcons) {
  int w = Abrir("ExaminarCategIVA", kExaminar, 0, {" "});
  rt::ControlState list = ui_.Control(w, "?List");
  // The icon numbers checked below count from 1 in this list: 1 is the empty box, 2 the ticked box
  // of the article column and 3 the ticked box of the other flag. The last two names differ only
  // in the case of the extension.
  EXPECT_EQ(list.choices, (Textos{"~BoxOff.ico", "~BoxOn.ICO", "~BoxOn.ico"}));
  struct Caso {
    const char* descripcion;
    rt::Color color;
    int icono_d, icono_a;
  };
  const Caso casos[] = {{"Consumidor Final", 4210816, 1, 1},
                        {"Responsable Inscripto", 4210816, 3, 1},
                        {"Responsable No Inscripto", 4210816, 3, 1},
                        {"21%", 8404992, 1, 2},
                        {"27%", 8404992, 1, 2}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.descripcion);
    // Rows are found by description, so this test doesn't depend on the sort order. The check that
    // follows must stay ahead of the dereferences.
    auto row = std::find_if(list.rows.begin(), list.rows.end(), [&](const rt::ListRow& r) {
      return core::TrimBlanks(r[1].text) == c.descripcion;
    });
    ASSERT_NE(row, list.rows.end());
    EXPECT_EQ((*row)[1].colors.fg, c.color);
    EXPECT_EQ((*row)[1].colors.bg, rt::kNoColor);
    EXPECT_EQ((*row)[1].colors.selected_bg, rt::kNoColor);
    EXPECT_EQ((*row)[2].icon, c.icono_d);
    EXPECT_EQ((*row)[3].icon, c.icono_a);
    for (const rt::ListCell& cell : *row) EXPECT_EQ(cell.tip, "");
  }
  Cerrar(w);
}

// The export's row fields "1,3,9,12,15," take the two flags as the numbers they are, read through
// the export columns' "@n3", beside the icons the list shows for them.
TEST_F(CategoriasIVATest, TheExportTakesTheFlagsAsNumbers) {
  struct Visto {
    std::string d, a, icono_d, icono_a;
  };
  std::map<std::string, Visto> vistos;
  // Stands in for the export window: it walks the rows of the request in progress and notes their
  // fields. It holds a reference to the local map, so it is unregistered before the test ends.
  rt::RegisterProcedure(services::kVentanaExportar, [&](const rt::ProcedureArgs&) {
    services::ExportRequest* r = services::ExportacionEnCurso();
    if (!r) return std::string();
    services::BrowseRow row;
    // Text that the picture cannot read comes back between « and », so a failed conversion shows
    // in the comparison instead of passing for a number.
    auto numero = [](const std::string& texto) {
      core::Deformatted n = core::DeformatPicture(texto, "@n3");
      return n ? n.value->AsText() : "«" + texto + "»";
    };
    while (r->rows->Next(row))
      vistos[std::string(core::TrimBlanks(r->rows->Field(row, 3)))] = {
          numero(r->rows->Field(row, 9)), numero(r->rows->Field(row, 12)), r->rows->Field(row, 10),
          r->rows->Field(row, 13)};
    return std::string();
  });
  int w = Abrir("ExaminarCategIVA", kExaminar, 0, {" "});
  ui_.Press(w, "?EXPEXPORTAR");
  ASSERT_TRUE(ui_.Settle(w));
  Cerrar(w);
  rt::UnregisterProcedure(services::kVentanaExportar);
  // Checked before the lookups, because operator[] on a map adds an empty entry for a name that is
  // absent.
  ASSERT_EQ(vistos.size(), 8u);
  EXPECT_EQ(vistos["Responsable Inscripto"].d, "1");
  EXPECT_EQ(vistos["Responsable Inscripto"].a, "0");
  EXPECT_EQ(vistos["Responsable Inscripto"].icono_d, "3");
  EXPECT_EQ(vistos["21%"].d, "0");
  EXPECT_EQ(vistos["21%"].a, "1");
  EXPECT_EQ(vistos["21%"].icono_a, "2");
  EXPECT_EQ(vistos["Consumidor Final"].icono_d, "1");
}

TEST_F(CategoriasIVATest, TheQueryOffersOnlyTheDescription) {
  int w = Abrir("ExaminarCategIVA", kExaminar, 0, {" "});
  ui_.Press(w, "?QUERY");
  int q = Ventana(services::kTituloConsulta);
  ASSERT_NE(q, 0);
  EXPECT_EQ(ui_.Text(q, "?Campo1"), "Descripción");
  // Asking for a control that doesn't exist throws, which shows that the window has no second
  // field.
  EXPECT_ANY_THROW(ui_.Control(q, "?Campo2"));
  ui_.Press(q, "?QCANCEL");
  ASSERT_TRUE(ui_.WaitClosed(q));
  Cerrar(w);
}

TEST_F(CategoriasIVATest, OnlyAnAdministratorChangesTheVoucherLetter) {
  // Level 5 has to run first: it leaves the letter at C, which both rounds expect to find. Level 9
  // then stores B.
  for (std::uint8_t nivel : {5, 9}) {
    SCOPED_TRACE(static_cast<int>(nivel));
    dictionary::Usuario u;
    u.nivel = nivel;
    dictionary::UsuarioActual.Set(u);
    int w = Abrir("ExaminarCategIVA", kExaminar, 0, {"F"});
    ui_.PickRow(w, "?List", 1);  // Consumidor Final, letter C
    ui_.Press(w, "?CHANGE");
    int f = Ventana(kFormulario);
    ASSERT_NE(f, 0);
    EXPECT_EQ(ui_.Control(f, "?IVA:LETRACOMPROBANTE").read_only, nivel != 9);
    EXPECT_EQ(ui_.Value(f, "?IVA:LETRACOMPROBANTE"), "C");
    if (nivel == 9) {
      ui_.Type(f, "?IVA:LETRACOMPROBANTE", "B");
      ui_.Press(f, "?OK");
      ASSERT_TRUE(ui_.WaitClosed(f));
    } else {
      ui_.Press(f, "?CANCEL");
      ASSERT_TRUE(ui_.WaitClosed(f));
    }
    Cerrar(w);
  }
  // The first record is Consumidor Final, the one edited above, so B here shows that the
  // administrator's change reached the file.
  auto categorias = Todos<dictionary::CategIVARecord>(dictionary::CategIVADecl());
  EXPECT_EQ(categorias.at(0).LETRACOMPROBANTE, "B");
}

}  // namespace
}  // namespace merix::masters
