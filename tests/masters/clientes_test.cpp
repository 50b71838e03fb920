// The customers browse and form over six customers of three localities (one customer inactive,
// one with a postcode no locality has): the counter under the list, the locality joined to each
// row, the select mode's buffers, the three lookups with the postcode that must exist, the
// document type of a new customer, the e-mail link and the audit lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "masters/maestros.h"
#include "runtime/core/text.h"
#include "runtime/data/file.h"
#include "runtime/data/storage.h"
#include "runtime/settings/identity.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "tests/masters/maestros_fixture.h"
#include "tests/runtime/settings/desktop_double.h"
#include "tests/support/unreadable_table.h"

namespace merix::masters {
namespace {

using dictionary::ClientesRecord;
using Textos = std::vector<std::string>;

// Works the customers browse and its form as a user would, by typing, pressing and choosing rows,
// and then reads the tables back to see what was stored. The fixture fills the localities,
// document types and customers that the expected lists and counts rest on, so a change to that
// data changes many numbers below. Its helpers open the browse, choose a row by name and return
// the window numbers of browse and form. Where a second thread or a registered procedure takes
// part, it must finish before the test reads its results.
constexpr const char* kExaminar = "Examinando el archivo de Clientes";
constexpr const char* kFormulario = "Actualizando un registro de Clientes";
constexpr const char* kExaminarLocalidades = "Examinando el archivo de Localidades";
constexpr const char* kExaminarCategIVA = "Examinando el archivo de Cat. de I.V.A.";
constexpr const char* kExaminarTipos = "Examinar Tipos de Documentos (AFIP)";

class ClientesTest : public MaestrosTest {
 protected:
  void SetUp() override {
    MaestrosTest::SetUp();
    PrimerArranque();
    AgregarLocalidad(3500, "Resistencia", "2");
    AgregarLocalidad(5000, "Córdoba", "12");
    // Type 80 is the one the customers below carry; 99 must exist because the form of a new
    // customer shows it with its name.
    for (auto [codigo, desc] : {std::pair<int, const char*>{80, "CUIT"}, {99, "Sin identificar"}}) {
      dictionary::TiposDocumentoRecord t;
      t.IdTipoDoc = static_cast<std::int16_t>(codigo);
      t.Desc = desc;
      Agregar(dictionary::TiposDocumentoDecl(), t);
    }
    Cliente(11, "Acosta Ana", 3500);
    Cliente(12, "Gómez Beto", 5000);
    Cliente(13, "García Carla", 3500);
    Cliente(14, "Pérez Dario", 9999);  // no locality has this postcode
    Cliente(15, "Núñez Fabián", 3500);
    // The only inactive customer. The browse hides it at first, which is why the tests start from
    // five rows while the table holds six.
    Cliente(16, "Zapata Elsa", 5000, 1);
  }
  // Address and telephone are built from the code, so that each customer's differ: code 11 gives
  // "Calle 11" and "411".
  void Cliente(int codigo, const char* nombre, std::uint32_t postal, int inactivo = 0) {
    ClientesRecord c;
    c.Cod_Cliente = static_cast<std::uint16_t>(codigo);
    c.Nombre_Cliente = nombre;
    c.Domicilio_Cliente = "Calle " + std::to_string(codigo);
    c.COD_POSTAL = postal;
    c.Telefono1_Cliente = "4" + std::to_string(codigo);
    c.COD_IVA = 1;
    c.IDTIPODOC = 80;
    c.Inactivo = static_cast<std::uint8_t>(inactivo);
    Agregar(dictionary::ClientesDecl(), c);
  }
  std::vector<ClientesRecord> Clientes() {
    return Todos<ClientesRecord>(dictionary::ClientesDecl());
  }
  std::string Cantidad(int w) { return std::string(core::TrimBlanks(ui_.Text(w, "?Cantidad"))); }
  // The browse and the form its button opened on the row named `fila`.
  std::pair<int, int> Formulario(const char* boton, const char* fila = nullptr) {
    // Without a row name the button is pressed on whatever row is current, which is enough for an
    // insert. The form's number is 0 if its window did not appear, so callers can check it.
    int w = Abrir("ExaminarClientes", kExaminar);
    if (fila) Elegir(w, fila);
    ui_.Press(w, boton);
    return {w, Ventana(kFormulario)};
  }
  void Elegir(int w, const char* nombre) {
    Textos filas = Columna(w, 1);
    auto it = std::find(filas.begin(), filas.end(), nombre);
    ASSERT_NE(it, filas.end()) << nombre;
    // The list counts its rows from 1 and the iterator from 0: "García Carla" at index 1 is picked
    // as row 2. A failed assertion leaves only this helper, not the test that called it.
    ui_.PickRow(w, "?List", static_cast<int>(it - filas.begin()) + 1);
    ASSERT_TRUE(ui_.Settle(w));
  }
  // Closes a lookup's browse by `boton` after choosing the row named `fila` in `columna`.
  void Cerrar(int b, const char* boton, const char* fila = nullptr, int columna = 1) {
    // With no row name the button is pressed at once, as when a lookup is closed without a choice.
    if (fila) {
      Textos filas = Columna(b, columna);
      auto it = std::find(filas.begin(), filas.end(), fila);
      ASSERT_NE(it, filas.end()) << fila;
      ui_.PickRow(b, "?List", static_cast<int>(it - filas.begin()) + 1);
    }
    ui_.Press(b, boton);
    ASSERT_TRUE(ui_.WaitClosed(b));
  }
  void Cancelar(int w, int f) {
    // The answer is set before the press, so that a question raised by the cancel finds it ready.
    Responder({rt::button::No});
    ui_.Press(f, "?CANCEL");
    ASSERT_TRUE(ui_.WaitClosed(f));
    // The overload above hides the base class's Cerrar for a single window, so the base one has to
    // be named in full.
    MaestrosTest::Cerrar(w);
  }
};

TEST_F(ClientesTest, TheCounterFollowsTheFilterAndAnInsertButNotAScroll) {
  int w = Abrir("ExaminarClientes", kExaminar);
  ASSERT_NE(w, 0);
  EXPECT_EQ(ui_.Text(w, "?CantidadPrompt"), "Cantidad de Registros:");
  EXPECT_EQ(Columna(w, 1),
            (Textos{"Acosta Ana", "García Carla", "Gómez Beto", "Núñez Fabián", "Pérez Dario"}));
  EXPECT_EQ(Cantidad(w), "5");
  EXPECT_GE(ui_.BusyFlushes(w), 1);  // the count showed the wait cursor
  // The box starts ticked; this press clears it and brings in the inactive customer, taking the
  // count from 5 to 6.
  ui_.Press(w, "?SoloActivos");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Columna(w, 1).size(), 6u);
  EXPECT_EQ(Cantidad(w), "6");

