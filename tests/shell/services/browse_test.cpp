// The browse frame over the provinces browse and a members browse of the tests' own, driven as a
// user drives them through the headless back end: modes, buttons, pages, the locator, the
// check-box filter, find and narrowing, and the form calls with the toolbar's navigation loop.
#include "shell/services/browse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "dictionary/por_hilo.h"
#include "runtime/core/picture.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/metrics.h"
#include "runtime/ui/window.h"
#include "shell/services/record_browse.h"
#include "shell/services/toolbar_relay.h"
#include "tests/shell/services/examinar_fixture.h"

namespace merix::services {
namespace {

using Textos = std::vector<std::string>;

// A window with one list over the members, read in code order.
struct ListaDeSocios {
  rt::File<SocioRecord> f{SociosDecl()};
  rt::View v{f};
  rt::Window w{rt::WindowKind::MdiChild, "Socios"};
  int list = w.Add(rt::ControlType::List, "?List");
  std::vector<BrowseCell> cells;
};

class BrowseTest : public ExaminarTest {
 protected:
  // Twelve members, codes 1 to 12 named "Socio 101" to "Socio 112" (every third inactive when
  // `bajas`), shown in `s` through `format`, one cell per label; false when the view cannot be
  // read.
  bool Socios12(ListaDeSocios& s, bool bajas, const char* format,
                std::initializer_list<const char*> labels) {
    for (std::uint32_t c = 1; c <= 12; ++c)
      AgregarSocio(c, ("Socio " + std::to_string(100 + c)).c_str(), 0, bajas && c % 3 == 0);
    s.w.SetFormat(s.list, format);
    const rt::FileDecl& d = SociosDecl();
    for (const char* label : labels)
      s.cells.push_back({&d.fields[static_cast<std::size_t>(d.FieldIndex(label))], &s.f.rec});
    return s.f.Open() && s.v.SetOrder(0);
  }

  // Eight provinces; the browse shows five a page.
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
};

// ---- modes and buttons --------------------------------------------------------------------

TEST_F(BrowseTest, TheThreeModesAnswerAsTheirCallersExpect) {
  Provincias8();
  struct Caso {
    int request;
    bool select_shown;
    const char* boton;  // how the browse is left
    int respuesta;
    int elegido;  // the province in the caller's buffer afterwards; -1 not checked
  };
  const Caso casos[] = {
      {0, false, "?CLOSE", rt::ResponseCompleted, -1},
      {rt::RequestSelect, true, "?CLOSE", rt::ResponseCancelled, -1},
      {rt::RequestSelect, true, "?SELECT", rt::ResponseCompleted, 2},  // Catamarca, row 2
      {rt::RequestView, false, "?CLOSE", rt::ResponseCompleted, -1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.request) + c.boton);
    int w = Abrir("ExaminarProvincia", kTituloExaminarProvincias, c.request);
    ASSERT_NE(w, 0);
    EXPECT_EQ(!ui_.Control(w, "?SELECT").hidden, c.select_shown);
    EXPECT_EQ(ui_.Control(w, "?SELECT").is_default, c.select_shown);
    ui_.PickRow(w, "?List", 2);
    ui_.Press(w, c.boton);
    ASSERT_TRUE(ui_.WaitClosed(w));
    EsperarFin();
    EXPECT_EQ(respuesta_, c.respuesta);
    if (c.elegido >= 0) {
      EXPECT_EQ(elegido_, c.elegido);
    }
  }
  EXPECT_EQ(LlamadasFormulario(), 0);
}

TEST_F(BrowseTest, InSelectModeEnterOnTheListChoosesTheRow) {
  Provincias8();
  int w = Abrir("ExaminarProvincia", kTituloExaminarProvincias, rt::RequestSelect);
  ui_.PickRow(w, "?List", 3);  // Chaco
  ui_.Key(w, rt::key::Enter);
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
  EXPECT_EQ(elegido_, 3);
}

TEST_F(BrowseTest, ViewModeLeavesTheEditButtonsIdleAndNeverCallsTheForm) {
  Provincias8();
  int w = Abrir("ExaminarProvincia", kTituloExaminarProvincias, rt::RequestView);
  for (const char* b : {"?INSERT", "?CHANGE", "?DELETE"}) {
    EXPECT_FALSE(ui_.Control(w, b).hidden) << b;
    ui_.Press(w, b);
  }
  ui_.RightClickRow(w, "?List", 1);  // the popup offers only "Exportar" then
  ASSERT_TRUE(ui_.Settle(w));
  Cerrar(w);
  EXPECT_EQ(LlamadasFormulario(), 0);
  EXPECT_EQ(Provincias().size(), 8u);
}

// The voucher browses drop their edit buttons in view mode; the others keep them, idle.
TEST_F(BrowseTest, EditButtonsInViewModeAreIdleOrAbsentAsTheBrowseSays) {
  static const BrowseDecl sin_botones = [] {
    BrowseDecl d = BrowseProvincias();
    d.procedure = "ExaminarProvinciaSinBotones";
    d.options.edit_buttons_in_view = EditButtonsInView::kAbsent;
    return d;
  }();
  rt::RegisterProcedure("ExaminarProvinciaSinBotones", [](const rt::ProcedureArgs&) {
    BrowseWindow browse(sin_botones);
    browse.Run();
    return std::string();
  });
  Provincias8();
  struct Caso {
    const char* procedure;
    int request;
    bool shown;
  };
  const Caso casos[] = {
      {"ExaminarProvincia", rt::RequestView, true},
      {"ExaminarProvinciaSinBotones", rt::RequestView, false},
      {"ExaminarProvinciaSinBotones", 0, true},
      {"ExaminarProvinciaSinBotones", rt::RequestSelect, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.procedure) + "/" + std::to_string(c.request));
    int w = Abrir(c.procedure, kTituloExaminarProvincias, c.request);
    ASSERT_NE(w, 0);
    for (const char* b : {"?INSERT", "?CHANGE", "?DELETE"})
      EXPECT_EQ(!ui_.Control(w, b).hidden, c.shown) << b;
    // The buttons left close up against the right edge.
    rt::ControlState cerrar = ui_.Control(w, "?CLOSE");
    EXPECT_EQ(cerrar.x + cerrar.width, ui_.Window(w).width - 4);
    if (!c.shown) {
      ui_.Key(w, rt::key::Enter);  // on the list: no default button, nothing opens
      ui_.DoubleClickRow(w, "?List", 1);
      ASSERT_TRUE(ui_.Settle(w));
    }
    Cerrar(w);
  }
  rt::UnregisterProcedure("ExaminarProvinciaSinBotones");
  EXPECT_EQ(LlamadasFormulario(), 0);
}

