// The purchase form over three suppliers: priming, the supplier lookup and the payment means,
// the amounts recomputed as they are typed, the header lock and Cancel following the total, the
// date warnings, the duplicate check (typed and again at OK), the rate that must not be 0, the
// numbers kept as one, deletion on the form and the audit lines.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/core/clock.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/threads/procedures.h"
#include "tests/vouchers/compras_fixture.h"

namespace merix::vouchers {
namespace {

using dictionary::ComprasRecord;
using Textos = std::vector<std::string>;

// Dereferences the parse result without a check, so pass it only well-formed literals. Amounts are
// built from text so that they compare exactly, with no binary rounding in the way.
core::Decimal DecimalCompra(const char* text) {
  return *core::Decimal::Parse(text);
}
// Gives a day number the look the date controls have. The tests use it both to type a date and to
// check one, so they don't depend on how the picture lays it out.
std::string FechaCompra(long dia) {
  return core::FormatPicture(dia, "@d17");
}

// Aceptar and Cancelar both finish with EsperarFin, so a test reads the stored purchases, the
// response and the audit lines only once the form's thread is done. A fatal assertion inside a
// helper returns from that helper alone; the test that called it goes on.
class FormularioComprasTest : public ComprasTest {
 protected:
  // The form accepted with OK, and its thread ended.
  void Aceptar(int f) {
    // What was typed last has to be handled before OK is pressed, or OK would compete with the
    // recalculation and checks still under way.
    ASSERT_TRUE(ui_.Settle(f));
    ui_.Press(f, "?OK");
    if (!ui_.WaitClosed(f)) {
      // A form that refuses OK usually says why in a message, so the messages shown so far are
      // added to the failure.
      for (auto& m : Mostrados()) ADD_FAILURE() << m.caption << ": " << m.text;
      FAIL();
    }
    EsperarFin();
  }
  void Cancelar(int f) {
    // The answer is set before the press, since a question raised by Cancel would come up while
    // the form is closing.
    Responder({rt::button::No});
    ui_.Press(f, "?CANCEL");
    ASSERT_TRUE(ui_.WaitClosed(f));
    EsperarFin();
  }
  // The voucher's identity typed in the header.
  void Identidad(int f, const char* proveedor, const char* letra, const char* pv,
                 const char* numero) {
    // The control names run against the order of the number: SUFIJOFACTURA takes `pv`, the leading
    // part, and PREFIJOFACTURA takes `numero`, the trailing one.
    ui_.Type(f, "?CMP:Cod_Proveedor", proveedor);
    ui_.Choose(f, "?CMP:LetraComprobante", letra);
    // Callers pass plain digits such as "12"; the picture brings them to the form the entry shows.
    // std::stol throws on text that doesn't start with a number.
    ui_.Type(f, "?LOC:SUFIJOFACTURA", core::FormatPicture(std::stol(pv), "@P####P"));
    ui_.Type(f, "?LOC:PREFIJOFACTURA", core::FormatPicture(std::stol(numero), "@P########P"));
    ui_.Type(f, "?CMP:Descripcion", "Compra");  // the next event runs the pending check
    ASSERT_TRUE(ui_.Settle(f));
  }
  const ComprasRecord* Buscar(const std::vector<ComprasRecord>& todas, std::uint32_t codigo) {
    for (const ComprasRecord& c : todas)
      if (c.Cod_Compra == codigo) return &c;
    return nullptr;
  }
};

TEST_F(FormularioComprasTest, ANewPurchaseIsPrimedAndKeepsRateOneForAForeignMeans) {
  // Set before the form opens, because the saved record is expected to carry this user's code, 4.
  dictionary::UsuarioActual.Set({4, "Ana", 9});
  int f = Formulario(rt::RequestInsert);
  ASSERT_NE(f, 0);
  EXPECT_EQ(ui_.Value(f, "?CMP:TipoComprobante"), "FC");
  EXPECT_EQ(ui_.Value(f, "?CMP:Fecha"), FechaCompra(core::Today()));
  ui_.Type(f, "?CMP:Cod_Proveedor", "2");  // pays in dollars
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_EQ(core::TrimBlanks(ui_.Value(f, "?PRO:NOMBRE_PROVEEDOR")), "Bulonera Oeste");
  EXPECT_EQ(core::TrimBlanks(ui_.Value(f, "?IVA:Descripcion")), "Responsable Inscripto");
  ui_.Choose(f, "?CMP:LetraComprobante", "A");
  // 100 taxed at 21 % gives 21 of VAT and a total of 121. With the rate left at 1.00, the peso
  // amounts checked below equal the amounts typed.
  ui_.Type(f, "?CMP:MONTOMEDIOCOBROGRAVADO21", "100");
  Aceptar(f);
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
  auto todas = Compras();
  ASSERT_EQ(todas.size(), 1u);
  const ComprasRecord& c = todas[0];
  // The means comes from the supplier, as the test never types one. The rate stays at 1.00 all the
  // same, although this means is a foreign one.
  EXPECT_EQ(c.Cod_Medio, 2);
  EXPECT_EQ(c.Cotizacion.Value(), DecimalCompra("1.00"));
  EXPECT_EQ(c.MontoGravado21.Value(), DecimalCompra("100"));
  EXPECT_EQ(c.MontoIVAMedioCobro.Value(), DecimalCompra("21"));
  EXPECT_EQ(c.Monto.Value(), DecimalCompra("121"));
  EXPECT_EQ(core::TrimBlanks(c.TipoComprobante.Text()), "FC");
  EXPECT_EQ(c.Cod_Usuario, 4);
  EXPECT_EQ(c.Fecha, core::Today());
  EXPECT_EQ(c.FechaCarga, core::Today());
  EXPECT_EQ(c.Fecha_Contabilizacion, core::Today());
  EXPECT_EQ(c.EnEdicion, 0);
  EXPECT_TRUE(ArgumentosProveedores().empty());  // a supplier found is not looked up
}

TEST_F(FormularioComprasTest, TheSupplierLookupGetsEverySupplierAndItsMeans) {
  int f = Formulario(rt::RequestInsert);
  ASSERT_NE(f, 0);
  elegir_proveedor_ = 2;
  ui_.Type(f, "?CMP:Cod_Proveedor", "99");  // unknown: looked up
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_EQ(core::TrimBlanks(ui_.Value(f, "?CMP:Cod_Proveedor")), "2");
  elegir_proveedor_ = 1;
  // The button opens the lookup even though the field already holds a valid supplier, so this is
  // the second call recorded.
  ui_.Press(f, "?CALLLOOKUP");
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_EQ(core::TrimBlanks(ui_.Value(f, "?PRO:NOMBRE_PROVEEDOR")), "Agro Sur");
  // Both calls pass a single blank and not the 99 that was typed, so the browse isn't narrowed by
  // the wrong code.
  EXPECT_EQ(ArgumentosProveedores(), (std::vector<std::vector<std::string>>{{" "}, {" "}}));
  elegir_proveedor_ = 0;
  ui_.Type(f, "?CMP:Cod_Proveedor", "98");  // cancelled: the code stays to be corrected
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_EQ(ui_.FocusName(f), "?CMP:Cod_Proveedor");
  Cancelar(f);
  EXPECT_TRUE(Compras().empty());
}

TEST_F(FormularioComprasTest, AmountsRecomputeAsTypedAndTheTotalLocksTheHeader) {
  int f = Formulario(rt::RequestInsert);
  ASSERT_NE(f, 0);
  ui_.Type(f, "?CMP:Cod_Proveedor", "1");  // discriminates VAT
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_TRUE(ui_.Enabled(f, "?CANCEL"));
  ui_.Type(f, "?CMP:MONTOMEDIOCOBROGRAVADO21", "1000");
  ui_.Type(f, "?CMP:MONTOMEDIOCOBROGRAVADO10", "200");
  ASSERT_TRUE(ui_.Settle(f));
  // 1000 at 21 % is 210 and 200 at 10.5 % is 21, so the VAT is 231 and the total 1200 + 231 =
  // 1431. The expected text goes through the same picture, and blanks are trimmed on both sides.
  EXPECT_EQ(core::TrimBlanks(ui_.Value(f, "?CMP:MONTOIVAMEDIOCOBRO")),
            core::TrimBlanks(core::FormatPicture(DecimalCompra("231"), "@N$-16.2")));
  EXPECT_EQ(core::TrimBlanks(ui_.Value(f, "?CMP:MontoMedioCobro")),
            core::TrimBlanks(core::FormatPicture(DecimalCompra("1431"), "@N$-16.2")));
  // A total other than 0 disables the header and hides Cancel together; the identity can be
  // changed again only when the amounts are taken back.
  for (const char* c : {"?ENCABEZADO", "?CMP:Cod_Proveedor", "?LOC:SUFIJOFACTURA", "?CMP:Fecha"})
    EXPECT_FALSE(ui_.Enabled(f, c)) << c;
  EXPECT_TRUE(ui_.Control(f, "?CANCEL").hidden);
  // Both amounts must return to 0, as either one alone would keep a total. This also brings back
  // the Cancel button that the end of the test presses.
  ui_.Type(f, "?CMP:MONTOMEDIOCOBROGRAVADO21", "0");
  ui_.Type(f, "?CMP:MONTOMEDIOCOBROGRAVADO10", "0");
  ASSERT_TRUE(ui_.Settle(f));
  for (const char* c : {"?ENCABEZADO", "?CMP:Cod_Proveedor", "?LOC:SUFIJOFACTURA", "?CANCEL"})
    EXPECT_TRUE(ui_.Enabled(f, c)) << c;
  EXPECT_FALSE(ui_.Control(f, "?CANCEL").hidden);
  ui_.Key(f, rt::key::Esc);  // Esc does not close: it goes to OK
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_EQ(ui_.FocusName(f), "?OK");
  Cancelar(f);
}

TEST_F(FormularioComprasTest, AnAmountTooLongIsRefusedInSpanishAndOkWaits) {
  ComprasRecord c = Compra(1, "A", 1, 5);
  c.Cod_Compra = 7;
  // With a rate of 1000 the amount typed below fits its own field, while its conversion to pesos
  // does not; the refusal comes from the peso side.
  c.Cotizacion = DecimalCompra("1000");
  AgregarCompra(c);
  int f = Formulario(rt::RequestChange, 7);
  ASSERT_NE(f, 0);
  ui_.Type(f, "?CMP:MONTOMEDIOCOBROGRAVADO21", "100000000");  // 10^11 pesos
  ASSERT_TRUE(ui_.Settle(f));
  auto m = Mostrados();
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m.back().caption, "Importes de la Compra");
  // The message names the amount by its label on the form, so the user can tell which entry to
  // shorten.
  EXPECT_NE(m.back().text.find("\"Gravado IVA 21%\""), std::string::npos) << m.back().text;
  // The refused amount is still in the entry, so OK must leave the form open and not save figures
  // that were never recalculated.
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_TRUE(ui_.IsOpen(f));
  ui_.Type(f, "?CMP:MONTOMEDIOCOBROGRAVADO21", "10");
  Aceptar(f);
  ASSERT_EQ(Compras().size(), 1u);
  // The corrected 10 carries 2.10 of VAT, and 12.10 at the rate of 1000 makes 12100 pesos. This
  // also shows that an earlier refusal doesn't block later recalculations.
  EXPECT_EQ(Compras()[0].Monto.Value(), DecimalCompra("12100"));
}

TEST_F(FormularioComprasTest, ARateOfZeroIsRefusedWhileThereAreAmounts) {
  ComprasRecord c = Compra(4, "B", 1, 5);  // its means has no rate
  c.Cod_Compra = 7;
  c.Cod_Medio = 3;
  c.Cotizacion = DecimalCompra("0");
  AgregarCompra(c);
  int f = Formulario(rt::RequestChange, 7);
  ASSERT_NE(f, 0);
  // At rate 0 these 50 would be worth 0 pesos. Typing them is accepted; it is OK that refuses.
  ui_.Type(f, "?CMP:MONTOEXENTOSMEDIOCOBRO", "50");
  ASSERT_TRUE(ui_.Settle(f));
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_TRUE(ui_.IsOpen(f));
  auto m = Mostrados();
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m.back().caption, "Cotización del Comprobante");
  // With no amounts left there is nothing to convert, so the same zero rate no longer stops the
  // save.
  ui_.Type(f, "?CMP:MONTOEXENTOSMEDIOCOBRO", "0");
  Aceptar(f);
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
}

