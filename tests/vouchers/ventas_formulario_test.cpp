// The sales voucher form on the headless back end: priming, the date warning, the header
// confirmation with its duplicate and delinquency checks, the three states and the close.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "dictionary/globales.h"
#include "dictionary/table_access.h"
#include "runtime/core/clock.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/data/file.h"
#include "runtime/data/storage.h"
#include "runtime/data/transaction.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "tests/support/table_records.h"
#include "tests/vouchers/ventas_fixture.h"
#include "vouchers/importes_ventas.h"

namespace merix::vouchers {
namespace {

using namespace std::chrono_literals;
using dictionary::VentasRecord;

// Used both to type a date and to check it, so the text typed and the text expected can't differ
// in format.
std::string FechaVenta(long dia) {
  return core::FormatPicture(core::PictureValue(dia), "@d17");
}

// Helpers for working the open form. Their ASSERTs return from the helper alone, so a test goes on
// after a failed one with the failure recorded.
class FormularioVentasTest : public VentasTest {
 protected:
  // Types the header of a new voucher: customer, type and number.
  void Encabezado(int w, std::uint16_t cliente, const char* tipo, const char* numero) {
    // The customer is settled before the rest, so its category and letter are already taken when
    // the type and number arrive.
    ui_.Type(w, "?VEN:Cod_Cliente", std::to_string(cliente));
    ASSERT_TRUE(ui_.Settle(w));
    // The choice is made by the text the list shows; "Factuta" is the entry behind the stored "FC"
    // and has to be spelled as the list spells it.
    ui_.Choose(w, "?VEN:TipoComprobante", tipo);
    ui_.Type(w, "?VEN:NROCOMPROBANTE", numero);
    ASSERT_TRUE(ui_.Settle(w));
  }
  void Confirmar(int w) {
    ui_.Press(w, "?BUTTON5");
    ASSERT_TRUE(ui_.Settle(w));
  }
  // A voucher with changes asks before it lets go, so the test queues the answer with Responder
  // first. Waiting for the procedure to end, and not just for the window, lets the test read the
  // table and respuesta_ in their final state.
  void Cancelar(int w) {
    ui_.Press(w, "?CANCEL");
    ASSERT_TRUE(ui_.WaitClosed(w));
    EsperarFin();
  }
  // For an OK that must succeed: one the form refuses leaves the window open and fails WaitClosed,
  // so the test of a refusal presses ?OK itself.
  void Aceptar(int w) {
    ui_.Press(w, "?OK");
    ASSERT_TRUE(ui_.WaitClosed(w));
    EsperarFin();
  }
  VentasRecord Venta(std::uint32_t codigo) {
    for (const VentasRecord& v : Ventas())
      if (v.Cod_CpteVenta == codigo) return v;
    // A missing voucher fails the test but still returns a blank record, so the test's own checks
    // run on and report too.
    ADD_FAILURE() << "no hay comprobante " << codigo;
    return {};
  }
};

TEST_F(FormularioVentasTest, ANewVoucherIsPrimedWithTodayTheUserAndTheArticleRates) {
  int w = AbrirFormulario(rt::RequestInsert);
  ASSERT_NE(w, 0);
  EXPECT_EQ(ui_.Value(w, "?VEN:Fecha"), FechaVenta(core::Today()));
  EXPECT_EQ(ui_.Value(w, "?VEN:TipoComprobante"), "FC");
  EXPECT_EQ(ui_.Value(w, "?LVE:NombreUsuario"), "Ana Operadora");
  EXPECT_EQ(ui_.Value(w, "?VEN:ALICUOTA_GRAVADO_1"), " %21,00");
  EXPECT_EQ(ui_.Value(w, "?VEN:ALICUOTA_GRAVADO_2"), " %10,50");
  EXPECT_EQ(ui_.Value(w, "?VEN:ALICUOTA_GRAVADO_3"), " %27,00");
  EXPECT_TRUE(ui_.Control(w, "?BUTTON16").enabled && !ui_.Control(w, "?BUTTON16").hidden);
  EXPECT_TRUE(ui_.Control(w, "?BUTTON5").enabled);
  EXPECT_FALSE(ui_.Control(w, "?CERRARCPTE").enabled);
  ASSERT_EQ(Ventas().size(), 1u);  // the held record
  Cancelar(w);
  EXPECT_TRUE(Ventas().empty());
}

// The form takes the current rates before it keeps the record's starting values: Cancel on a
// voucher left as it opened asks nothing and writes nothing, whatever rates it was stored with.
// The sales form words its cancel button without an access key, unlike the other forms.
TEST_F(FormularioVentasTest, TheCancelButtonReadsCancelarWithoutAnAccessKey) {
  int w = AbrirFormulario(rt::RequestInsert);
  ASSERT_NE(w, 0);
  EXPECT_EQ(ui_.Control(w, "?CANCEL").text, "Cancelar");
  Cancelar(w);
}

// The stored rate is 19 and the current one 21. The form shows 21 in both passes, yet Cancel must
// not count that difference as a change by the user, and the row must keep 19. In the insert pass
// `codigo` is ignored and the held row is gone again after Cancel, hence one row both times.
TEST_F(FormularioVentasTest, CancelOnAnUntouchedVoucherAsksNothing) {
  VentasRecord viejas;  // stored before the rates changed
  viejas.Fecha = core::Today();
  viejas.Alicuota_Gravado_1 = *core::Decimal::Parse("19");
  const std::uint32_t codigo = AgregarVenta(viejas);
  for (int request : {rt::RequestInsert, rt::RequestChange}) {
    SCOPED_TRACE(request);
    int w = AbrirFormulario(request, codigo);
    ASSERT_NE(w, 0);
    EXPECT_EQ(ui_.Value(w, "?VEN:ALICUOTA_GRAVADO_1"), " %21,00");
    Cancelar(w);
    EXPECT_TRUE(Mostrados().empty());
    ASSERT_EQ(Ventas().size(), 1u);
    EXPECT_EQ(Ventas()[0].Alicuota_Gravado_1.Value(), *core::Decimal::Parse("19"));
  }
  // A change typed is still asked about.
  int w = AbrirFormulario(rt::RequestChange, codigo);
  ASSERT_NE(w, 0);
  ui_.Type(w, "?VEN:Descripcion", "Cambiada");
  ASSERT_TRUE(ui_.Settle(w));
  // Typing made a real change, so Cancel now shows its question. No message came before it, which
  // is why the total is exactly one.
  Responder({rt::button::No});
  Cancelar(w);
  ASSERT_EQ(Mostrados().size(), 1u);
}

// The warning needs a difference strictly greater than the tolerance, in either direction: with 3
// days, 3 and -3 pass while 4 and -4 warn, and with 0 a single day is enough. The change case
// stays silent even at 40 days.
TEST_F(FormularioVentasTest, ADateBeyondTheToleranceWarnsOnInsertOnly) {
  struct Caso {
    int tolerancia, dias, request;
    bool avisa;
  };
  const Caso casos[] = {{3, 3, rt::RequestInsert, false}, {3, -3, rt::RequestInsert, false},
                        {3, 4, rt::RequestInsert, true},  {3, -4, rt::RequestInsert, true},
                        {0, 1, rt::RequestInsert, true},  {0, 0, rt::RequestInsert, false},
                        {3, 40, rt::RequestChange, false}};
  VentasRecord existente;
  existente.Fecha = core::Today();
  std::uint32_t codigo = AgregarVenta(existente);
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.tolerancia) + " " + std::to_string(c.dias));
    dictionary::GLO.DIASTOLERANCIACARGAFECHA = static_cast<std::uint8_t>(c.tolerancia);
    int w = AbrirFormulario(c.request, codigo);
    ASSERT_NE(w, 0);
    std::size_t antes = Mostrados().size();
    ui_.Type(w, "?VEN:Fecha", FechaVenta(core::Today() + c.dias));
    ASSERT_TRUE(ui_.Settle(w));
    ASSERT_EQ(Mostrados().size(), antes + (c.avisa ? 1 : 0));
    if (c.avisa) {
      EXPECT_EQ(Mostrados().back().caption, "Control de Fecha de la Venta");
      EXPECT_EQ(Mostrados().back().text, "La Fecha de la Venta difiere en mas de|" +
                                             std::to_string(c.tolerancia) +
                                             " dias de la fecha actual.||Verifiquela!!");
    }
    EXPECT_EQ(ui_.Value(w, "?VEN:Fecha"), FechaVenta(core::Today() + c.dias));  // kept as typed
    Responder({rt::button::No});
    Cancelar(w);
  }
}

