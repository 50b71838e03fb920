// The suppliers browse and form over five suppliers (two carriers, one inactive): the mode letter
// and the active-only box against the rows listed, the floating "Browse Actions" box, the code
// that is never typed, the document type of a new supplier, the postcode that must exist and the
// web link that opens web addresses only.
#include <gtest/gtest.h>

#include <algorithm>

#include "masters/maestros.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"
#include "shell/services/browse_toolbox.h"
#include "tests/masters/maestros_fixture.h"
#include "tests/runtime/settings/desktop_double.h"

namespace merix::masters {
namespace {

using dictionary::ProveedoresRecord;
using Textos = std::vector<std::string>;

constexpr const char* kExaminar = "Examinando el archivo de Proveedores";
constexpr const char* kFormulario = "Actualizando un registro de Proveedores";
constexpr const char* kExaminarLocalidades = "Examinando el archivo de Localidades";

// Every test starts from the same five suppliers and reaches the browse through its registered
// name. Formulario and Cancelar are a pair: the first leaves browse and form open, the second
// closes both without saving.
class ProveedoresTest : public MaestrosTest {
 protected:
  void SetUp() override {
    MaestrosTest::SetUp();
    // The categories, the locality and the document type go in before the suppliers, whose records
    // refer to them by code: COD_IVA 1, COD_POSTAL 3500 and IDTIPODOC 80.
    PrimerArranque();
    AgregarLocalidad(3500, "Resistencia", "2");
    dictionary::TiposDocumentoRecord t;
    t.IdTipoDoc = 80;
    t.Desc = "CUIT";
    Agregar(dictionary::TiposDocumentoDecl(), t);
    // The names run alphabetically in code order, so the expected lists below read the same by
    // code or by name.
    Proveedor(1, "Agro Sur", 1);
    Proveedor(2, "Bulonera Oeste", 0);
    Proveedor(3, "Distribuidora Este", 0, 1);
    Proveedor(4, "Gas Norte", 0);
    Proveedor(5, "Transportes Mar", 1, 1);
  }
  void Proveedor(int codigo, const char* nombre, int transportista, int inactivo = 0) {
    ProveedoresRecord p;
    p.Cod_Proveedor = static_cast<std::uint16_t>(codigo);
    p.Nombre_Proveedor = nombre;
    p.COD_POSTAL = 3500;
    p.Transportista = static_cast<std::uint8_t>(transportista);
    p.Inactivo = static_cast<std::uint8_t>(inactivo);
    p.COD_IVA = 1;
    p.IDTIPODOC = 80;
    Agregar(dictionary::ProveedoresDecl(), p);
  }
  std::vector<ProveedoresRecord> Proveedores() {
    return Todos<ProveedoresRecord>(dictionary::ProveedoresDecl());
  }
  // Opens the browse with the blank mode, which filters out no supplier by carrier, and presses
  // one of its buttons. Returns the browse's window first and the form's second; a form that did
  // not open shows as 0, which callers check where it matters.
  std::pair<int, int> Formulario(const char* boton) {
    int w = Abrir("ExaminarProveedores", kExaminar, 0, {" "});
    ui_.Press(w, boton);
    return {w, Ventana(kFormulario)};
  }
  void Cancelar(int w, int f) {
    // The answer is queued before the button is pressed, since the question comes up on the
    // procedure's thread while this one is already waiting for the form to close.
    Responder({rt::button::No});
    ui_.Press(f, "?CANCEL");
    ASSERT_TRUE(ui_.WaitClosed(f));
    Cerrar(w);
  }
};

// Each case opens a new browse, so no box setting carries over. For "T" with the box ticked,
// suppliers 1 and 5 are carriers and 5 is inactive, which leaves "Agro Sur" alone; unticked,
// "Transportes Mar" joins it. A lower-case "t" selects nothing and lists like the blank mode.
TEST_F(ProveedoresTest, TheModeAndTheBoxChooseTheSuppliersListed) {
  struct Caso {
    const char* modo;
    bool casilla;
    Textos filas;
  };
  const Caso casos[] = {
      {" ", true, {"Agro Sur", "Bulonera Oeste", "Gas Norte"}},
      {" ",
       false,
       {"Agro Sur", "Bulonera Oeste", "Distribuidora Este", "Gas Norte", "Transportes Mar"}},
      {"T", true, {"Agro Sur"}},
      {"T", false, {"Agro Sur", "Transportes Mar"}},
      {"P", true, {"Bulonera Oeste", "Gas Norte"}},
      {"P", false, {"Bulonera Oeste", "Distribuidora Este", "Gas Norte"}},
      {"t", true, {"Agro Sur", "Bulonera Oeste", "Gas Norte"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string("modo \"") + c.modo + "\"" + (c.casilla ? " activos" : " todos"));
    int w = Abrir("ExaminarProveedores", kExaminar, 0, {c.modo});
    ASSERT_NE(w, 0);
    // The browse opens with the box ticked, so only the cases that want every supplier press it,
    // once.
    if (!c.casilla) {
      ui_.Press(w, "?SoloActivos");
      ASSERT_TRUE(ui_.Settle(w));
    }
    EXPECT_EQ(Columna(w, 1), c.filas);
    Cerrar(w);
  }
}

// Only the first character counts, so "Tx" filters as "T" does. Lower case, blank and empty modes
// give an empty filter, which means no restriction by carrier.
TEST(FiltroModoProveedores, TheFirstLetterComparesExactly) {
  const std::pair<const char*, const char*> casos[] = {{"T", "PRO:Transportista = 1"},
                                                       {"P", "PRO:Transportista = 0"},
                                                       {"Tx", "PRO:Transportista = 1"},
                                                       {" ", ""},
                                                       {"", ""},
                                                       {"t", ""},
                                                       {"p", ""}};
  for (auto [modo, filtro] : casos) EXPECT_EQ(FiltroModoProveedores(modo), filtro) << modo;
}

TEST_F(ProveedoresTest, BothEntriesOpenTheActionsBoxWhichInsertsAndClosesWithTheBrowse) {
  int w = Abrir("ExaminarProveedores", kExaminar, 0, {" "});
  ASSERT_NE(w, 0);
  EXPECT_EQ(ui_.Text(w, "?Botonera"), "Bo&tonera");
  // Answer 5 is "&Herramientas": the menu's entries are counted without the two separators, as
  // Agregar 1, Modificar 2, Borrar 3, Exportar 4. It is set before the click that brings the menu
  // up.
  ui_.AnswerPopup(5);
  ui_.RightClickRow(w, "?List", 1);
  int caja = ui_.WaitWindow(services::kTituloAcciones);
  ASSERT_NE(caja, 0);
  EXPECT_EQ(ui_.LastPopup(), "&Agregar|&Modificar|&Borrar|-|Exportar|-|&Herramientas");
  // The tool button finds the box open.
  ui_.Press(w, "?Botonera");
  ASSERT_TRUE(ui_.Settle(w));
  // A pause the browse held the box in ends by an event to the box: it takes input again once it
  // has taken that event.
  ASSERT_TRUE(ui_.Settle(caja));
  // With no time allowed, the search must find a box that is already there, and the same window
  // number shows that the button did not open a second one.
  EXPECT_EQ(ui_.WaitWindow(services::kTituloAcciones, std::chrono::milliseconds(0)), caja);
  EXPECT_EQ(ui_.Text(caja, "?Accion1"), "&Agregar");

  // Its insert opens the form on a new supplier; meanwhile the box takes no input.
  ui_.Press(caja, "?Accion1");
  int f = Ventana(kFormulario);
  ASSERT_NE(f, 0);
  ASSERT_TRUE(ui_.Settle(caja));
  EXPECT_FALSE(ui_.Window(caja).enabled);
  // Suppliers 1 to 5 exist, so the new one is offered the next code, 6.
  EXPECT_EQ(core::TrimBlanks(ui_.Value(f, "?PRO:Cod_Proveedor")), "6");
  Responder({rt::button::No});
  ui_.Press(f, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(f));
  ASSERT_TRUE(ui_.Settle(w));
  ASSERT_TRUE(ui_.Settle(caja));
  EXPECT_TRUE(ui_.Window(caja).enabled);
  Cerrar(w);
  EXPECT_TRUE(ui_.WaitClosed(caja));
  // The cancelled insert must leave no record behind, not even one that reserved code 6.
  EXPECT_EQ(Proveedores().size(), 5u);

  // The tool button alone opens it too.
  w = Abrir("ExaminarProveedores", kExaminar, 0, {" "});
  ui_.Press(w, "?Botonera");
  caja = ui_.WaitWindow(services::kTituloAcciones);
  EXPECT_NE(caja, 0);
  Cerrar(w);
  EXPECT_TRUE(ui_.WaitClosed(caja));
}

TEST_F(ProveedoresTest, ANewSupplierShowsType80AndItsCodeIsNeverTyped) {
  auto [w, f] = Formulario("?INSERT");
  ASSERT_NE(f, 0);
  EXPECT_EQ(core::TrimBlanks(ui_.Value(f, "?PRO:IDTIPODOC")), "80");
  // The description comes from the document type added in SetUp, so the form has looked up code 80
  // and not just shown the number.
  EXPECT_EQ(ui_.Value(f, "?TDO:Desc"), "CUIT");
  EXPECT_TRUE(ui_.Control(f, "?PRO:Cod_Proveedor").read_only);
  EXPECT_EQ(ui_.Control(f, "?EmailIcono").icon, "wizsend.ico");
  EXPECT_EQ(ui_.Control(f, "?WebIcono").icon, "download.ico");
  EXPECT_EQ(ui_.Control(f, "?WebEnlace").cursor, "~hand.cur");
  Cancelar(w, f);
  // A change offers the code read-only too.
  std::tie(w, f) = Formulario("?CHANGE");
  EXPECT_TRUE(ui_.Control(f, "?PRO:Cod_Proveedor").read_only);
  Cancelar(w, f);
  EXPECT_EQ(Proveedores().size(), 5u);
}

// The postcode is left untouched, so OK meets an empty one and opens the localities instead of
// saving. Closing that list without a choice must keep the form open with the focus on the
// postcode.
TEST_F(ProveedoresTest, AnEmptyPostcodeOpensTheLocalitiesAndCancellingSavesNothing) {
  auto [w, f] = Formulario("?INSERT");
  ui_.Type(f, "?PRO:Nombre_Proveedor", "Nuevo");
  ASSERT_TRUE(ui_.Settle(f));
  ui_.Press(f, "?OK");
  int b = Ventana(kExaminarLocalidades);
  ASSERT_NE(b, 0);
  ui_.Press(b, "?CLOSE");
  ASSERT_TRUE(ui_.WaitClosed(b));
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_TRUE(ui_.IsOpen(f));
  EXPECT_EQ(ui_.FocusName(f), "?PRO:COD_POSTAL");
  // No message: the lookup was the answer.
  for (const auto& m : Mostrados()) EXPECT_NE(m.caption, "Localidades") << m.text;
  Cancelar(w, f);
  EXPECT_EQ(Proveedores().size(), 5u);
}

TEST_F(ProveedoresTest, TheWebLinkOpensWebAddressesOnly) {
  // The double records what would be opened, so no browser starts while the test runs.
  auto escritorio = std::make_shared<rt::RecordingDesktop>();
  rt::InstallDesktopService(escritorio);
  auto [w, f] = Formulario("?CHANGE");
  for (const char* sitio : {"www.x.com", "MERIX.db", "file:///etc/passwd", "mailto:a@x.ar"}) {
    ui_.Type(f, "?PRO:WEB_PROVEEDOR", sitio);
    ui_.Click(f, "?WebEnlace");
    ASSERT_TRUE(ui_.Settle(f));
  }
  Cancelar(w, f);
  // The double is taken out before the checks, so a failed one cannot leave it installed; this
  // pointer still holds what it recorded.
  rt::InstallDesktopService(nullptr);
  ASSERT_EQ(escritorio->opened.size(), 1u);
  EXPECT_EQ(escritorio->opened[0].target, "http://www.x.com");
  int avisos = 0;
  // Adds 1 for each message with that caption: four addresses less the one opened gives 3.
  for (const auto& m : Mostrados()) avisos += m.caption == "Sitio Web";
  EXPECT_EQ(avisos, 3);
}

}  // namespace
}  // namespace merix::masters