TEST_F(FormularioComprasTest, DateWarningsAtTheToleranceEdges) {
  // The tolerance is 5 days in either direction: 5 and -5 pass, 6 and -6 warn. The purchase date
  // is checked on insert only, so a change that moves it by 6 days gives no warning, while the
  // payment and accounting dates are also checked on a change.
  struct Caso {
    int request;
    const char* control;
    int dias;            // from today (the purchase date) for the date typed
    const char* titulo;  // "" for no warning
  };
  const char* kCompra = "Control de Fecha de la Compra";
  const char* kPago = "Control de Fecha de Pago";
  const char* kContable = "Control de Fecha de Contabilización";
  const Caso casos[] = {
      {rt::RequestInsert, "?CMP:Fecha", 5, ""},
      {rt::RequestInsert, "?CMP:Fecha", 6, kCompra},
      {rt::RequestInsert, "?CMP:Fecha", -6, kCompra},
      {rt::RequestChange, "?CMP:Fecha", 6, ""},
      {rt::RequestInsert, "?CMP:Fecha_Pago", 5, ""},
      {rt::RequestInsert, "?CMP:Fecha_Pago", 6, kPago},
      {rt::RequestChange, "?CMP:Fecha_Pago", -6, kPago},
      {rt::RequestChange, "?CMP:Fecha_Contabilizacion", -5, ""},
      {rt::RequestChange, "?CMP:Fecha_Contabilizacion", 6, kContable},
      {rt::RequestInsert, "?CMP:Fecha_Contabilizacion", -6, kContable},
  };
  ComprasRecord c = Compra(1, "A", 1, 1);
  c.Cod_Compra = 7;
  AgregarCompra(c);
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.control) + " " + std::to_string(k.dias));
    // Messages pile up over the rounds, and Cancelar may add to them, so the count is taken afresh
    // before each form and only the difference is judged.
    std::size_t antes = Mostrados().size();
    // The code 7 matters to the change cases alone; an insert works on a newly primed record.
    int f = Formulario(k.request, 7);
    ASSERT_NE(f, 0);
    ui_.Type(f, k.control, FechaCompra(core::Today() + k.dias));
    ASSERT_TRUE(ui_.Settle(f));
    auto m = Mostrados();
    if (*k.titulo) {
      ASSERT_EQ(m.size(), antes + 1);
      EXPECT_EQ(m.back().caption, k.titulo);
      // The text states the tolerance itself, so a new limit has to be changed here as well as in
      // the cases above.
      EXPECT_NE(m.back().text.find("difiere en mas de|5 dias"), std::string::npos);
      EXPECT_NE(m.back().text.find("||Verifiquela!!"), std::string::npos);
    } else {
      EXPECT_EQ(m.size(), antes);
    }
    Cancelar(f);
  }
}