TEST_F(FormularioVentasTest, ConfirmingTakesTheCategoryLetterAndList) {
  struct Caso {
    std::uint16_t cliente;
    const char* tipo;
    bool confirma;
    const char* letra;
    std::uint8_t discrimina;
    const char* mensaje;  // "" for none
  };
  // The letter comes from the customer's category except for "Cierre Z", which brings its own Z;
  // that is why the customer without a letter is refused with the first type and accepted with the
  // second. A delinquent customer is refused although the letter A was found.
  const Caso casos[] = {
      {kInscripto, "Factuta", true, "A", 1, ""},
      {kConsumidor, "Nota de Crédito", true, "B", 0, ""},
      {kSinLetra, "Factuta", false, "", 1,
       "No esta asignada la letra del Comprobante. Verifiquelo!"},
      {kSinLetra, "Cierre Z", true, "Z", 1, ""},
      {kConsumidor, "Cierre Z", true, "Z", 0, ""},
      {kMoroso, "Factuta", false, "A", 1,
       "El Cliente que ud. ha seleccionado esta |marcado como MOROSO.||No se habilita la "
       "entrega de mercaderia a|los clientes mientras mantengan esta condición"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.cliente) + " " + c.tipo);
    int w = AbrirFormulario(rt::RequestInsert);
    ASSERT_NE(w, 0);
    Encabezado(w, c.cliente, c.tipo, "0001-00000077");
    std::size_t antes = Mostrados().size();
    Confirmar(w);
    if (*c.mensaje) {
      ASSERT_EQ(Mostrados().size(), antes + 1);
      EXPECT_EQ(Mostrados().back().text, c.mensaje);
    } else {
      EXPECT_EQ(Mostrados().size(), antes);
    }
    // The letter on screen is checked for refused cases too: the delinquent customer's A came with
    // the customer, not with the confirmation.
    EXPECT_EQ(ui_.Value(w, "?VEN:LETRACOMPROBANTE"), c.letra);
    // Confirming locks the header and its own button and opens the way to closing; a refusal
    // leaves all three as they were. The totals can be edited either way.
    EXPECT_EQ(ui_.Control(w, "?ENCABEZADO").enabled, !c.confirma);
    EXPECT_EQ(ui_.Control(w, "?BUTTON5").enabled, !c.confirma);
    EXPECT_EQ(ui_.Control(w, "?CERRARCPTE").enabled, c.confirma);
    EXPECT_TRUE(ui_.Control(w, "?TOTALES").enabled);
    // Read while the form is still open: the confirmation writes the held row at once, without
    // waiting for OK.
    std::vector<VentasRecord> guardadas = Ventas();
    ASSERT_EQ(guardadas.size(), 1u);
    const VentasRecord& v = guardadas[0];
    EXPECT_EQ(v.ClienteConfirmado, c.confirma ? 1 : 0);
    if (c.confirma) {
      EXPECT_EQ(v.LetraComprobante.Text(), c.letra);
      EXPECT_EQ(v.DiscriminaIVA, c.discrimina);
      EXPECT_EQ(v.Cod_Lista, 10 + c.cliente);
      EXPECT_EQ(v.Cod_Cliente, c.cliente);
      // The part before the dash counts hundreds of millions: 0001-00000077 is 1 * 100000000 + 77.
      EXPECT_EQ(v.NroComprobante, 100000077.0);
    }
    Responder({rt::button::No});
    Cancelar(w);
    // What the confirmation wrote stays only with OK: the insert was cancelled.
    EXPECT_TRUE(Ventas().empty());
  }
}

