// The localities browse and form: the province joined from its text code, the province lookup
// through the provinces browse, the one spelling a province code is kept in, the postcode typed
// by the user and carried into the records that use it.
#include <gtest/gtest.h>

#include <cstdio>

#include "dictionary/archivos_agenda.h"
#include "dictionary/archivos_maestros.h"
#include "masters/maestros.h"
#include "runtime/ui/message.h"
#include "tests/masters/maestros_fixture.h"

namespace merix::masters {
namespace {

using dictionary::LocalidadesRecord;
using Textos = std::vector<std::string>;

// The tests work on the real windows through two handles, the localities browse and the form
// opened from it, and then read the records back from the files. SetUp provides provinces 1, 2 and
// 12, whose codes a locality keeps as text. Formulario opens both windows and returns the pair;
// the form has to be closed first, with ?OK or ?CANCEL, and then the browse with Cerrar. When the
// province field does not name a known province, a third window, the provinces browse, opens over
// the form, and it must be answered before the form can go on.
constexpr const char* kExaminar = "Examinando el archivo de Localidades";
constexpr const char* kFormulario = "Actualizando un registro de Localidades";
constexpr const char* kExaminarProvincias = "Examinando el archivo de Provincias";

// A postcode as the entry's picture shows it: "0003-500".
std::string Postal(std::uint32_t n) {
  char texto[16];
  // The last three digits go after the hyphen: 5900 gives 5 and 900, shown as "0005-900". The
  // tests type postcodes in this same form.
  std::snprintf(texto, sizeof texto, "%04u-%03u", n / 1000, n % 1000);
  return texto;
}

class LocalidadesTest : public MaestrosTest {
 protected:
  void SetUp() override {
    MaestrosTest::SetUp();
    AgregarProvincia(1, "Buenos Aires");
    AgregarProvincia(2, "Chaco");
    AgregarProvincia(12, "Córdoba");
  }
  // The browse from the menu and its form opened by `boton` on the row named `fila`.
  std::pair<int, int> Formulario(const char* boton, const char* fila = nullptr) {
    // With no fila the browse is used as it opens, which is enough for ?INSERT; ?CHANGE needs the
    // row to be picked first.
    int w = Abrir("ExaminarLocalidades", kExaminar);
    if (fila) {
      Textos filas = Columna(w, 1);
      auto it = std::find(filas.begin(), filas.end(), fila);
      // A non-fatal check, because gtest's fatal ones can only be used in functions that return
      // void.
      EXPECT_NE(it, filas.end()) << fila;
      ui_.PickRow(w, "?List", static_cast<int>(it - filas.begin()) + 1);
    }
    ui_.Press(w, boton);
    return {w, Ventana(kFormulario)};
  }
  // Chooses the named province in the provinces browse the lookup opened.
  void ElegirProvincia(const char* nombre) {
    int p = Ventana(kExaminarProvincias);
    ASSERT_NE(p, 0);
    Textos filas = Columna(p, 1);
    auto it = std::find(filas.begin(), filas.end(), nombre);
    ASSERT_NE(it, filas.end()) << nombre;
    ui_.PickRow(p, "?List", static_cast<int>(it - filas.begin()) + 1);
    ui_.Press(p, "?SELECT");
    // The form gets its turn again only when the provinces browse has closed, so callers can go on
    // with the form after this.
    ASSERT_TRUE(ui_.WaitClosed(p));
  }
  // Reads the records from the file and not from the screen. An empty result means that nothing
  // was stored under that postcode.
  std::optional<LocalidadesRecord> Localidad(std::uint32_t postal) {
    for (const LocalidadesRecord& l : Localidades())
      if (l.Cod_Postal == postal) return l;
    return std::nullopt;
  }
};

TEST_F(LocalidadesTest, TheProvinceIsJoinedFromItsTextHoweverItIsSpelled) {
  struct Caso {
    std::uint32_t postal;
    const char* nombre;
    const char* provincia;
    const char* mostrada;
  };
  // " 2" must reach the same province as "2". A blank code and one that matches no province, "7",
  // must leave the column empty without dropping the locality from the list.
  const Caso casos[] = {{3500, "Resistencia", "2", "Chaco"},
                        {3700, "Sáenz Peña", " 2", "Chaco"},
                        {5000, "Villa María", "12", "Córdoba"},
                        {9999, "Sin Provincia", "", ""},
                        {9998, "Desconocida", "7", ""}};
  for (const Caso& c : casos) AgregarLocalidad(c.postal, c.nombre, c.provincia);
  int w = Abrir("ExaminarLocalidades", kExaminar);
  // The three columns are read from the same unchanged list, so one position refers to the same
  // locality in all of them.
  Textos nombres = Columna(w, 1), provincias = Columna(w, 2), postales = Columna(w, 0);
  for (const Caso& c : casos) {
    auto it = std::find(nombres.begin(), nombres.end(), c.nombre);
    ASSERT_NE(it, nombres.end()) << c.nombre;
    EXPECT_EQ(provincias[static_cast<std::size_t>(it - nombres.begin())], c.mostrada) << c.nombre;
  }
  // The postcode as four digits, a hyphen and three, padded with zeros.
  auto resistencia = std::find(nombres.begin(), nombres.end(), "Resistencia") - nombres.begin();
  EXPECT_EQ(postales[static_cast<std::size_t>(resistencia)], "0003-500");
  Cerrar(w);
}

TEST_F(LocalidadesTest, AProvinceChosenThroughTheLookupIsStoredAsItsDigits) {
  auto [w, f] = Formulario("?INSERT");
  ui_.Type(f, "?LOC:Cod_Postal", Postal(5900));
  ui_.Type(f, "?LOC:NombreLocalidad", "Villa María");
  // Typed last, since the lookup takes over from the form as soon as the field is left blank.
  ui_.Type(f, "?LOC:COD_PROVINCIA", "");  // a blank province opens the lookup
  ElegirProvincia("Córdoba");
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_EQ(ui_.Value(f, "?LOC:COD_PROVINCIA"), "12");
  // The name is shown on the form beside the code, but the locality itself stores only "12", as
  // checked below.
  EXPECT_EQ(ui_.Value(f, "?PRV:Provincia"), "Córdoba");
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(f));
  auto l = Localidad(5900);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->COD_PROVINCIA, "12");
  EXPECT_EQ(l->NombreLocalidad, "Villa María");
  Cerrar(w);
}