// A counter beside the list, kept by the reload hook after every load of the list.
class ExaminarSociosConContador : public BrowseWindow {
 public:
  ExaminarSociosConContador() : BrowseWindow(BrowseSocios()) {
    contador_ = GetWindow().Add(rt::ControlType::Prompt, "?Cantidad");
  }

 protected:
  void Reloaded() override {
    GetWindow().Control(contador_).text =
        "Cantidad de Registros: " + core::FormatPicture(View().Count(), "@n13");
  }

 private:
  int contador_ = 0;
};

TEST_F(BrowseTest, TheReloadHookKeepsACounterBesideTheList) {
  rt::RegisterProcedure("ExaminarSociosConContador", [](const rt::ProcedureArgs&) {
    ExaminarSociosConContador browse;
    browse.Run();
    return std::string();
  });
  AgregarProvincia(1, "Chaco");
  for (std::uint32_t i = 1; i <= 6; ++i)
    AgregarSocio(i, ("Socio " + std::to_string(i)).c_str(), 1, i % 3 == 0);
  int w = Abrir("ExaminarSociosConContador", kTituloExaminarSocios);
  ASSERT_NE(w, 0);
  struct Paso {
    const char* accion;
    int cantidad;
  };
  const Paso pasos[] = {{"", 4},       {"casilla", 6}, {"bajar", 6}, {"agregar", 7},
                        {"borrar", 6}, {"casilla", 4}, {"F4", 1}};
  for (const Paso& p : pasos) {
    std::string a = p.accion;
    SCOPED_TRACE(a);
    if (a == "casilla") {
      ui_.Press(w, "?SoloActivos");
    } else if (a == "bajar") {
      ui_.Send(w, "?List", rt::ev::PageDown);
    } else if (a == "agregar") {
      ui_.Press(w, "?INSERT");
      int f = Ventana(kTituloSocio);
      ASSERT_NE(f, 0);
      ui_.Type(f, "?SOC:Nombre", "Zapata");
      ui_.Type(f, "?SOC:Cod_Provincia", "1");
      ui_.Press(f, "?OK");
      ASSERT_TRUE(ui_.WaitClosed(f));
    } else if (a == "borrar") {
      Responder({rt::button::Yes});
      ui_.Press(w, "?DELETE");
    } else if (a == "F4") {
      ui_.PickRow(w, "?List", 1);
      ui_.Key(w, rt::key::F4);
      Buscar(2, "socio 1", "?FINDNEXT");
    }
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(ui_.Text(w, "?Cantidad"),
              "Cantidad de Registros: " + core::FormatPicture(std::int64_t{p.cantidad}, "@n13"));
  }
  Cerrar(w);
  rt::UnregisterProcedure("ExaminarSociosConContador");
}

