// The contacts' categories and the address book: the categories browse as a lookup, its
// 40-character locator, a category in use kept; the contact form's postcode and category
// lookups, its mail link, and the contacts browse's "Browse Actions" box.
#include <gtest/gtest.h>

#include <algorithm>

#include "agenda/agenda.h"
#include "dictionary/por_hilo.h"
#include "runtime/core/text.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "shell/services/browse_toolbox.h"
#include "tests/agenda/agenda_fixture.h"
#include "tests/runtime/settings/desktop_double.h"

namespace merix::agenda {
namespace {

using dictionary::AgendaRecord;
using dictionary::RubrosAgendaRecord;
using Textos = std::vector<std::string>;

constexpr const char* kRubros = "Examinar los Rubros para la Agenda";
constexpr const char* kContactos = "Examinar la Agenda de Contactos";
constexpr const char* kContacto = "Actualizando un registro de la Agenda";
constexpr const char* kLocalidades = "Examinando el archivo de Localidades";

class AgendaDireccionesTest : public AgendaTest {
 protected:
  void Rubro(std::uint16_t codigo, const char* descripcion) {
    RubrosAgendaRecord r;
    r.Cod_RubroAgenda = codigo;
    r.Descripcion = descripcion;
    Agregar(dictionary::RubrosAgendaDecl(), r);
  }
  // A postal code of 0, the default, makes the form look nothing up, so a test that leaves it out
  // needs no locality on file.
  void Contacto(std::uint16_t codigo, const char* nombre, std::uint16_t rubro,
                std::uint32_t postal = 0, const char* email = "") {
    AgendaRecord r;
    r.COD_AGENDA = codigo;
    r.Nombre = nombre;
    r.COD_RUBROAGENDA = rubro;
    r.COD_POSTAL = postal;
    r.EMAIL = email;
    Agregar(dictionary::AgendaDecl(), r);
  }
  std::vector<RubrosAgendaRecord> Rubros() {
    return Todos<RubrosAgendaRecord>(dictionary::RubrosAgendaDecl());
  }
  AgendaRecord Leido(std::uint16_t codigo) {
    for (const AgendaRecord& r : Todos<AgendaRecord>(dictionary::AgendaDecl()))
      if (r.COD_AGENDA == codigo) return r;
    ADD_FAILURE() << codigo;
    return {};
  }
  // The contact form from the contacts browse, on the first row.
  std::pair<int, int> Formulario(const char* boton) {
    int w = Abrir("ExaminarAgendaDirecciones", kContactos);
    ui_.Press(w, boton);
    // The browse comes first in the pair and the form second; the caller closes both, the form
    // before the browse, as Cancelar does.
    return {w, Ventana(kContacto)};
  }
  void Cancelar(int w, int f) {
    // The No goes in before the press, so that a question raised by Cancel finds its answer
    // waiting.
    Responder({rt::button::No});
    ui_.Press(f, "?CANCEL");
    ASSERT_TRUE(ui_.WaitClosed(f));
    Cerrar(w);
  }
};

TEST_F(AgendaDireccionesTest, TheCategoriesSelectOnlyWhenTheyHaveRows) {
  // With no rows there is nothing to select, so the lookup disables Select and answers cancelled.
  // One category is enough to enable the button, make it the default and let the answer be
  // completed.
  int w = Abrir("ExaminarRubrosAgenda", kRubros, rt::RequestSelect);
  EXPECT_FALSE(ui_.Enabled(w, "?SELECT"));
  ui_.Press(w, "?CLOSE");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_EQ(respuesta_, rt::ResponseCancelled);

  Rubro(1, "Proveedores");
  w = Abrir("ExaminarRubrosAgenda", kRubros, rt::RequestSelect);
  EXPECT_TRUE(ui_.Enabled(w, "?SELECT"));
  EXPECT_TRUE(ui_.Control(w, "?SELECT").is_default);
  ui_.Press(w, "?SELECT");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
}

TEST_F(AgendaDireccionesTest, ACategoryInUseIsNotDeleted) {
  Rubro(1, "Clientes");
  Rubro(2, "Amigos");
  Contacto(1, "Pérez", 1);
  int w = Abrir("ExaminarRubrosAgenda", kRubros);
  EXPECT_EQ(Columna(w, 1), (Textos{"Amigos", "Clientes"}));
  // The list is in order of description, so row 1 is Amigos (code 2) and row 2 is Clientes (code
  // 1, used by the contact). Trying row 2 first keeps the numbers valid: its deletion is refused
  // and Amigos stays at row 1. The other way round, Clientes would move up and row 2 would be
  // gone.
  for (int fila : {2, 1}) {
    ui_.PickRow(w, "?List", fila);
    Responder({rt::button::Yes});
    ui_.Press(w, "?DELETE");
    ASSERT_TRUE(ui_.Settle(w));
  }
  Cerrar(w);
  ASSERT_EQ(Rubros().size(), 1u);
  EXPECT_EQ(Rubros()[0].Cod_RubroAgenda, 1);
  bool refusal = false;
  // All the messages shown are searched, since the refusal belongs to the first pass and messages
  // of the second deletion may follow it.
  for (const services::Mostrado& m : Mostrados())
    if (m.text.find("Agenda") != std::string::npos) refusal = true;
  EXPECT_TRUE(refusal);
}

TEST_F(AgendaDireccionesTest, TheLocatorTakesFortyCharactersTypedOrEntered) {
  // Forty-five letters overrun the 40 the locator holds. No category starts with bb, so the
  // highlight goes to the first that sorts after it: Bancos comes before, Contadores is next.
  const std::string largo(45, 'b');
  Rubro(1, "Abogados");
  Rubro(2, "Bancos");
  Rubro(3, "Contadores");
  int w = Abrir("ExaminarRubrosAgenda", kRubros);
  ui_.Keys(w, largo);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?Locator").size(), 40u);
  EXPECT_EQ(Resaltada(w, 1), "Contadores");
  ui_.Type(w, "?Locator", "ban");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Resaltada(w, 1), "Bancos");
  EXPECT_EQ(ui_.Value(w, "?Locator"), "ban");
  Cerrar(w);
}

TEST_F(AgendaDireccionesTest, TheCodesAreLookedUpAndAnUnknownOneKeptOnCancel) {
  AgregarLocalidad(3500, "Resistencia", "2");
  Rubro(1, "Clientes");
  Contacto(1, "Pérez", 0);
  auto [w, f] = Formulario("?CHANGE");
  // The hyphen belongs to the field's display, not to the code: 0003-500 is 3500, the locality
  // added above.
  ui_.Type(f, "?AGE:COD_POSTAL", "0003-500");
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_EQ(core::TrimBlanks(ui_.Value(f, "?LOC:NOMBRELOCALIDAD")), "Resistencia");
  // No locality has the code 9999, so entering it opens the localities browse. Closing that
  // without a choice must keep the typed code and put the focus back on the field.
  ui_.Type(f, "?AGE:COD_POSTAL", "0009-999");
  int l = Ventana(kLocalidades);
  ASSERT_NE(l, 0);
  ui_.Press(l, "?CLOSE");
  ASSERT_TRUE(ui_.WaitClosed(l));
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_EQ(ui_.Value(f, "?AGE:COD_POSTAL"), "0009-999");
  EXPECT_EQ(ui_.FocusName(f), "?AGE:COD_POSTAL");
  ui_.Type(f, "?AGE:COD_POSTAL", "0000-000");  // no lookup
  ui_.Type(f, "?AGE:COD_RUBROAGENDA", "1");
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_EQ(core::TrimBlanks(ui_.Value(f, "?RAG:DESCRIPCION")), "Clientes");
  // The button opens the categories browse as a lookup; its only row is Clientes, so Select brings
  // back code 1.
  ui_.Press(f, "?CALLLOOKUP:2");
  int r = Ventana(kRubros);
  ASSERT_NE(r, 0);
  ui_.Press(r, "?SELECT");
  ASSERT_TRUE(ui_.WaitClosed(r));
  ASSERT_TRUE(ui_.Settle(f));
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(f));
  Cerrar(w);
  EXPECT_EQ(Leido(1).COD_RUBROAGENDA, 1);
  EXPECT_EQ(Leido(1).COD_POSTAL, 0u);
}

