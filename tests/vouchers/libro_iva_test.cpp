// The VAT books' shared core without files or windows: the net of a VAT-inclusive amount, the
// placing of a sales voucher into the book's columns by its own rates, a purchase's thirteen
// amounts, the summary list, the type tables and the printed forms.
#include "vouchers/libro_iva.h"

#include <gtest/gtest.h>

#include <map>

namespace merix::vouchers {
namespace {

using core::Decimal;
// The parse result is dereferenced without a check, so pass only well-formed literals with a
// decimal point, such as "10.50"; the printed form with a comma belongs to the output functions
// alone.
Decimal DecimalLibro(const char* texto) {
  return *Decimal::Parse(texto);
}

// The net is the amount divided by 1 + rate/100. For 10.00 at 10.50 that is 10.00 / 1.105 =
// 9.0497..., kept as 9.05. The negative rows mirror positive ones, because a rounding that treated
// the signs differently would leave a credit note a cent away from its invoice. A zero rate gives
// the amount back unchanged.
TEST(NetoDeImporteConIVA, DividesByOnePlusTheRateToTheCentHalfAwayFromZero) {
  struct Caso {
    const char* importe;
    const char* alicuota;
    const char* neto;
  } casos[] = {
      {"121.00", "21.00", "100.00"}, {"10.00", "10.50", "9.05"},   {"-121.00", "21.00", "-100.00"},
      {"0.00", "27.00", "0.00"},     {"100.00", "0.00", "100.00"}, {"1.05", "5.00", "1.00"},
      {"0.21", "10.50", "0.19"},     {"-0.21", "10.50", "-0.19"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.importe) + " al " + c.alicuota);
    core::Decimal neto =
        NetoDeImporteConIVA(*core::Decimal::Parse(c.importe), *core::Decimal::Parse(c.alicuota));
    EXPECT_EQ(neto, *core::Decimal::Parse(c.neto));
  }
}

// The order of the categories decides which column each rate gets. Category 1 is passed over
// because SoloArticulos is 0 and category 3 because it is exempt, so 2, 4 and 5 fill the three
// places and 6 comes too late.
TEST(TasasDelLibro, TheFirstThreeArticleCategoriesNotExemptGiveTheRates) {
  auto cat = [](int cod, const char* tasa, int articulos, int exento) {
    dictionary::CategIVARecord c;
    c.Cod_Iva = static_cast<std::int16_t>(cod);
    c.Alicuota1 = DecimalLibro(tasa);
    c.SoloArticulos = static_cast<std::uint8_t>(articulos);
    c.IVAEXENTO = static_cast<std::uint8_t>(exento);
    return c;
  };
  TasasLibro t =
      TasasDelLibro({cat(1, "99.00", 0, 0), cat(2, "21.00", 1, 0), cat(3, "0.00", 1, 1),
                     cat(4, "10.50", 1, 0), cat(5, "27.00", 1, 0), cat(6, "5.00", 1, 0)});
  EXPECT_EQ(t[0], DecimalLibro("21.00"));
  EXPECT_EQ(t[1], DecimalLibro("10.50"));
  EXPECT_EQ(t[2], DecimalLibro("27.00"));
  // With fewer than three usable categories the remaining rates stay at zero.
  EXPECT_EQ(TasasDelLibro({cat(1, "21.00", 1, 0)})[1], DecimalLibro("0"));
}

// A sales voucher: up to four taxed subtotals with their own rates, stored VAT, one withholding.
struct Venta {
  const char* caso;
  int inscripto;   // the category's RESPONSABLEINSCRIPTO
  int discrimina;  // the voucher's own DiscriminaIVA
  const char* tipo;
  // In order, these fill subtotals 1 to 4 of the record, so a case may hold at most four pairs; a
  // {"0", "0"} pair skips a slot.
  std::vector<std::pair<const char*, const char*>> gravados;  // amount, rate
  const char* iva;                                            // stored VAT (inscripto)
  // Expected non-zero columns of the line and of the category summary's entry.
  std::map<std::size_t, const char*> linea, categoria;
};

// Two flags choose the path. With RESPONSABLEINSCRIPTO or the voucher's DiscriminaIVA set, the
// subtotal is already net and the stored VAT is used. With neither, the subtotal includes VAT:
// 1210.00 at 21 splits into 1000.00 and 210.00, and the stored 999.00 is ignored. There the line
// shows the net but the category summary keeps the gross 1210.00.
TEST(ColocaVenta, EachTaxedSubtotalGoesToTheColumnOfItsOwnRate) {
  // The position of a rate here is the number of its column: 21.00 leads to kNetoRI1 or kNetoCF1
  // and 10.50 to kNetoRI2 or kNetoCF2. A rate not in the list, such as 19.00, goes to
  // kOtrasAlicuotas whichever flags are set.
  const TasasLibro tasas = {DecimalLibro("21.00"), DecimalLibro("10.50"), DecimalLibro("27.00")};
  const Venta casos[] = {
      {"registered category",
       1,
       0,
       "FC",
       {{"1000.00", "21.00"}},
       "210.00",
       {{kNetoRI1, "1000.00"}, {kIVAVentas, "210.00"}, {kTotalVentas, "1210.00"}},
       {{kNetoRI1, "1000.00"}, {kIVAVentas, "210.00"}, {kTotalVentas, "1210.00"}}},
      {"category that discriminates VAT",
       0,
       1,
       "FC",
       {{"1000.00", "10.50"}},
       "105.00",
       {{kNetoCF2, "1000.00"}, {kIVAVentas, "105.00"}, {kTotalVentas, "1210.00"}},
       {{kNetoCF2, "1000.00"}, {kIVAVentas, "105.00"}, {kTotalVentas, "1210.00"}}},
      {"neither, at 21",
       0,
       0,
       "FC",
       {{"1210.00", "21.00"}},
       "999.00",
       {{kNetoCF1, "1000.00"}, {kIVAVentas, "210.00"}, {kTotalVentas, "1210.00"}},
       {{kNetoCF1, "1210.00"}, {kIVAVentas, "210.00"}, {kTotalVentas, "1210.00"}}},
      {"neither, at 10.5: the summary shows the gross, not net x 1.21",
       0,
       0,
       "FC",
       {{"1105.00", "10.50"}},
       "0",
       {{kNetoCF2, "1000.00"}, {kIVAVentas, "105.00"}, {kTotalVentas, "1210.00"}},
       {{kNetoCF2, "1105.00"}, {kIVAVentas, "105.00"}, {kTotalVentas, "1210.00"}}},
      {"a rate the book has no column for",
       1,
       0,
       "FC",
       {{"1000.00", "19.00"}},
       "190.00",
       {{kOtrasAlicuotas, "1000.00"}, {kIVAVentas, "190.00"}, {kTotalVentas, "1210.00"}},
       {{kOtrasAlicuotas, "1000.00"}, {kIVAVentas, "190.00"}, {kTotalVentas, "1210.00"}}},
      {"another rate in a VAT-inclusive voucher",
       0,
       0,
       "FC",
       {{"1190.00", "19.00"}},
       "0",
       {{kOtrasAlicuotas, "1000.00"}, {kIVAVentas, "190.00"}, {kTotalVentas, "1210.00"}},
       {{kOtrasAlicuotas, "1190.00"}, {kIVAVentas, "190.00"}, {kTotalVentas, "1210.00"}}},
      {"a fourth subtotal at 10.5",
       1,
       0,
       "FC",
       {{"100.00", "21.00"}, {"0", "0"}, {"0", "0"}, {"200.00", "10.50"}},
       "42.00",
       {{kNetoRI1, "100.00"},
        {kNetoRI2, "200.00"},
        {kIVAVentas, "42.00"},
        {kTotalVentas, "1210.00"}},
       {{kNetoRI1, "100.00"},
        {kNetoRI2, "200.00"},
        {kIVAVentas, "42.00"},
        {kTotalVentas, "1210.00"}}},
      {"a credit note: all negative, withholdings positive",
       1,
       0,
       "NC",
       {{"1000.00", "21.00"}},
       "210.00",
       {{kNetoRI1, "-1000.00"}, {kIVAVentas, "-210.00"}, {kTotalVentas, "-1210.00"}},
       {{kNetoRI1, "-1000.00"}, {kIVAVentas, "-210.00"}, {kTotalVentas, "-1210.00"}}},
  };
  for (const Venta& c : casos) {
    SCOPED_TRACE(c.caso);
    dictionary::VentasRecord v;
    dictionary::CategIVARecord iva;
    iva.RESPONSABLEINSCRIPTO = static_cast<std::uint8_t>(c.inscripto);
    // The category is given the opposite flag on purpose. If ColocaVenta read this one, the
    // "neither" cases would take 1210.00 as a net amount instead of splitting it.
    iva.DiscriminaIVA = static_cast<std::uint8_t>(1 - c.discrimina);  // the voucher's decides
    v.DiscriminaIVA = static_cast<std::uint8_t>(c.discrimina);
    v.TipoComprobante = c.tipo;
    // Both arrays must list the fields in the same order, since index k pairs a subtotal with its
    // own rate.
    core::StoredDecimal<7, 2>* g[] = {&v.MontoSubtotalGravado_1, &v.MontoSubtotalGravado_2,
                                      &v.MontoSubtotalGravado_3, &v.MontoSubtotalGravado_4};
    core::StoredDecimal<3, 2>* a[] = {&v.Alicuota_Gravado_1, &v.Alicuota_Gravado_2,
                                      &v.Alicuota_Gravado_3, &v.Alicuota_Gravado_4};
    for (std::size_t k = 0; k < c.gravados.size(); ++k) {
      *g[k] = DecimalLibro(c.gravados[k].first);
      *a[k] = DecimalLibro(c.gravados[k].second);
    }
    v.MontoIVAInscripto = DecimalLibro(c.iva);
    // The same total in every case shows that the total column comes from MontoTotal and is not
    // added up: in the fourth-subtotal case the parts make only 100.00 + 200.00 + 42.00 = 342.00.
    v.MontoTotal = DecimalLibro("1210.00");
    LineaVentas l = ColocaVenta(v, iva, tasas);
    // Walking through all the columns, not just the expected ones, also catches an amount placed
    // twice or in the wrong column: a column absent from the map must be zero.
    for (std::size_t col = 0; col < kColumnasVentas; ++col) {
      SCOPED_TRACE("columna " + std::to_string(col));
      auto esperado = [&](const std::map<std::size_t, const char*>& m) {
        auto it = m.find(col);
        return it == m.end() ? Decimal() : DecimalLibro(it->second);
      };
      EXPECT_EQ(l.linea[col], esperado(c.linea));
      EXPECT_EQ(l.categoria[col], esperado(c.categoria));
    }
  }
}

// The five withholdings add up to 15.00 and carry the opposite sign to the voucher: -15.00 on an
// invoice, 15.00 on a credit note. The exempt amount takes the voucher's own sign, so the two
// columns change in opposite directions when only the type changes.
TEST(ColocaVenta, WithholdingsAreSubtractedAndTheirSignFollowsTheVoucher) {
  dictionary::VentasRecord v;
  v.RetencionesImpuestosMunicipales = DecimalLibro("1.00");
  v.RetencionesIngresosBrutos = DecimalLibro("2.00");
  v.RetencionesImpuestosNacionales = DecimalLibro("3.00");
  v.RetencionesGanancias = DecimalLibro("4.00");
  v.RetencionesIVA = DecimalLibro("5.00");
  v.MontoSubtotalExento = DecimalLibro("50.00");
  v.TipoComprobante = "FC";
  EXPECT_EQ(ColocaVenta(v, {}, {}).linea[kRetenciones], DecimalLibro("-15.00"));
  EXPECT_EQ(ColocaVenta(v, {}, {}).linea[kExentoVentas], DecimalLibro("50.00"));
  v.TipoComprobante = "NC";
  EXPECT_EQ(ColocaVenta(v, {}, {}).linea[kRetenciones], DecimalLibro("15.00"));
  EXPECT_EQ(ColocaVenta(v, {}, {}).linea[kExentoVentas], DecimalLibro("-50.00"));
}

// The VAT-inclusive path divides by 1 + rate/100, which is zero at -100. The error reaches the
// caller, and no line is returned.
TEST(ColocaVenta, ARateOfMinus100RaisesADecimalError) {
  dictionary::VentasRecord v;
  v.MontoSubtotalGravado_1 = DecimalLibro("100.00");
  v.Alicuota_Gravado_1 = DecimalLibro("-100.00");
  EXPECT_THROW(ColocaVenta(v, {}, {}), core::DecimalError);
}

// Three amounts share one column: 1.00 + 2.00 + 3.00 gives -6.00 on a credit note, while internal
// taxes keep their own. The total is the stored Monto, since the parts here make 110.00 and not
// 120.00.
TEST(ColocaCompra, ThirteenStoredAmountsWithTheSignOfACreditNote) {
  dictionary::ComprasRecord c;
  c.TipoComprobante = "NC";
  c.MontoGravado10 = DecimalLibro("100.00");
  c.MontoConcNoGrav = DecimalLibro("1.00");
  c.MontoExentos = DecimalLibro("2.00");
  c.MontoNoGravado = DecimalLibro("3.00");
  c.MontoIInternos = DecimalLibro("4.00");
  c.Monto = DecimalLibro("120.00");
  ImportesCompras i = ColocaCompra(c);
  EXPECT_EQ(i[kNeto105], DecimalLibro("-100.00"));
  EXPECT_EQ(i[kNoGravadoExento], DecimalLibro("-6.00"));
  EXPECT_EQ(i[kImpuestosInternos], DecimalLibro("-4.00"));
  EXPECT_EQ(i[kTotalCompras], DecimalLibro("-120.00"));
  EXPECT_EQ(i[kNeto21], DecimalLibro("0"));
}

// Letters B and C give no credit: their VAT goes with the purchases without credit, the line
// adding up to its total as before; A and M keep theirs as credit.
TEST(ColocaCompra, OnlyVouchersThatStateTheirVATApartGiveCredit) {
  struct Caso {
    const char* tipo;
    const char* letra;
    const char* credito;
    const char* sin_credito;
  };
  // Without credit, the VAT joins the exempt amount: 2100.00 + 5.00 = 2105.00. The padded "B "
  // must give the same result as "B".
  const Caso casos[] = {
      {"FC", "A", "2100.00", "5.00"}, {"FC", "M", "2100.00", "5.00"}, {"FC", "B", "0", "2105.00"},
      {"FC", "C", "0", "2105.00"},    {"NC", "B", "0", "-2105.00"},   {"FC", "B ", "0", "2105.00"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.tipo) + " " + k.letra);
    dictionary::ComprasRecord c;
    c.TipoComprobante = k.tipo;
    c.LetraComprobante = k.letra;
    c.MontoGravado10 = DecimalLibro("20000.00");
    c.MontoIVA = DecimalLibro("2100.00");
    c.MontoExentos = DecimalLibro("5.00");
    c.Monto = DecimalLibro("22105.00");
    ImportesCompras i = ColocaCompra(c);
    // The credit column of the table is written unsigned and gets its sign here; sin_credito
    // already carries its own, as in -2105.00.
    const int signo = std::string(k.tipo) == "NC" ? -1 : 1;
    EXPECT_EQ(i[kIVACredito], DecimalLibro(k.credito) * signo);
    EXPECT_EQ(i[kNoGravadoExento], DecimalLibro(k.sin_credito));
    // Moving the VAT between columns must not change the sum: 20000.00 + 2100.00 + 5.00 for letter
    // A and 20000.00 + 0 + 2105.00 for B both make 22105.00.
    EXPECT_EQ(i[kNeto105] + i[kIVACredito] + i[kNoGravadoExento], i[kTotalCompras]);
  }
}