// Resizing the window lays the browse out again: the list takes the size gained or lost, the
// buttons keep to the right and bottom edges, and a list that fits its page shows more rows.
TEST_F(BrowseTest, AResizedBrowseIsLaidOutAgainAroundItsList) {
  static const BrowseDecl ajustable = [] {
    BrowseDecl d = BrowseProvincias();
    d.procedure = "ExaminarProvinciaAjustable";
    d.options.page_rows = 0;  // as many rows as the list shows
    return d;
  }();
  rt::RegisterProcedure("ExaminarProvinciaAjustable", [](const rt::ProcedureArgs&) {
    BrowseWindow browse(ajustable);
    browse.Run();
    return std::string();
  });
  for (std::int16_t i = 1; i <= 40; ++i)
    AgregarProvincia(i, ("Provincia " + std::to_string(100 + i)).c_str());
  int w = Abrir("ExaminarProvinciaAjustable", kTituloExaminarProvincias);
  ASSERT_NE(w, 0);
  rt::WindowState antes = ui_.Window(w);
  rt::ControlState lista = ui_.Control(w, "?List"), cerrar = ui_.Control(w, "?CLOSE");
  auto filas = [&] { return static_cast<int>(ui_.Control(w, "?List").rows.size()); };
  EXPECT_EQ(filas(), lista.height / rt::kFixedLineHeight - 1);
  ui_.PickRow(w, "?List", 3);
  struct Caso {
    int ancho, alto;  // the size asked for, relative to the size at open
    bool exacto;      // false: below the least size, which the window keeps instead
  };
  const Caso casos[] = {{100, 80, true}, {40, 200, true}, {-1000, -1000, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.ancho) + "x" + std::to_string(c.alto));
    ui_.Resize(w, antes.width + c.ancho, antes.height + c.alto);
    ASSERT_TRUE(ui_.Settle(w));
    rt::WindowState ahora = ui_.Window(w);
    if (c.exacto) {
      EXPECT_EQ(ahora.width, antes.width + c.ancho);
      EXPECT_EQ(ahora.height, antes.height + c.alto);
    } else {
      EXPECT_EQ(ahora.height, antes.height);           // it opened at its least height
      EXPECT_GE(ui_.Control(w, "?EXPEXPORTAR").x, 4);  // every button still inside
    }
    int dx = ahora.width - antes.width, dy = ahora.height - antes.height;
    rt::ControlState l = ui_.Control(w, "?List"), b = ui_.Control(w, "?CLOSE");
    EXPECT_EQ(l.width, lista.width + dx);
    EXPECT_EQ(l.height, lista.height + dy);
    EXPECT_EQ(l.y, lista.y);
    EXPECT_EQ(b.x + b.width, ahora.width - 4);
    EXPECT_EQ(b.y, cerrar.y + dy);
    EXPECT_EQ(filas(), l.height / rt::kFixedLineHeight - 1);
    EXPECT_EQ(Resaltada(w, 1), "Provincia 103");
  }
  Cerrar(w);
  rt::UnregisterProcedure("ExaminarProvinciaAjustable");
}

TEST_F(BrowseTest, ButtonsFollowWhetherTheListHasRows) {
  struct Caso {
    bool filas;
    int request;
  };
  for (Caso c : {Caso{false, 0}, Caso{false, rt::RequestSelect}, Caso{true, 0},
                 Caso{true, rt::RequestSelect}}) {
    SCOPED_TRACE(std::to_string(c.filas) + "/" + std::to_string(c.request));
    if (c.filas && Provincias().empty()) AgregarProvincia(1, "Chaco");
    int w = Abrir("ExaminarProvincia", kTituloExaminarProvincias, c.request);
    for (const char* b : {"?EXPEXPORTAR", "?CHANGE", "?DELETE"})
      EXPECT_EQ(ui_.Enabled(w, b), c.filas) << b;
    EXPECT_TRUE(ui_.Enabled(w, "?INSERT"));
    if (c.request == rt::RequestSelect) {
      EXPECT_EQ(ui_.Enabled(w, "?SELECT"), c.filas);
      EXPECT_EQ(ui_.Control(w, "?SELECT").is_default, c.filas);
    }
    EXPECT_EQ(ui_.Control(w, "?List").grid, rt::Color{0xD3D3D3});
    Cerrar(w);
  }
}

// ---- pages and the locator ----------------------------------------------------------------