TEST_F(FormularioComprasTest, ADuplicateDisablesOkButNeverTheVoucherItselfOrAnExemptSupplier) {
  // The two stored vouchers share type, letter and number and differ in supplier, so each case
  // below meets an identity that already exists.
  ComprasRecord a = Compra(1, "A", 1, 100);
  a.Cod_Compra = 7;
  AgregarCompra(a);
  ComprasRecord g = Compra(3, "A", 1, 100);  // the supplier skips the check
  g.Cod_Compra = 8;
  AgregarCompra(g);
  struct Caso {
    int request;
    std::uint32_t codigo;
    const char* proveedor;
    bool duplicado;
  };
  // An insert with the identity of purchase 7 is a duplicate. A change of purchase 7 finds only
  // itself, which must not count. Supplier 3 repeats the number of purchase 8 and still passes,
  // being exempt.
  const Caso casos[] = {
      {rt::RequestInsert, 0, "1", true},
      {rt::RequestChange, 7, "1", false},
      {rt::RequestInsert, 0, "3", false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.proveedor);
    std::size_t antes = Mostrados().size();
    int f = Formulario(k.request, k.codigo);
    ASSERT_NE(f, 0);
    // The check has already run when this returns, because the last entry it types is the event
    // that sets it off.
    Identidad(f, k.proveedor, "A", "1", "100");
    auto m = Mostrados();
    EXPECT_EQ(m.size(), antes + (k.duplicado ? 1 : 0));
    if (k.duplicado) {
      EXPECT_EQ(m.back().caption, "Comprobante ya Cargado ");
      EXPECT_EQ(m.back().text,
                "El Comprobante que está intentando cargar|aparentemente ya fue cargado.||"
                "Verifique los datos...");
    }
    EXPECT_EQ(ui_.Enabled(f, "?OK"), !k.duplicado);
    if (k.duplicado) {  // another number enables OK again
      // Only the number changes, to 101. The description is typed again to run the pending check,
      // which then has to undo the disabling of OK.
      ui_.Type(f, "?LOC:PREFIJOFACTURA", "00000101");
      ui_.Type(f, "?CMP:Descripcion", "Compra");
      ASSERT_TRUE(ui_.Settle(f));
      EXPECT_TRUE(ui_.Enabled(f, "?OK"));
    }
    // No amount was typed, so the total is 0 and the Cancel button is available in every case.
    Cancelar(f);
  }
}

