// A browse's drop combo fed from a file: the members browse filtered by a province chosen from a
// combo over the provinces file, through a filter that names the local the combo fills.
#include "shell/services/drop_combo.h"

#include <gtest/gtest.h>

#include <atomic>

#include "runtime/threads/procedures.h"
#include "tests/shell/services/examinar_fixture.h"

namespace merix::services {
namespace {

using Textos = std::vector<std::string>;

const BrowseDecl& SociosPorProvincia() {
  static const BrowseDecl b = [] {
    BrowseDecl d = BrowseSocios();
    d.procedure = "ExaminarSociosPorProvincia";
    d.combos = {{"?PRV:Provincia", &dictionary::ProvinciasDecl(), "PRV:PRV02", "PRV:Provincia",
                 "PRV:Cod_Provincia", "LOC:Cod_Provincia", "@s20", "120L|M~Provincia~L(2)@s30@",
                 "Provincia del Socio", "?TodasLasProvincias", "Todas las Provincias?",
                 "Muestra los socios de todas las provincias", true, "Filtro_2",
                 "LOC:Cod_Provincia = SOC:Cod_Provincia"}};
    return d;
  }();
  return b;
}

class DropComboTest : public ExaminarTest {
 protected:
  void SetUp() override {
    ExaminarTest::SetUp();
    rt::RegisterProcedure("ExaminarSociosPorProvincia", [](const rt::ProcedureArgs&) {
      BrowseWindow browse(SociosPorProvincia());
      browse.Run();
      return std::string();
    });
  }
  void TearDown() override {
    ExaminarTest::TearDown();
    rt::UnregisterProcedure("ExaminarSociosPorProvincia");
  }
};

TEST_F(DropComboTest, ChoosingNarrowsTheListAndTheAllBoxLiftsTheFilter) {
  AgregarProvincia(1, "Chaco");
  AgregarProvincia(2, "Salta");
  AgregarProvincia(3, "Jujuy");
  AgregarSocio(1, "Pérez", 1);
  AgregarSocio(2, "Álvarez", 2);
  AgregarSocio(3, "Gómez", 0);
  AgregarSocio(4, "Benítez", 2);
  AgregarSocio(5, "Ruiz", 0, 1);  // inactive: the other filter still holds it back
  int w = Abrir("ExaminarSociosPorProvincia", kTituloExaminarSocios);
  ASSERT_NE(w, 0);
  rt::ControlState combo = ui_.Control(w, "?PRV:Provincia");
  EXPECT_EQ(combo.type, rt::ControlType::DropList);
  EXPECT_TRUE(combo.choices.empty());  // disabled at open: the provinces are not read yet
  EXPECT_EQ(combo.value, "");          // nothing chosen at open
  EXPECT_EQ(combo.tip, "Provincia del Socio");

  struct Paso {
    const char* accion;  // "casilla" toggles the all box; otherwise the province chosen
    bool combo_activo;
    Textos nombres;
  };
  const Paso pasos[] = {
      {"", false, {"Álvarez", "Benítez", "Gómez", "Pérez"}},
      {"casilla", true, {"Gómez"}},  // no province chosen yet: only members without one
      {"Salta", true, {"Álvarez", "Benítez"}},
      {"Chaco", true, {"Pérez"}},
      {"Jujuy", true, {}},
      {"casilla", false, {"Álvarez", "Benítez", "Gómez", "Pérez"}},
      {"casilla", true, {}},  // the choice is kept while the box was ticked
  };
  for (const Paso& p : pasos) {
    std::string a = p.accion;
    SCOPED_TRACE(a);
    if (a == "casilla")
      ui_.Press(w, "?TodasLasProvincias");
    else if (!a.empty())
      ui_.Choose(w, "?PRV:Provincia", a);
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(ui_.Enabled(w, "?PRV:Provincia"), p.combo_activo);
    EXPECT_EQ(Columna(w, 1), p.nombres);
    if (p.combo_activo) {  // listed once enabled, in the name key's order
      combo = ui_.Control(w, "?PRV:Provincia");
      EXPECT_EQ(combo.choices, (Textos{"Chaco", "Jujuy", "Salta"}));
      EXPECT_EQ(combo.choice_values, (Textos{"1", "3", "2"}));
    }
  }
  ui_.Press(w, "?CLOSE");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_TRUE(Mostrados().empty());
}

// Accepting every control in one pass runs the boxes' handlers (the "all" box refreshes the
// window from its handler) but refreshes nothing until the pass is over.
class SociosAceptandoTodo : public BrowseWindow {
 public:
  SociosAceptandoTodo() : BrowseWindow(SociosPorProvincia()) {
    todo_ = GetWindow().Add(rt::ControlType::Button, "?AceptarTodo", "Todo");
  }
  static inline std::atomic<int> durante{-1}, despues{-1};

 protected:
  void OwnSteps() override { AddComponent(contador_); }
  int OnAccepted(int control) override {
    if (control != todo_) return BrowseWindow::OnAccepted(control);
    contador_.resets = 0;
    AcceptAll();
    durante = contador_.resets;
    Refresh();
    despues = contador_.resets;
    return rt::kLevelNotify;
  }

 private:
  struct Contador : rt::WindowComponent {
    int resets = 0;
    void Reset() override { ++resets; }
  } contador_;
  int todo_ = 0;
};

TEST_F(DropComboTest, AcceptingEveryControlRefreshesOnlyAtTheEnd) {
  rt::RegisterProcedure("SociosAceptandoTodo", [](const rt::ProcedureArgs&) {
    SociosAceptandoTodo browse;
    browse.Run();
    return std::string();
  });
  AgregarProvincia(1, "Chaco");
  AgregarSocio(1, "Pérez", 1);
  AgregarSocio(2, "Gómez", 0);
  int w = Abrir("SociosAceptandoTodo", kTituloExaminarSocios);
  ASSERT_NE(w, 0);
  ui_.Press(w, "?TodasLasProvincias");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Choose(w, "?PRV:Provincia", "Chaco");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(w, "?AceptarTodo");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(SociosAceptandoTodo::durante, 0);
  EXPECT_EQ(SociosAceptandoTodo::despues, 1);
  EXPECT_TRUE(ui_.Enabled(w, "?PRV:Provincia"));
  EXPECT_EQ(Columna(w, 1), (Textos{"Pérez"}));
  ui_.Press(w, "?CLOSE");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  rt::UnregisterProcedure("SociosAceptandoTodo");
}

}  // namespace
}  // namespace merix::services