// The kind and the name together form the key, so "Factura" under 'C' and under 'P' stay apart. A
// repeated key adds to its first entry without moving it, which is why "Consumidor Final" holds
// 2.00 in second place.
TEST(ResumenLibro, EntriesByKindAndWholeNameInOrderOfFirstOccurrence) {
  ImportesVentas uno;
  uno[kTotalVentas] = DecimalLibro("1.00");
  ResumenLibro<kColumnasVentas> ventas;
  ventas.Suma('I', "Responsable Inscripto en el IVA", uno);
  ventas.Suma('C', "Factura", uno);
  ventas.Suma('I', "Consumidor Final", uno);
  ventas.Suma('I', "Responsable Inscripto (otro)", uno);  // the same first 20 characters
  ventas.Suma('I', "Consumidor Final   ", uno);           // trailing blanks aside, the same
  ventas.Suma('P', "Factura", uno);                       // another kind
  auto i = ventas.DeClase('I');
  ASSERT_EQ(i.size(), 3u);
  EXPECT_EQ(i[0]->nombre, "Responsable Inscripto en el IVA");
  EXPECT_EQ(i[0]->importes[kTotalVentas], DecimalLibro("1.00"));
  EXPECT_EQ(i[1]->nombre, "Consumidor Final");
  EXPECT_EQ(i[1]->importes[kTotalVentas], DecimalLibro("2.00"));
  EXPECT_EQ(i[2]->nombre, "Responsable Inscripto (otro)");
  EXPECT_EQ(ventas.DeClase('C').size(), 1u);
  EXPECT_EQ(ventas.DeClase('P').size(), 1u);
}