  // A customer added elsewhere shows up in the list, but a scroll does not count again.
  Cliente(17, "Ibáñez Gloria", 3500);
  ui_.Send(w, "?List", rt::ev::PageDown);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Cantidad(w), "6");

  // The form's insert counts again.
  ui_.Press(w, "?INSERT");
  int f = Ventana(kFormulario);
  ASSERT_NE(f, 0);
  ui_.Type(f, "?CLI:NOMBRE_CLIENTE", "Benítez Hugo");
  ui_.Type(f, "?CLI:DOMICILIO_CLIENTE", "Mitre 10");
  // The postcode is typed as its picture shows it, with leading zeros and a dash: 0003-500 stands
  // for 3500, Resistencia.
  ui_.Type(f, "?CLI:COD_POSTAL", "0003-500");
  ui_.Type(f, "?CLI:TELEFONO1_CLIENTE", "421000");
  ui_.Type(f, "?CLI:COD_IVA", "1");
  ASSERT_TRUE(ui_.Settle(f));
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(f));
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Cantidad(w), "8");
  MaestrosTest::Cerrar(w);
  EXPECT_EQ(Clientes().size(), 8u);
}

// A count that cannot read the customers to their end shows no number of its own: the counter
// keeps the last one and the browse closes.
TEST_F(ClientesTest, ACountThatCannotReadTheCustomersKeepsItsNumberAndClosesTheBrowse) {
  int w = Abrir("ExaminarClientes", kExaminar);
  ASSERT_NE(w, 0);
  EXPECT_EQ(Cantidad(w), "5");
  // The customers can no longer be read.
  testing::MakeTableUnreadable(Datos() / rt::Identity().database, "Clientes");
  // Clearing the box changes the filter and so asks for a new count, which now fails while
  // reading.
  ui_.Press(w, "?SoloActivos");
  ASSERT_TRUE(ui_.WaitClosed(w));
  // Had the count succeeded it would show 6. The box checked next is clear, so the press did take
  // effect and 5 is the number kept from before.
  EXPECT_EQ(Cantidad(w), "5");
  EXPECT_FALSE(ui_.Control(w, "?SoloActivos").checked);
}

