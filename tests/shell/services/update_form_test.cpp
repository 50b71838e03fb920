// The update form frame over the provinces form and a contacts form of the tests' own, driven as
// a user drives them through the headless back end.
#include "shell/services/update_form.h"

#include <gtest/gtest.h>

#include <thread>

#include "dictionary/error_reporter.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "dictionary/table_relations.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "tests/runtime/settings/desktop_double.h"
#include "tests/shell/services/formulario_fixture.h"
#include "tests/support/wait_until.h"

namespace merix::services {
namespace {

using dictionary::ProvinciasRecord;

// The browse's side of each request: a change or view reads the record, an insert primes and
// holds a new one.
std::function<void()> Leer(std::int16_t codigo) {
  // Captures the code by value, since the returned function runs after this call has ended.
  return [codigo] {
    dictionary::TableAccess& prv = dictionary::Access(dictionary::ProvinciasDecl());
    // A failed ASSERT here returns from this function alone, not from the test that handed it
    // over, which is also why the function must return void.
    ASSERT_TRUE(prv.Open());
    // The code goes into the buffer first because the fetch by key 0 takes the code to look for
    // from there; the record found then fills the same buffer for the form.
    prv.Buffer<ProvinciasRecord>().Cod_Provincia = codigo;
    ASSERT_TRUE(prv.FetchByKey(0));
  };
}
// PrepareInsert does more than clear the buffer: it numbers the new record and stores it at once,
// so the file has one record more while the form is still open. With province 1 stored the new one
// gets 2; with an empty file it gets 1.
std::function<void()> Preparar() {
  return [] {
    dictionary::TableAccess& prv = dictionary::Access(dictionary::ProvinciasDecl());
    ASSERT_TRUE(prv.Open());
    ASSERT_TRUE(prv.PrepareInsert());
  };
}

using UpdateFormTest = FormularioTest;

// Runs the form once per row and compares the opening and closing audit lines and the answer. OK
// completes an insert or a change, but over a view it answers as cancelled and closes as
// undetermined; a request the form does not know, 9 here, opens as undetermined. The insert row
// leaves province 2 behind, which does not disturb the later rows because they read province 1.
TEST_F(UpdateFormTest, EachRequestOpensAndClosesWithItsWordsAndAnswer) {
  struct Caso {
    int request;
    const char* boton;
    const char* apertura;
    const char* cierre;
    int respuesta;
  };
  const Caso casos[] = {
      {rt::RequestInsert, "?OK", "Insertar", "Aceptado", rt::ResponseCompleted},
      {rt::RequestChange, "?OK", "Modificar", "Aceptado", rt::ResponseCompleted},
      {rt::RequestChange, "?CANCEL", "Modificar", "Cancelado", rt::ResponseCancelled},
      {rt::RequestView, "?OK", "Ver", "Indeterminado", rt::ResponseCancelled},
      {9, "?CANCEL", "Indeterminado", "Cancelado", rt::ResponseCancelled},
  };
  AgregarProvincia(1, "Chaco");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.apertura);
    // The audit trail grows from pass to pass, so the lines of this pass are found by their
    // offset. Each pass adds two: in the third, antes is 4 and the lines compared are 4 and 5.
    std::size_t antes = Auditoria().size();
    // Whatever is not an insert reads province 1, the unknown request 9 included, so the form has
    // a record to show.
    Llamar(c.request == rt::RequestInsert ? Preparar() : Leer(1), c.request, FormProvincia());
    int w = Ventana(kTituloProvincia);
    // The insert is numbered after the stored province 1, hence 2 in both of its lines; the other
    // rows show the code they read.
    std::string codigo = c.request == rt::RequestInsert ? "2" : "1";
    ui_.Press(w, c.boton);
    ASSERT_TRUE(ui_.WaitClosed(w));
    // The window closing is not yet the end of the procedure that opened the form, so respuesta_
    // is read after this wait, here and in the other tests.
    EsperarFin();
    EXPECT_EQ(respuesta_, c.respuesta);
    std::vector<std::string> lineas = Auditoria();
    ASSERT_EQ(lineas.size(), antes + 2);
    EXPECT_EQ(lineas[antes], "FORMULARIOPROVINCIA - " + std::string(c.apertura) + " - Cod. " +
                                 codigo + " - Ingreso");
    EXPECT_EQ(lineas[antes + 1],
              "FORMULARIOPROVINCIA - " + std::string(c.cierre) + " - Cod. " + codigo + " - Salida");
  }
  // Nothing was typed in these passes, so even the two that cancel close without the save
  // question.
  EXPECT_TRUE(Mostrados().empty());
}