TEST_F(BrowseTest, PagesLoadAsTheListScrolls) {
  Provincias8();
  int w = Abrir("ExaminarProvincia", kTituloExaminarProvincias);
  struct Paso {
    int evento;
    Textos filas;
    const char* resaltada;
  };
  const Paso pasos[] = {
      {0, {"Buenos Aires", "Catamarca", "Chaco", "Chubut", "Corrientes"}, "Buenos Aires"},
      {rt::ev::PageDown, {"Chubut", "Corrientes", "Córdoba", "Entre Ríos", "Formosa"}, "Formosa"},
      {rt::ev::PageDown, {"Chubut", "Corrientes", "Córdoba", "Entre Ríos", "Formosa"}, "Formosa"},
      {rt::ev::ScrollTop,
       {"Buenos Aires", "Catamarca", "Chaco", "Chubut", "Corrientes"},
       "Buenos Aires"},
      {rt::ev::ScrollBottom,
       {"Chubut", "Corrientes", "Córdoba", "Entre Ríos", "Formosa"},
       "Formosa"},
      {rt::ev::PageUp,
       {"Buenos Aires", "Catamarca", "Chaco", "Chubut", "Corrientes"},
       "Buenos Aires"},
  };
  for (const Paso& p : pasos) {
    if (p.evento) ui_.Send(w, "?List", p.evento);
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(Columna(w, 1), p.filas) << p.evento;
    EXPECT_EQ(Resaltada(w, 1), p.resaltada) << p.evento;
  }
  // A row on from the last one shown: the page moves by one row.
  ui_.PickRow(w, "?List", 5);
  ui_.Send(w, "?List", rt::ev::ScrollDown);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Columna(w, 1), (Textos{"Catamarca", "Chaco", "Chubut", "Corrientes", "Córdoba"}));
  EXPECT_EQ(Resaltada(w, 1), "Córdoba");
  Cerrar(w);
}

// Rows read on reuse the room of rows that left the page: a row's colours, icon and tip are its
// own, never those of the row read before into the same place; pages keep their order whole and
// in part, both ways.
TEST_F(BrowseTest, RowsReadOnCarryNothingOfTheRowsBefore) {
  ListaDeSocios s;
  ASSERT_TRUE(Socios12(s, true, "28R(2)~Código~C(0)@n6@|M80L(2)~Nombre~C(0)@s30@|M",
                       {"SOC:Codigo", "SOC:Nombre"}));
  rt::CellColors baja;
  baja.fg = rt::Color{0xFF0000};
  RecordBrowse browse(s.w, s.list, s.v, s.cells, {}, [&](BrowseRow& row) {
    if (!s.f.rec.Inactivo) return;
    row.cells[1].colors = baja;
    row.cells[1].icon = 2;
    row.cells[1].tip = "De baja";
  });
  browse.SetPageRows(5);
  struct Paso {
    int evento;
    std::vector<int> codigos;
  };
  const Paso pasos[] = {{0, {1, 2, 3, 4, 5}},
                        {rt::ev::PageDown, {6, 7, 8, 9, 10}},
                        {rt::ev::PageDown, {8, 9, 10, 11, 12}},
                        {rt::ev::PageUp, {3, 4, 5, 6, 7}},
                        {rt::ev::PageUp, {1, 2, 3, 4, 5}},
                        {rt::ev::PageDown, {6, 7, 8, 9, 10}}};
  for (const Paso& p : pasos) {
    if (p.evento) {
      browse.Scroll(p.evento);
    } else {
      browse.First();
    }
    std::vector<int> codigos;
    for (const BrowseRow& r : browse.Rows()) {
      int codigo = std::stoi(r.cells[0].text);
      codigos.push_back(codigo);
      bool de_baja = codigo % 3 == 0;
      EXPECT_EQ(r.cells[1].tip, de_baja ? "De baja" : "") << codigo;
      EXPECT_EQ(r.cells[1].icon, de_baja ? 2 : 0) << codigo;
      EXPECT_EQ(r.cells[1].colors, de_baja ? baja : rt::CellColors{}) << codigo;
      EXPECT_EQ(r.cells[1].text, "Socio " + std::to_string(100 + codigo));
    }
    EXPECT_EQ(codigos, p.codigos) << p.evento;
    EXPECT_EQ(s.w.Control(s.list).rows.size(), p.codigos.size());
  }
}