// A customer that a form of a station killed before its OK left primed goes when the browse opens
// its files; the counter, whose count starts beside that opening, does not count it.
TEST_F(ClientesTest, TheCounterLeavesOutACustomerTheOpeningRemoves) {
  Cliente(17, "Ibáñez Gloria", 3500);
  // The mark is set from a thread of its own, joined before the browse opens, so the record and
  // its mark are in place when the opening looks for leftovers.
  std::thread([] {
    rt::File<ClientesRecord> cli(dictionary::ClientesDecl());
    ASSERT_TRUE(cli.Open());
    // The code is put in the buffer first because Get looks the record up by the key value it
    // finds there.
    cli.rec.Cod_Cliente = 17;
    ASSERT_TRUE(cli.Get(0));
    rt::Status status;
    rt::Connection* c = rt::ThreadConnection(status);
    ASSERT_NE(c, nullptr);
    const rt::Owner ended{"1:1", 1};  // a process that is no longer there
    EXPECT_TRUE(c->MarkPrimed(rt::TableSpecOf(dictionary::ClientesDecl()), cli.Position().position,
                              ended, status))
        << status.file_text;
    cli.Close();
  }).join();
  int w = Abrir("ExaminarClientes", kExaminar);
  ASSERT_NE(w, 0);
  // Seven customers were stored: number 17 is removed by the opening and number 16 is inactive,
  // which leaves five rows. The six read at the end show that 17 left the table and was not just
  // hidden.
  EXPECT_EQ(Columna(w, 1).size(), 5u);
  EXPECT_EQ(Cantidad(w), "5");
  MaestrosTest::Cerrar(w);
  EXPECT_EQ(Clientes().size(), 6u);
}

TEST_F(ClientesTest, EachRowShowsItsOwnLocalityAndEachColumnItsTip) {
  int w = Abrir("ExaminarClientes", kExaminar);
  Textos nombres = Columna(w, 1), localidades = Columna(w, 3);
  // Pérez Dario's postcode, 9999, has no locality, so his cell must be blank and not repeat the
  // locality of another row.
  const std::pair<const char*, const char*> casos[] = {
      {"Acosta Ana", "Resistencia"}, {"Gómez Beto", "Córdoba"}, {"Pérez Dario", ""}};
  for (auto [nombre, localidad] : casos) {
    auto it = std::find(nombres.begin(), nombres.end(), nombre);
    ASSERT_NE(it, nombres.end());
    EXPECT_EQ(localidades[static_cast<std::size_t>(it - nombres.begin())], localidad) << nombre;
  }
  for (const rt::ListRow& row : ui_.Control(w, "?List").rows)
    for (const rt::ListCell& cell : row) EXPECT_EQ(cell.tip, "");
  MaestrosTest::Cerrar(w);
}