// The count of two before and after OK is the point: the held record is already in the file when
// the form opens, and accepting rewrites it with the typed name instead of adding a third.
TEST_F(UpdateFormTest, AnAcceptedInsertWritesOverTheHeldRecord) {
  AgregarProvincia(1, "Chaco");
  Llamar(Preparar(), rt::RequestInsert, FormProvincia());
  int w = Ventana(kTituloProvincia);
  EXPECT_EQ(ui_.Value(w, "?PRV:Cod_Provincia"), " 2");  // the number held for it
  ASSERT_EQ(Provincias().size(), 2u);
  ui_.Type(w, "?PRV:Provincia", "Misiones");
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  auto prv = Provincias();
  ASSERT_EQ(prv.size(), 2u);
  EXPECT_EQ(prv[1].Cod_Provincia, 2);
  EXPECT_EQ(prv[1].Provincia, "Misiones");
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
}

// Cancel with changes asks whether to save; its cancel keeps the form (a closing line is written
// all the same); cancelling again and answering no drops the held record.
TEST_F(UpdateFormTest, ACancelledInsertAsksFirstAndLeavesNoRecord) {
  Llamar(Preparar(), rt::RequestInsert, FormProvincia());
  int w = Ventana(kTituloProvincia);
  ui_.Type(w, "?PRV:Provincia", "Corrientes");
  // The answer is set before the press because the question comes up while the press is being
  // handled, when the test can no longer step in.
  Responder({rt::button::Cancel});
  ui_.Press(w, "?CANCEL");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(ui_.IsOpen(w));
  ASSERT_EQ(Mostrados().size(), 1u);
  EXPECT_EQ(Mostrados()[0].caption, "Guardar Registro");
  EXPECT_EQ(Mostrados()[0].text, "¿ Desea guardar los cambios?");
  // The opening line and the closing line of the cancel that was called back. The second cancel
  // adds its own, which makes the three compared at the end.
  EXPECT_EQ(Auditoria().size(), 2u);

  Responder({rt::button::No});
  ui_.Press(w, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_EQ(respuesta_, rt::ResponseCancelled);
  // Province 1 was stored when the insert was prepared, so an empty file shows that answering no
  // deleted it.
  EXPECT_TRUE(Provincias().empty());
  EXPECT_EQ(Auditoria(), (std::vector<std::string>{
                             "FORMULARIOPROVINCIA - Insertar - Cod. 1 - Ingreso",
                             "FORMULARIOPROVINCIA - Cancelado - Cod. 1 - Salida",
                             "FORMULARIOPROVINCIA - Cancelado - Cod. 1 - Salida",
                         }));
}

// Starts from the cancel button and ends as an accepted change: the record is written, the answer
// is completed and the closing line says accepted, not cancelled.
TEST_F(UpdateFormTest, YesAtTheSaveQuestionSavesAsOkDoes) {
  AgregarProvincia(1, "Chaco");
  Llamar(Leer(1), rt::RequestChange, FormProvincia());
  int w = Ventana(kTituloProvincia);
  ui_.Type(w, "?PRV:Provincia", "Chaco Austral");
  Responder({rt::button::Yes});
  ui_.Press(w, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_EQ(Provincias().at(0).Provincia, "Chaco Austral");
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
  EXPECT_EQ(Auditoria().back(), "FORMULARIOPROVINCIA - Aceptado - Cod. 1 - Salida");
}

// A delete request asks its question and acts without opening the form. The rows cover an answer
// of no, a delete refused because a locality names the province, and one carried out. Their order
// matters: province 2 must survive the first row to be deleted in the last, so the provinces left
// are 2, 2 and 1.
TEST_F(UpdateFormTest, TheFrameworkDeletesWithoutTheWindowOrAuditLines) {
  AgregarProvincia(1, "Chaco");
  AgregarProvincia(2, "Formosa");
  dictionary::LocalidadesRecord loc;
  loc.Cod_Postal = 3500;
  loc.NombreLocalidad = "Resistencia";
  // The locality holds the province's code as text, yet it is what ties this record to province 1
  // and blocks its deletion.
  loc.COD_PROVINCIA = "1";
  // Adds the locality on a thread of its own, which closes the table, then its context and its
  // connection before it ends. The join makes sure the record is stored before the first delete is
  // tried, and keeps loc alive while the thread refers to it.
  std::thread([&] {
    dictionary::TableAccess& t = dictionary::Access(dictionary::LocalidadesDecl());
    ASSERT_TRUE(t.Open());
    t.Buffer<dictionary::LocalidadesRecord>() = loc;
    ASSERT_TRUE(t.File().Add());
    t.Close();
    rt::EndThreadContext();
    rt::CloseThreadConnection();
  }).join();

  struct Caso {
    std::int16_t codigo;
    unsigned respuesta;
    int esperada;
    std::size_t quedan;
    // Caption of the last message of the pass. For the refused delete that is the integrity error,
    // not the confirmation.
    const char* ultimo_mensaje;
  };
  const Caso casos[] = {
      {2, rt::button::No, rt::ResponseCancelled, 2, "Confirmar Borrado"},
      {1, rt::button::Yes, rt::ResponseCancelled, 2,
       "Error de Integridad Referencial (Borrado)"},  // a locality names it
      {2, rt::button::Yes, rt::ResponseCompleted, 1, "Confirmar Borrado"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    // No window gives the test a moment to answer in, so the answer is in place before the call
    // starts.
    Responder({c.respuesta});
    Llamar(Leer(c.codigo), rt::RequestDelete, FormProvincia());
    EsperarFin();
    EXPECT_EQ(respuesta_, c.esperada);
    EXPECT_EQ(Provincias().size(), c.quedan);
    EXPECT_EQ(Mostrados().back().caption, c.ultimo_mensaje);
  }
  // The result is 0 when no window with the title turns up. Every call has finished by now, so a
  // short wait is enough.
  EXPECT_EQ(ui_.WaitWindow(kTituloProvincia, std::chrono::milliseconds(50)), 0);
  EXPECT_TRUE(Auditoria().empty());
}

// Esc is pressed twice because the first press moves the focus to OK and the second finds it
// there: neither may accept or close the form. The close box is greyed and has no effect either,
// so the form is closed with its cancel button, which asks nothing as no field was changed.
TEST_F(UpdateFormTest, EscKeepsTheFocusOnOkAndTheCloseBoxDoesNothing) {
  AgregarProvincia(1, "Chaco");
  Llamar(Leer(1), rt::RequestChange, FormProvincia());
  int w = Ventana(kTituloProvincia);
  EXPECT_FALSE(ui_.Window(w).close_enabled);
  for (int i = 0; i < 2; ++i) {
    ui_.Key(w, rt::key::Esc);
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(ui_.FocusName(w), "?OK");
  }
  ui_.CloseBox(w);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(ui_.IsOpen(w));
  ui_.Press(w, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(w));
}

// The greyed Close item does not hold up the program's end: the form closes through its close
// handling and writes its closing line, undetermined for a change neither accepted nor cancelled.
TEST_F(UpdateFormTest, TheProgramsEndClosesTheForm) {
  AgregarProvincia(1, "Chaco");
  Llamar(Leer(1), rt::RequestChange, FormProvincia());
  int w = Ventana(kTituloProvincia);
  // Called from the test's thread while the form runs on another, so the form is among the windows
  // this closes. It must get through even though the form's close box is disabled.
  ASSERT_TRUE(rt::CloseOtherThreadsWindows(5000));
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_EQ(Auditoria().back(), "FORMULARIOPROVINCIA - Indeterminado - Cod. 1 - Salida");
}

// ---- lookups, history and the e-mail link over the contacts form ----------------------------

std::function<void()> LeerContacto(std::uint16_t codigo) {
  return [codigo] {
    dictionary::TableAccess& t = dictionary::Access(ContactosDecl());
    ASSERT_TRUE(t.Open());
    t.Buffer<ContactoRecord>().Codigo = codigo;
    ASSERT_TRUE(t.FetchByKey(0));
  };
}
std::function<void()> PrepararContacto() {
  return [] {
    dictionary::TableAccess& t = dictionary::Access(ContactosDecl());
    ASSERT_TRUE(t.Open());
    ASSERT_TRUE(t.PrepareInsert());
  };
}

std::function<void()> PrepararLocalidad() {
  return [] {
    dictionary::TableAccess& t = dictionary::Access(dictionary::LocalidadesDecl());
    ASSERT_TRUE(t.Open());
    ASSERT_TRUE(t.PrepareInsert());
  };
}

// Provinces 1 and 2 exist in these tests, so codes such as 7 and 9 are unknown and open the
// browse, while 0 stands for no province.
class LookupTest : public FormularioTest {
 protected:
  void SetUp() override {
    FormularioTest::SetUp();
    AgregarProvincia(1, "Chaco");
    AgregarProvincia(2, "Formosa");
  }
};

// Follows one entry through three codes: 1, which the form gives a new record, then 0, then 2. The
// zero empties the description without opening the browse, and 2 is found in the file, so the
// browse count stays at 0 throughout.
TEST_F(LookupTest, AZeroCodeNotRequiredCallsNothingAndTheDescriptionFollowsTheCode) {
  Llamar(PrepararContacto(), rt::RequestInsert, FormContacto());
  int w = Ventana(kTituloContacto);
  EXPECT_EQ(ui_.Value(w, "?CON:Cod_Provincia"), " 1");  // the form's value for a new record
  EXPECT_EQ(ui_.Value(w, "?PRV:Provincia"), "Chaco");
  ui_.Type(w, "?CON:Nombre", "Ana");
  ui_.Type(w, "?CON:Cod_Provincia", "0");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(llamadas_examinar_, 0);
  EXPECT_EQ(ui_.Value(w, "?PRV:Provincia"), "");
  ui_.Type(w, "?CON:Cod_Provincia", "2");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(llamadas_examinar_, 0);  // found without the browse
  EXPECT_EQ(ui_.Value(w, "?PRV:Provincia"), "Formosa");
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  ASSERT_EQ(Contactos().size(), 1u);
  EXPECT_EQ(Contactos()[0].Cod_Provincia, 2);
}

// Cancelling the browse keeps the typed code and the focus, on typing it and again at OK, whose
// check of all fields stops there.
TEST_F(LookupTest, CancellingTheBrowseKeepsTheTypedValueAndTheFocus) {
  Llamar(PrepararContacto(), rt::RequestInsert, FormContacto());
  int w = Ventana(kTituloContacto);
  // Set before typing, because the browse takes its choice from here as soon as the unknown code
  // is left; 0 makes it cancel.
  elegir_provincia_ = 0;
  ui_.Type(w, "?CON:Cod_Provincia", "7");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(llamadas_examinar_, 1);
  EXPECT_EQ(ui_.Value(w, "?CON:Cod_Provincia"), " 7");
  EXPECT_EQ(ui_.FocusName(w), "?CON:Cod_Provincia");
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.Settle(w));
  // The count runs on from the typing: one call when 7 was entered and a second when OK checked
  // the fields again. The code is still unknown, so the form stays open.
  EXPECT_EQ(llamadas_examinar_, 2);
  EXPECT_TRUE(ui_.IsOpen(w));
  EXPECT_EQ(ui_.FocusName(w), "?CON:Cod_Provincia");
  elegir_provincia_ = 2;
  // The button opens the browse whatever the entry holds. This time it chooses 2, which replaces
  // the 7 and lets the next OK through.
  ui_.Press(w, "?BuscarProvincia");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?PRV:Provincia"), "Formosa");
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_EQ(Contactos().at(0).Cod_Provincia, 2);
}

// The same contact, with an unknown province, is opened twice. In view mode the lookup's key does
// nothing and OK closes without checking the code, so the stored 7 stays; in change mode the same
// key opens the browse and its choice lands in the entry.
TEST_F(LookupTest, TheButtonsKeyAndNothingCalledInViewMode) {
  ContactoRecord c;
  c.Codigo = 1;
  c.Nombre = "Ana";
  c.Cod_Provincia = 7;  // no such province
  AgregarContacto(c);
  Llamar(LeerContacto(1), rt::RequestView, FormContacto());
  int w = Ventana(kTituloContacto);
  elegir_provincia_ = 1;
  ui_.Key(w, rt::key::F2);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(llamadas_examinar_, 0);
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_EQ(respuesta_, rt::ResponseCancelled);
  EXPECT_EQ(Contactos().at(0).Cod_Provincia, 7);

  Llamar(LeerContacto(1), rt::RequestChange, FormContacto());
  w = Ventana(kTituloContacto);
  ui_.Key(w, rt::key::F2);
  ASSERT_TRUE(ui_.Settle(w));
  // One call in total, counting the view above, which made none.
  EXPECT_EQ(llamadas_examinar_, 1);
  EXPECT_EQ(ui_.Value(w, "?CON:Cod_Provincia"), " 1");
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(w));
}

// Ctrl+' puts back the field's value from the last record accepted on the thread.
TEST_F(LookupTest, CtrlQuoteRestoresTheLastAcceptedValue) {
  // Runs two insert forms in one procedure, hence on one thread: the values that Ctrl+' brings
  // back are kept per thread, so the second form must follow the first on the same one.
  rt::RegisterProcedure("LlamadorPrueba", [](const rt::ProcedureArgs&) {
    for (int i = 0; i < 2; ++i) {
      // The first pair of parentheses builds the function and the second runs it on this thread,
      // so the record is held where the form will look for it.
      PrepararContacto()();
      dictionary::SolicitudGlobal() = rt::RequestInsert;
      UpdateForm f(FormContacto());
      f.Run();
    }
    return std::string();
  });
  rt::StartProcedure("LlamadorPrueba");
  int w = Ventana(kTituloContacto);
  ui_.Type(w, "?CON:Nombre", "Ana");
  ui_.Type(w, "?CON:Email", "ana@ejemplo.com.ar");
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(w));
  int w2 = 0;
  // Both forms have the same title, so only a handle other than w tells the second window from the
  // first.
  ASSERT_TRUE(merix::testing::WaitUntil([&] {
    return (w2 = ui_.WaitWindow(kTituloContacto)) != w;
  })) << "no se abrió el formulario del siguiente contacto";
  ASSERT_TRUE(ui_.Settle(w2));
  // Typing an empty text puts the focus on the e-mail and leaves it blank, so the address seen
  // afterwards can only come from the key.
  ui_.Type(w2, "?CON:Email", "");
  ui_.Key(w2, rt::key::CtrlQuote);
  ASSERT_TRUE(ui_.Settle(w2));
  EXPECT_EQ(ui_.Value(w2, "?CON:Email"), "ana@ejemplo.com.ar");
  EXPECT_EQ(ui_.Value(w2, "?CON:Nombre"), "");  // only the focused field
  Responder({rt::button::No});
  ui_.Press(w2, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(w2));
}

