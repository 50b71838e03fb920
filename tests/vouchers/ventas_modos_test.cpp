// The sales voucher form by request on the headless back end: the audit lines each request
// writes, view mode (whose buttons still write, as the form always has), the deletion on the form,
// an amount whose total does not fit its field, and a close refused for a number taken.
#include <gtest/gtest.h>

#include "runtime/core/clock.h"
#include "runtime/threads/procedures.h"
#include "tests/vouchers/ventas_fixture.h"

namespace merix::vouchers {
namespace {

using dictionary::VentasRecord;
using Lineas = std::vector<std::string>;

class ModosVentasTest : public VentasTest {
 protected:
  std::uint32_t Guardada() {
    VentasRecord v;
    v.Fecha = core::Today();
    v.TipoComprobante = "FC";
    v.LetraComprobante = "A";
    v.NroComprobante = 100000001;
    v.Cod_Cliente = kInscripto;
    v.Descripcion = "Guardada";
    return AgregarVenta(v);
  }
  void Terminar(int w, const char* boton) {
    ui_.Press(w, boton);
    ASSERT_TRUE(ui_.WaitClosed(w));
    EsperarFin();
  }
};

TEST_F(ModosVentasTest, EachRequestWritesItsAuditLines) {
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
  };
  const std::uint32_t codigo = Guardada();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.apertura + std::string(" ") + c.boton);
    const std::size_t antes = Auditoria().size();
    int w = AbrirFormulario(c.request, codigo);
    ASSERT_NE(w, 0);
    const std::string cod = c.request == rt::RequestInsert
                                ? std::to_string(Ventas().back().Cod_CpteVenta)
                                : std::to_string(codigo);
    if (c.request == rt::RequestInsert) {
      ui_.Type(w, "?VEN:Cod_Cliente", std::to_string(kConsumidor));
      ASSERT_TRUE(ui_.Settle(w));
    }
    ASSERT_TRUE(ui_.Settle(w));
    Terminar(w, c.boton);
    EXPECT_EQ(respuesta_, c.respuesta);
    Lineas lineas = Auditoria();
    ASSERT_EQ(lineas.size(), antes + 2);
    EXPECT_EQ(lineas[antes],
              "FORMULARIOVENTAS - " + std::string(c.apertura) + " - Cod. " + cod + " - Ingreso");
    EXPECT_EQ(lineas[antes + 1],
              "FORMULARIOVENTAS - " + std::string(c.cierre) + " - Cod. " + cod + " - Salida");
  }
  EXPECT_TRUE(Mostrados().empty());
}

// View mode stores nothing on OK, but "Deshabilitar Recalculo" still closes the voucher at once.
TEST_F(ModosVentasTest, ViewModeWritesOnlyThroughItsButtons) {
  const std::uint32_t codigo = Guardada();
  int w = AbrirFormulario(rt::RequestView, codigo);
  ASSERT_NE(w, 0);
  ui_.Type(w, "?VEN:Descripcion", "Vista");
  ASSERT_TRUE(ui_.Settle(w));
  Terminar(w, "?OK");
  EXPECT_EQ(respuesta_, rt::ResponseCancelled);
  ASSERT_EQ(Ventas().size(), 1u);
  EXPECT_EQ(Ventas()[0].Descripcion, "Guardada");

  w = AbrirFormulario(rt::RequestView, codigo);
  ASSERT_NE(w, 0);
  ui_.Press(w, "?BUTTON17");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Ventas()[0].ComprobanteCerrado, 1);
  EXPECT_EQ(Ventas()[0].Inactivo, 1);
  Terminar(w, "?OK");
  EXPECT_EQ(respuesta_, rt::ResponseCancelled);
  EXPECT_EQ(Ventas()[0].ComprobanteCerrado, 1);
}