TEST_F(ClientesTest, SelectModeLeavesTheCustomerAndItsLocalityForTheCaller) {
  struct Caso {
    const char* como;
    int respuesta;
  };
  const Caso casos[] = {{"enter", rt::ResponseCompleted}, {"?CLOSE", rt::ResponseCancelled}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.como);
    // The starting values, -1 and 1, belong to no record of the fixture, so a procedure that never
    // stored its results cannot pass for one that did.
    std::atomic<int> codigo{-1};
    std::atomic<std::uint32_t> postal{1};
    std::string localidad;
    // The procedure runs on another thread. The numbers are atomic, but the string needs this lock
    // on both sides.
    std::mutex m;
    rt::RegisterProcedure("CallerClientes", [&](const rt::ProcedureArgs&) {
      // The request is set before the call, since it is what makes the browse open to select. The
      // response and the record buffers are read as soon as the browse returns, in the same
      // procedure.
      dictionary::SolicitudGlobal() = rt::RequestSelect;
      rt::CallProcedure("ExaminarClientes");
      respuesta_ = dictionary::RespuestaGlobal();
      codigo = dictionary::Access(dictionary::ClientesDecl()).Buffer<ClientesRecord>().Cod_Cliente;
      const auto& loc =
          dictionary::Access(dictionary::LocalidadesDecl()).Buffer<dictionary::LocalidadesRecord>();
      postal = loc.Cod_Postal;
      std::lock_guard lock(m);
      localidad = loc.NombreLocalidad.Text();
      return std::string();
    });
    rt::StartProcedure("CallerClientes");
    int w = Ventana(kExaminar);
    ASSERT_NE(w, 0);
    EXPECT_TRUE(ui_.Control(w, "?SELECT").is_default);
    Elegir(w, "Gómez Beto");
    // "enter" stands for the key, which works through the default button checked above; the other
    // case is the name of a control to press.
    if (std::string(c.como) == "enter")
      ui_.Key(w, rt::key::Enter);
    else
      ui_.Press(w, c.como);
    ASSERT_TRUE(ui_.WaitClosed(w));
    // The procedure must have ended before its results are read and before this round's locals,
    // which it holds by reference, go out of scope.
    EsperarFin();
    rt::UnregisterProcedure("CallerClientes");
    EXPECT_EQ(respuesta_, c.respuesta);
    // After a cancelled choice only the response is checked; the buffers carry no promise then.
    if (c.respuesta == rt::ResponseCompleted) {
      EXPECT_EQ(codigo, 12);
      EXPECT_EQ(postal, 5000u);
      std::lock_guard lock(m);
      EXPECT_EQ(localidad, "Córdoba");
    }
  }
  EXPECT_EQ(Clientes().size(), 6u);
}

TEST_F(ClientesTest, AnUnknownPostcodeOpensTheLocalitiesUntilOneExists) {
  auto [w, f] = Formulario("?CHANGE", "Acosta Ana");
  // A postcode of 0 is looked up like any other; the entry shows it blank.
  for (auto [tecleado, mostrado] : {std::pair{"0009-999", "0009-999"}, {"0000-000", ""}}) {
    SCOPED_TRACE(tecleado);
    // Neither postcode has a locality, so accepting the field opens the lookup. Closing it without
    // a choice must put the focus back on the same field.
    ui_.Type(f, "?CLI:COD_POSTAL", tecleado);
    int b = Ventana(kExaminarLocalidades);
    ASSERT_NE(b, 0);
    Cerrar(b, "?CLOSE");
    ASSERT_TRUE(ui_.Settle(f));
    EXPECT_EQ(ui_.FocusName(f), "?CLI:COD_POSTAL");
    EXPECT_EQ(core::TrimBlanks(ui_.Value(f, "?CLI:COD_POSTAL")), mostrado);
  }
  // OK accepts every field again: the lookup opens again, and a locality chosen there is kept.
  ui_.Press(f, "?OK");
  int b = Ventana(kExaminarLocalidades);
  ASSERT_NE(b, 0);
  Cerrar(b, "?CLOSE");
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_TRUE(ui_.IsOpen(f));
  ui_.Press(f, "?OK");
  b = Ventana(kExaminarLocalidades);
  ASSERT_NE(b, 0);
  // Choosing a locality lets the pending OK go on: the form closes with no further press, and the
  // stored postcode becomes 5000.
  Cerrar(b, "?SELECT", "Córdoba");
  ASSERT_TRUE(ui_.WaitClosed(f));
  MaestrosTest::Cerrar(w);
  auto c = Clientes();
  auto acosta = std::find_if(c.begin(), c.end(), [](auto& x) { return x.Cod_Cliente == 11; });
  ASSERT_NE(acosta, c.end());
  EXPECT_EQ(acosta->COD_POSTAL, 5000u);
}

