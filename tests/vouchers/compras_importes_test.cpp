// The purchase voucher's arithmetic without a window: the peso amounts at the exchange rate, the
// VAT from the five rates when the category discriminates it, the two totals, the refusal of an
// amount too long for its field and of a total without a rate, and the voucher number kept as one.
#include <gtest/gtest.h>

#include <string>

#include "vouchers/importes_compras.h"

namespace merix::vouchers {
namespace {

using dictionary::ComprasRecord;

// The text must parse, as the result is dereferenced unchecked. Starting from text keeps values
// such as 0.10 exact, which the rounding cases below depend on.
core::Decimal DecimalImporteCompra(const char* text) {
  return *core::Decimal::Parse(text);
}

TEST(ImportesCompras, RecomputesPesosVatAndTotals) {
  // The `g` members are the taxed amounts typed, one for each VAT rate. `iva_tipeado` survives
  // only when `discrimina` is false; otherwise the VAT worked out from the rates replaces it.
  struct Caso {
    const char* nombre;
    const char* cotizacion;
    bool discrimina;
    const char* g21;
    const char* g10;
    const char* g27;
    const char* g05;
    const char* g025;
    const char* iva_tipeado;
    const char* exentos;
    // expected
    const char* iva;
    const char* pesos_g21;
    const char* pesos_iva;
    const char* total_moneda;
    const char* total_pesos;
  };
  // In the first case 1000 at 21 % and 200 at 10.5 % give 210 + 21 = 231 of VAT. The small amounts
  // sit on the rounding edge: 1.00 at 10.5 % is 0.105 and becomes 0.11, and 0.10 at 5 % is 0.005
  // and becomes 0.01. The five rates on 0.05 each come to 0.033, so 0.03. At 2.50, 0.01 becomes
  // 0.03 and 0.03 becomes 0.08, yet the total of 0.04 converts to 0.10, not their sum of 0.11.
  const Caso casos[] = {
      {"the worked example", "1.00", true, "1000.00", "200.00", "0", "0", "0", "0", "0", "231.00",
       "1000.00", "231.00", "1431.00", "1431.00"},
      {"typed VAT kept without discrimination", "1.00", false, "1000.00", "200.00", "0", "0", "0",
       "99.99", "0", "99.99", "1000.00", "99.99", "1299.99", "1299.99"},
      {"21 % alone", "1.00", true, "0.10", "0", "0", "0", "0", "0", "0", "0.02", "0.10", "0.02",
       "0.12", "0.12"},
      {"10.5 % rounded half away from zero", "1.00", true, "0", "1.00", "0", "0", "0", "0", "0",
       "0.11", "0", "0.11", "1.11", "1.11"},
      {"27 %", "1.00", true, "0", "0", "10.00", "0", "0", "0", "0", "2.70", "0", "2.70", "12.70",
       "12.70"},
      {"5 %", "1.00", true, "0", "0", "0", "0.10", "0", "0", "0", "0.01", "0", "0.01", "0.11",
       "0.11"},
      {"2.5 %", "1.00", true, "0", "0", "0", "0", "100.00", "0", "0", "2.50", "0", "2.50", "102.50",
       "102.50"},
      {"the five rates summed once", "1.00", true, "0.05", "0.05", "0.05", "0.05", "0.05", "0", "0",
       "0.03", "0.05", "0.03", "0.28", "0.28"},
      {"another rate, ties away from zero", "2.50", false, "0.01", "0", "0", "0", "0", "0.03", "0",
       "0.03", "0.03", "0.08", "0.04", "0.10"},
      // Three amounts of 0.01 at 1.50: each peso amount rounds to 0.02 (sum 0.06), the total
      // converts 0.03 into 0.05.
      {"the peso total is the converted total", "1.50", false, "0.01", "0", "0", "0", "0", "0.01",
       "0.01", "0.01", "0.02", "0.02", "0.03", "0.05"},
      {"rate 0 zeroes every peso amount", "0", true, "100.00", "0", "0", "0", "0", "0", "0",
       "21.00", "0", "0", "121.00", "0"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    ComprasRecord r;
    r.Cotizacion = DecimalImporteCompra(c.cotizacion);
    r.MontoMedioCobroGravado21 = DecimalImporteCompra(c.g21);
    r.MontoMedioCobroGravado10 = DecimalImporteCompra(c.g10);
    r.MontoMedioCobroGravado27 = DecimalImporteCompra(c.g27);
    r.MontoMedioCobroGravado05 = DecimalImporteCompra(c.g05);
    r.MontoMedioCobroGravado025 = DecimalImporteCompra(c.g025);
    r.MontoIVAMedioCobro = DecimalImporteCompra(c.iva_tipeado);
    r.MontoExentosMedioCobro = DecimalImporteCompra(c.exentos);
    r.MontoMedioCobro = DecimalImporteCompra("5555.55");  // a typed total is replaced
    // The case with rate 0 must succeed here as well: recalculating only zeroes the pesos, and
    // refusing such a voucher is left to ControlaCotizacion.
    ASSERT_TRUE(RecalculaImportesCompra(r, c.discrimina));
    EXPECT_EQ(r.MontoIVAMedioCobro.Value(), DecimalImporteCompra(c.iva));
    EXPECT_EQ(r.MontoGravado21.Value(), DecimalImporteCompra(c.pesos_g21));
    EXPECT_EQ(r.MontoIVA.Value(), DecimalImporteCompra(c.pesos_iva));
    EXPECT_EQ(r.MontoMedioCobro.Value(), DecimalImporteCompra(c.total_moneda));
    EXPECT_EQ(r.Monto.Value(), DecimalImporteCompra(c.total_pesos));
  }
}

// Each field gets a different amount, so two fields swapped in the conversion would show up. The
// amounts 1 to 7 add up to 28, and the rate of 2 doubles that to 56.
TEST(ImportesCompras, EveryTypedAmountReachesItsPesoFieldAndTheTotal) {
  ComprasRecord r;
  r.Cotizacion = DecimalImporteCompra("2");
  r.MontoMedioCobroNoGravado = DecimalImporteCompra("1");
  r.MontoMonotributistasMedioCobro = DecimalImporteCompra("2");
  r.MontoPercepIVAMedioCobro = DecimalImporteCompra("3");
  r.MontoPercepGananMedioCobro = DecimalImporteCompra("4");
  r.MontoPercIngBrutMedioCobro = DecimalImporteCompra("5");
  r.MontoIInternosMedioCobro = DecimalImporteCompra("6");
  r.MontoExentosMedioCobro = DecimalImporteCompra("7");
  // Without discrimination no VAT is worked out, so the total holds nothing but the seven amounts.
  ASSERT_TRUE(RecalculaImportesCompra(r, false));
  EXPECT_EQ(r.MontoNoGravado.Value(), DecimalImporteCompra("2"));
  EXPECT_EQ(r.MontoMonotributistas.Value(), DecimalImporteCompra("4"));
  EXPECT_EQ(r.MontoPercepIVA.Value(), DecimalImporteCompra("6"));
  EXPECT_EQ(r.MontoPercepGanan.Value(), DecimalImporteCompra("8"));
  EXPECT_EQ(r.MontoPercIngBrut.Value(), DecimalImporteCompra("10"));
  EXPECT_EQ(r.MontoIInternos.Value(), DecimalImporteCompra("12"));
  EXPECT_EQ(r.MontoExentos.Value(), DecimalImporteCompra("14"));
  EXPECT_EQ(r.MontoMedioCobro.Value(), DecimalImporteCompra("28"));
  EXPECT_EQ(r.Monto.Value(), DecimalImporteCompra("56"));
}

TEST(ImportesCompras, AnAmountTooLongIsRefusedAndTheRecordKept) {
  ComprasRecord r;
  r.Cotizacion = DecimalImporteCompra("1000");
  // It fits the field it is typed in, but a thousand times as much doesn't fit the peso field.
  r.MontoMedioCobroGravado21 = DecimalImporteCompra("99999999999.99");
  core::Outcome o = RecalculaImportesCompra(r, true);
  ASSERT_FALSE(o);
  EXPECT_NE(o.error.find("Gravado IVA 21%"), std::string::npos) << o.error;
  // The refusal must leave no half-made result. The VAT in the voucher's currency would have been
  // 21000000000.00, and its zero shows that not even this earlier step reaches the record.
  EXPECT_TRUE(r.MontoGravado21.Value().IsZero());
  EXPECT_TRUE(r.MontoIVAMedioCobro.Value().IsZero());
}

TEST(ImportesCompras, AmountsWithoutARateAreRefused) {
  ComprasRecord r;
  EXPECT_TRUE(ControlaCotizacion(r));  // nothing typed: nothing enters the books
  // The record is still at its initial rate of 0. The test sets one amount and doesn't
  // recalculate, so the check has to notice the amount without a total prepared by the caller.
  r.MontoExentosMedioCobro = DecimalImporteCompra("10");
  EXPECT_FALSE(ControlaCotizacion(r));
  r.Cotizacion = DecimalImporteCompra("1");
  EXPECT_TRUE(ControlaCotizacion(r));
}

TEST(ImportesCompras, NumbersSplitAndComposeExactly) {
  struct Caso {
    NumeroComprobante n;
    double almacenado;
  };
  // The stored value is the first part times 100000000 plus the second. The cases cover the widest
  // number, four and eight nines, and a zero in either part: {0, 7} is plain 7, and {1, 0} must
  // not lose its first part.
  const Caso casos[] = {
      {{12, 345}, 1200000345.0},
      {{3, 1234}, 300001234.0},
      {{9999, 99999999}, 999999999999.0},
      {{0, 7}, 7.0},
      {{1, 0}, 100000000.0},
  };
  for (const Caso& c : casos) {
    // Tested in both directions, so a number that is stored, read back and stored again can't
    // drift. Twelve digits fit a double exactly, which allows plain equality.
    EXPECT_EQ(ComponeNumeroComprobante(c.n), c.almacenado);
    EXPECT_EQ(SeparaNumeroComprobante(c.almacenado), c.n);
  }
  // Zero and negative values carry no number, and both split into the empty one instead of giving
  // negative parts.
  EXPECT_EQ(SeparaNumeroComprobante(0), NumeroComprobante{});
  EXPECT_EQ(SeparaNumeroComprobante(-5), NumeroComprobante{});
}

}  // namespace
}  // namespace merix::vouchers