// A number is taken only within its type and letter. The stored voucher is FC, A, 0001-00000123
// and inactive, and still blocks the number for customer 1, whose letter is A; customer 2 gets
// letter B and may use it.
TEST_F(FormularioVentasTest, ANumberTakenUnderTheSameTypeAndLetterIsRefused) {
  VentasRecord otra;
  otra.TipoComprobante = "FC";
  otra.LetraComprobante = "A";
  otra.NroComprobante = 100000123;
  otra.Inactivo = 1;
  AgregarVenta(otra);
  struct Caso {
    std::uint16_t cliente;
    bool duplicado;
  };
  for (const Caso& c : {Caso{kInscripto, true}, Caso{kConsumidor, false}}) {
    SCOPED_TRACE(c.cliente);
    int w = AbrirFormulario(rt::RequestInsert);
    Encabezado(w, c.cliente, "Factuta", "0001-00000123");
    std::size_t antes = Mostrados().size();
    Confirmar(w);
    if (c.duplicado) {
      ASSERT_EQ(Mostrados().size(), antes + 1);
      EXPECT_EQ(Mostrados().back().caption, "Nro. de Comprobante Duplicado");
      EXPECT_EQ(Mostrados().back().text,
                "El Nro. de Comprobante ya está cargado en el sistema.|Compruebelo...");
      // A refusal clears the number and puts the focus back on it, with the header still open for
      // another try.
      EXPECT_EQ(ui_.Value(w, "?VEN:NROCOMPROBANTE"), "0000-00000000");
      EXPECT_EQ(ui_.FocusName(w), "?VEN:NROCOMPROBANTE");
      EXPECT_TRUE(ui_.Control(w, "?BUTTON5").enabled);
      Responder({rt::button::No});
      Cancelar(w);
    } else {
      EXPECT_EQ(Mostrados().size(), antes);
      EXPECT_FALSE(ui_.Control(w, "?BUTTON5").enabled);
      Aceptar(w);
      EXPECT_EQ(respuesta_, rt::ResponseCompleted);
    }
  }
  ASSERT_EQ(Ventas().size(), 2u);
  // The stored voucher confirmed again with its own number is no duplicate of itself.
  std::uint32_t propia = Ventas()[1].Cod_CpteVenta;
  {
    // The second row is taken to be the one just accepted; the letter B tells it from the row
    // added above, which has A.
    VentasRecord v = Venta(propia);
    EXPECT_EQ(v.LetraComprobante.Text(), "B");
    EXPECT_EQ(v.ClienteConfirmado, 1);
  }
  // The number is now stored under FC and B by the very voucher being opened. Neither ?BUTTON16,
  // which writes at once, nor OK may take the voucher's own row for another holder of the number.
  std::size_t antes = Mostrados().size();
  int w = AbrirFormulario(rt::RequestChange, propia);
  ui_.Press(w, "?BUTTON16");  // enabled whatever the state
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Mostrados().size(), antes);
  Aceptar(w);
  EXPECT_EQ(Mostrados().size(), antes);
}