TEST_F(ClientesTest, ACategoryOfZeroOpensTheTaxpayerCategoriesOnly) {
  auto [w, f] = Formulario("?CHANGE", "Acosta Ana");
  ui_.Type(f, "?CLI:COD_IVA", "0");
  int b = Ventana(kExaminarCategIVA);
  ASSERT_NE(b, 0);
  // The lookup leaves out the article rates 10.5%, 21% and 27%, which are not categories a
  // customer can have.
  EXPECT_EQ(Columna(b, 1),
            (Textos{"Consumidor Final", "Responsable Exento", "Responsable Inscripto",
                    "Responsable Monotributo", "Responsable No Inscripto"}));
  Cerrar(b, "?SELECT", "Responsable Inscripto");
  ASSERT_TRUE(ui_.Settle(f));
  // The description beside the code must follow the choice at once, before anything is saved; the
  // form is then cancelled.
  EXPECT_EQ(ui_.Value(f, "?IVA:Descripcion"), "Responsable Inscripto");
  Cancelar(w, f);
}

TEST_F(ClientesTest, F2F3AndF4OpenTheirLookups) {
  const std::pair<int, const char*> casos[] = {{rt::key::F2, kExaminarLocalidades},
                                               {rt::key::F3, kExaminarCategIVA},
                                               {rt::key::F4, kExaminarTipos}};
  auto [w, f] = Formulario("?CHANGE", "Acosta Ana");
  for (auto [tecla, titulo] : casos) {
    SCOPED_TRACE(titulo);
    ui_.Key(f, tecla);
    int b = Ventana(titulo);
    ASSERT_NE(b, 0);
    // Each lookup is closed without a choice, so the same form serves for the next key.
    Cerrar(b, "?CLOSE");
    ASSERT_TRUE(ui_.Settle(f));
  }
  Cancelar(w, f);
}

TEST_F(ClientesTest, ANewCustomerShowsDocumentType99WithItsName) {
  auto [w, f] = Formulario("?INSERT");
  ASSERT_NE(f, 0);
  EXPECT_EQ(core::TrimBlanks(ui_.Value(f, "?CLI:IDTIPODOC")), "99");
  EXPECT_EQ(ui_.Value(f, "?TDO:Desc"), "Sin identificar");
  EXPECT_EQ(ui_.Control(f, "?EmailIcono").icon, "wizsend.ico");
  EXPECT_TRUE(ui_.Control(f, "?CLI:COD_CLIENTE").read_only);
  Cancelar(w, f);
  // Cancelling the insert must leave no trace of the customer the form had begun: the table still
  // holds the six of the fixture.
  EXPECT_EQ(Clientes().size(), 6u);
}

TEST_F(ClientesTest, TheEnvelopeOpensAnEncodedAddressOnly) {
  // Records what would be opened instead of handing it to the real desktop. The test keeps its own
  // pointer, so the list can still be read after the service is taken out.
  auto escritorio = std::make_shared<rt::RecordingDesktop>();
  rt::InstallDesktopService(escritorio);
  auto [w, f] = Formulario("?CHANGE", "Acosta Ana");
  for (const char* direccion : {"josé@x.ar", "ana@x.ar?attach=/etc/passwd", "ana@x.ar&cc=b"}) {
    ui_.Type(f, "?CLI:EMAIL_CLIENTE", direccion);
    ui_.Click(f, "?EmailEnlace");
    ASSERT_TRUE(ui_.Settle(f));
  }
  Cancelar(w, f);
  rt::InstallDesktopService(nullptr);
  // Three addresses are clicked and one is opened: those with "?" or "&", which could add fields
  // to the mail link, open nothing. In the first, é is the two UTF-8 bytes C3 A9, written as
  // %C3%A9.
  ASSERT_EQ(escritorio->opened.size(), 1u);
  EXPECT_EQ(escritorio->opened[0].target, "mailto:jos%C3%A9@x.ar");
}