// A page read again over the rows it showed shows each row as it stands now: a changed value
// shows its new text, and a text the row hook added to is added to once, whichever way the page
// comes back.
TEST_F(BrowseTest, APageReadAgainShowsEachRowAsItStandsNow) {
  ListaDeSocios s;
  ASSERT_TRUE(Socios12(s, true, "28R(2)~Código~C(0)@n6@|M80L(2)~Nombre~C(0)@s30@|M",
                       {"SOC:Codigo", "SOC:Nombre"}));
  RecordBrowse browse(s.w, s.list, s.v, s.cells, {}, [&](BrowseRow& row) {
    if (s.f.rec.Inactivo) row.cells[1].text += " (baja)";
  });
  browse.SetPageRows(5);
  browse.First();
  auto cambiar = [](std::uint32_t codigo, const char* nombre, std::uint8_t inactivo) {
    rt::File<SocioRecord> otro(SociosDecl());
    ASSERT_TRUE(otro.Open());
    otro.rec.Codigo = codigo;
    ASSERT_TRUE(otro.Get(0));
    otro.rec.Nombre = nombre;
    otro.rec.Inactivo = inactivo;
    ASSERT_TRUE(otro.Put());
  };
  cambiar(2, "Socio Dos", 0);
  cambiar(4, "Socio 104", 1);
  const Textos esperados{"Socio 101", "Socio Dos", "Socio 103 (baja)", "Socio 104 (baja)",
                         "Socio 105"};
  struct Carga {
    const char* como;
    std::function<void()> cargar;
  };
  const Carga cargas[] = {{"Reload", [&] { browse.Reload(); }},
                          {"First", [&] { browse.First(); }},
                          {"SeekTo", [&] { browse.SeekTo(rt::Value(std::int64_t{1})); }},
                          {"Reload", [&] { browse.Reload(); }}};
  for (const Carga& c : cargas) {
    c.cargar();
    Textos nombres;
    for (const BrowseRow& r : browse.Rows()) nombres.push_back(r.cells[1].text);
    EXPECT_EQ(nombres, esperados) << c.como;
  }
}

// A seek near the end shows the last page with the match highlighted; the rows it read from the
// match on stay on the page and only the rows above it are read besides.
TEST_F(BrowseTest, ASeekNearTheEndReadsEachRowOnce) {
  ListaDeSocios s;
  ASSERT_TRUE(Socios12(s, false, "28R(2)~Código~C(0)@n6@|M", {"SOC:Codigo"}));
  int leidas = 0;
  RecordBrowse browse(s.w, s.list, s.v, s.cells, {}, [&](BrowseRow&) { ++leidas; });
  browse.SetPageRows(5);
  struct Caso {
    std::int64_t desde;
    std::vector<int> codigos;
    int resaltada;
  };
  const Caso casos[] = {{3, {3, 4, 5, 6, 7}, 1},
                        {10, {8, 9, 10, 11, 12}, 3},
                        {12, {8, 9, 10, 11, 12}, 5},
                        {99, {8, 9, 10, 11, 12}, 5}};
  for (const Caso& c : casos) {
    leidas = 0;
    browse.SeekTo(rt::Value(c.desde));
    std::vector<int> codigos;
    for (const BrowseRow& r : browse.Rows()) codigos.push_back(std::stoi(r.cells[0].text));
    EXPECT_EQ(codigos, c.codigos) << c.desde;
    EXPECT_EQ(browse.Selected(), c.resaltada) << c.desde;
    EXPECT_EQ(leidas, 5) << c.desde;
  }
}

TEST_F(BrowseTest, TheLocatorTakesTypedCharactersAndBackspace) {
  Provincias8();
  int w = Abrir("ExaminarProvincia", kTituloExaminarProvincias);
  EXPECT_EQ(ui_.Text(w, "?LocatorPrompt"), "Provincia:");
  struct Paso {
    const char* teclas;  // "\b" for Backspace
    const char* localizador;
    const char* resaltada;
    const char* primera;  // the page's first row: near the end, rows above the match fill it
  };
  const Paso pasos[] = {
      {"c", "c", "Catamarca", "Catamarca"},  {"h", "ch", "Chaco", "Chaco"},
      {"u", "chu", "Chubut", "Chubut"},      {"\b", "ch", "Chaco", "Chaco"},
      {"\b", "c", "Catamarca", "Catamarca"}, {"o", "co", "Corrientes", "Chubut"},
      {"rrz", "corrz", "Córdoba", "Chubut"}, {"\b\b\b\b\bf", "f", "Formosa", "Chubut"},
  };
  ui_.PickRow(w, "?List", 1);
  for (const Paso& p : pasos) {
    for (char k : std::string(p.teclas)) {
      if (k == '\b')
        ui_.Key(w, rt::key::Backspace);
      else
        ui_.Keys(w, std::string(1, k));
    }
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(ui_.Value(w, "?Locator"), p.localizador);
    EXPECT_EQ(Resaltada(w, 1), p.resaltada) << p.localizador;
    const Textos filas = Columna(w, 1);
    ASSERT_EQ(filas.size(), 5u) << p.localizador;
    EXPECT_EQ(filas.front(), p.primera) << p.localizador;
  }
  // Keys typed ahead locate from the whole text; a scroll between them starts the text again.
  ui_.Keys(w, "co");
  ui_.Send(w, "?List", rt::ev::ScrollTop);
  ui_.Keys(w, "ch");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?Locator"), "ch");
  EXPECT_EQ(Resaltada(w, 1), "Chaco");
  // Scrolling empties the locator.
  ui_.Send(w, "?List", rt::ev::ScrollTop);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?Locator"), "");
  Cerrar(w);
}