// Follows one voucher through its states: confirmed, closed with ?CERRARCPTE, reopened with
// ?BUTTON16 and closed again with ?BUTTON17. The last two write the row at once, which the checks
// on Ventas() see with the form still open; ?CERRARCPTE asks first and closes the form as well.
TEST_F(FormularioVentasTest, ClosingAsksSavesAndLeavesTheVoucherClosedUntilReopened) {
  int w = AbrirFormulario(rt::RequestInsert);
  ASSERT_NE(w, 0);
  Encabezado(w, kInscripto, "Factuta", "0001-00000050");
  Confirmar(w);
  // With a total of 0 the button does nothing.
  ui_.Press(w, "?CERRARCPTE");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(Mostrados().empty());
  // 1000 at the first rate of 21 % gives 1000 + 210 = 1210, so the total is no longer 0 and the
  // button responds.
  ui_.Type(w, "?VEN:MONTOGRAVADO_1", "1000");
  ASSERT_TRUE(ui_.Settle(w));
  Responder({rt::button::Yes});
  ui_.Press(w, "?CERRARCPTE");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
  ASSERT_EQ(Mostrados().size(), 1u);
  EXPECT_EQ(Mostrados()[0].caption, "Cierre de Comprobante");
  EXPECT_EQ(Mostrados()[0].text,
            "Ud. ha seleccionado la opción de Cierre de Comprobante|Nº. de Cpte: FC-A-0001-00000050"
            "||¿Está seguro de llevar a cabo tal operación?");
  ASSERT_EQ(Ventas().size(), 1u);
  VentasRecord v = Ventas()[0];
  EXPECT_EQ(v.ComprobanteCerrado, 1);
  EXPECT_EQ(v.ComprobanteImpreso, 1);
  EXPECT_EQ(v.ListoParaImprimir, 0);
  EXPECT_EQ(v.Inactivo, 1);
  EXPECT_EQ(v.MontoTotal.Value(), core::Decimal(1210));
  EXPECT_EQ(v.Cod_Usuario, 7);
  EXPECT_NE(v.Hora, 0);

  // A closed voucher: nothing to edit and no Cancel; reopening gives Cancel back.
  w = AbrirFormulario(rt::RequestChange, v.Cod_CpteVenta);
  ASSERT_NE(w, 0);
  EXPECT_FALSE(ui_.Control(w, "?CANCEL").enabled);
  EXPECT_FALSE(ui_.Control(w, "?ENCABEZADO").enabled);
  EXPECT_FALSE(ui_.Control(w, "?TOTALES").enabled);
  EXPECT_FALSE(ui_.Control(w, "?BUTTON5").enabled);
  ui_.Press(w, "?BUTTON16");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Type(w, "?VEN:Descripcion", "Reabierto");  // Cancel follows at the next event
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(ui_.Control(w, "?CANCEL").enabled);
  EXPECT_TRUE(ui_.Control(w, "?TOTALES").enabled);
  EXPECT_FALSE(ui_.Control(w, "?ENCABEZADO").enabled);  // the header stays confirmed
  EXPECT_TRUE(ui_.Control(w, "?CERRARCPTE").enabled);
  EXPECT_EQ(Ventas()[0].ComprobanteCerrado, 0);
  EXPECT_EQ(Ventas()[0].Inactivo, 0);
  ui_.Press(w, "?BUTTON17");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Type(w, "?VEN:Descripcion", "Cerrado otra vez");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_FALSE(ui_.Control(w, "?CANCEL").enabled);
  EXPECT_EQ(Ventas()[0].ComprobanteCerrado, 1);
  Aceptar(w);
}