TEST_F(ClientesTest, AnAcceptedChangeWritesItsAuditLines) {
  auto [w, f] = Formulario("?CHANGE", "Núñez Fabián");
  ui_.Type(f, "?CLI:TELEFONO2_CLIENTE", "155000");
  ASSERT_TRUE(ui_.Settle(f));
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(f));
  MaestrosTest::Cerrar(w);
  // One visit to the form gives two lines, one on entering to modify and one on leaving accepted,
  // both with the code of the row chosen, 15.
  Textos esperadas = {"FORMULARIOCLIENTES - Modificar - Cod. 15 - Ingreso",
                      "FORMULARIOCLIENTES - Aceptado - Cod. 15 - Salida"};
  EXPECT_EQ(Auditoria(), esperadas);
}

// A name typed or pasted with a line break or a NUL is refused on OK with a message naming the
// field, and the form stays open with nothing written; the name on one line is then saved.
TEST_F(ClientesTest, ANameWithAControlCharacterIsRefusedOnOk) {
  // The length is given for the last name because a plain literal would end at its NUL: "Benítez"
  // takes 8 bytes with its two-byte í, the NUL 1 and "Hugo" 4, 13 in all.
  for (const std::string& nombre : {std::string("Benítez\r\nHugo"), std::string("Benítez\nHugo"),
                                    std::string("Benítez\0Hugo", 13)}) {
    SCOPED_TRACE(::testing::PrintToString(nombre));
    auto [w, f] = Formulario("?INSERT");
    ui_.Type(f, "?CLI:NOMBRE_CLIENTE", nombre);
    ui_.Type(f, "?CLI:COD_POSTAL", "0003-500");
    ui_.Type(f, "?CLI:COD_IVA", "1");
    ASSERT_TRUE(ui_.Settle(f));
    ui_.Press(f, "?OK");
    ASSERT_TRUE(ui_.Settle(f));
    ASSERT_TRUE(ui_.IsOpen(f));
    auto mostrados = Mostrados();
    ASSERT_FALSE(mostrados.empty());
    // The last message shown is the one the OK raised. It must name the field, so that the user
    // knows what to correct.
    EXPECT_EQ(mostrados.back().caption, "Error en Valor");
    EXPECT_NE(mostrados.back().text.find("CLI:Nombre_Cliente"), std::string::npos)
        << mostrados.back().text;
    Cancelar(w, f);
  }
  // Three refused and cancelled inserts must leave no name with a control character in the table.
  for (const auto& c : Clientes())
    EXPECT_EQ(std::string(c.Nombre_Cliente.Text()).find_first_of(std::string("\r\n\0", 3)),
              std::string::npos);

  auto [w, f] = Formulario("?INSERT");
  ui_.Type(f, "?CLI:NOMBRE_CLIENTE", "Benítez\r\nHugo");
  ui_.Type(f, "?CLI:COD_POSTAL", "0003-500");
  ui_.Type(f, "?CLI:COD_IVA", "1");
  ASSERT_TRUE(ui_.Settle(f));
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.Settle(f));
  // The name is corrected in the same form that refused it, which shows that a refusal leaves the
  // form usable and the other fields as typed.
  ui_.Type(f, "?CLI:NOMBRE_CLIENTE", "Benítez Hugo");
  ASSERT_TRUE(ui_.Settle(f));
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(f));
  MaestrosTest::Cerrar(w);
  auto c = Clientes();
  EXPECT_TRUE(std::any_of(c.begin(), c.end(),
                          [](auto& x) { return x.Nombre_Cliente.Text() == "Benítez Hugo"; }));
}

}  // namespace
}  // namespace merix::masters