// ---- the check-box filter and the tabs ----------------------------------------------------

TEST_F(BrowseTest, TheInactiveBoxAndTheTabs) {
  AgregarProvincia(1, "Chaco");
  AgregarProvincia(2, "Salta");
  AgregarSocio(1, "Pérez", 1);
  AgregarSocio(2, "Álvarez", 2, 1);
  AgregarSocio(3, "Gómez", 9);  // a province that does not exist: the row stays
  AgregarSocio(4, "Benítez", 2);
  int w = Abrir("ExaminarSociosPrueba", kTituloExaminarSocios);
  EXPECT_TRUE(ui_.Control(w, "?SoloActivos").checked);
  struct Paso {
    const char* accion;
    Textos nombres;
    Textos provincias;
    Textos estados;
  };
  const Paso pasos[] = {
      {"",
       {"Benítez", "Gómez", "Pérez"},
       {"Salta", "", "Chaco"},
       {"Vigente", "Vigente", "Vigente"}},
      {"casilla",
       {"Álvarez", "Benítez", "Gómez", "Pérez"},
       {"Salta", "Salta", "", "Chaco"},
       {"Baja", "Vigente", "Vigente", "Vigente"}},
      {"pestaña 2",
       {"Pérez", "Álvarez", "Gómez", "Benítez"},
       {"Chaco", "Salta", "", "Salta"},
       {"Vigente", "Baja", "Vigente", "Vigente"}},
      {"casilla",
       {"Pérez", "Gómez", "Benítez"},
       {"Chaco", "", "Salta"},
       {"Vigente", "Vigente", "Vigente"}},
      {"pestaña 1",
       {"Benítez", "Gómez", "Pérez"},
       {"Salta", "", "Chaco"},
       {"Vigente", "Vigente", "Vigente"}},
  };
  for (const Paso& p : pasos) {
    std::string a = p.accion;
    if (a == "casilla") ui_.Press(w, "?SoloActivos");
    if (a == "pestaña 1") ui_.PickTab(w, "?CurrentTab", 1);
    if (a == "pestaña 2") ui_.PickTab(w, "?CurrentTab", 2);
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(Columna(w, 1), p.nombres) << a;
    EXPECT_EQ(Columna(w, 2), p.provincias) << a;
    EXPECT_EQ(Columna(w, 3), p.estados) << a;
  }
  Cerrar(w);
}

// ---- find ---------------------------------------------------------------------------------

TEST_F(BrowseTest, FindWindowCases) {
  Provincias8();
  AgregarProvincia(12, "La Rioja");
  struct Caso {
    int fila;  // the column's row in the find window
    const char* valor;
    const char* boton;
    const char* criterio;  // what the browse keeps
    const char* resaltada;
  };
  const Caso casos[] = {
      {2, "ch", "?FIND", "MATCH(PRV:Provincia,'*ch*',17)", "Chaco"},
      {2, "c*", "?FIND", "MATCH(PRV:Provincia,'c*',17)", "Catamarca"},
      {2, "ch", "?FINDNEXT", "MATCH(PRV:Provincia,'*ch*',17)", "Chubut"},  // after Chaco
      {1, "12", "?FIND", "MATCH(PRV:Cod_Provincia,'12',17)", "La Rioja"},
      {2, "río", "?FIND", "MATCH(PRV:Provincia,'*río*',17)", "Entre Ríos"},
  };
  int w = Abrir("ExaminarProvincia", kTituloExaminarProvincias);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.criterio);
    if (std::string(c.boton) == "?FINDNEXT") {
      Textos filas = Columna(w, 1);
      auto chaco = std::find(filas.begin(), filas.end(), "Chaco");
      ASSERT_NE(chaco, filas.end());
      ui_.PickRow(w, "?List", static_cast<int>(chaco - filas.begin()) + 1);
      ASSERT_TRUE(ui_.Settle(w));
    }
    ui_.Key(w, rt::key::CtrlB);
    Buscar(c.fila, c.valor, c.boton);
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(Resaltada(w, 1), c.resaltada);
  }
  for (const Mostrado& m : Mostrados()) ADD_FAILURE() << m.caption << ": " << m.text;
  Cerrar(w);
}

TEST_F(BrowseTest, F3GoesOnAndStopsAtTheLastMatch) {
  Provincias8();
  int w = Abrir("ExaminarProvincia", kTituloExaminarProvincias);
  ui_.Key(w, rt::key::F3);  // no criterion yet
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Key(w, rt::key::CtrlB);
  Buscar(2, "es", "?FIND");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Resaltada(w, 1), "Buenos Aires");
  ui_.Key(w, rt::key::F3);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Resaltada(w, 1), "Corrientes");
  ui_.Key(w, rt::key::F3);  // none after: the row stays
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Resaltada(w, 1), "Corrientes");
  auto m = Mostrados();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].caption, "Error");
  EXPECT_EQ(m[0].text, kSinCriterio);
  EXPECT_EQ(m[1].caption, "Buscar");
  EXPECT_EQ(m[1].text, "No hay más ocurrencias");
  Cerrar(w);
}

