// What a procedure declares on the browse frame beyond the pattern: its own buttons (their rule,
// their key, their popup items and the floating "Browse Actions" box), controls under and beside
// the list, where the list opens (at the end of its order, within a range), rows told their
// line, the locator's length, and the popup of a browse that does not export.
#include <gtest/gtest.h>

#include <atomic>

#include "dictionary/archivos_maestros.h"
#include "dictionary/table_access.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/window.h"
#include "shell/services/browse.h"
#include "shell/services/browse_toolbox.h"
#include "tests/shell/services/examinar_fixture.h"

namespace merix::services {
namespace {

std::atomic<int> g_marcas{0};
std::atomic<int> g_anulados{0};

// The provinces browse with a tool button, a button of its own that acts on a row other than
// the second, and one that calls a procedure by name.
const BrowseDecl& ConAcciones() {
  static const BrowseDecl b = [] {
    BrowseDecl d = BrowseProvincias();
    d.procedure = "ExaminarProvinciaAcciones";
    BrowseAction marcar;
    marcar.control = "?Marcar";
    marcar.text = "Marcar";
    marcar.key = rt::key::Ctrl + 'M';
    marcar.tip = "Marca la provincia resaltada";
    marcar.run = [](BrowseWindow&) { ++g_marcas; };
    marcar.needs_row = true;
    marcar.enabled = [](BrowseWindow& w) { return w.List().Selected() != 2; };
    BrowseAction anular;
    anular.control = "?Anular";
    anular.text = "Cargar Anulado";
    anular.procedure = "CargarAnuladoPrueba";
    d.actions = {BotonBotonera("?TOOLBOX", "Bo&tonera"), marcar, anular};
    d.options.toolbox = true;
    return d;
  }();
  return b;
}

// Every second row of the page on a pale green.
constexpr rt::Color kVerde = 0xEEFFF1;
class ExaminarRayado : public BrowseWindow {
 public:
  explicit ExaminarRayado(const BrowseDecl& d) : BrowseWindow(d) {}

