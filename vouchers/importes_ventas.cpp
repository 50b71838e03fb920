// The article rates and the sales voucher totals. Every amount is a core::Decimal: inputs are
// read with Value(), a product is stored as a two-place amount (half away from zero) and, for the
// discounts and surcharges, then cut to whole hundredths; assigning a Decimal to a field stores
// it the same way and raises core::DecimalError when it does not fit.
#include "vouchers/importes_ventas.h"

#include <array>
#include <mutex>
#include <stdexcept>

#include "dictionary/archivos_maestros.h"
#include "dictionary/table_access.h"
#include "dictionary/traced_lock.h"

namespace merix::vouchers {

namespace {

using core::Decimal;

// The slots are shared by every sales form of the process, whatever its thread.
std::mutex mutex_alicuotas;
std::array<AlicuotaArticulo, kAlicuotasArticulos> alicuotas_articulo;

void RequiereSlot(int n) {
  if (n < 1 || n > kAlicuotasArticulos) throw std::out_of_range("slot de alícuota inexistente");
}

constexpr core::DecimalType kImporte = core::DecimalType::Packed(7, 2);

// A percentage of an amount as a two-place amount.
Decimal Porcentaje(const Decimal& porcentaje, const Decimal& base) {
  return (porcentaje / 100 * base).Stored(kImporte);
}

// The discount and surcharge of one base; the surcharge applies after the discount.
struct DescuentoRecargo {
  Decimal descuento, recargo;
};

DescuentoRecargo CalculaMonto(const dictionary::VentasRecord& v, const Decimal& base) {
  DescuentoRecargo r;
  r.descuento = Porcentaje(v.Porc_Dcto_1.Value(), base).Truncated(2);
  Decimal remanente = base - r.descuento;
  r.recargo = Porcentaje(v.Porc_Rec_1.Value(), remanente).Truncated(2);
  return r;
}

}  // namespace

AlicuotaArticulo AlicuotaArticuloActual(int n) {
  RequiereSlot(n);
  std::lock_guard lock(mutex_alicuotas);
  return alicuotas_articulo[n - 1];
}

void FijaAlicuotaArticulo(int n, const AlicuotaArticulo& valor) {
  RequiereSlot(n);
  std::lock_guard lock(mutex_alicuotas);
  alicuotas_articulo[n - 1] = valor;
}

void CargaDatosIVA() {
  dictionary::ProcedureScope scope("CargaDatosIVA");
  dictionary::TableAccess& iva = dictionary::Access(dictionary::CategIVADecl());
  if (!iva.Open()) return;  // already shown; the slots stay as they were
  rt::DataFile& archivo = iva.File();
  archivo.Clear();
  archivo.Set(dictionary::CategIVADecl().KeyIndex("IVA:IVA01"));
  int slot = 1;
  while (archivo.Next()) {
    const auto& categoria = iva.Buffer<dictionary::CategIVARecord>();
    if (categoria.SoloArticulos == 0 || categoria.IVAEXENTO != 0) continue;
    // Further article categories are read and ignored, as the walk has always done.
    if (slot <= kAlicuotasArticulos)
      FijaAlicuotaArticulo(slot++, {categoria.Cod_Iva, categoria.Alicuota1});
  }
  archivo.Clear();  // the last category read is no one's: a form must not show it
  iva.Close();
}

void CalculaTotales(dictionary::VentasRecord& v) {
  const std::array<Decimal, 4> gravados = {v.MontoGravado_1.Value(), v.MontoGravado_2.Value(),
                                           v.MontoGravado_3.Value(), v.MontoGravado_4.Value()};
  v.MontoGravado = gravados[0] + gravados[1] + gravados[2] + gravados[3];

  std::array<DescuentoRecargo, 4> partes;
  for (int n = 0; n < 4; ++n) partes[n] = CalculaMonto(v, gravados[n]);
  const Decimal exentos = v.MontoExentos.Value();
  const DescuentoRecargo exento = CalculaMonto(v, exentos);

  Decimal descuentos = exento.descuento, recargos = exento.recargo;
  for (const DescuentoRecargo& p : partes) {
    descuentos += p.descuento;
    recargos += p.recargo;
  }
  v.Monto_Desc_1 = descuentos;
  v.Monto_Rec_1 = recargos;

  std::array<core::StoredDecimal<7, 2>*, 4> subtotales = {
      &v.MontoSubtotalGravado_1, &v.MontoSubtotalGravado_2, &v.MontoSubtotalGravado_3,
      &v.MontoSubtotalGravado_4};
  Decimal subtotal;
  for (int n = 0; n < 4; ++n) {
    *subtotales[n] = gravados[n] - partes[n].descuento + partes[n].recargo;
    subtotal += subtotales[n]->Value();
  }
  v.MontoSubtotalExento = exentos - exento.descuento + exento.recargo;
  subtotal += v.MontoSubtotalExento.Value();
  v.MontoSubtotal = subtotal;

  const std::array<Decimal, 4> alicuotas_cpte = {
      v.Alicuota_Gravado_1.Value(), v.Alicuota_Gravado_2.Value(), v.Alicuota_Gravado_3.Value(),
      v.Alicuota_Gravado_4.Value()};
  std::array<core::StoredDecimal<7, 2>*, 4> ivas = {&v.MontoIVAInscripto_1, &v.MontoIVAInscripto_2,
                                                    &v.MontoIVAInscripto_3, &v.MontoIVAInscripto_4};
  Decimal iva_inscripto, iva_no_inscripto;
  for (int n = 0; n < 4; ++n) {
    Decimal iva;
    if (v.DiscriminaIVA != 0) iva = Porcentaje(alicuotas_cpte[n], subtotales[n]->Value());
    *ivas[n] = iva;
    iva_inscripto += iva;
  }
  if (v.DiscriminaIVA != 0) iva_no_inscripto = Porcentaje(v.Alicuota2.Value(), subtotal);
  v.MontoIVAInscripto = iva_inscripto;
  v.MontoIVANoInscripto = iva_no_inscripto;

  v.MontoTotal = subtotal + iva_no_inscripto + iva_inscripto -
                 v.RetencionesImpuestosNacionales.Value() - v.RetencionesIngresosBrutos.Value() -
                 v.RetencionesImpuestosMunicipales.Value() - v.RetencionesGanancias.Value() -
                 v.RetencionesIVA.Value();
}

}  // namespace merix::vouchers