TEST_F(FormularioComprasTest, NumberAndRemitoAreStoredAsOneAndReopenAsEntered) {
  int f = Formulario(rt::RequestInsert);
  ASSERT_NE(f, 0);
  Identidad(f, "1", "B", "12", "345");
  ui_.Type(f, "?LOC:SUFIJOREMITO", "0003");
  ui_.Type(f, "?LOC:PREFIJOREMITO", "00001234");
  Aceptar(f);
  auto todas = Compras();
  ASSERT_EQ(todas.size(), 1u);
  // The leading part is multiplied by 100000000: 12 and 345 make 1200000345, and 3 and 1234 make
  // 300001234. A double holds whole numbers of this size exactly, so equality is a fair test.
  EXPECT_EQ(todas[0].NroComprobante, 1200000345.0);
  EXPECT_EQ(todas[0].Nro_Remito_Proveedor, 300001234.0);
  // The insert assigned the code, so it is read from the stored record to reopen the same
  // purchase.
  f = Formulario(rt::RequestChange, todas[0].Cod_Compra);
  ASSERT_NE(f, 0);
  EXPECT_EQ(ui_.Value(f, "?LOC:SUFIJOFACTURA"), core::FormatPicture(12, "@P####P"));
  EXPECT_EQ(ui_.Value(f, "?LOC:PREFIJOFACTURA"), core::FormatPicture(345, "@P########P"));
  EXPECT_EQ(ui_.Value(f, "?LOC:SUFIJOREMITO"), core::FormatPicture(3, "@P####P"));
  EXPECT_EQ(ui_.Value(f, "?LOC:PREFIJOREMITO"), core::FormatPicture(1234, "@P########P"));
  Cancelar(f);
}

