// The purchase form over three suppliers: priming, the supplier lookup and the payment means,
// the amounts recomputed as they are typed, the header lock and Cancel following the total, the
// date warnings, the duplicate check (typed and again at OK), the rate that must not be 0, the
// numbers kept as one, deletion on the form and the audit lines.
#include <gtest/gtest.h>

#include "dictionary/globales.h"
#include "runtime/core/clock.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "tests/vouchers/compras_fixture.h"

namespace merix::vouchers {
namespace {

using dictionary::ComprasRecord;
using Textos = std::vector<std::string>;

core::Decimal D(const char* text) { return *core::Decimal::Parse(text); }
std::string Fecha(long dia) { return core::FormatPicture(dia, "@d17"); }

class FormularioComprasTest : public ComprasTest {
 protected:
  // The form accepted with OK, and its thread ended.
  void Aceptar(int f) {
    ASSERT_TRUE(ui_.Settle(f));
    ui_.Press(f, "?OK");
    ASSERT_TRUE(ui_.WaitClosed(f));
    EsperarFin();
  }
  void Cancelar(int f) {
    Responder({rt::button::No});
    ui_.Press(f, "?CANCEL");
    ASSERT_TRUE(ui_.WaitClosed(f));
    EsperarFin();
  }
  const ComprasRecord* Buscar(const std::vector<ComprasRecord>& todas, std::uint32_t codigo) {
    for (const ComprasRecord& c : todas)
      if (c.Cod_Compra == codigo) return &c;
    return nullptr;
  }
};

TEST_F(FormularioComprasTest, ANewPurchaseIsPrimedAndKeepsRateOneForAForeignMeans) {
  dictionary::UsuarioActual.Set({4, "Ana", 9});
  int f = Formulario(rt::RequestInsert);
  for (auto& m : Mostrados()) ADD_FAILURE() << m.caption << ": " << m.text;
  ASSERT_NE(f, 0);
  EXPECT_EQ(ui_.Value(f, "?CMP:TipoComprobante"), "FC");
  EXPECT_EQ(ui_.Value(f, "?CMP:Fecha"), Fecha(core::Today()));
  ui_.Type(f, "?CMP:Cod_Proveedor", "2");  // pays in dollars
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_EQ(core::TrimBlanks(ui_.Text(f, "?PRO:NOMBRE_PROVEEDOR")), "Bulonera Oeste");
  EXPECT_EQ(core::TrimBlanks(ui_.Text(f, "?IVA:Descripcion")), "Responsable Inscripto");
  ui_.Type(f, "?CMP:MONTOMEDIOCOBROGRAVADO21", "100");
  Aceptar(f);
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
  auto todas = Compras();
  ASSERT_EQ(todas.size(), 1u);
  const ComprasRecord& c = todas[0];
  EXPECT_EQ(c.Cod_Medio, 2);
  EXPECT_EQ(c.Cotizacion.Value(), D("1.00"));
  EXPECT_EQ(c.MontoGravado21.Value(), D("100"));
  EXPECT_EQ(c.MontoIVAMedioCobro.Value(), D("21"));
  EXPECT_EQ(c.Monto.Value(), D("121"));
  EXPECT_EQ(core::TrimBlanks(c.TipoComprobante.Text()), "FC");
  EXPECT_EQ(c.Cod_Usuario, 4);
  EXPECT_EQ(c.Fecha, core::Today());
  EXPECT_EQ(c.FechaCarga, core::Today());
  EXPECT_EQ(c.Fecha_Contabilizacion, core::Today());
  EXPECT_EQ(c.EnEdicion, 0);
  EXPECT_TRUE(ArgumentosProveedores().empty());  // a supplier found is not looked up
}

}  // namespace
}  // namespace merix::vouchers