TEST_F(LocalidadesTest, ATypedProvinceIsKeptInOneSpellingSoItsDeletionIsStillRefused) {
  struct Caso {
    std::uint32_t postal;
    const char* tecleado;
    const char* guardado;
  };
  // Three spellings of province 2 must all be stored as "2". Each goes through the form and is
  // read back from the file, so what counts is the stored text and not what the field shows.
  const Caso casos[] = {{3501, "02", "2"}, {3502, " 2", "2"}, {3503, "2", "2"}, {5001, "12", "12"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tecleado);
    auto [w, f] = Formulario("?INSERT");
    ui_.Type(f, "?LOC:Cod_Postal", Postal(c.postal));
    ui_.Type(f, "?LOC:NombreLocalidad", "Localidad");
    ui_.Type(f, "?LOC:COD_PROVINCIA", c.tecleado);
    ASSERT_TRUE(ui_.Settle(f));
    ui_.Press(f, "?OK");
    ASSERT_TRUE(ui_.WaitClosed(f));
    Cerrar(w);
    auto l = Localidad(c.postal);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->COD_PROVINCIA, c.guardado);
  }
  // Province 2 is named by those localities, and so cannot be deleted.
  int p = Abrir("ExaminarProvincia", kExaminarProvincias);
  // By code or by name, Chaco comes second among the three provinces.
  ui_.PickRow(p, "?List", 2);  // Chaco
  // Queued before the press, since the confirmation appears while the deletion runs.
  Responder({rt::button::Yes});
  ui_.Press(p, "?DELETE");
  ASSERT_TRUE(ui_.Settle(p));
  Cerrar(p);
  // All three provinces from SetUp must still be there.
  EXPECT_EQ(Provincias().size(), 3u);
  auto m = Mostrados();
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m.back().caption, "Error de Integridad Referencial (Borrado)");
}

TEST_F(LocalidadesTest, AnUnknownOrClearedProvinceOpensTheLookupAndCancellingKeepsTheFocus) {
  // "9" is a valid number that names no province, and "" is no number at all: both must lead to
  // the same lookup.
  for (const char* tecleado : {"9", ""}) {
    SCOPED_TRACE(tecleado);
    auto [w, f] = Formulario("?INSERT");
    ui_.Type(f, "?LOC:COD_PROVINCIA", tecleado);
    int p = Ventana(kExaminarProvincias);
    ASSERT_NE(p, 0);
    ui_.Press(p, "?CLOSE");
    ASSERT_TRUE(ui_.WaitClosed(p));
    ASSERT_TRUE(ui_.Settle(f));
    EXPECT_EQ(ui_.FocusName(f), "?LOC:COD_PROVINCIA");
    // Cancelling the lookup must not alter what was typed, so the user can correct it in place.
    EXPECT_EQ(ui_.Value(f, "?LOC:COD_PROVINCIA"), tecleado);
    // Prepared for a question that leaving the form may raise. No record may result from either
    // round, as the check after the loop confirms.
    Responder({rt::button::No});
    ui_.Press(f, "?CANCEL");
    ASSERT_TRUE(ui_.WaitClosed(f));
    Cerrar(w);
  }
  EXPECT_TRUE(Localidades().empty());
}

