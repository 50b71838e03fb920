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
  DecimalUnits MontoGravado_1 = 0;          // DECIMAL(7,2)
  DecimalUnits MontoGravado_2 = 0;          // DECIMAL(7,2)
  DecimalUnits MontoGravado_3 = 0;          // DECIMAL(7,2)
  DecimalUnits MontoGravado_4 = 0;          // DECIMAL(7,2)
  DecimalUnits MontoGravado = 0;            // DECIMAL(7,2)
  DecimalUnits Alicuota_Gravado_1 = 0;      // DECIMAL(3,2)
  DecimalUnits Alicuota_Gravado_2 = 0;      // DECIMAL(3,2)
  DecimalUnits Alicuota_Gravado_3 = 0;      // DECIMAL(3,2)
  DecimalUnits Alicuota_Gravado_4 = 0;      // DECIMAL(3,2)
  DecimalUnits Porc_Dcto_1 = 0;             // DECIMAL(3,2)
  DecimalUnits Monto_Desc_1 = 0;            // DECIMAL(7,2)
  DecimalUnits Porc_Rec_1 = 0;              // DECIMAL(3,2)
  DecimalUnits Monto_Rec_1 = 0;             // DECIMAL(7,2)
  DecimalUnits MontoSubtotalGravado_1 = 0;  // DECIMAL(7,2)
  DecimalUnits MontoSubtotalGravado_2 = 0;  // DECIMAL(7,2)
  DecimalUnits MontoSubtotalGravado_3 = 0;  // DECIMAL(7,2)
  DecimalUnits MontoSubtotalGravado_4 = 0;  // DECIMAL(7,2)
  DecimalUnits MontoExentos = 0;            // DECIMAL(7,2)
  DecimalUnits MontoSubtotalExento = 0;     // DECIMAL(7,2)
  DecimalUnits MontoSubtotal = 0;           // DECIMAL(7,2)
  std::int16_t Cod_Iva = 0;
  DecimalUnits Alicuota1 = 0;  // DECIMAL(3,2)
  DecimalUnits Alicuota2 = 0;  // DECIMAL(3,2)
  std::uint8_t DiscriminaIVA = 0;
  DecimalUnits MontoIVAInscripto_1 = 0;  // DECIMAL(7,2)
  DecimalUnits MontoIVAInscripto_2 = 0;  // DECIMAL(7,2)
  DecimalUnits MontoIVAInscripto_3 = 0;  // DECIMAL(7,2)
  DecimalUnits MontoIVAInscripto_4 = 0;  // DECIMAL(7,2)
  DecimalUnits MontoIVAInscripto = 0;    // DECIMAL(7,2)
  DecimalUnits MontoIVANoInscripto = 0;  // DECIMAL(7,2)
  DecimalUnits MontoTotal = 0;           // DECIMAL(7,2)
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
  DecimalUnits Cantidad_Bultos_Total = 0;  // DECIMAL(5,2)
  std::uint8_t ExcedeSaldo = 0;
  std::uint8_t ExcesoSaldoAutorizado = 0;
  std::uint32_t Cod_CpteVenta_NC = 0;
  std::uint16_t Cod_Usuario_Autorizo = 0;
  std::uint8_t Flete_Cargo_Cliente = 0;
  std::uint8_t ListadoCarga = 0;
  std::uint8_t ListadoReparto = 0;
  DayNumber Fecha_Pago = 0;
  DecimalUnits RetencionesImpuestosNacionales = 0;   // DECIMAL(7,2)
  DecimalUnits RetencionesIngresosBrutos = 0;        // DECIMAL(7,2)
  DecimalUnits RetencionesImpuestosMunicipales = 0;  // DECIMAL(7,2)
  std::uint8_t CpteMIPyMEs = 0;
  DecimalUnits RetencionesImpuestosMunicipales_Copy = 0;  // DECIMAL(7,2)
  DecimalUnits RetencionesGanancias = 0;                  // DECIMAL(7,2)
  DecimalUnits RetencionesIVA = 0;                        // DECIMAL(7,2)
  std::string Notas;                                      // memo, 1000 bytes
};