 protected:
  void FillRow(BrowseRow& row) override {
    for (rt::ListCell& c : row.cells) c.colors.bg = row.line % 2 == 0 ? kVerde : rt::kNoColor;
  }
};

class BrowseDeclTest : public ExaminarTest {
 protected:
  void SetUp() override {
    ExaminarTest::SetUp();
    g_marcas = g_anulados = 0;
    rt::RegisterProcedure("CargarAnuladoPrueba", [](const rt::ProcedureArgs&) {
      ++g_anulados;
      return std::string();
    });
  }
  void TearDown() override {
    ExaminarTest::TearDown();
    for (const std::string& p : registrados_) rt::UnregisterProcedure(p);
    rt::UnregisterProcedure("CargarAnuladoPrueba");
  }
  // Registers a browse over `decl` (kept for the test's life) under its procedure's name.
  template <class Browse = BrowseWindow>
  void Registrar(const BrowseDecl& decl) {
    registrados_.push_back(decl.procedure);
    rt::RegisterProcedure(decl.procedure, [&decl](const rt::ProcedureArgs&) {
      Browse browse(decl);
      browse.Run();
      return std::string();
    });
  }
  void Provincias8() {
    const char* nombres[] = {"Buenos Aires", "Catamarca",  "Chaco",      "Chubut",
                             "Córdoba",      "Corrientes", "Entre Ríos", "Formosa"};
    std::int16_t codigo = 1;
    for (const char* n : nombres) AgregarProvincia(codigo++, n);
  }
  void Cerrar(int w) {
    ui_.Press(w, "?CLOSE");
    ASSERT_TRUE(ui_.WaitClosed(w));
    EsperarFin();
  }
  std::vector<std::string> registrados_;
};

using Textos = std::vector<std::string>;

TEST_F(BrowseDeclTest, DeclaredButtonsFollowTheirRuleAndAreReachedByKeyPopupAndBox) {
  Registrar(ConAcciones());
  // On an empty list the button that needs a row waits; the procedure's one does not.
  int w = Abrir("ExaminarProvinciaAcciones", kTituloExaminarProvincias);
  ASSERT_NE(w, 0);
  EXPECT_FALSE(ui_.Enabled(w, "?Marcar"));
  EXPECT_TRUE(ui_.Enabled(w, "?Anular"));
  Cerrar(w);

  Provincias8();
  w = Abrir("ExaminarProvinciaAcciones", kTituloExaminarProvincias);
  ASSERT_NE(w, 0);
  // The frame places them: the tool button beside the hint, its own before "&Agregar".
  rt::ControlState marcar = ui_.Control(w, "?Marcar"), agregar = ui_.Control(w, "?INSERT");
  EXPECT_EQ(marcar.y, agregar.y);
  EXPECT_LT(marcar.x, agregar.x);
  EXPECT_EQ(ui_.Control(w, "?TOOLBOX").y, ui_.Control(w, "?Ayuda").y);
  EXPECT_EQ(marcar.tip, "Marca la provincia resaltada");

  struct Paso {
    int fila;           // the row picked first
    const char* medio;  // "tecla", "boton", "menu"
    bool habilitado;
    int marcas;  // pressed so far
  };
  const Paso pasos[] = {
      {1, "tecla", true, 1}, {2, "tecla", false, 1}, {2, "menu", false, 1},
      {3, "menu", true, 2},  {3, "boton", true, 3},
  };
  for (const Paso& p : pasos) {
    SCOPED_TRACE(std::to_string(p.fila) + p.medio);
    ui_.PickRow(w, "?List", p.fila);
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(ui_.Enabled(w, "?Marcar"), p.habilitado);
    std::string medio = p.medio;
    if (medio == "tecla") {
      ui_.Key(w, rt::key::Ctrl + 'M');
    } else if (medio == "boton") {
      ui_.Press(w, "?Marcar");
    } else {
      ui_.AnswerPopup(5);  // after the frame's four
      ui_.RightClickRow(w, "?List", p.fila);
    }
    ASSERT_TRUE(ui_.Settle(w));
    ASSERT_TRUE(ui_.Settle(w));  // a popup's press is posted
    EXPECT_EQ(g_marcas, p.marcas);
  }
  EXPECT_EQ(ui_.LastPopup(),
            "&Agregar|&Modificar|&Borrar|-|Exportar|Marcar|Cargar Anulado|-|&Herramientas");
  // The procedure's item calls it by name on the browse's thread.
  ui_.AnswerPopup(6);
  ui_.RightClickRow(w, "?List", 1);
  ASSERT_TRUE(ui_.Settle(w));
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(g_anulados, 1);

  // "&Herramientas" opens the box: a button for each action of the popup.
  ui_.AnswerPopup(7);
  ui_.RightClickRow(w, "?List", 1);
  int caja = ui_.WaitWindow(kTituloAcciones);
  ASSERT_NE(caja, 0);
  EXPECT_EQ(ui_.Window(caja).kind, rt::WindowKind::ToolWindow);
  Textos textos;
  for (int i = 1; i <= 6; ++i) textos.push_back(ui_.Text(caja, "?Accion" + std::to_string(i)));
  EXPECT_EQ(textos,
            (Textos{"&Agregar", "&Modificar", "&Borrar", "Exportar", "Marcar", "Cargar Anulado"}));
  ui_.Press(caja, "?Accion5");
  ASSERT_TRUE(ui_.Settle(caja));
  ASSERT_TRUE(ui_.Settle(w));
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(g_marcas, 4);
  // A press of a button the browse has disabled does nothing.
  ui_.PickRow(w, "?List", 2);
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(caja, "?Accion5");
  ASSERT_TRUE(ui_.Settle(caja));
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(g_marcas, 4);
  // While the browse waits on its form the box takes no input.
  ui_.Press(caja, "?Accion1");
  int f = Ventana(kTituloProvincia);
  ASSERT_NE(f, 0);
  ASSERT_TRUE(ui_.Settle(caja));
  EXPECT_FALSE(ui_.Window(caja).enabled);
  ui_.Press(f, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(f));
  ASSERT_TRUE(ui_.Settle(w));
  ASSERT_TRUE(ui_.Settle(caja));
  EXPECT_TRUE(ui_.Window(caja).enabled);
  // The tool button opens no second box; closing the browse closes the box.
  ui_.Press(w, "?TOOLBOX");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.WaitWindow(kTituloAcciones, std::chrono::milliseconds(0)), caja);
  Cerrar(w);
  EXPECT_TRUE(ui_.WaitClosed(caja));
  EXPECT_EQ(LlamadasFormulario(), 1);
}

// A browse without exports offers no "Exportar" in its popup, and nothing reaches the export.
TEST_F(BrowseDeclTest, NoExportWithoutExports) {
  static const BrowseDecl sin_exportar = [] {
    BrowseDecl d = BrowseProvincias();
    d.procedure = "ExaminarProvinciaSinExportar";
    d.options.exports = false;
    return d;
  }();
  Registrar(sin_exportar);
  Provincias8();
  struct Caso {
    int request;
    const char* menu;  // the popup's items; "" for no popup
  };
  const Caso casos[] = {{rt::RequestView, ""}, {0, "&Agregar|&Modificar|&Borrar"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.request);
    int w = Abrir("ExaminarProvinciaSinExportar", kTituloExaminarProvincias, c.request);
    ASSERT_NE(w, 0);
    EXPECT_TRUE(ui_.Control(w, "?EXPEXPORTAR").hidden);
    EXPECT_FALSE(ui_.Control(w, "?EXPEXPORTAR").enabled);
    if (*c.menu) ui_.AnswerPopup(4);  // where "Exportar" stood
    ui_.RightClickRow(w, "?List", 1);
    ASSERT_TRUE(ui_.Settle(w));
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(ui_.LastPopup(), c.menu);
    Cerrar(w);
  }
  EXPECT_TRUE(Mostrados().empty());  // the export would have said it is not available
  EXPECT_EQ(LlamadasFormulario(), 0);
}

// A browse declared without the query keeps "?QUERY" hidden; the pattern shows it.
TEST_F(BrowseDeclTest, NoQueryButtonWithoutQuery) {
  static const BrowseDecl sin_consulta = [] {
    BrowseDecl d = BrowseProvincias();
    d.procedure = "ExaminarProvinciaSinConsulta";
    d.options.query = false;
    return d;
  }();
  Registrar(sin_consulta);
  Provincias8();
  for (auto [procedure, hidden] :
       {std::pair{"ExaminarProvinciaSinConsulta", true}, {"ExaminarProvincia", false}}) {
    SCOPED_TRACE(procedure);
    int w = Abrir(procedure, kTituloExaminarProvincias);
    ASSERT_NE(w, 0);
    EXPECT_EQ(ui_.Control(w, "?QUERY").hidden, hidden);
    Cerrar(w);
  }
}

TEST_F(BrowseDeclTest, TheListOpensAtTheEndOfItsOrderAndWithinARange) {
  auto decl = [](const char* procedure, bool fin, bool rango) {
    BrowseDecl d = BrowseProvincias();
    d.procedure = procedure;
    d.orders = {{"Por Código", "PRV:PRV01", "", "Código:", "@n2", "PRV:Cod_Provincia"}};
    if (rango)
      d.orders[0].range = [](BrowseWindow&) {
        return BrowseRange{{}, std::int64_t{3}, std::int64_t{6}};
      };
    d.options.open_at_end = fin;
    return d;
  };
  static const BrowseDecl fin = decl("ExaminarProvinciaFin", true, false);
  static const BrowseDecl rango = decl("ExaminarProvinciaRango", false, true);
  static const BrowseDecl ambos = decl("ExaminarProvinciaRangoFin", true, true);
  for (const BrowseDecl* d : {&fin, &rango, &ambos}) Registrar(*d);
  Provincias8();
  struct Caso {
    const char* procedure;
    Textos filas;
    const char* resaltada;
  };
  const Caso casos[] = {
      {"ExaminarProvinciaFin",
       {"Chubut", "Córdoba", "Corrientes", "Entre Ríos", "Formosa"},
       "Formosa"},
      {"ExaminarProvinciaRango", {"Chaco", "Chubut", "Córdoba", "Corrientes"}, "Chaco"},
      {"ExaminarProvinciaRangoFin", {"Chaco", "Chubut", "Córdoba", "Corrientes"}, "Corrientes"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.procedure);
    int w = Abrir(c.procedure, kTituloExaminarProvincias);
    ASSERT_NE(w, 0);
    EXPECT_EQ(Columna(w, 1), c.filas);
    EXPECT_EQ(Resaltada(w, 1), c.resaltada);
    // Paging stays within the range.
    ui_.Send(w, "?List", rt::ev::ScrollTop);
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(Columna(w, 1).front(), c.filas.size() == 5 ? "Buenos Aires" : "Chaco");
    Cerrar(w);
  }
}

// Every second line of the page is banded, whatever brought the rows there.
TEST_F(BrowseDeclTest, FillRowIsToldTheLineOfEachRow) {
  static const BrowseDecl rayado = [] {
    BrowseDecl d = BrowseProvincias();
    d.procedure = "ExaminarProvinciaRayada";
    d.options.fill_by_line = true;
    return d;
  }();
  Registrar<ExaminarRayado>(rayado);
  Provincias8();
  int w = Abrir("ExaminarProvinciaRayada", kTituloExaminarProvincias);
  ASSERT_NE(w, 0);
  struct Paso {
    int evento;  // 0: none
    const char* primera;
  };
  const Paso pasos[] = {{0, "Buenos Aires"},
                        {rt::ev::ScrollDown, "Catamarca"},  // from the last line: one row on
                        {rt::ev::ScrollDown, "Chaco"},
                        {rt::ev::PageDown, "Chubut"},
                        {rt::ev::ScrollUp, "Chaco"},  // from the first line: one row back
                        {rt::ev::ScrollBottom, "Chubut"}};
  for (const Paso& p : pasos) {
    SCOPED_TRACE(p.primera);
    if (p.evento) {
      ui_.PickRow(w, "?List", p.evento == rt::ev::ScrollUp ? 1 : 5);
      ui_.Send(w, "?List", p.evento);
    }
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(Columna(w, 1).front(), p.primera);
    const auto rows = ui_.Control(w, "?List").rows;
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (const rt::ListCell& c : rows[i])
        EXPECT_EQ(c.colors.bg, i % 2 == 1 ? kVerde : rt::kNoColor) << "line " << i + 1;
  }
  Cerrar(w);
}

TEST_F(BrowseDeclTest, TheLocatorTakesAsManyCharactersAsItsOrderSays) {
  static const BrowseDecl cuarenta = [] {
    BrowseDecl d = BrowseProvincias();
    d.procedure = "ExaminarProvinciaCuarenta";
    d.orders[0].locator_chars = 40;
    return d;
  }();
  Registrar(cuarenta);
  AgregarProvincia(1, "Chaco");
  struct Caso {
    const char* procedure;
    std::size_t largo;
  };
  for (const Caso& c : {Caso{"ExaminarProvincia", 39}, Caso{"ExaminarProvinciaCuarenta", 40}}) {
    SCOPED_TRACE(c.procedure);
    int w = Abrir(c.procedure, kTituloExaminarProvincias);
    ASSERT_NE(w, 0);
    ui_.Keys(w, std::string(45, 'x'));
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(ui_.Value(w, "?Locator"), std::string(c.largo, 'x'));
    Cerrar(w);
  }
}

// A counter and a free text box under the list, a text box of the record beside it: they follow
// the highlighted row and keep their places around the list when the window is resized.
TEST_F(BrowseDeclTest, DeclaredControlsFollowTheRowAndKeepTheirPlaceOnAResize) {
  static const BrowseDecl con_controles = [] {
    BrowseDecl d = BrowseProvincias();
    d.procedure = "ExaminarProvinciaControles";
    d.controls = {
        {BrowseControlKind::kCounter, "?Cantidad", "Cantidad:", "",
         [](BrowseWindow& b) { return std::to_string(b.View().Count()); }},
        {BrowseControlKind::kFreeText, "?Nota", "Nota:", "PRV:Provincia"},
        {BrowseControlKind::kRecordText, "?Texto", "", "PRV:Provincia", {}, 100, 0, true},
    };
    return d;
  }();
  Registrar(con_controles);
  Provincias8();
  int w = Abrir("ExaminarProvinciaControles", kTituloExaminarProvincias);
  ASSERT_NE(w, 0);
  EXPECT_EQ(ui_.Text(w, "?CantidadPrompt"), "Cantidad:");
  EXPECT_EQ(ui_.Text(w, "?Cantidad"), "8");
  EXPECT_EQ(ui_.Value(w, "?Nota"), "Buenos Aires");
  EXPECT_EQ(ui_.Value(w, "?Texto"), "Buenos Aires");
  ui_.PickRow(w, "?List", 3);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?Nota"), "Chaco");
  EXPECT_EQ(ui_.Value(w, "?Texto"), "Chaco");
  // What the user types in the free box stays there and is never stored.
  ui_.Type(w, "?Nota", "Escrito a mano");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?Nota"), "Escrito a mano");
  EXPECT_EQ(Provincias()[2].Provincia.Text(), "Chaco");
  ui_.PickRow(w, "?List", 4);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?Nota"), "Chubut");

  auto lugares = [&] {
    rt::ControlState l = ui_.Control(w, "?List"), c = ui_.Control(w, "?Cantidad"),
                     n = ui_.Control(w, "?Nota"), t = ui_.Control(w, "?Texto");
    // Below the list's bottom and right of its right edge, as far as at the start.
    return std::vector<int>{
        c.y - (l.y + l.height), c.x - l.x, n.y - (l.y + l.height), n.x - l.x, n.width - l.width,
        t.x - (l.x + l.width),  t.y - l.y, t.height - l.height,    t.width};
  };
  std::vector<int> antes = lugares();
  EXPECT_GT(antes[0], 0);
  EXPECT_GT(antes[2], antes[0]);
  EXPECT_GT(antes[5], 0);
  rt::WindowState ventana = ui_.Window(w);
  rt::ControlState lista = ui_.Control(w, "?List");
  ui_.Resize(w, ventana.width + 120, ventana.height + 90);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Control(w, "?List").width, lista.width + 120);
  EXPECT_EQ(ui_.Control(w, "?List").height, lista.height + 90);
  EXPECT_EQ(lugares(), antes);
  EXPECT_EQ(ui_.Control(w, "?Texto").x + 100, ui_.Window(w).width - 8);  // inside the sheet
  Cerrar(w);
}