// Characters outside the plain ones are written byte by byte from UTF-8, so "é" becomes %C3%A9, a
// space %20 and a percent sign %25, while "@" stays. An address with "?", "&" or a line break
// gives an empty link. That differs from an empty address, which still gives "mailto:".
TEST(EnlaceCorreo, EncodedAndRefusedWhereItCouldAddHeaders) {
  struct Caso {
    const char* direccion;
    const char* enlace;
  };
  const Caso casos[] = {
      {"ana@ejemplo.com", "mailto:ana@ejemplo.com"},
      {"", "mailto:"},
      {"josé pérez@x.ar", "mailto:jos%C3%A9%20p%C3%A9rez@x.ar"},
      {"a%b@x.ar", "mailto:a%25b@x.ar"},
      {"ana@x.ar?cc=otro@x.ar", ""},
      {"ana@x.ar&body=hola", ""},
      {"ana@x.ar\r\nBcc: otro@x.ar", ""},
  };
  for (const Caso& c : casos) EXPECT_EQ(EnlaceCorreo(c.direccion), c.enlace) << c.direccion;
}

TEST_F(LookupTest, TheEnvelopeOpensANewMail) {
  // Records what would be opened instead of starting a mail program. The test keeps its own shared
  // pointer, so the list can still be read after the service is taken out.
  auto escritorio = std::make_shared<rt::RecordingDesktop>();
  rt::InstallDesktopService(escritorio);
  ContactoRecord c;
  c.Codigo = 1;
  c.Nombre = "Ana";
  c.Email = "ana@ejemplo.com.ar";
  AgregarContacto(c);
  Llamar(LeerContacto(1), rt::RequestChange, FormContacto());
  int w = Ventana(kTituloContacto);
  EXPECT_EQ(ui_.Control(w, "?EmailEnlace").cursor, "~hand.cur");
  ui_.Click(w, "?EmailEnlace");
  ASSERT_TRUE(ui_.Settle(w));
  // The "?" makes the link come back empty, so this click shows a message and opens nothing: one
  // target is recorded for two clicks.
  ui_.Type(w, "?CON:Email", "ana@x.ar?bcc=otro@x.ar");
  ui_.Click(w, "?EmailEnlace");
  ASSERT_TRUE(ui_.Settle(w));
  Responder({rt::button::No});
  ui_.Press(w, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  rt::InstallDesktopService(nullptr);
  ASSERT_EQ(escritorio->opened.size(), 1u);
  EXPECT_EQ(escritorio->opened[0].target, "mailto:ana@ejemplo.com.ar");
  ASSERT_FALSE(Mostrados().empty());
  // The first message is the one from the refused click; the save question comes later, at cancel.
  EXPECT_EQ(Mostrados()[0].caption, "Correo");
}

}  // namespace
}  // namespace merix::services