TEST_F(FormularioComprasTest, ADeleteShowsItsWarningAndOkDeletes) {
  ComprasRecord c = Compra(1, "A", 1, 1);
  c.Cod_Compra = 7;
  AgregarCompra(c);
  // Opened for a change first, to show that the warning belongs to the delete request and isn't
  // simply visible at all times.
  int f = Formulario(rt::RequestChange, 7);
  ASSERT_NE(f, 0);
  EXPECT_TRUE(ui_.Control(f, "?STRING10").hidden);
  Cancelar(f);
  f = Formulario(rt::RequestDelete, 7);
  ASSERT_NE(f, 0);
  EXPECT_FALSE(ui_.Control(f, "?STRING10").hidden);
  EXPECT_EQ(core::TrimBlanks(ui_.Value(f, "?STRING10")), "¡ El registro será borrado !");
  Aceptar(f);
  EXPECT_TRUE(Compras().empty());
  // Each visit leaves two lines, one on entry with the request and one on exit with the outcome.
  // The whole log is compared, so an extra line or another order fails too.
  Textos esperadas = {"FORMULARIOCOMPRAS - Modificar - Cod. 7 - Ingreso",
                      "FORMULARIOCOMPRAS - Cancelado - Cod. 7 - Salida",
                      "FORMULARIOCOMPRAS - Borrar - Cod. 7 - Ingreso",
                      "FORMULARIOCOMPRAS - Aceptado - Cod. 7 - Salida"};
  EXPECT_EQ(Auditoria(), esperadas);
}