TEST_F(FormularioVentasTest, TheLookupReplacesCategoryAndLetterAtOnce) {
  int w = AbrirFormulario(rt::RequestInsert);
  ASSERT_NE(w, 0);
  // No customer yet: no category (not the last article rate read) and no tax number.
  EXPECT_EQ(ui_.Value(w, "?IVA:Descripcion"), "");
  EXPECT_EQ(core::TrimBlanks(ui_.Value(w, "?CLI:CUIT_CLIENTE")), "");
  ui_.Type(w, "?VEN:Cod_Cliente", std::to_string(kInscripto));
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?VEN:LETRACOMPROBANTE"), "A");
  EXPECT_EQ(ui_.Value(w, "?IVA:Descripcion"), "Responsable Inscripto");
  elegir_cliente_ = kConsumidor;
  ui_.Press(w, "?CALLLOOKUP");
  ASSERT_TRUE(ui_.Settle(w));
  // One call in all: the valid code typed earlier was accepted without opening the browse.
  EXPECT_EQ(llamadas_clientes_, 1);
  EXPECT_EQ(ui_.Value(w, "?VEN:Cod_Cliente"), "     2");
  EXPECT_EQ(ui_.Value(w, "?VEN:LETRACOMPROBANTE"), "B");
  EXPECT_EQ(ui_.Value(w, "?IVA:Descripcion"), "Consumidor Final");
  EXPECT_EQ(ui_.Value(w, "?CLI:Nombre_Cliente"), "Pérez Dario");
  EXPECT_EQ(core::TrimBlanks(ui_.Value(w, "?CLI:CUIT_CLIENTE")), "");  // none recorded
  Responder({rt::button::No});
  Cancelar(w);
}