TEST_F(LocalidadesTest, AProvinceNumberedPast99CannotBeChosen) {
  // The provinces file accepts 100, but a locality cannot hold it: CodigoProvinciaComoTexto gives
  // no text for it either. The refusal therefore comes when the province is chosen, with a message
  // that names the number, and the field stays blank.
  AgregarProvincia(100, "Exterior");
  auto [w, f] = Formulario("?INSERT");
  ui_.Type(f, "?LOC:COD_PROVINCIA", "");
  ElegirProvincia("Exterior");
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_EQ(ui_.Value(f, "?LOC:COD_PROVINCIA"), "");
  EXPECT_EQ(ui_.FocusName(f), "?LOC:COD_PROVINCIA");
  auto m = Mostrados();
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m.back().caption, "Provincias");
  EXPECT_NE(m.back().text.find("100"), std::string::npos);
  ui_.Press(f, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(f));
  Cerrar(w);
  EXPECT_TRUE(Localidades().empty());
}

TEST_F(LocalidadesTest, AUsedPostcodeIsRefusedAndTheTypedValuesStay) {
  AgregarLocalidad(3500, "Resistencia", "2");
  auto [w, f] = Formulario("?INSERT");
  ui_.Type(f, "?LOC:Cod_Postal", Postal(3500));
  ui_.Type(f, "?LOC:NombreLocalidad", "Otra");
  ui_.Type(f, "?LOC:COD_PROVINCIA", "2");
  ASSERT_TRUE(ui_.Settle(f));
  ui_.Press(f, "?OK");
  // Waits for the form to settle and not to close, because a refused record must leave it open
  // with its values.
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_TRUE(ui_.IsOpen(f));
  EXPECT_EQ(ui_.Value(f, "?LOC:NombreLocalidad"), "Otra");
  auto m = Mostrados();
  ASSERT_FALSE(m.empty());
  EXPECT_NE(m.back().text.find("clave duplicada"), std::string::npos) << m.back().text;
  Responder({rt::button::No});
  ui_.Press(f, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(f));
  Cerrar(w);
  // Still one record under its old name: the refused insertion neither added a second one nor
  // overwrote the first.
  ASSERT_EQ(Localidades().size(), 1u);
  EXPECT_EQ(Localidades()[0].NombreLocalidad, "Resistencia");
}

TEST_F(LocalidadesTest, AChangedPostcodeIsCarriedIntoCustomersSuppliersAndContacts) {
  AgregarLocalidad(3500, "Resistencia", "2");
  // One record in each of three files refers to postcode 3500. None of them is touched by the test
  // after this, so a 3501 found in them can only come from saving the form.
  dictionary::ClientesRecord c;
  c.Cod_Cliente = 1;
  c.COD_POSTAL = 3500;
  Agregar(dictionary::ClientesDecl(), c);
  dictionary::ProveedoresRecord p;
  p.Cod_Proveedor = 1;
  p.COD_POSTAL = 3500;
  Agregar(dictionary::ProveedoresDecl(), p);
  dictionary::AgendaRecord a;
  a.COD_AGENDA = 1;
  a.COD_POSTAL = 3500;
  Agregar(dictionary::AgendaDecl(), a);

  auto [w, f] = Formulario("?CHANGE", "Resistencia");
  ui_.Type(f, "?LOC:Cod_Postal", Postal(3501));
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(f));
  Cerrar(w);
  // Only the postcode is typed, and the locality must be the same record with a new key.
  EXPECT_EQ(Localidades().at(0).Cod_Postal, 3501u);
  EXPECT_EQ(Todos<dictionary::ClientesRecord>(dictionary::ClientesDecl()).at(0).COD_POSTAL, 3501u);
  EXPECT_EQ(Todos<dictionary::ProveedoresRecord>(dictionary::ProveedoresDecl()).at(0).COD_POSTAL,
            3501u);
  EXPECT_EQ(Todos<dictionary::AgendaRecord>(dictionary::AgendaDecl()).at(0).COD_POSTAL, 3501u);
}

// Needs no windows or files, as it calls the conversion directly. Blank text gives an empty
// string, a valid "no province", while text that is not a number, or one of three digits, gives no
// value. The two must not be confused: "  " gives "" but "1a" gives nullopt, and "00" is reduced
// to "0", not to blank.
TEST(CodigoProvincia, OneSpellingOfTheNumberOrNothing) {
  const std::pair<const char*, std::optional<std::string>> casos[] = {
      {"2", "2"}, {"02", "2"}, {" 2", "2"},          {"12", "12"},         {"", ""},
      {"  ", ""}, {"00", "0"}, {"ab", std::nullopt}, {"1a", std::nullopt}, {"100", std::nullopt}};
  for (const auto& [texto, esperado] : casos)
    EXPECT_EQ(CodigoProvinciaComoTexto(texto), esperado) << texto;
}

}  // namespace
}  // namespace merix::masters