// F4 narrows by a column computed from the member and its joined province: the view reads both
// before it tests the name, so the narrowed list holds the members it names.
TEST_F(BrowseDeclTest, F4NarrowsByANameComputedFromTheRowAndItsJoin) {
  static const BrowseDecl calculada = [] {
    BrowseDecl d = BrowseSocios();
    d.procedure = "ExaminarSociosCalculada";
    d.filters[0].ticked_at_open = false;
    d.find_spec += "Lugar|@s30|LugarSocio|";
    d.computed = {{"LugarSocio", [](BrowseWindow& b) {
                     if (b.Access().Buffer<SocioRecord>().Cod_Provincia == 0)
                       return std::string("Sin provincia");
                     return dictionary::Access(dictionary::ProvinciasDecl())
                         .Buffer<dictionary::ProvinciasRecord>()
                         .Provincia.Text();
                   }}};
    return d;
  }();
  Registrar(calculada);
  AgregarProvincia(1, "Chaco");
  AgregarProvincia(2, "Salta");
  AgregarSocio(1, "Ana", 1);
  AgregarSocio(2, "Beto", 0);
  AgregarSocio(3, "Carla", 2);
  AgregarSocio(4, "Dario", 0, 1);
  int w = Abrir("ExaminarSociosCalculada", kTituloExaminarSocios);
  ASSERT_NE(w, 0);
  struct Caso {
    const char* valor;
    Textos nombres;
  };
  const Caso casos[] = {{"sin", {"Beto", "Dario"}}, {"sal", {"Carla"}}, {"ch", {"Ana"}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.valor);
    ui_.Key(w, rt::key::F4);
    Buscar(4, c.valor, "?FINDNEXT");
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(Columna(w, 1), c.nombres);
  }
  // Ctrl-B reads the same name on this thread, row by row.
  ui_.Key(w, rt::key::F4);
  Buscar(0, "", "?CANCEL");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.PickRow(w, "?List", 1);
  ui_.Key(w, rt::key::CtrlB);
  Buscar(4, "sal", "?FINDNEXT");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Resaltada(w, 1), "Carla");
  Cerrar(w);
}

}  // namespace
}  // namespace merix::services