// The form opens showing the voucher; OK deletes it, Cancel keeps it.
TEST_F(ModosVentasTest, DeleteOnTheFormTakesItsOk) {
  const std::uint32_t codigo = Guardada();
  int w = AbrirFormulario(rt::RequestDelete, codigo);
  ASSERT_NE(w, 0);
  EXPECT_EQ(ui_.Value(w, "?VEN:Descripcion"), "Guardada");
  Terminar(w, "?CANCEL");
  EXPECT_EQ(respuesta_, rt::ResponseCancelled);
  ASSERT_EQ(Ventas().size(), 1u);
  w = AbrirFormulario(rt::RequestDelete, codigo);
  ASSERT_NE(w, 0);
  Terminar(w, "?OK");
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
  EXPECT_TRUE(Ventas().empty());
}

// A voucher whose two amounts fit their fields but whose sum does not fit DECIMAL(7,2) (more
// than the entries let one type): said once, OK refused until the amounts fit.
TEST_F(ModosVentasTest, ATotalTooBigIsSaidAndRefusesOkUntilItFits) {
  VentasRecord v;
  v.Fecha = core::Today();
  v.Cod_Cliente = kConsumidor;
  v.MontoGravado_1 = *core::Decimal::Parse("60000000000");
  v.MontoGravado_2 = *core::Decimal::Parse("60000000000");
  const std::uint32_t codigo = AgregarVenta(v);
  int w = AbrirFormulario(rt::RequestChange, codigo);
  ASSERT_NE(w, 0);
  ASSERT_TRUE(ui_.Settle(w));
  ASSERT_EQ(Mostrados().size(), 1u);
  EXPECT_EQ(Mostrados()[0].caption, "Importe fuera de rango");
  ui_.Type(w, "?VEN:Descripcion", "Otra tecla");  // said once, not on every event
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Mostrados().size(), 1u);
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(ui_.IsOpen(w));
  ASSERT_EQ(Mostrados().size(), 2u);
  EXPECT_EQ(Mostrados()[1].text,
            "Un importe o total del comprobante no cabe en su campo.|Corrija los importes.");
  EXPECT_EQ(Ventas()[0].Descripcion, "");  // nothing written
  ui_.Type(w, "?VEN:MONTOGRAVADO_2", "1000");
  ASSERT_TRUE(ui_.Settle(w));
  Terminar(w, "?OK");
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
  ASSERT_EQ(Ventas().size(), 1u);
  EXPECT_EQ(Ventas()[0].MontoGravado.Value(), *core::Decimal::Parse("60000001000"));
  EXPECT_EQ(Ventas()[0].Descripcion, "Otra tecla");
}

// "Deshabilitar Recalculo" on a number another station stored meanwhile writes nothing and
// leaves the number cleared, so that OK after it does not meet the same number again.
TEST_F(ModosVentasTest, AClosePressedOnANumberTakenMeanwhileLeavesItCleared) {
  int w = AbrirFormulario(rt::RequestInsert);
  ASSERT_NE(w, 0);
  ui_.Type(w, "?VEN:Cod_Cliente", std::to_string(kInscripto));
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Type(w, "?VEN:NROCOMPROBANTE", "0001-00000009");
  ASSERT_TRUE(ui_.Settle(w));
  VentasRecord otra;
  otra.Fecha = core::Today();
  otra.TipoComprobante = "FC";
  otra.LetraComprobante = "A";
  otra.NroComprobante = 100000009;
  AgregarVenta(otra);
  ui_.Press(w, "?BUTTON17");
  ASSERT_TRUE(ui_.Settle(w));
  ASSERT_EQ(Mostrados().size(), 1u);
  EXPECT_EQ(Mostrados()[0].caption, "Nro. de Comprobante Duplicado");
  EXPECT_EQ(ui_.Value(w, "?VEN:NROCOMPROBANTE"), "0000-00000000");
  Terminar(w, "?OK");
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
  EXPECT_EQ(Mostrados().size(), 1u);
  int con_numero = 0;
  for (const VentasRecord& v : Ventas()) {
    if (v.NroComprobante == 100000009) ++con_numero;
    EXPECT_EQ(v.ComprobanteCerrado, 0);
  }
  EXPECT_EQ(con_numero, 1);
}

}  // namespace
}  // namespace merix::vouchers