// The first sum must fit, as it runs outside the expectation; doubling it to 199999999999.98 must
// throw instead of storing a wrong total.
TEST(ResumenLibro, AnOverflowingSumRaisesADecimalError) {
  ImportesVentas mucho;
  mucho[kTotalVentas] = DecimalLibro("99999999999.99");
  ResumenLibro<kColumnasVentas> r;
  r.Suma('C', "Factura", mucho);
  EXPECT_THROW(r.Suma('C', "Factura", mucho), core::DecimalError);
}

// TC and TF are the rows that tell the tables apart: each is "Ticket Factura" in one book and
// "Otro" in the other. Unknown and empty codes fall back to "Otro".
TEST(TipoComprobante, EachBookHasItsOwnTable) {
  struct Caso {
    const char* tipo;
    const char* ventas;
    const char* compras;
  } casos[] = {
      {"FC", "Factura", "Factura"},
      {"NC", "N. de Credito", "N. de Credito"},
      {"ND", "N. de Debito", "N. de Debito"},
      {"TK", "Ticket", "Ticket"},
      {"TC", "Ticket Factura", "Otro"},
      {"TF", "Otro", "Ticket Factura"},
      {"CZ", "Cierre Z", "Otro"},
      {"LG", "Liquidación de Granos", "Otro"},
      {"RC", "Recibo", "Recibo"},
      {"OT", "Otro", "Otro"},
      {"", "Otro", "Otro"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    EXPECT_EQ(TipoComprobanteVentas(c.tipo), c.ventas);
    EXPECT_EQ(TipoComprobanteCompras(c.tipo), c.compras);
  }
}

// Tax numbers fill 13 characters and amounts 16, aligned right so that the columns line up. Only
// an eleven-digit tax number gets hyphens; a shorter one is padded with blanks. Rates are not
// padded.
TEST(FormasImpresas, TaxNumbersAmountsAndRates) {
  EXPECT_EQ(CuitImpreso(20123456789.0), "20-12345678-9");
  EXPECT_EQ(CuitImpreso(12345678.0), "     12345678");
  EXPECT_EQ(CuitImpreso(0), "            0");
  EXPECT_EQ(ImporteVentas(DecimalLibro("-1234567.89")), "   -1.234.567,89");
  EXPECT_EQ(ImporteVentas(DecimalLibro("0")), "            0,00");
  // A zero prints as blanks of full width in a purchases line, but as 0,00 in the purchases totals
  // and in the sales book.
  EXPECT_EQ(ImporteCompras(DecimalLibro("0")), std::string(16, ' '));
  EXPECT_EQ(ImporteCompras(DecimalLibro("1000.5")), "        1.000,50");
  EXPECT_EQ(ImporteComprasTotal(DecimalLibro("0")), "            0,00");
  EXPECT_EQ(TasaImpresa(DecimalLibro("10.5")), "10,50 %");
  EXPECT_EQ(TasaImpresa(DecimalLibro("0")), "0,00 %");
}

}  // namespace
}  // namespace merix::vouchers
