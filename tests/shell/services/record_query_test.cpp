// The query by form: the filter of its conditions, and a query that narrows a browse in every
// sort order, is saved under a name and loaded again by that name in a later run.
#include "shell/services/record_query.h"

#include <gtest/gtest.h>

#include "dictionary/programa.h"
#include "runtime/settings/identity.h"
#include "tests/shell/services/examinar_fixture.h"

namespace merix::services {
namespace {

TEST(RecordQueryFilter, ConditionsBecomeOneFilter) {
  RecordQuery q("Prueba", {{"Nombre", "SOC:Nombre", "@s30"},
                           {"Código", "SOC:Codigo", "@n6"},
                           {"Categoría", "UPPER(IVA:Descripcion)", "@s40"},
                           {"Alta", "SOC:Alta", "@d6"}});
  struct Caso {
    std::vector<QueryCondition> conditions;
    std::string filter;
  };
  const Caso casos[] = {
      {{}, ""},
      {{{0, "=", "pérez"}}, "UPPER(SOC:Nombre) = 'PÉREZ'"},
      {{{0, "Contiene", "o'h"}}, "MATCH(SOC:Nombre,'*o''h*',17)"},
      {{{0, "Comienza con", "ga"}, {1, ">=", "12"}},
       "MATCH(SOC:Nombre,'ga*',17) AND SOC:Codigo >= 12"},
      {{{2, "<>", "exento"}}, "UPPER(UPPER(IVA:Descripcion)) <> 'EXENTO'"},
  };
  for (const Caso& c : casos) {
    q.Conditions() = c.conditions;
    EXPECT_EQ(q.Filter(), c.filter);
  }
  // A value its field's picture cannot read gives no filter and says why.
  q.Conditions() = {{1, "=", "doce"}};
  std::string error;
  EXPECT_EQ(q.Filter(&error), "");
  EXPECT_NE(error.find("Código"), std::string::npos);
}

class RecordQueryTest : public ExaminarTest {
 protected:
  void SetUp() override {
    ExaminarTest::SetUp();
    dictionary::GestorINI().Init(rt::Identity().ini);
  }
  void TearDown() override {
    ExaminarTest::TearDown();
    dictionary::GestorINI().Kill();
  }
};

TEST_F(RecordQueryTest, AQueryNarrowsEveryOrderIsSavedAndLoadedAgain) {
  AgregarProvincia(1, "Chaco");
  AgregarSocio(1, "Pereyra", 1);
  AgregarSocio(2, "Peralta", 1);
  AgregarSocio(3, "Gómez", 1);
  AgregarSocio(4, "Paz", 1, 1);
  int w = Abrir("ExaminarSociosPrueba", kTituloExaminarSocios);
  ui_.Press(w, "?QUERY");
  int q = Ventana(kTituloConsulta);
  ASSERT_NE(q, 0);
  EXPECT_EQ(ui_.Text(q, "?Campo2"), "Nombre");
  ui_.Choose(q, "?Operador2", "Comienza con");
  ui_.Type(q, "?Valor2", "pe");
  ui_.Type(q, "?NombreConsulta", "Los Pe");
  ui_.Press(q, "?Guardar");
  ASSERT_TRUE(ui_.Settle(q));
  ui_.Press(q, "?QOK");
  ASSERT_TRUE(ui_.WaitClosed(q));
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Columna(w, 1), (std::vector<std::string>{"Peralta", "Pereyra"}));
  ui_.PickTab(w, "?CurrentTab", 2);  // shared by every order
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Columna(w, 1), (std::vector<std::string>{"Pereyra", "Peralta"}));
  ui_.Press(w, "?CLOSE");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();

  // A later run: the query loads by its name, and clearing it shows every active row again.
  w = Abrir("ExaminarSociosPrueba", kTituloExaminarSocios);
  EXPECT_EQ(Columna(w, 1), (std::vector<std::string>{"Gómez", "Peralta", "Pereyra"}));
  ui_.Press(w, "?QUERY");
  q = Ventana(kTituloConsulta);
  ui_.Choose(q, "?Guardadas", "Los Pe");
  ui_.Press(q, "?Cargar");
  ASSERT_TRUE(ui_.Settle(q));
  EXPECT_EQ(ui_.Value(q, "?Valor2"), "pe");
  EXPECT_EQ(ui_.Value(q, "?Operador2"), "Comienza con");
  ui_.Press(q, "?QOK");
  ASSERT_TRUE(ui_.WaitClosed(q));
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Columna(w, 1), (std::vector<std::string>{"Peralta", "Pereyra"}));
  ui_.Press(w, "?QUERY");
  q = Ventana(kTituloConsulta);
  ui_.Press(q, "?QCLEAR");
  ui_.Press(q, "?QOK");
  ASSERT_TRUE(ui_.WaitClosed(q));
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Columna(w, 1), (std::vector<std::string>{"Gómez", "Peralta", "Pereyra"}));
  ui_.Press(w, "?CLOSE");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EXPECT_TRUE(Mostrados().empty());
}

}  // namespace
}  // namespace merix::services
