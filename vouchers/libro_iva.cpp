// The VAT books' shared core: voucher amounts placed into columns, the type-name tables, and the
// printed forms of tax numbers, amounts and rates.
#include "vouchers/libro_iva.h"

#include "runtime/core/picture.h"
#include "runtime/core/text.h"

namespace merix::vouchers {

namespace {

using core::Decimal;

// The codes carry no padding, so a field's text has to lose its blanks before it is compared with
// `tipo`.
struct TextoTipo {
  const char* tipo;
  const char* texto;
};

// The two books spell the same text with different codes: "TC" is "Ticket Factura" here and "TF"
// is in the purchases table. Each code is unknown to the other book and prints there as "Otro", so
// the tables cannot be merged.
constexpr TextoTipo kTiposVentas[] = {
    {"FC", "Factura"},
    {"NC", "N. de Credito"},
    {"ND", "N. de Debito"},
    {"TK", "Ticket"},
    {"TC", "Ticket Factura"},
    {"CZ", "Cierre Z"},
    {"LG", "Liquidación de Granos"},
    {"RC", "Recibo"},
};
constexpr TextoTipo kTiposCompras[] = {
    {"FC", "Factura"}, {"NC", "N. de Credito"},  {"ND", "N. de Debito"},
    {"TK", "Ticket"},  {"TF", "Ticket Factura"}, {"RC", "Recibo"},
};

// `N` is deduced from the table, so a new row needs no count changed. The match is exact, case
// included.
template <std::size_t N>
std::string Busca(const TextoTipo (&tabla)[N], std::string_view tipo) {
  std::string_view clave = core::ClipBlanks(tipo);
  for (const TextoTipo& t : tabla)
    if (clave == t.tipo) return t.texto;
  return "Otro";
}

// Adds at full precision and rounds only the final sum, which is also the one checked against the
// field's range.
Decimal Sumados(std::initializer_list<Decimal> partes) {
  Decimal s;
  for (const Decimal& p : partes) s = s + p;
  return s.Stored(kImporteLibro);
}

}  // namespace

core::Decimal NetoDeImporteConIVA(const core::Decimal& importe, const core::Decimal& alicuota) {
  const core::Decimal uno = *core::Decimal::Parse("1");
  const core::Decimal cien = *core::Decimal::Parse("100");
  return (importe / (uno + alicuota / cien)).Stored(core::DecimalType::Packed(7, 2));
}

TasasLibro TasasDelLibro(const std::vector<dictionary::CategIVARecord>& categorias_por_codigo) {
  TasasLibro tasas{};
  std::size_t n = 0;
  for (const dictionary::CategIVARecord& c : categorias_por_codigo) {
    // Same filter as CargaDatosIVA, so the book's rates follow the order of the first three
    // article slots.
    if (c.SoloArticulos == 0 || c.IVAEXENTO != 0) continue;
    if (n < tasas.size()) tasas[n++] = c.Alicuota1.Value();
  }
  return tasas;
}

// With book rates 21, 10.5 and 27, a subtotal of 121.00 at 21 % for an unregistered buyer without
// discriminated VAT gives kNetoCF1 100.00 and VAT 21.00 in `linea`, but 121.00 in that column of
// `categoria`.
LineaVentas ColocaVenta(const dictionary::VentasRecord& v, const dictionary::CategIVARecord& iva,
                        const TasasLibro& tasas) {
  LineaVentas r;
  const bool inscripto = iva.RESPONSABLEINSCRIPTO != 0;
  const bool discrimina = v.DiscriminaIVA == 1;
  const std::array<Decimal, 4> gravados = {
      v.MontoSubtotalGravado_1.Value(), v.MontoSubtotalGravado_2.Value(),
      v.MontoSubtotalGravado_3.Value(), v.MontoSubtotalGravado_4.Value()};
  const std::array<Decimal, 4> alicuotas = {
      v.Alicuota_Gravado_1.Value(), v.Alicuota_Gravado_2.Value(), v.Alicuota_Gravado_3.Value(),
      v.Alicuota_Gravado_4.Value()};
  Decimal iva_neto;  // the VAT taken out of VAT-inclusive amounts
  for (std::size_t k = 0; k < gravados.size(); ++k) {
    const Decimal& g = gravados[k];
    if (g.IsZero()) continue;
    std::size_t columna = kOtrasAlicuotas;
    for (std::size_t i = 0; i < tasas.size(); ++i) {
      if (tasas[i] == alicuotas[k]) {
        // Relies on the enum keeping the three RI columns, and the three CF ones, consecutive and
        // in rate order. If two book rates are equal, the first takes the amount.
        columna = (inscripto ? kNetoRI1 : kNetoCF1) + i;
        break;
      }
    }
    if (inscripto || discrimina) {
      // Added, not assigned: two subtotals may share a column, above all kOtrasAlicuotas.
      r.linea[columna] = (r.linea[columna] + g).Stored(kImporteLibro);
      r.categoria[columna] = r.linea[columna];
      continue;
    }
    const Decimal neto = NetoDeImporteConIVA(g, alicuotas[k]);
    r.linea[columna] = (r.linea[columna] + neto).Stored(kImporteLibro);
    r.categoria[columna] = (r.categoria[columna] + g).Stored(kImporteLibro);
    // The VAT is the remainder rather than a second rounded product, so net and VAT restore the
    // gross exactly: 10.00 at 10.5 % splits into 9.05 and 0.95.
    iva_neto = (iva_neto + (g - neto)).Stored(kImporteLibro);
  }
  r.linea[kIVAVentas] =
      (inscripto || discrimina) ? Sumados({v.MontoIVAInscripto, v.MontoIVANoInscripto}) : iva_neto;
  r.linea[kExentoVentas] = v.MontoSubtotalExento.Value();
  r.linea[kTotalVentas] = v.MontoTotal.Value();
  // Negative because MontoTotal already has the retentions taken off; with this sign the line's
  // columns add up to the total.
  r.linea[kRetenciones] =
      -Sumados({v.RetencionesImpuestosMunicipales, v.RetencionesIngresosBrutos,
                v.RetencionesImpuestosNacionales, v.RetencionesGanancias, v.RetencionesIVA});
  for (std::size_t c : {kIVAVentas, kExentoVentas, kTotalVentas, kRetenciones})
    r.categoria[c] = r.linea[c];
  // Must come last, once both rows are complete: it flips every column, so a credit note's
  // retentions turn positive.
  if (core::ClipBlanks(v.TipoComprobante.Text()) == "NC") {
    r.linea = r.linea.Negados();
    r.categoria = r.categoria.Negados();
  }
  return r;
}

// Only these capitals count; any other letter, or a blank one, leaves the VAT as credit.
bool CompraSinCreditoFiscal(std::string_view letra) {
  const std::string l = core::Clip(letra);
  return l == "B" || l == "C";
}

ImportesCompras ColocaCompra(const dictionary::ComprasRecord& c) {
  ImportesCompras r;
  r[kNeto21] = c.MontoGravado21.Value();
  r[kNeto105] = c.MontoGravado10.Value();
  r[kNeto27] = c.MontoGravado27.Value();
  r[kNeto5] = c.MontoGravado05.Value();
  r[kNeto25] = c.MontoGravado025.Value();
  const bool sin_credito = CompraSinCreditoFiscal(c.LetraComprobante.Text());
  r[kIVACredito] = sin_credito ? Decimal() : c.MontoIVA.Value();
  // A letter C voucher with VAT 21.00 and exempt 50.00 shows 71.00 here and 0 as credit.
  r[kNoGravadoExento] = Sumados({c.MontoConcNoGrav, c.MontoExentos, c.MontoNoGravado,
                                 sin_credito ? c.MontoIVA.Value() : Decimal()});
  r[kMonotributo] = c.MontoMonotributistas.Value();
  r[kPercepcionIVA] = c.MontoPercepIVA.Value();
  r[kPercepcionIIBB] = c.MontoPercIngBrut.Value();
  r[kPercepcionGanancias] = c.MontoPercepGanan.Value();
  r[kImpuestosInternos] = c.MontoIInternos.Value();
  // Taken as stored, not summed from the columns above.
  r[kTotalCompras] = c.Monto.Value();
  if (core::ClipBlanks(c.TipoComprobante.Text()) == "NC") r = r.Negados();
  return r;
}

std::string TipoComprobanteVentas(std::string_view tipo) {
  return Busca(kTiposVentas, tipo);
}
std::string TipoComprobanteCompras(std::string_view tipo) {
  return Busca(kTiposCompras, tipo);
}

std::string CuitImpreso(double cuit) {
  return core::FormatPicture(cuit, cuit < 99999999 ? "@n13_" : "@P##-########-#P");
}

std::string ImporteVentas(const core::Decimal& importe) {
  return core::FormatPicture(importe, "@n-16.`2");
}
// The trailing "b" in the picture is what blanks a zero.
std::string ImporteCompras(const core::Decimal& importe) {
  return core::FormatPicture(importe, "@n-16.`2b");
}
std::string ImporteComprasTotal(const core::Decimal& importe) {
  return ImporteVentas(importe);
}

std::string TasaImpresa(const core::Decimal& tasa) {
  return std::string(core::TrimBlanks(core::FormatPicture(tasa, "@n6`2"))) + " %";
}

}  // namespace merix::vouchers