// A number typed and never confirmed is checked again by OK, in the transaction of its write:
// another station stored it meanwhile.
TEST_F(FormularioVentasTest, OkRefusesANumberStoredElsewhereMeanwhile) {
  int w = AbrirFormulario(rt::RequestInsert);
  ASSERT_NE(w, 0);
  // Encabezado only types: without Confirmar the number has not been checked yet, which leaves
  // room for the other voucher to take it.
  Encabezado(w, kInscripto, "Factuta", "0001-00000088");
  VentasRecord otra;
  otra.TipoComprobante = "FC";
  otra.LetraComprobante = "A";
  otra.NroComprobante = 100000088;
  std::uint32_t suya = AgregarVenta(otra);
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.Settle(w));
  ASSERT_TRUE(ui_.IsOpen(w));
  ASSERT_EQ(Mostrados().size(), 1u);
  EXPECT_EQ(Mostrados()[0].caption, "Nro. de Comprobante Duplicado");
  EXPECT_EQ(ui_.Value(w, "?VEN:NROCOMPROBANTE"), "0000-00000000");
  for (const VentasRecord& v : Ventas()) {
    if (v.Cod_CpteVenta != suya) {
      EXPECT_NE(v.NroComprobante, 100000088.0);
    }
  }
  ui_.Type(w, "?VEN:NROCOMPROBANTE", "0001-00000089");
  ASSERT_TRUE(ui_.Settle(w));
  Aceptar(w);
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
  ASSERT_EQ(Ventas().size(), 2u);
}

// The immediate writes never overwrite a voucher another station changed since the form read it.
TEST_F(FormularioVentasTest, AConfirmationDoesNotOverwriteAChangeMadeElsewhere) {
  // An unconfirmed voucher with customer, type, letter and number complete, so that the change
  // made elsewhere is what stops the confirmation.
  VentasRecord v;
  v.Cod_Cliente = kInscripto;
  v.TipoComprobante = "FC";
  v.LetraComprobante = "A";
  v.NroComprobante = 100000200;
  v.Fecha = core::Today();
  std::uint32_t codigo = AgregarVenta(v);
  int w = AbrirFormulario(rt::RequestChange, codigo);
  ASSERT_NE(w, 0);
  // Runs on the test's thread after the form has read the row, so the form's copy is out of date
  // by the time it confirms.
  merix::testing::WithOpenFile(dictionary::VentasDecl(), [codigo](dictionary::TableAccess& t) {
    t.Buffer<VentasRecord>().Cod_CpteVenta = codigo;
    ASSERT_TRUE(t.FetchByKey("VEN:VEN01"));
    t.Buffer<VentasRecord>().Descripcion = "Cambiado en otra estación";
    ASSERT_TRUE(t.File().Put());
  });
  Confirmar(w);
  ASSERT_EQ(Mostrados().size(), 1u);
  EXPECT_EQ(Mostrados()[0].caption, "Registro no fue Actualizado");
  VentasRecord guardada = Venta(codigo);
  EXPECT_EQ(guardada.Descripcion.Text(), "Cambiado en otra estación");
  EXPECT_EQ(guardada.ClienteConfirmado, 0);
  Responder({rt::button::No});
  Cancelar(w);
}