TEST_F(BrowseTest, F4NarrowsTheListAtOnceAndLeavingOtherwiseRemovesIt) {
  Provincias8();
  int w = Abrir("ExaminarProvincia", kTituloExaminarProvincias);
  ui_.Key(w, rt::key::F4);
  Buscar(2, "ch", "?FINDNEXT");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Columna(w, 1), (Textos{"Chaco", "Chubut"}));
  ui_.Key(w, rt::key::F4);
  Buscar(0, "", "?CANCEL");
  ASSERT_TRUE(ui_.Settle(w));
  // Every row again, the highlighted one kept.
  EXPECT_EQ(Columna(w, 1), (Textos{"Chaco", "Chubut", "Corrientes", "Córdoba", "Entre Ríos"}));
  EXPECT_EQ(Resaltada(w, 1), "Chaco");
  Cerrar(w);
}

TEST_F(BrowseTest, CtrlBOnAnEmptyListSearchesFromTheTop) {
  AgregarSocio(1, "Pérez", 1, 1);
  AgregarSocio(2, "Gómez", 1, 1);
  int w = Abrir("ExaminarSociosPrueba", kTituloExaminarSocios);
  ASSERT_TRUE(ui_.Control(w, "?List").rows.empty());
  ui_.Key(w, rt::key::CtrlB);
  Buscar(2, "gó", "?FINDNEXT");
  ASSERT_TRUE(ui_.Settle(w));
  // Nothing after no row: the search ran from the top, under the active filter, and found none.
  auto m = Mostrados();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].text, "No hay mas ocurrencias.");
  EXPECT_GE(ui_.BusyFlushes(w), 1);
  Cerrar(w);
}

// ---- the form ----------------------------------------------------------------------------

TEST_F(BrowseTest, ACancelledInsertLeavesNoRecordAndACompletedOneIsHighlighted) {
  Provincias8();
  int w = Abrir("ExaminarProvincia", kTituloExaminarProvincias);
  ui_.Press(w, "?INSERT");
  int f = Ventana(kTituloProvincia);
  ASSERT_NE(f, 0);
  EXPECT_EQ(ui_.Value(f, "?PRV:Cod_Provincia"), " 9");  // numbered and held
  EXPECT_EQ(Provincias().size(), 9u);
  ui_.Press(f, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(f));
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Provincias().size(), 8u);
  // 3001 from the toolbar, posted from another thread, inserts too.
  rt::PostToWindow(w, rt::FieldEvent(rt::ev::Accepted, barra::Insertar, w));
  f = Ventana(kTituloProvincia);
  ASSERT_NE(f, 0);
  ui_.Type(f, "?PRV:Provincia", "Jujuy");
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(f));
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Provincias().size(), 9u);
  EXPECT_EQ(Resaltada(w, 1), "Jujuy");
  EXPECT_EQ(Resaltada(w, 0), "9");
  Cerrar(w);
  EXPECT_EQ(LlamadasFormulario(), 2);
}

TEST_F(BrowseTest, AFailedPrimingOpensNoForm) {
  AgregarProvincia(32767, "Tope");  // the next number does not fit
  int w = Abrir("ExaminarProvincia", kTituloExaminarProvincias);
  ui_.Press(w, "?INSERT");
  ASSERT_TRUE(ui_.Settle(w));
  Cerrar(w);
  EXPECT_EQ(LlamadasFormulario(), 0);
  EXPECT_EQ(Provincias().size(), 1u);
  ASSERT_EQ(Mostrados().size(), 1u);  // the file's own message says why
}

TEST_F(BrowseTest, DeleteByTheFrameworksQuestion) {
  Provincias8();
  int w = Abrir("ExaminarProvincia", kTituloExaminarProvincias);
  ui_.PickRow(w, "?List", 3);  // Chaco
  Responder({rt::button::No, rt::button::Yes});
  ui_.Press(w, "?DELETE");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Provincias().size(), 8u);
  ui_.Press(w, "?DELETE");
  ASSERT_TRUE(ui_.Settle(w));
  ASSERT_EQ(Mostrados().size(), 2u);  // the question, twice; no failure
  EXPECT_EQ(Mostrados()[1].caption, "Confirmar Borrado");
  EXPECT_EQ(Provincias().size(), 7u);
  EXPECT_EQ(Columna(w, 1),
            (Textos{"Buenos Aires", "Catamarca", "Chubut", "Corrientes", "Córdoba"}));
  Cerrar(w);
}

