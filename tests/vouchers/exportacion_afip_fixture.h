// What the tax files' window tests share: a customer and its one closed sale of March 2024
// (taxed 1000.00 at 21 %), the smallest month the export writes.
#pragma once

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "runtime/core/date.h"
#include "runtime/core/decimal.h"
#include "tests/support/table_records.h"
#include "vouchers/importes_ventas.h"

namespace merix::vouchers {

inline void AgregarVentaDeMarzo(const char* cliente) {
  dictionary::ClientesRecord c;
  c.Cod_Cliente = 1;
  c.Nombre_Cliente = cliente;
  c.IDTIPODOC = 80;
  testing::AddRecord(dictionary::ClientesDecl(), c);
  dictionary::VentasRecord v;
  v.Cod_CpteVenta = 1;
  v.Fecha = core::Date(3, 5, 2024);
  v.TipoComprobante = "FC";
  v.LetraComprobante = "A";
  v.NroComprobante = 200000015;
  v.Cod_Cliente = 1;
  v.ComprobanteCerrado = 1;
  v.DiscriminaIVA = 1;
  v.MontoGravado_1 = *core::Decimal::Parse("1000");
  v.Alicuota_Gravado_1 = *core::Decimal::Parse("21");
  CalculaTotales(v);
  testing::AddRecord(dictionary::VentasDecl(), v);
}

}  // namespace merix::vouchers