// The date warning of a new voucher comes when the date is accepted and once more at OK, each
// time with no transaction of the form's running: another station writes meanwhile at once.
TEST_F(FormularioVentasTest, TheDateWarningNeverWaitsInsideTheSaveTransaction) {
  struct Visto {
    std::string caption;
    bool en_transaccion;
    bool otra_escribio;
  };
  std::mutex mutex;
  std::vector<Visto> vistos;
  std::uint32_t otra = 9000;
  // The hook answers in place of the user and records what held at that moment. InTransaction is
  // asked before the helper thread starts, on the thread that shows the message, since that is the
  // one whose transaction matters.
  rt::SetMessageHook([&](const rt::MessageArgs& args) {
    const bool en_transaccion = rt::InTransaction();
    bool escribio = false;
    dictionary::LocalidadesRecord l;
    // A new code for each message, 9001 and then 9002, so the second write can't fail as a
    // duplicate of the first.
    l.Cod_Postal = ++otra;
    // A separate thread plays the other station. join() keeps the message up until the write has
    // ended, and the inner block destroys the file object before the thread's connection is
    // closed.
    std::thread([&] {
      {
        rt::File<dictionary::LocalidadesRecord> loc(dictionary::LocalidadesDecl());
        loc.rec = l;
        escribio = loc.Open() && loc.Add();
      }
      rt::CloseThreadConnection();
    }).join();
    std::lock_guard lock(mutex);
    vistos.push_back({args.caption.value_or(""), en_transaccion, escribio});
    return rt::button::Ok;
  });
  dictionary::GLO.DIASTOLERANCIACARGAFECHA = 3;
  int w = AbrirFormulario(rt::RequestInsert);
  ASSERT_NE(w, 0);
  ui_.Type(w, "?VEN:Fecha", FechaVenta(core::Today() + 10));
  ASSERT_TRUE(ui_.Settle(w));
  // Left unconfirmed, so that the header (and its date) is still there to be accepted at OK.
  Encabezado(w, kInscripto, "Factuta", "0001-00000091");
  ui_.Type(w, "?VEN:MONTOGRAVADO_1", "100");
  ASSERT_TRUE(ui_.Settle(w));
  Aceptar(w);
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
  std::lock_guard lock(mutex);
  ASSERT_EQ(vistos.size(), 2u);  // at the acceptance, and at OK
  for (const Visto& v : vistos) {
    EXPECT_EQ(v.caption, "Control de Fecha de la Venta");
    EXPECT_FALSE(v.en_transaccion);
    EXPECT_TRUE(v.otra_escribio);
  }
}

// A discount takes off at most the whole amount: more is refused as it is typed, with the
// field's range, and no write of the form stores it; negative discounts stay as typed.
TEST_F(FormularioVentasTest, ADiscountAboveAHundredPercentIsRefusedAtItsEntry) {
  struct Caso {
    const char* tecleado;
    bool aceptado;
    const char* total;  // of 1000.00 at 21 %
  };
  // A 100 % discount leaves nothing, and -10 % adds a tenth: 1100 * 1.21 = 1331. Refused entries
  // leave the discount at 0, so the total stays at 1000 * 1.21 = 1210.
  const Caso casos[] = {
      {"100", true, "0"}, {"100.01", false, "1210"}, {"150", false, "1210"}, {"-10", true, "1331"}};
  int numero = 300;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tecleado);
    int w = AbrirFormulario(rt::RequestInsert);
    ASSERT_NE(w, 0);
    // Each case leaves its voucher stored, so it needs a number of its own, 301 to 304; three
    // digits complete the eight after the dash.
    Encabezado(w, kInscripto, "Factuta", ("0001-00000" + std::to_string(++numero)).c_str());
    Confirmar(w);
    ui_.Type(w, "?VEN:MONTOGRAVADO_1", "1000");
    ASSERT_TRUE(ui_.Settle(w));
    std::size_t antes = Mostrados().size();
    ui_.Type(w, "?VEN:Porc_Dcto_1", c.tecleado);
    ASSERT_TRUE(ui_.Settle(w));
    if (c.aceptado) {
      EXPECT_EQ(Mostrados().size(), antes);
    } else {
      ASSERT_EQ(Mostrados().size(), antes + 1);
      EXPECT_EQ(Mostrados().back().caption, "Descuento fuera de rango");
      EXPECT_EQ(Mostrados().back().text, "El Descuento debe estar entre -999,99 y 100,00 %.");
      EXPECT_EQ(ui_.FocusName(w), "?VEN:Porc_Dcto_1");
      EXPECT_EQ(core::TrimBlanks(ui_.Value(w, "?VEN:Porc_Dcto_1")), "0.00");
    }
    // The voucher stored at once and then at OK.
    ui_.Press(w, "?BUTTON17");
    ASSERT_TRUE(ui_.Settle(w));
    const std::uint32_t codigo = Ventas().back().Cod_CpteVenta;
    // ?BUTTON17 has just written the voucher, so its total can be checked before OK; the second
    // check after OK catches a save that would compute it differently.
    EXPECT_EQ(Venta(codigo).MontoTotal.Value(), *core::Decimal::Parse(c.total));
    Aceptar(w);
    EXPECT_EQ(respuesta_, rt::ResponseCompleted);
    VentasRecord v = Venta(codigo);
    EXPECT_LE(v.Porc_Dcto_1.Value(), core::Decimal(100));
    EXPECT_EQ(v.MontoTotal.Value(), *core::Decimal::Parse(c.total));
  }
}