TEST_F(BrowseTest, TheNavigationLoopReopensTheFormOnTheNextRecord) {
  Provincias8();
  int w = Abrir("ExaminarProvincia", kTituloExaminarProvincias);
  ui_.PickRow(w, "?List", 1);
  ui_.Press(w, "?CHANGE");
  struct Paso {
    int boton;  // the toolbar button pressed on the form; 0 cancels it
    const char* muestra;
  };
  const Paso pasos[] = {{barra::Siguiente, "Buenos Aires"},
                        {barra::Ultima, "Catamarca"},
                        {barra::Anterior, "Formosa"},
                        {0, "Entre Ríos"}};
  for (const Paso& p : pasos) {
    SCOPED_TRACE(p.muestra);
    int f = Ventana(kTituloProvincia);
    ASSERT_NE(f, 0);
    EXPECT_EQ(ui_.Value(f, "?PRV:Provincia"), p.muestra);
    if (p.boton)
      rt::PostToWindow(f, rt::FieldEvent(rt::ev::Accepted, p.boton, f));
    else
      ui_.Press(f, "?CANCEL");
    ASSERT_TRUE(ui_.WaitClosed(f));
  }
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Resaltada(w, 1), "Entre Ríos");
  Cerrar(w);
  EXPECT_EQ(LlamadasFormulario(), 4);
}

// A criterion the evaluator refuses (a column of the find spec that is no field) is said to be so,
// never taken for "no more matches"; and an insert whose form is missing leaves no held record.
TEST_F(BrowseTest, ARefusedCriterionAndAMissingFormAreReportedAsSuch) {
  static const BrowseDecl mala = [] {
    BrowseDecl d = BrowseProvincias();
    d.procedure = "ExaminarProvinciaMala";
    d.find_spec = "Región|@s20|PRV:Region|";
    d.form = "FormularioQueNoEsta";
    return d;
  }();
  rt::RegisterProcedure("ExaminarProvinciaMala", [](const rt::ProcedureArgs&) {
    BrowseWindow browse(mala);
    browse.Run();
    return std::string();
  });
  Provincias8();
  int w = Abrir("ExaminarProvinciaMala", kTituloExaminarProvincias);
  ui_.Key(w, rt::key::CtrlB);
  Buscar(1, "sur", "?FIND");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(w, "?INSERT");
  ASSERT_TRUE(ui_.Settle(w));
  Cerrar(w);
  rt::UnregisterProcedure("ExaminarProvinciaMala");
  auto m = Mostrados();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].caption, "Error");
  EXPECT_NE(m[0].text.find("El criterio de búsqueda no es válido"), std::string::npos) << m[0].text;
  EXPECT_NE(m[0].text.find("MATCH(PRV:Region,'*sur*',17)"), std::string::npos);
  EXPECT_EQ(m[1].text, "El formulario FormularioQueNoEsta no está disponible en esta versión.");
  EXPECT_EQ(Provincias().size(), 8u);  // the primed record went again
}

// A criterion asking for a text longer than any (a length at the end of an integer, as the
// browse's `find_spec` column may write it) is refused with the search's message before anything
// is made, and the list stays where it was.
TEST_F(BrowseTest, ACriterionWithAHugeLengthIsRefusedWithTheSearchsMessage) {
  static const BrowseDecl larga = [] {
    BrowseDecl d = BrowseProvincias();
    d.procedure = "ExaminarProvinciaLarga";
    d.find_spec =
        "Parte|@s20|SUB('abc',2,9223372036854775807)|Izquierda|@s20|LEFT('a',9223372036854775807)|";
    return d;
  }();
  rt::RegisterProcedure("ExaminarProvinciaLarga", [](const rt::ProcedureArgs&) {
    BrowseWindow browse(larga);
    browse.Run();
    return std::string();
  });
  Provincias8();
  int w = Abrir("ExaminarProvinciaLarga", kTituloExaminarProvincias);
  for (int columna : {1, 2}) {
    ui_.Key(w, rt::key::CtrlB);
    Buscar(columna, "sur", "?FIND");
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(Resaltada(w, 1), "Buenos Aires");
  }
  Cerrar(w);
  rt::UnregisterProcedure("ExaminarProvinciaLarga");
  auto m = Mostrados();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].caption, "Error");
  EXPECT_EQ(m[0].text,
            "El criterio de búsqueda no es válido: Insuficiente "
            "Memoria|MATCH(SUB('abc',2,9223372036854775807),'*sur*',17)");
  EXPECT_EQ(m[1].caption, "Error");
  EXPECT_EQ(m[1].text,
            "El criterio de búsqueda no es válido: Insuficiente "
            "Memoria|MATCH(LEFT('a',9223372036854775807),'*sur*',17)");
}

}  // namespace
}  // namespace merix::services