// MediosFinancieros (MED, "MedFin"): payment means, with their exchange rate.
struct MediosFinancierosRecord {
  std::uint16_t Cod_Medio = 0;
  core::FixedString<40> Descripcion;
  core::FixedString<3> Sufijo;
  std::uint8_t EsCheque = 0;
  std::uint8_t EsTransferencia = 0;
  std::uint8_t EsDocumento = 0;
  DecimalUnits Cotizacion = 0;  // DECIMAL(4,2)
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
  DecimalUnits Cotizacion = 0;                      // DECIMAL(7,2)
  DecimalUnits MontoMedioCobroGravado21 = 0;        // DECIMAL(7,2)
  DecimalUnits MontoGravado21 = 0;                  // DECIMAL(7,2)
  DecimalUnits MontoMedioCobroGravado10 = 0;        // DECIMAL(7,2)
  DecimalUnits MontoGravado10 = 0;                  // DECIMAL(7,2)
  DecimalUnits MontoMedioCobroGravado27 = 0;        // DECIMAL(7,2)
  DecimalUnits MontoGravado27 = 0;                  // DECIMAL(7,2)
  DecimalUnits MontoMedioCobroGravado05 = 0;        // DECIMAL(7,2)
  DecimalUnits MontoGravado05 = 0;                  // DECIMAL(7,2)
  DecimalUnits MontoMedioCobroGravado025 = 0;       // DECIMAL(7,2)
  DecimalUnits MontoGravado025 = 0;                 // DECIMAL(7,2)
  DecimalUnits MontoMedioCobroNoGravado = 0;        // DECIMAL(7,2)
  DecimalUnits MontoNoGravado = 0;                  // DECIMAL(7,2)
  DecimalUnits MontoMonotributistas = 0;            // DECIMAL(7,2)
  DecimalUnits MontoMonotributistasMedioCobro = 0;  // DECIMAL(7,2)
  DecimalUnits MontoExentosMedioCobro = 0;          // DECIMAL(7,2)
  DecimalUnits MontoExentos = 0;                    // DECIMAL(7,2)
  DecimalUnits MontoIInternos = 0;                  // DECIMAL(7,2)
  DecimalUnits MontoIInternosMedioCobro = 0;        // DECIMAL(7,2)
  DecimalUnits MontoIVAMedioCobro = 0;              // DECIMAL(7,2)
  DecimalUnits MontoIVA = 0;                        // DECIMAL(7,2)
  DecimalUnits MontoPercepIVAMedioCobro = 0;        // DECIMAL(7,2)
  DecimalUnits MontoPercepIVA = 0;                  // DECIMAL(7,2)
  DecimalUnits MontoRetenIVAMedioCobro = 0;         // DECIMAL(7,2)
  DecimalUnits MontoRetenIVA = 0;                   // DECIMAL(7,2)
  DecimalUnits MontoPercepGananMedioCobro = 0;      // DECIMAL(7,2)
  DecimalUnits MontoPercepGanan = 0;                // DECIMAL(7,2)
  DecimalUnits MontoPercIngBrutMedioCobro = 0;      // DECIMAL(7,2)
  DecimalUnits MontoPercIngBrut = 0;                // DECIMAL(7,2)
  DecimalUnits MontoRetenIngBrutMedioCobro = 0;     // DECIMAL(7,2)
  DecimalUnits MontoRetenIngBrut = 0;               // DECIMAL(7,2)
  DecimalUnits MontoConcNoGravMedioCobro = 0;       // DECIMAL(7,2)
  DecimalUnits MontoConcNoGrav = 0;                 // DECIMAL(7,2)
  DecimalUnits MontoMedioCobro = 0;                 // DECIMAL(7,2)
  DecimalUnits Monto = 0;                           // DECIMAL(7,2)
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
  DecimalUnits DescRec_1 = 0;               // DECIMAL(4,3)
  DecimalUnits MontoRec_1 = 0;              // DECIMAL(7,2)
  DecimalUnits DescRec_2 = 0;               // DECIMAL(4,3)
  DecimalUnits MontoRec_2 = 0;              // DECIMAL(7,2)
  DecimalUnits DescRec_3 = 0;               // DECIMAL(4,3)
  DecimalUnits MontoRec_3 = 0;              // DECIMAL(7,2)
  DecimalUnits DescRec_4 = 0;               // DECIMAL(4,3)
  DecimalUnits MontoRec_4 = 0;              // DECIMAL(7,2)
  DecimalUnits DescRec_5 = 0;               // DECIMAL(4,3)
  DecimalUnits MontoRec_5 = 0;              // DECIMAL(7,2)
  DecimalUnits DescRec_6 = 0;               // DECIMAL(4,3)
  DecimalUnits MontoRec_6 = 0;              // DECIMAL(7,2)
  DecimalUnits Monto_Subtotal_1 = 0;        // DECIMAL(7,2)
  DecimalUnits Monto_Subtotal_2 = 0;        // DECIMAL(7,2)
  DecimalUnits MontoGravado_1 = 0;          // DECIMAL(7,2)
  DecimalUnits MontoGravado_2 = 0;          // DECIMAL(7,2)
  DecimalUnits MontoGravado_3 = 0;          // DECIMAL(7,2)
  DecimalUnits MontoGravado_4 = 0;          // DECIMAL(7,2)
  DecimalUnits MontoGravado = 0;            // DECIMAL(7,2)
  DecimalUnits Alicuota_Gravado_1 = 0;      // DECIMAL(3,2)
  DecimalUnits Alicuota_Gravado_2 = 0;      // DECIMAL(3,2)
  DecimalUnits Alicuota_Gravado_3 = 0;      // DECIMAL(3,2)
  DecimalUnits Alicuota_Gravado_4 = 0;      // DECIMAL(3,2)
  DecimalUnits MontoSubtotalGravado_1 = 0;  // DECIMAL(7,2)
  DecimalUnits MontoSubtotalGravado_2 = 0;  // DECIMAL(7,2)
  DecimalUnits MontoSubtotalGravado_3 = 0;  // DECIMAL(7,2)
  DecimalUnits MontoSubtotalGravado_4 = 0;  // DECIMAL(7,2)
  DecimalUnits MontoSubtotalExento = 0;     // DECIMAL(7,2)
  DecimalUnits MontoSubtotal = 0;           // DECIMAL(7,2)
  DecimalUnits MontoIVAInscripto_1 = 0;     // DECIMAL(7,2)
  DecimalUnits MontoIVAInscripto_2 = 0;     // DECIMAL(7,2)
  DecimalUnits MontoIVAInscripto_3 = 0;     // DECIMAL(7,2)
  DecimalUnits MontoIVAInscripto_4 = 0;     // DECIMAL(7,2)
  DecimalUnits MontoIVAInscripto = 0;       // DECIMAL(7,2)
  DecimalUnits MontoIVANoInscripto = 0;     // DECIMAL(7,2)
  DecimalUnits MontoTotal = 0;              // DECIMAL(7,2)
  std::int16_t Cod_Iva = 0;
  DecimalUnits Alicuota1 = 0;  // DECIMAL(3,2)
  DecimalUnits Alicuota2 = 0;  // DECIMAL(3,2)
  std::uint8_t DiscriminaIVA = 0;
  std::uint8_t OCAsignada = 0;
  std::uint8_t GeneraPendientes = 0;
  std::string Notas;  // memo, 1000 bytes
};

const rt::FileDecl& VentasDecl();
const rt::FileDecl& MediosFinancierosDecl();
const rt::FileDecl& ComprasDecl();
// The disk file of `Ventas` read through a buffer of its own, under the prefix C_VEN.
const rt::FileDecl& CopiaVentasDecl();
// The disk file of `MediosFinancieros` read through a buffer of its own, under the prefix C_MED.
const rt::FileDecl& CopiaMediosFinancierosDecl();
// The disk file of `Compras` read through a buffer of its own, under the prefix C_CMP.
const rt::FileDecl& CopiaComprasDecl();

}  // namespace merix::dictionary