// The range is a check of what the user types: a voucher stored before it with a larger discount
// is left with OK as it was read, closed (only OK leaves it, its totals disabled) or open.
TEST_F(FormularioVentasTest, AStoredDiscountAboveAHundredPercentIsKeptAtOk) {
  std::uint32_t numero = 700;
  for (const std::uint8_t cerrado : {1, 0}) {
    SCOPED_TRACE(cerrado ? "cerrado" : "abierto");
    VentasRecord v;
    v.Fecha = core::Today();
    v.Cod_Cliente = kInscripto;
    v.Cod_Iva = 2;
    v.TipoComprobante = "FC";
    v.LetraComprobante = "A";
    v.NroComprobante = 100000000 + ++numero;
    v.ClienteConfirmado = 1;
    v.DiscriminaIVA = 1;
    v.Alicuota_Gravado_1 = core::Decimal(21);
    v.MontoGravado_1 = core::Decimal(1000);
    v.Porc_Dcto_1 = core::Decimal(150);
    v.ComprobanteCerrado = cerrado;
    v.Inactivo = cerrado;
    // Computed after the fields it works from are filled in, so the row is stored with consistent
    // amounts and a save that changes them shows up.
    CalculaTotales(v);
    // 150 % off 1000 leaves -500, and 21 % on that is -105, so the total is -605.
    ASSERT_EQ(v.MontoTotal.Value(), core::Decimal(-605));
    const std::uint32_t codigo = AgregarVenta(v);
    const VentasRecord antes = Venta(codigo);
    const std::size_t mostrados = Mostrados().size();
    int w = AbrirFormulario(rt::RequestChange, codigo);
    ASSERT_NE(w, 0);
    EXPECT_EQ(ui_.Control(w, "?CANCEL").enabled, cerrado == 0);
    Aceptar(w);
    EXPECT_EQ(respuesta_, rt::ResponseCompleted);
    // No message may appear: an untouched discount must not run into the range check, or a closed
    // voucher, whose Cancel is disabled, could not be left at all.
    EXPECT_EQ(Mostrados().size(), mostrados);
    const VentasRecord despues = Venta(codigo);
    EXPECT_EQ(despues.Porc_Dcto_1.Value(), core::Decimal(150));
    EXPECT_EQ(despues.MontoTotal.Value(), core::Decimal(-605));
    EXPECT_EQ(despues.Monto_Desc_1.Value(), antes.Monto_Desc_1.Value());
    EXPECT_EQ(despues.ComprobanteCerrado, cerrado);
  }
}

}  // namespace
}  // namespace merix::vouchers
