// The sales and purchase files: the vouchers of the VAT books (`Ventas`, `Compras`), the payment
// means that purchases refer to (`MediosFinancieros`), and the copy files that read the same
// disk files through a record buffer of their own (`Copia_Ventas`, `Copia_Compras`,
// `Copia_MediosFinancieros`). Relations, defaults and validations live elsewhere.
//
// Each file is a record struct, whose members are the fields in declaration order named by their
// labels, and its declaration (declaration.h) built once for the whole process. Every thread
// keeps its own record buffers; the declarations are shared and never change.
#pragma once

#include <cstdint>
#include <string>

#include "dictionary/record_types.h"
#include "runtime/core/text.h"
#include "runtime/data/declaration.h"

namespace merix::dictionary {

// Ventas (VEN, "Ventas"): one record per sales voucher, amounts split by VAT rate.
struct VentasRecord {
  std::uint32_t Cod_CpteVenta = 0;
  DayNumber Fecha = 0;
  TimeValue Hora = 0;
  std::uint16_t Cod_Cliente = 0;
  std::uint16_t Cod_Proveedor = 0;
  std::uint16_t Cod_DireccionEntrega = 0;
  std::uint16_t Cod_Vendedor = 0;
  std::uint16_t Cod_CondicionesPago = 0;
  core::FixedString<120> Descripcion;
  core::FixedString<2> TipoComprobante;
  core::FixedString<1> LetraComprobante;
  double NroComprobante = 0;
  double NroRemito = 0;
  std::uint8_t Presupuesto = 0;
  core::StoredDecimal<7, 2> MontoGravado_1;
  core::StoredDecimal<7, 2> MontoGravado_2;
  core::StoredDecimal<7, 2> MontoGravado_3;
  core::StoredDecimal<7, 2> MontoGravado_4;
  core::StoredDecimal<7, 2> MontoGravado;
  core::StoredDecimal<3, 2> Alicuota_Gravado_1;
  core::StoredDecimal<3, 2> Alicuota_Gravado_2;
  core::StoredDecimal<3, 2> Alicuota_Gravado_3;
  core::StoredDecimal<3, 2> Alicuota_Gravado_4;
  core::StoredDecimal<3, 2> Porc_Dcto_1;
  core::StoredDecimal<7, 2> Monto_Desc_1;
  core::StoredDecimal<3, 2> Porc_Rec_1;
  core::StoredDecimal<7, 2> Monto_Rec_1;
  core::StoredDecimal<7, 2> MontoSubtotalGravado_1;
  core::StoredDecimal<7, 2> MontoSubtotalGravado_2;
  core::StoredDecimal<7, 2> MontoSubtotalGravado_3;
  core::StoredDecimal<7, 2> MontoSubtotalGravado_4;
  core::StoredDecimal<7, 2> MontoExentos;
  core::StoredDecimal<7, 2> MontoSubtotalExento;
  core::StoredDecimal<7, 2> MontoSubtotal;
  std::int16_t Cod_Iva = 0;
  core::StoredDecimal<3, 2> Alicuota1;
  core::StoredDecimal<3, 2> Alicuota2;
  std::uint8_t DiscriminaIVA = 0;
  core::StoredDecimal<7, 2> MontoIVAInscripto_1;
  core::StoredDecimal<7, 2> MontoIVAInscripto_2;
  core::StoredDecimal<7, 2> MontoIVAInscripto_3;
  core::StoredDecimal<7, 2> MontoIVAInscripto_4;
  core::StoredDecimal<7, 2> MontoIVAInscripto;
  core::StoredDecimal<7, 2> MontoIVANoInscripto;
  core::StoredDecimal<7, 2> MontoTotal;
  std::uint16_t CantidadItems = 0;
  std::uint8_t CantidadRenglones = 0;
  std::uint8_t CantidadArticulos = 0;
  std::uint16_t Cod_Usuario = 0;
  std::uint32_t Cod_CCCliente = 0;
  std::uint32_t Cod_CCCliente_Pago = 0;
  std::uint16_t Cod_Lista = 0;
  std::uint32_t Cod_RemitoMovStk = 0;
  std::uint8_t Inactivo = 0;
  std::uint8_t ClienteConfirmado = 0;
  std::uint8_t ListoParaImprimir = 0;
  std::uint8_t ComprobanteImpreso = 0;
  std::uint8_t ComprobanteCerrado = 0;
  std::uint8_t EnEdicion = 0;
  std::uint32_t Cod_Pedido = 0;
  std::uint16_t Bultos = 0;
  std::uint16_t Cod_Redespacho = 0;
  std::uint32_t Cod_Movimiento = 0;
  std::uint8_t Devolucion = 0;
  std::uint8_t Descarte = 0;
  core::StoredDecimal<5, 2> Cantidad_Bultos_Total;
  std::uint8_t ExcedeSaldo = 0;
  std::uint8_t ExcesoSaldoAutorizado = 0;
  std::uint32_t Cod_CpteVenta_NC = 0;
  std::uint16_t Cod_Usuario_Autorizo = 0;
  std::uint8_t Flete_Cargo_Cliente = 0;
  std::uint8_t ListadoCarga = 0;
  std::uint8_t ListadoReparto = 0;
  DayNumber Fecha_Pago = 0;
  core::StoredDecimal<7, 2> RetencionesImpuestosNacionales;
  core::StoredDecimal<7, 2> RetencionesIngresosBrutos;
  core::StoredDecimal<7, 2> RetencionesImpuestosMunicipales;
  std::uint8_t CpteMIPyMEs = 0;
  core::StoredDecimal<7, 2> RetencionesImpuestosMunicipales_Copy;
  core::StoredDecimal<7, 2> RetencionesGanancias;
  core::StoredDecimal<7, 2> RetencionesIVA;
  std::string Notas;  // memo, 1000 bytes
};

// MediosFinancieros (MED, "MedFin"): payment means, with their exchange rate.
struct MediosFinancierosRecord {
  std::uint16_t Cod_Medio = 0;
  core::FixedString<40> Descripcion;
  core::FixedString<3> Sufijo;
  std::uint8_t EsCheque = 0;
  std::uint8_t EsTransferencia = 0;
  std::uint8_t EsDocumento = 0;
  core::StoredDecimal<4, 2> Cotizacion;
  DayNumber FechaActualizacion = 0;
  std::uint16_t Cod_Cuenta_1 = 0;
  std::uint16_t Cod_Cuenta_2 = 0;
  std::uint8_t Inactivo = 0;
  core::FixedString<3> IdentMoneda;
  std::string Notas;  // memo, 1000 bytes
};

// Compras (CMP, "Compras"): one record per purchase voucher; the "MedioCobro" amounts are in
// the currency of the payment means, their twins converted with Cotizacion.
struct ComprasRecord {
  std::uint32_t Cod_Compra = 0;
  std::uint16_t Cod_Proveedor = 0;
  DayNumber Fecha = 0;
  DayNumber Fecha_Pago = 0;
  DayNumber Fecha_Contabilizacion = 0;
  core::FixedString<120> Descripcion;
  core::FixedString<2> TipoComprobante;
  core::FixedString<1> LetraComprobante;
  double NroComprobante = 0;
  std::uint16_t Cod_Medio = 0;
  core::StoredDecimal<7, 2> Cotizacion;
  core::StoredDecimal<7, 2> MontoMedioCobroGravado21;
  core::StoredDecimal<7, 2> MontoGravado21;
  core::StoredDecimal<7, 2> MontoMedioCobroGravado10;
  core::StoredDecimal<7, 2> MontoGravado10;
  core::StoredDecimal<7, 2> MontoMedioCobroGravado27;
  core::StoredDecimal<7, 2> MontoGravado27;
  core::StoredDecimal<7, 2> MontoMedioCobroGravado05;
  core::StoredDecimal<7, 2> MontoGravado05;
  core::StoredDecimal<7, 2> MontoMedioCobroGravado025;
  core::StoredDecimal<7, 2> MontoGravado025;
  core::StoredDecimal<7, 2> MontoMedioCobroNoGravado;
  core::StoredDecimal<7, 2> MontoNoGravado;
  core::StoredDecimal<7, 2> MontoMonotributistas;
  core::StoredDecimal<7, 2> MontoMonotributistasMedioCobro;
  core::StoredDecimal<7, 2> MontoExentosMedioCobro;
  core::StoredDecimal<7, 2> MontoExentos;
  core::StoredDecimal<7, 2> MontoIInternos;
  core::StoredDecimal<7, 2> MontoIInternosMedioCobro;
  core::StoredDecimal<7, 2> MontoIVAMedioCobro;
  core::StoredDecimal<7, 2> MontoIVA;
  core::StoredDecimal<7, 2> MontoPercepIVAMedioCobro;
  core::StoredDecimal<7, 2> MontoPercepIVA;
  core::StoredDecimal<7, 2> MontoRetenIVAMedioCobro;
  core::StoredDecimal<7, 2> MontoRetenIVA;
  core::StoredDecimal<7, 2> MontoPercepGananMedioCobro;
  core::StoredDecimal<7, 2> MontoPercepGanan;
  core::StoredDecimal<7, 2> MontoPercIngBrutMedioCobro;
  core::StoredDecimal<7, 2> MontoPercIngBrut;
  core::StoredDecimal<7, 2> MontoRetenIngBrutMedioCobro;
  core::StoredDecimal<7, 2> MontoRetenIngBrut;
  core::StoredDecimal<7, 2> MontoConcNoGravMedioCobro;
  core::StoredDecimal<7, 2> MontoConcNoGrav;
  core::StoredDecimal<7, 2> MontoMedioCobro;
  core::StoredDecimal<7, 2> Monto;
  std::uint32_t Cod_CCProveedor = 0;
  DayNumber FechaCarga = 0;
  TimeValue HoraCarga = 0;
  std::uint16_t Cod_Usuario = 0;
  double Nro_Remito_Proveedor = 0;
  std::uint8_t NoAsiento = 0;
  std::uint8_t EnEdicion = 0;
  std::uint8_t Orden_Compra = 0;
  std::uint32_t Cod_OrdenCompra = 0;
  core::FixedString<1> TipoOCompra;
  core::StoredDecimal<4, 3> DescRec_1;
  core::StoredDecimal<7, 2> MontoRec_1;
  core::StoredDecimal<4, 3> DescRec_2;
  core::StoredDecimal<7, 2> MontoRec_2;
  core::StoredDecimal<4, 3> DescRec_3;
  core::StoredDecimal<7, 2> MontoRec_3;
  core::StoredDecimal<4, 3> DescRec_4;
  core::StoredDecimal<7, 2> MontoRec_4;
  core::StoredDecimal<4, 3> DescRec_5;
  core::StoredDecimal<7, 2> MontoRec_5;
  core::StoredDecimal<4, 3> DescRec_6;
  core::StoredDecimal<7, 2> MontoRec_6;
  core::StoredDecimal<7, 2> Monto_Subtotal_1;
  core::StoredDecimal<7, 2> Monto_Subtotal_2;
  core::StoredDecimal<7, 2> MontoGravado_1;
  core::StoredDecimal<7, 2> MontoGravado_2;
  core::StoredDecimal<7, 2> MontoGravado_3;
  core::StoredDecimal<7, 2> MontoGravado_4;
  core::StoredDecimal<7, 2> MontoGravado;
  core::StoredDecimal<3, 2> Alicuota_Gravado_1;
  core::StoredDecimal<3, 2> Alicuota_Gravado_2;
  core::StoredDecimal<3, 2> Alicuota_Gravado_3;
  core::StoredDecimal<3, 2> Alicuota_Gravado_4;
  core::StoredDecimal<7, 2> MontoSubtotalGravado_1;
  core::StoredDecimal<7, 2> MontoSubtotalGravado_2;
  core::StoredDecimal<7, 2> MontoSubtotalGravado_3;
  core::StoredDecimal<7, 2> MontoSubtotalGravado_4;
  core::StoredDecimal<7, 2> MontoSubtotalExento;
  core::StoredDecimal<7, 2> MontoSubtotal;
  core::StoredDecimal<7, 2> MontoIVAInscripto_1;
  core::StoredDecimal<7, 2> MontoIVAInscripto_2;
  core::StoredDecimal<7, 2> MontoIVAInscripto_3;
  core::StoredDecimal<7, 2> MontoIVAInscripto_4;
  core::StoredDecimal<7, 2> MontoIVAInscripto;
  core::StoredDecimal<7, 2> MontoIVANoInscripto;
  core::StoredDecimal<7, 2> MontoTotal;
  std::int16_t Cod_Iva = 0;
  core::StoredDecimal<3, 2> Alicuota1;
  core::StoredDecimal<3, 2> Alicuota2;
  std::uint8_t DiscriminaIVA = 0;
  std::uint8_t OCAsignada = 0;
  std::uint8_t GeneraPendientes = 0;
  std::string Notas;  // memo, 1000 bytes
};

const rt::FileDeclOf<VentasRecord>& VentasDecl();
const rt::FileDeclOf<MediosFinancierosRecord>& MediosFinancierosDecl();
const rt::FileDeclOf<ComprasRecord>& ComprasDecl();
// The disk file of `Ventas` read through a buffer of its own, under the prefix C_VEN.
const rt::FileDeclOf<VentasRecord>& CopiaVentasDecl();
// The disk file of `MediosFinancieros` read through a buffer of its own, under the prefix C_MED.
const rt::FileDeclOf<MediosFinancierosRecord>& CopiaMediosFinancierosDecl();
// The disk file of `Compras` read through a buffer of its own, under the prefix C_CMP.
const rt::FileDeclOf<ComprasRecord>& CopiaComprasDecl();

}  // namespace merix::dictionary