// Two forms filled with the same supplier, type, letter and number before either is saved: the
// check at OK, made with the write, stores one and refuses the other.
TEST_F(FormularioComprasTest, TwoFormsSavingTheSameVoucherStoreOnlyOne) {
  // Shared with the forms' threads, which a failed test leaves for its TearDown to end.
  auto respuestas = std::make_shared<std::array<std::atomic<int>, 2>>();
  for (int i = 0; i < 2; ++i) {
    std::string nombre = "LlamadorCompras" + std::to_string(i);
    // Does what a browse does around the form: opens the table, primes the record, sets the
    // request, calls, and takes the response before closing. `i` and the shared array are captured
    // by value because the procedure runs after this loop round has ended.
    rt::RegisterProcedure(nombre, [respuestas, i](const rt::ProcedureArgs&) {
      dictionary::TableAccess& cmp = dictionary::Access(dictionary::ComprasDecl());
      EXPECT_TRUE(cmp.Open());
      EXPECT_TRUE(cmp.PrepareInsert());
      dictionary::SolicitudGlobal() = rt::RequestInsert;
      rt::CallProcedure("FormularioCompras", {});
      (*respuestas)[static_cast<std::size_t>(i)] = dictionary::RespuestaGlobal();
      cmp.Close();
      return std::string();
    });
  }
  int f[2];
  for (int i = 0; i < 2; ++i) {
    rt::StartProcedure("LlamadorCompras" + std::to_string(i));
    // Both windows have the same title, so for the second form this may still find the first. The
    // loop below asks again every 20 ms, for up to 60 seconds, until another window answers.
    f[i] = Ventana(kTituloFormularioCompras);
    // The second form: the newest of the title once it opened over the first.
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (i == 1 && f[1] == f[0] && std::chrono::steady_clock::now() < fin) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      f[1] = ui_.WaitWindow(kTituloFormularioCompras);
    }
    if (i == 1) {
      ASSERT_NE(f[1], f[0]) << "the second form never opened";
    }
    ASSERT_NE(f[i], 0);
    ASSERT_TRUE(ui_.Settle(f[i]));
    Identidad(f[i], "1", "A", "1", "100");
  }
  EXPECT_TRUE(Mostrados().empty());  // neither is stored yet
  // Both are pressed before either is waited for, so the two saves can overlap. Which one wins
  // isn't fixed, so the lines below ask which form is still open.
  ui_.Press(f[0], "?OK");
  ui_.Press(f[1], "?OK");
  ASSERT_TRUE(ui_.WaitClosed(f[0]) || ui_.WaitClosed(f[1]));
  ASSERT_TRUE(ui_.Settle(ui_.IsOpen(f[0]) ? f[0] : f[1]));
  int abierta = ui_.IsOpen(f[0]) ? f[0] : f[1];
  EXPECT_FALSE(ui_.IsOpen(f[0]) && ui_.IsOpen(f[1]));
  auto m = Mostrados();
  // One message in all: the winner saved silently and the loser was refused once.
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].caption, "Comprobante ya Cargado ");
  EXPECT_FALSE(ui_.Enabled(abierta, "?OK"));
  ui_.Type(abierta, "?LOC:PREFIJOFACTURA", "00000101");  // its own number saves it
  ui_.Type(abierta, "?CMP:Descripcion", "Compra");
  Aceptar(abierta);
  int guardadas = 0;
  // Leading part 1 and number 100 are stored as 100000100. The comparison adds 1 for each match,
  // so a second copy would give 2, while the voucher renumbered to 101 isn't counted.
  for (const ComprasRecord& c : Compras()) guardadas += c.NroComprobante == 100000100.0;
  EXPECT_EQ(guardadas, 1);
  // Left until Aceptar has waited for the calling threads to end, so neither name is removed while
  // its procedure is running.
  rt::UnregisterProcedure("LlamadorCompras0");
  rt::UnregisterProcedure("LlamadorCompras1");
}

}  // namespace
}  // namespace merix::vouchers
