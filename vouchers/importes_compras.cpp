// The purchase voucher's amounts, in the order the form recomputes them: the taxed, exempt and
// non-taxed rows converted, the VAT from the five rates (or the typed VAT kept), the remaining
// rows converted, the typed total and the peso total. Everything is computed in exact decimals
// on a copy, which replaces the record only when every result fits its field.
#include "vouchers/importes_compras.h"

#include <cmath>
#include <string>

namespace merix::vouchers {

namespace {

using dictionary::ComprasRecord;
using CampoImporte = core::StoredDecimal<7, 2> ComprasRecord::*;

// One amount row of the window: the typed amount, its peso twin and the prompt that names it.
struct Fila {
  CampoImporte tipeado;
  CampoImporte pesos;
  const char* nombre;
};

// The rows converted before the VAT, then those converted after it.
constexpr Fila kAntesDelIVA[] = {
    {&ComprasRecord::MontoExentosMedioCobro, &ComprasRecord::MontoExentos, "Exentos"},
    {&ComprasRecord::MontoMedioCobroGravado21, &ComprasRecord::MontoGravado21, "Gravado IVA 21%"},
    {&ComprasRecord::MontoMedioCobroGravado10, &ComprasRecord::MontoGravado10, "Gravado IVA 10,5%"},
    {&ComprasRecord::MontoMedioCobroGravado27, &ComprasRecord::MontoGravado27, "Gravado IVA 27%"},
    {&ComprasRecord::MontoMedioCobroGravado05, &ComprasRecord::MontoGravado05, "Gravado IVA 5%"},
    {&ComprasRecord::MontoMedioCobroGravado025, &ComprasRecord::MontoGravado025,
     "Gravado IVA 2,5%"},
    {&ComprasRecord::MontoMedioCobroNoGravado, &ComprasRecord::MontoNoGravado, "No Gravado"},
};
constexpr Fila kDespuesDelIVA[] = {
    {&ComprasRecord::MontoIInternosMedioCobro, &ComprasRecord::MontoIInternos, "I. Internos"},
    {&ComprasRecord::MontoIVAMedioCobro, &ComprasRecord::MontoIVA, "IVA"},
    {&ComprasRecord::MontoPercepIVAMedioCobro, &ComprasRecord::MontoPercepIVA,
     "Percepciones I.V.A."},
    {&ComprasRecord::MontoPercepGananMedioCobro, &ComprasRecord::MontoPercepGanan,
     "Percepciones Ganancias"},
    {&ComprasRecord::MontoPercIngBrutMedioCobro, &ComprasRecord::MontoPercIngBrut,
     "Percepciones I. Brutos"},
    {&ComprasRecord::MontoMonotributistasMedioCobro, &ComprasRecord::MontoMonotributistas,
     "a Monotributistas"},
};

// The VAT rates over the five taxed typed amounts.
struct Tasa {
  CampoImporte gravado;
  std::int64_t milesimos;  // the rate in thousandths: 210 is 21 %
};
constexpr Tasa kTasas[] = {
    {&ComprasRecord::MontoMedioCobroGravado21, 210},
    {&ComprasRecord::MontoMedioCobroGravado10, 105},
    {&ComprasRecord::MontoMedioCobroGravado27, 270},
    {&ComprasRecord::MontoMedioCobroGravado05, 50},
    {&ComprasRecord::MontoMedioCobroGravado025, 25},
};

// Stores `valor` in `campo`; false when it does not fit.
bool Guarda(core::StoredDecimal<7, 2>& campo, const core::Decimal& valor) {
  if (!core::StoredDecimal<7, 2>::Fits(valor)) return false;
  campo = valor;
  return true;
}

core::Outcome NoEntra(const char* nombre) {
  return core::Outcome::Fail(std::string("El importe de \"") + nombre +
                             "\" es demasiado grande: no puede pasar de 99999999999,99.|"
                             "Corrija los montos del comprobante.");
}

bool Convierte(ComprasRecord& c, const Fila& f, const core::Decimal& r) {
  return Guarda(c.*(f.pesos), (c.*(f.tipeado)).Value() * r);
}

}  // namespace

core::Outcome RecalculaImportesCompra(ComprasRecord& cmp, bool discrimina_iva) {
  ComprasRecord c = cmp;
  const core::Decimal r = c.Cotizacion.Value();
  for (const Fila& f : kAntesDelIVA)
    if (!Convierte(c, f, r)) return NoEntra(f.nombre);
  if (discrimina_iva) {
    core::Decimal iva;
    for (const Tasa& t : kTasas)
      iva += core::Decimal::FromUnits(t.milesimos, 3) * (c.*(t.gravado)).Value();
    if (!Guarda(c.MontoIVAMedioCobro, iva)) return NoEntra("IVA");
  }
  for (const Fila& f : kDespuesDelIVA)
    if (!Convierte(c, f, r)) return NoEntra(f.nombre);
  core::Decimal total;
  for (const Fila& f : kAntesDelIVA) total += (c.*(f.tipeado)).Value();
  for (const Fila& f : kDespuesDelIVA) total += (c.*(f.tipeado)).Value();
  if (!Guarda(c.MontoMedioCobro, total)) return NoEntra("Total");
  if (!Guarda(c.Monto, c.MontoMedioCobro.Value() * r)) return NoEntra("Total");
  cmp = std::move(c);
  return core::Outcome::Ok();
}

core::Outcome ControlaCotizacion(const ComprasRecord& cmp) {
  if (!cmp.Cotizacion.Value().IsZero()) return core::Outcome::Ok();
  bool hay_importes = !cmp.MontoMedioCobro.Value().IsZero();
  for (const Fila& f : kAntesDelIVA)
    hay_importes = hay_importes || !(cmp.*(f.tipeado)).Value().IsZero();
  for (const Fila& f : kDespuesDelIVA)
    hay_importes = hay_importes || !(cmp.*(f.tipeado)).Value().IsZero();
  if (hay_importes)
    return core::Outcome::Fail(
        "El medio financiero del comprobante no tiene cotización (o no existe):|"
        "los importes en pesos quedarían en cero.||"
        "Cargue la cotización del medio financiero antes de aceptar.");
  return core::Outcome::Ok();
}

NumeroComprobante SeparaNumeroComprobante(double almacenado) {
  constexpr double kMaximo = 4294967295.0 * kFactorPuntoVenta;
  if (!(almacenado > 0) || almacenado > kMaximo) return {};
  auto entero = static_cast<std::int64_t>(std::trunc(almacenado));
  std::int64_t punto = entero / kFactorPuntoVenta;
  return {static_cast<std::uint32_t>(punto),
          static_cast<std::uint32_t>(entero - punto * kFactorPuntoVenta)};
}

double ComponeNumeroComprobante(const NumeroComprobante& n) {
  return static_cast<double>(static_cast<std::int64_t>(n.punto_venta) * kFactorPuntoVenta +
                             static_cast<std::int64_t>(n.numero));
}

}  // namespace merix::vouchers