TEST_F(AgendaDireccionesTest, TheMailLinkOpensAnEncodedAddressAlsoInViewMode) {
  Contacto(1, "Pérez", 0, 0, "josé@x.ar  ");
  auto escritorio = std::make_shared<rt::RecordingDesktop>();
  rt::InstallDesktopService(escritorio);
  Rubro(1, "Clientes");
  // The form opened to view the contact, as a browse in view mode would open it.
  rt::RegisterProcedure("VerContactoPrueba", [](const rt::ProcedureArgs&) {
    // This plays the browse's part: the record is read by its key into the table's buffer, and the
    // request is set to view just before the form is called.
    dictionary::TableAccess& age = dictionary::Access(dictionary::AgendaDecl());
    EXPECT_TRUE(age.Open());
    age.Buffer<AgendaRecord>().COD_AGENDA = 1;
    EXPECT_TRUE(age.FetchByKey("AGE:AGE01"));
    dictionary::SolicitudGlobal() = rt::RequestView;
    rt::CallProcedure("FormularioAgendaDirecciones", {});
    age.Close();
    return std::string();
  });
  rt::StartProcedure("VerContactoPrueba");
  int f = Ventana(kContacto);
  ASSERT_NE(f, 0);
  EXPECT_EQ(ui_.Control(f, "?EmailIcono").icon, "wizsend.ico");
  EXPECT_EQ(ui_.Window(f).status.at(0).text, "View Record");
  ui_.Click(f, "?EmailEnlace");
  ASSERT_TRUE(ui_.Settle(f));
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(f));
  EsperarFin();
  rt::UnregisterProcedure("VerContactoPrueba");

  auto [w2, f2] = Formulario("?CHANGE");
  EXPECT_EQ(ui_.Window(f2).status.at(0).text, "Record will be Changed");
  // In a mailto link a question mark starts the header fields and an ampersand parts them, so such
  // text could add a cc field. The click must open nothing for either address, which the single
  // opened entry at the end shows.
  for (const char* direccion : {"ana@x.ar?cc=b", "ana@x.ar&cc=b"}) {
    ui_.Type(f2, "?AGE:EMAIL", direccion);
    ui_.Click(f2, "?EmailEnlace");
    ASSERT_TRUE(ui_.Settle(f2));
  }
  Cancelar(w2, f2);
  rt::InstallDesktopService(nullptr);
  ASSERT_EQ(escritorio->opened.size(), 1u);
  // The trailing blanks are cut and é goes out as its two UTF-8 bytes, C3 and A9, percent-encoded.
  EXPECT_EQ(escritorio->opened[0].target, "mailto:jos%C3%A9@x.ar");
}

TEST_F(AgendaDireccionesTest, TheToolboxOpensTheActionsBox) {
  Contacto(1, "Pérez", 0);
  int w = Abrir("ExaminarAgendaDirecciones", kContactos);
  EXPECT_EQ(ui_.Text(w, "?TOOLBOX:4"), "&Toolbox");
  EXPECT_TRUE(ui_.Control(w, "?SELECT").hidden);
  ui_.Press(w, "?TOOLBOX:4");
  int caja = ui_.WaitWindow(services::kTituloAcciones);
  EXPECT_NE(caja, 0);
  // Only the browse is closed here; the box must go with it.
  Cerrar(w);
  EXPECT_TRUE(ui_.WaitClosed(caja));
}

}  // namespace
}  // namespace merix::agenda