namespace merix::services {
namespace {

// ---- the edit guard ----------------------------------------------------------------------------

class EditGuardTest : public FormularioTest {
 protected:
  // Leaves contact 1 free and contact 2 flagged as in edition. The flag lives in the record
  // itself, so writing it here is enough to act as the other station.
  void SetUp() override {
    FormularioTest::SetUp();
    ContactoRecord c;
    c.Codigo = 1;
    c.Nombre = "Ana";
    AgregarContacto(c);
    c.Codigo = 2;
    c.Nombre = "Beto";
    c.EnEdicion = 1;  // another station edits it
    AgregarContacto(c);
  }
};

// The refusal comes before the window and the audit lines, so there is no form to close. The flag
// must still be 1 afterwards: it belongs to the other station, and clearing it would let a second
// editor in.
TEST_F(EditGuardTest, ARecordInEditionIsRefusedWithItsMessage) {
  Llamar(LeerContacto(2), rt::RequestChange, FormContacto());
  EsperarFin();
  EXPECT_EQ(respuesta_, rt::ResponseCancelled);
  ASSERT_EQ(Mostrados().size(), 1u);
  EXPECT_EQ(Mostrados()[0].caption, "Registro en Edición");
  EXPECT_EQ(Mostrados()[0].text,
            "El registro que está intentando acceder|ya está en edición en otra terminal.");
  EXPECT_TRUE(Auditoria().empty());
  EXPECT_EQ(Contactos().at(1).EnEdicion, 1);
}

// The flag is set while the form is open; closing clears it on the stored record only: the
// cancelled edits are not written with it.
TEST_F(EditGuardTest, ClosingClearsTheFlagOfTheStoredRecordOnly) {
  struct Caso {
    const char* boton;
    const char* nombre_guardado;
  };
  // Cancel goes first so that the OK pass starts from the unchanged "Ana". The second pass also
  // depends on the first having cleared the flag, or its form would be refused.
  for (Caso c : {Caso{"?CANCEL", "Ana"}, Caso{"?OK", "Ana María"}}) {
    SCOPED_TRACE(c.boton);
    Llamar(LeerContacto(1), rt::RequestChange, FormContacto());
    int w = Ventana(kTituloContacto);
    // Read from the file, not from the form, since other stations can see the flag only once it is
    // stored.
    EXPECT_EQ(Contactos().at(0).EnEdicion, 1);
    ui_.Type(w, "?CON:Nombre", "Ana María");
    // For the save question that the cancel pass brings up after the name was changed.
    Responder({rt::button::No});
    ui_.Press(w, c.boton);
    ASSERT_TRUE(ui_.WaitClosed(w));
    EsperarFin();
    ContactoRecord guardado = Contactos().at(0);
    EXPECT_EQ(guardado.Nombre, c.nombre_guardado);
    EXPECT_EQ(guardado.EnEdicion, 0);
  }
}

// Starts the same caller twice over contact 1. Which of the two sets the flag first is not fixed,
// and the test does not depend on it: one gets the window, the other gets the message.
TEST_F(EditGuardTest, OfTwoThreadsRacingForOneRecordOneOpensIt) {
  Llamar(LeerContacto(1), rt::RequestChange, FormContacto());
  rt::StartProcedure("LlamadorPrueba");
  int w = Ventana(kTituloContacto);
  // The refused thread shows its message in its own time, so it is waited for before the messages
  // are counted.
  ASSERT_TRUE(merix::testing::WaitUntil([&] { return !Mostrados().empty(); }))
      << "no se mostró el aviso";
  ASSERT_EQ(Mostrados().size(), 1u);
  EXPECT_EQ(Mostrados()[0].caption, "Registro en Edición");
  ui_.Press(w, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_EQ(Contactos().at(0).EnEdicion, 0);
  // The refused form writes neither line, so the two come from the one that opened.
  EXPECT_EQ(Auditoria().size(), 2u);  // one form opened and closed
}

}  // namespace
}  // namespace merix::services

namespace merix::services {
namespace {

// The reference forms that depart from the pattern: the title by request, the confirm-cancel
// question instead of the save question, Esc left to the control, the close box at work.
const FormDecl& FormProvinciaDistinta() {
  // Built once from a copy, so the provinces form used by the other tests keeps its usual options.
  static const FormDecl f = [] {
    FormDecl d = FormProvincia();
    d.options.title_by_request = true;
    d.options.close_question = rt::CloseQuestion::kConfirmCancel;
    d.options.window.esc_to_ok = false;
    d.options.window.grey_close = false;
    return d;
  }();
  return f;
}

// Checks the four options over one change. The confirm-cancel question reads the other way round
// from the save question: no keeps the form open with its edits, and yes closes it and drops them,
// so the file still says "Chaco" at the end.
TEST_F(UpdateFormTest, FrameOptionsForTheFormsThatDepart) {
  AgregarProvincia(1, "Chaco");
  Llamar(Leer(1), rt::RequestChange, FormProvinciaDistinta());
  int w = Ventana("Modificando Registro");
  ASSERT_NE(w, 0);
  EXPECT_TRUE(ui_.Window(w).close_enabled);
  ui_.Type(w, "?PRV:Provincia", "Chaco Austral");
  Responder({rt::button::No});
  ui_.Key(w, rt::key::Esc);  // not alerted: it closes as the close box does, asking first
  ASSERT_TRUE(ui_.Settle(w));
  // With Esc left to the control the focus stays on the name instead of moving to OK.
  EXPECT_EQ(ui_.FocusName(w), "?PRV:Provincia");
  EXPECT_TRUE(ui_.IsOpen(w));
  ASSERT_EQ(Mostrados().size(), 1u);
  EXPECT_EQ(Mostrados()[0].caption, "Cambios no seran Realizados!");
  EXPECT_EQ(Mostrados()[0].text, "¿Desea Ud.cancelar?");
  Responder({rt::button::Yes});
  ui_.CloseBox(w);
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_EQ(Provincias().at(0).Provincia, "Chaco");
}

// A record move of the shared toolbar completes the form as OK does and is left for the browse;
// a button the request does not enable does nothing.
TEST_F(UpdateFormTest, TheSharedToolbarCompletesTheFormAndLeavesItsButton) {
  AgregarProvincia(1, "Chaco");
  Llamar(Leer(1), rt::RequestChange, FormProvincia());
  int w = Ventana(kTituloProvincia);
  ui_.Type(w, "?PRV:Provincia", "Chaco Austral");
  // Posted to the window as an event because the toolbar's buttons are not controls of the form
  // itself. A change does not enable this one, so the form stays open.
  rt::PostToWindow(w, rt::FieldEvent(rt::ev::Accepted, barra::Elegir));
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(ui_.IsOpen(w));
  rt::PostToWindow(w, rt::FieldEvent(rt::ev::Accepted, barra::Siguiente));
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  // The move is left here once the form has ended, for the browse to carry out; the form itself
  // only saves and closes.
  EXPECT_EQ(navegacion_, barra::Siguiente);
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
  EXPECT_EQ(Provincias().at(0).Provincia, "Chaco Austral");
}

}  // namespace
}  // namespace merix::services

namespace merix::services {
namespace {

// A code found is taken as typed; an unknown one opens the browse, whose choice replaces it. A
// locality holds its province's code as text, looked up among the numbered provinces and written
// back as text.
TEST_F(LookupTest, AnUnknownCodeOpensTheBrowseWhoseChoiceReplacesIt) {
  // One row per form, so the same steps run over a numeric code and a text one. The otros fields
  // are typed before the code, and the contacts form needs none.
  struct Caso {
    const FormDecl& form;
    std::function<void()> preparar;
    const char* titulo;
    const char* codigo;
    std::vector<std::pair<const char*, const char*>> otros;
    const char* elegido;  // as the entry shows it
  };
  const Caso casos[] = {
      {FormContacto(), PrepararContacto(), kTituloContacto, "?CON:Cod_Provincia", {}, " 1"},
      {FormLocalidad(true),
       PrepararLocalidad(),
       kTituloLocalidad,
       "?LOC:COD_PROVINCIA",
       {{"?LOC:Cod_Postal", "350"}, {"?LOC:NombreLocalidad", "Resistencia"}},  // "@n4": 999 at most
       "1"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.titulo);
    // The count would otherwise carry over from the previous row and spoil both checks below.
    llamadas_examinar_ = 0;
    Llamar(c.preparar, rt::RequestInsert, c.form);
    int w = Ventana(c.titulo);
    for (auto [control, texto] : c.otros) ui_.Type(w, control, texto);
    ui_.Type(w, c.codigo, "2");
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(llamadas_examinar_, 0);
    EXPECT_EQ(ui_.Value(w, "?PRV:Provincia"), "Formosa");
    elegir_provincia_ = 1;
    ui_.Type(w, c.codigo, "9");
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(llamadas_examinar_, 1);
    // The numeric entry pads to its width, " 1", while the text entry shows "1" as it is.
    EXPECT_EQ(ui_.Value(w, c.codigo), c.elegido);
    EXPECT_EQ(ui_.Value(w, "?PRV:Provincia"), "Chaco");
    ui_.Press(w, "?OK");
    ASSERT_TRUE(ui_.WaitClosed(w));
    EsperarFin();
  }
  EXPECT_EQ(Contactos().at(0).Cod_Provincia, 1);
  ASSERT_EQ(Localidades().size(), 1u);
  EXPECT_EQ(Localidades()[0].COD_PROVINCIA, "1");
}

// OK refused by the file's own rule keeps the form open on the field, marked until it passes.
TEST_F(LookupTest, AFieldTheFileRefusesKeepsTheFormOnIt) {
  Llamar(PrepararLocalidad(), rt::RequestInsert, FormLocalidad(false));
  int w = Ventana(kTituloLocalidad);
  // Kept to compare later: the failed colour proves a mark only if the entry did not have it from
  // the start.
  rt::Color antes = ui_.Control(w, "?LOC:COD_PROVINCIA").bg;
  ui_.Type(w, "?LOC:Cod_Postal", "350");  // "@n4" shows at most 999
  ui_.Type(w, "?LOC:COD_PROVINCIA", "9");
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(ui_.IsOpen(w));
  EXPECT_EQ(ui_.FocusName(w), "?LOC:COD_PROVINCIA");
  EXPECT_EQ(ui_.Control(w, "?LOC:COD_PROVINCIA").bg, kColorFallido);
  ASSERT_FALSE(Mostrados().empty());
  EXPECT_NE(Mostrados().back().text.find("Provincias"), std::string::npos)
      << Mostrados().back().text;
  EXPECT_NE(antes, kColorFallido);
  // Province 1 exists, so the same OK now passes. A single stored locality shows that the refused
  // attempt left no extra record.
  ui_.Type(w, "?LOC:COD_PROVINCIA", "1");
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  ASSERT_EQ(Localidades().size(), 1u);
  EXPECT_EQ(Localidades()[0].COD_PROVINCIA, "1");
}

}  // namespace
}  // namespace merix::services
