/*
 * Describes the sales, purchase and payment-means files to the data runtime, and gives each of
 * them a second declaration for its copy file. One builder per record type holds the disk name,
 * the field bindings and the keys; the label and prefix come in as parameters, and they are all
 * that tells a file from its copy. The accessors at the end call the builder on first use, keep
 * the result in a local static and return the same const reference afterwards. A change to a
 * builder therefore reaches both declarations at once, which keeps the two views of one disk file
 * identical.
 */
#include "dictionary/archivos_ventas_compras.h"

#include <utility>

namespace merix::dictionary {
namespace {

// Serves both VentasDecl and CopiaVentasDecl, so nothing in the body may depend on which of the
// two is being built. Field calls follow the order of the members in VentasRecord; a new field
// belongs at the same place in both. Many neighbours share one type, such as the MontoGravado and
// MontoSubtotalGravado amounts, so a label bound to the wrong member would still compile.
rt::FileDeclOf<VentasRecord> BuildVentas(std::string label, std::string prefix) {
  using R = VentasRecord;
  // Has to come before the next statement, which moves prefix out. For the copy file the prefix is
  // C_VEN, and since every field and key label passes through n, the copy's labels stay distinct
  // from those of the file itself.
  const FieldNames n{prefix};
  // Keys compare their parts from left to right. VEN02 and VEN18 start with Inactivo, so vouchers
  // holding 0 come before those holding 1, and the dates run in order only within each group; a
  // search by date alone needs VEN16. VEN13 and VEN21 both end in letter and number, but VEN21
  // first splits by ListoParaImprimir. In VEN10 the types "FA" and "fa" are different values,
  // while VEN13 treats them as equal. Only VEN01 lacks kDuplicates, so no other key refuses a
  // repeated voucher number.
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "Ventas")
      .Field(n("Cod_CpteVenta"), &R::Cod_CpteVenta)
      .Date(n("Fecha"), &R::Fecha)
      .Time(n("Hora"), &R::Hora)
      .Field(n("Cod_Cliente"), &R::Cod_Cliente)
      .Field(n("Cod_Proveedor"), &R::Cod_Proveedor)
      .Field(n("Cod_DireccionEntrega"), &R::Cod_DireccionEntrega)
      .Field(n("Cod_Vendedor"), &R::Cod_Vendedor)
      .Field(n("Cod_CondicionesPago"), &R::Cod_CondicionesPago)
      .Field(n("Descripcion"), &R::Descripcion)
      .Field(n("TipoComprobante"), &R::TipoComprobante)
      .Field(n("LetraComprobante"), &R::LetraComprobante)
      .Field(n("NroComprobante"), &R::NroComprobante)
      .Field(n("NroRemito"), &R::NroRemito)
      .Field(n("Presupuesto"), &R::Presupuesto)
      .Decimal(n("MontoGravado_1"), &R::MontoGravado_1)
      .Decimal(n("MontoGravado_2"), &R::MontoGravado_2)
      .Decimal(n("MontoGravado_3"), &R::MontoGravado_3)
      .Decimal(n("MontoGravado_4"), &R::MontoGravado_4)
      .Decimal(n("MontoGravado"), &R::MontoGravado)
      .Decimal(n("Alicuota_Gravado_1"), &R::Alicuota_Gravado_1)
      .Decimal(n("Alicuota_Gravado_2"), &R::Alicuota_Gravado_2)
      .Decimal(n("Alicuota_Gravado_3"), &R::Alicuota_Gravado_3)
      .Decimal(n("Alicuota_Gravado_4"), &R::Alicuota_Gravado_4)
      .Decimal(n("Porc_Dcto_1"), &R::Porc_Dcto_1)
      .Decimal(n("Monto_Desc_1"), &R::Monto_Desc_1)
      .Decimal(n("Porc_Rec_1"), &R::Porc_Rec_1)
      .Decimal(n("Monto_Rec_1"), &R::Monto_Rec_1)
      .Decimal(n("MontoSubtotalGravado_1"), &R::MontoSubtotalGravado_1)
      .Decimal(n("MontoSubtotalGravado_2"), &R::MontoSubtotalGravado_2)
      .Decimal(n("MontoSubtotalGravado_3"), &R::MontoSubtotalGravado_3)
      .Decimal(n("MontoSubtotalGravado_4"), &R::MontoSubtotalGravado_4)
      .Decimal(n("MontoExentos"), &R::MontoExentos)
      .Decimal(n("MontoSubtotalExento"), &R::MontoSubtotalExento)
      .Decimal(n("MontoSubtotal"), &R::MontoSubtotal)
      .Field(n("Cod_Iva"), &R::Cod_Iva)
      .Decimal(n("Alicuota1"), &R::Alicuota1)
      .Decimal(n("Alicuota2"), &R::Alicuota2)
      .Field(n("DiscriminaIVA"), &R::DiscriminaIVA)
      .Decimal(n("MontoIVAInscripto_1"), &R::MontoIVAInscripto_1)
      .Decimal(n("MontoIVAInscripto_2"), &R::MontoIVAInscripto_2)
      .Decimal(n("MontoIVAInscripto_3"), &R::MontoIVAInscripto_3)
      .Decimal(n("MontoIVAInscripto_4"), &R::MontoIVAInscripto_4)
      .Decimal(n("MontoIVAInscripto"), &R::MontoIVAInscripto)
      .Decimal(n("MontoIVANoInscripto"), &R::MontoIVANoInscripto)
      .Decimal(n("MontoTotal"), &R::MontoTotal)
      .Field(n("CantidadItems"), &R::CantidadItems)
      .Field(n("CantidadRenglones"), &R::CantidadRenglones)
      .Field(n("CantidadArticulos"), &R::CantidadArticulos)
      .Field(n("Cod_Usuario"), &R::Cod_Usuario)
      .Field(n("Cod_CCCliente"), &R::Cod_CCCliente)
      .Field(n("Cod_CCCliente_Pago"), &R::Cod_CCCliente_Pago)
      .Field(n("Cod_Lista"), &R::Cod_Lista)
      .Field(n("Cod_RemitoMovStk"), &R::Cod_RemitoMovStk)
      .Field(n("Inactivo"), &R::Inactivo)
      .Field(n("ClienteConfirmado"), &R::ClienteConfirmado)
      .Field(n("ListoParaImprimir"), &R::ListoParaImprimir)
      .Field(n("ComprobanteImpreso"), &R::ComprobanteImpreso)
      .Field(n("ComprobanteCerrado"), &R::ComprobanteCerrado)
      .Field(n("EnEdicion"), &R::EnEdicion)
      .Field(n("Cod_Pedido"), &R::Cod_Pedido)
      .Field(n("Bultos"), &R::Bultos)
      .Field(n("Cod_Redespacho"), &R::Cod_Redespacho)
      .Field(n("Cod_Movimiento"), &R::Cod_Movimiento)
      .Field(n("Devolucion"), &R::Devolucion)
      .Field(n("Descarte"), &R::Descarte)
      .Decimal(n("Cantidad_Bultos_Total"), &R::Cantidad_Bultos_Total)
      .Field(n("ExcedeSaldo"), &R::ExcedeSaldo)
      .Field(n("ExcesoSaldoAutorizado"), &R::ExcesoSaldoAutorizado)
      .Field(n("Cod_CpteVenta_NC"), &R::Cod_CpteVenta_NC)
      .Field(n("Cod_Usuario_Autorizo"), &R::Cod_Usuario_Autorizo)
      .Field(n("Flete_Cargo_Cliente"), &R::Flete_Cargo_Cliente)
      .Field(n("ListadoCarga"), &R::ListadoCarga)
      .Field(n("ListadoReparto"), &R::ListadoReparto)
      .Date(n("Fecha_Pago"), &R::Fecha_Pago)
      .Decimal(n("RetencionesImpuestosNacionales"), &R::RetencionesImpuestosNacionales)
      .Decimal(n("RetencionesIngresosBrutos"), &R::RetencionesIngresosBrutos)
      .Decimal(n("RetencionesImpuestosMunicipales"), &R::RetencionesImpuestosMunicipales)
      .Field(n("CpteMIPyMEs"), &R::CpteMIPyMEs)
      .Decimal(n("RetencionesImpuestosMunicipales_Copy"), &R::RetencionesImpuestosMunicipales_Copy)
      .Decimal(n("RetencionesGanancias"), &R::RetencionesGanancias)
      .Decimal(n("RetencionesIVA"), &R::RetencionesIVA)
      .Memo(n("Notas"), &R::Notas, 1000)
      .Key(n("VEN01"), "Nro Interno", {"Cod_CpteVenta"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("VEN02"), "Fecha, Tipo y nro.",
           {"Inactivo", "Fecha", "TipoComprobante", "LetraComprobante", "NroComprobante"},
           rt::kDuplicates)
      .Key(n("VEN03"), "Cliente", {"Cod_Cliente"}, rt::kDuplicates)
      .Key(n("VEN04"), "Cod. Lista", {"Cod_Lista"}, rt::kDuplicates)
      .Key(n("VEN05"), "Vendedor", {"Cod_Vendedor"}, rt::kDuplicates)
      .Key(n("VEN06"), "Impresion", {"TipoComprobante"}, rt::kDuplicates)
      .Key(n("VEN07"), "Usuario", {"Cod_Usuario"}, rt::kDuplicates)
      .Key(n("VEN08"), "Condiciones de Pago", {"Cod_CondicionesPago"}, rt::kDuplicates)
      .Key(n("VEN09"), "IVA", {"Cod_Iva"}, rt::kDuplicates)
      .Key(n("VEN10"), "Tipo e Impreso", {"TipoComprobante", "ListoParaImprimir", "Presupuesto"},
           rt::kDuplicates | rt::kExactCase)  // the one key whose text compares by case
      .Key(n("VEN11"), "Cta Cliente (MOV)", {"Cod_CCCliente"}, rt::kDuplicates)
      .Key(n("VEN12"), "CCCliente (PAGO)", {"Cod_CCCliente_Pago"}, rt::kDuplicates)
      .Key(n("VEN13"), "Comprobante", {"TipoComprobante", "LetraComprobante", "NroComprobante"},
           rt::kDuplicates)
      .Key(n("VEN14"), "Pedidos", {"Cod_Pedido"}, rt::kDuplicates)
      .Key(n("VEN15"), "Proveedor", {"Cod_Proveedor"}, rt::kDuplicates)
      .Key(n("VEN16"), "Fecha", {"Fecha"}, rt::kDuplicates)
      .Key(n("VEN17"), "Vendedor-Fecha", {"Fecha"}, rt::kDuplicates)
      .Key(n("VEN18"), "Libro de IVA", {"Inactivo", "Fecha", "LetraComprobante", "NroComprobante"},
           rt::kDuplicates)
      .Key(n("VEN19"), "Dirección de Entrega", {"Cod_DireccionEntrega"}, rt::kDuplicates)
      .Key(n("VEN20"), "Cpte. Relacionado (NC)", {"Cod_CpteVenta_NC"}, rt::kDuplicates)
      .Key(n("VEN21"), "Listo para imprimir, Tipo, Letra y Nro.",
           {"ListoParaImprimir", "TipoComprobante", "LetraComprobante", "NroComprobante"},
           rt::kDuplicates)
      .Key(n("VEN22"), "Redespacho", {"Cod_Redespacho"}, rt::kDuplicates)
      .Build();
}

// Shared by MediosFinancierosDecl and CopiaMediosFinancierosDecl. Cotizacion is a StoredDecimal<4,
// 2> here but a StoredDecimal<7, 2> in ComprasRecord, so the two are different types, and a rate
// carried from one record to the other has to be converted.
rt::FileDeclOf<MediosFinancierosRecord> BuildMediosFinancieros(std::string label,
                                                               std::string prefix) {
  using R = MediosFinancierosRecord;
  // Takes the prefix while it still holds its text; the following statement gives it away.
  const FieldNames n{prefix};
  // Cod_Medio is the 16-bit number that ComprasRecord also stores, so widening it here means
  // widening it there too. MED01 numbers it automatically, up to 65535 at most. MED02 allows
  // repeats, so a description doesn't identify a single record.
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "MedFin")
      .Field(n("Cod_Medio"), &R::Cod_Medio)
      .Field(n("Descripcion"), &R::Descripcion)
      .Field(n("Sufijo"), &R::Sufijo)
      .Field(n("EsCheque"), &R::EsCheque)
      .Field(n("EsTransferencia"), &R::EsTransferencia)
      .Field(n("EsDocumento"), &R::EsDocumento)
      .Decimal(n("Cotizacion"), &R::Cotizacion)
      .Date(n("FechaActualizacion"), &R::FechaActualizacion)
      .Field(n("Cod_Cuenta_1"), &R::Cod_Cuenta_1)
      .Field(n("Cod_Cuenta_2"), &R::Cod_Cuenta_2)
      .Field(n("Inactivo"), &R::Inactivo)
      .Field(n("IdentMoneda"), &R::IdentMoneda)
      .Memo(n("Notas"), &R::Notas, 1000)
      .Key(n("MED01"), "Codigo Interno", {"Cod_Medio"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("MED02"), "Descripción", {"Descripcion"}, rt::kDuplicates)
      .Build();
}

// Shared by ComprasDecl and CopiaComprasDecl. Most amounts come in pairs, with the MedioCobro
// member first and its twin second, but MontoMonotributistas and MontoIInternos stand before their
// MedioCobro twins. Both halves of a pair have the same type, so swapping them by mistake would
// compile and silently exchange the two amounts; check the label against the member when editing
// this list.
rt::FileDeclOf<ComprasRecord> BuildCompras(std::string label, std::string prefix) {
  using R = ComprasRecord;
  // Built first because prefix is moved from in the next statement, while n is still needed for
  // the labels further down the chain.
  const FieldNames n{prefix};
  // CMP07 and CMP10 go by Fecha_Contabilizacion, not Fecha: a voucher dated 30 March but entered
  // in the books on 2 April sorts under April there and under March in CMP04. CMP09 brings
  // together vouchers with the same supplier, type, letter and number, but it carries kDuplicates,
  // so the key itself accepts a repeat; it only lets one be found. NroComprobante is a double,
  // which holds whole numbers exactly up to 2^53, far beyond the 4294967295 of a 32-bit integer.
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "Compras")
      .Field(n("Cod_Compra"), &R::Cod_Compra)
      .Field(n("Cod_Proveedor"), &R::Cod_Proveedor)
      .Date(n("Fecha"), &R::Fecha)
      .Date(n("Fecha_Pago"), &R::Fecha_Pago)
      .Date(n("Fecha_Contabilizacion"), &R::Fecha_Contabilizacion)
      .Field(n("Descripcion"), &R::Descripcion)
      .Field(n("TipoComprobante"), &R::TipoComprobante)
      .Field(n("LetraComprobante"), &R::LetraComprobante)
      .Field(n("NroComprobante"), &R::NroComprobante)
      .Field(n("Cod_Medio"), &R::Cod_Medio)
      .Decimal(n("Cotizacion"), &R::Cotizacion)
      .Decimal(n("MontoMedioCobroGravado21"), &R::MontoMedioCobroGravado21)
      .Decimal(n("MontoGravado21"), &R::MontoGravado21)
      .Decimal(n("MontoMedioCobroGravado10"), &R::MontoMedioCobroGravado10)
      .Decimal(n("MontoGravado10"), &R::MontoGravado10)
      .Decimal(n("MontoMedioCobroGravado27"), &R::MontoMedioCobroGravado27)
      .Decimal(n("MontoGravado27"), &R::MontoGravado27)
      .Decimal(n("MontoMedioCobroGravado05"), &R::MontoMedioCobroGravado05)
      .Decimal(n("MontoGravado05"), &R::MontoGravado05)
      .Decimal(n("MontoMedioCobroGravado025"), &R::MontoMedioCobroGravado025)
      .Decimal(n("MontoGravado025"), &R::MontoGravado025)
      .Decimal(n("MontoMedioCobroNoGravado"), &R::MontoMedioCobroNoGravado)
      .Decimal(n("MontoNoGravado"), &R::MontoNoGravado)
      .Decimal(n("MontoMonotributistas"), &R::MontoMonotributistas)
      .Decimal(n("MontoMonotributistasMedioCobro"), &R::MontoMonotributistasMedioCobro)
      .Decimal(n("MontoExentosMedioCobro"), &R::MontoExentosMedioCobro)
      .Decimal(n("MontoExentos"), &R::MontoExentos)
      .Decimal(n("MontoIInternos"), &R::MontoIInternos)
      .Decimal(n("MontoIInternosMedioCobro"), &R::MontoIInternosMedioCobro)
      .Decimal(n("MontoIVAMedioCobro"), &R::MontoIVAMedioCobro)
      .Decimal(n("MontoIVA"), &R::MontoIVA)
      .Decimal(n("MontoPercepIVAMedioCobro"), &R::MontoPercepIVAMedioCobro)
      .Decimal(n("MontoPercepIVA"), &R::MontoPercepIVA)
      .Decimal(n("MontoRetenIVAMedioCobro"), &R::MontoRetenIVAMedioCobro)
      .Decimal(n("MontoRetenIVA"), &R::MontoRetenIVA)
      .Decimal(n("MontoPercepGananMedioCobro"), &R::MontoPercepGananMedioCobro)
      .Decimal(n("MontoPercepGanan"), &R::MontoPercepGanan)
      .Decimal(n("MontoPercIngBrutMedioCobro"), &R::MontoPercIngBrutMedioCobro)
      .Decimal(n("MontoPercIngBrut"), &R::MontoPercIngBrut)
      .Decimal(n("MontoRetenIngBrutMedioCobro"), &R::MontoRetenIngBrutMedioCobro)
      .Decimal(n("MontoRetenIngBrut"), &R::MontoRetenIngBrut)
      .Decimal(n("MontoConcNoGravMedioCobro"), &R::MontoConcNoGravMedioCobro)
      .Decimal(n("MontoConcNoGrav"), &R::MontoConcNoGrav)
      .Decimal(n("MontoMedioCobro"), &R::MontoMedioCobro)
      .Decimal(n("Monto"), &R::Monto)
      .Field(n("Cod_CCProveedor"), &R::Cod_CCProveedor)
      .Date(n("FechaCarga"), &R::FechaCarga)
      .Time(n("HoraCarga"), &R::HoraCarga)
      .Field(n("Cod_Usuario"), &R::Cod_Usuario)
      .Field(n("Nro_Remito_Proveedor"), &R::Nro_Remito_Proveedor)
      .Field(n("NoAsiento"), &R::NoAsiento)
      .Field(n("EnEdicion"), &R::EnEdicion)
      .Field(n("Orden_Compra"), &R::Orden_Compra)
      .Field(n("Cod_OrdenCompra"), &R::Cod_OrdenCompra)
      .Field(n("TipoOCompra"), &R::TipoOCompra)
      .Decimal(n("DescRec_1"), &R::DescRec_1)
      .Decimal(n("MontoRec_1"), &R::MontoRec_1)
      .Decimal(n("DescRec_2"), &R::DescRec_2)
      .Decimal(n("MontoRec_2"), &R::MontoRec_2)
      .Decimal(n("DescRec_3"), &R::DescRec_3)
      .Decimal(n("MontoRec_3"), &R::MontoRec_3)
      .Decimal(n("DescRec_4"), &R::DescRec_4)
      .Decimal(n("MontoRec_4"), &R::MontoRec_4)
      .Decimal(n("DescRec_5"), &R::DescRec_5)
      .Decimal(n("MontoRec_5"), &R::MontoRec_5)
      .Decimal(n("DescRec_6"), &R::DescRec_6)
      .Decimal(n("MontoRec_6"), &R::MontoRec_6)
      .Decimal(n("Monto_Subtotal_1"), &R::Monto_Subtotal_1)
      .Decimal(n("Monto_Subtotal_2"), &R::Monto_Subtotal_2)
      .Decimal(n("MontoGravado_1"), &R::MontoGravado_1)
      .Decimal(n("MontoGravado_2"), &R::MontoGravado_2)
      .Decimal(n("MontoGravado_3"), &R::MontoGravado_3)
      .Decimal(n("MontoGravado_4"), &R::MontoGravado_4)
      .Decimal(n("MontoGravado"), &R::MontoGravado)
      .Decimal(n("Alicuota_Gravado_1"), &R::Alicuota_Gravado_1)
      .Decimal(n("Alicuota_Gravado_2"), &R::Alicuota_Gravado_2)
      .Decimal(n("Alicuota_Gravado_3"), &R::Alicuota_Gravado_3)
      .Decimal(n("Alicuota_Gravado_4"), &R::Alicuota_Gravado_4)
      .Decimal(n("MontoSubtotalGravado_1"), &R::MontoSubtotalGravado_1)
      .Decimal(n("MontoSubtotalGravado_2"), &R::MontoSubtotalGravado_2)
      .Decimal(n("MontoSubtotalGravado_3"), &R::MontoSubtotalGravado_3)
      .Decimal(n("MontoSubtotalGravado_4"), &R::MontoSubtotalGravado_4)
      .Decimal(n("MontoSubtotalExento"), &R::MontoSubtotalExento)
      .Decimal(n("MontoSubtotal"), &R::MontoSubtotal)
      .Decimal(n("MontoIVAInscripto_1"), &R::MontoIVAInscripto_1)
      .Decimal(n("MontoIVAInscripto_2"), &R::MontoIVAInscripto_2)
      .Decimal(n("MontoIVAInscripto_3"), &R::MontoIVAInscripto_3)
      .Decimal(n("MontoIVAInscripto_4"), &R::MontoIVAInscripto_4)
      .Decimal(n("MontoIVAInscripto"), &R::MontoIVAInscripto)
      .Decimal(n("MontoIVANoInscripto"), &R::MontoIVANoInscripto)
      .Decimal(n("MontoTotal"), &R::MontoTotal)
      .Field(n("Cod_Iva"), &R::Cod_Iva)
      .Decimal(n("Alicuota1"), &R::Alicuota1)
      .Decimal(n("Alicuota2"), &R::Alicuota2)
      .Field(n("DiscriminaIVA"), &R::DiscriminaIVA)
      .Field(n("OCAsignada"), &R::OCAsignada)
      .Field(n("GeneraPendientes"), &R::GeneraPendientes)
      .Memo(n("Notas"), &R::Notas, 1000)
      .Key(n("CMP01"), "Codigo Interno", {"Cod_Compra"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("CMP02"), "Proveedor", {"Cod_Proveedor"}, rt::kDuplicates)
      .Key(n("CMP03"), "Cod. de Cuenta Corriente", {"Cod_CCProveedor"}, rt::kDuplicates)
      .Key(n("CMP04"), "Fecha", {"Fecha"}, rt::kDuplicates)
      .Key(n("CMP05"), "Medio Financiero", {"Cod_Medio"}, rt::kDuplicates)
      .Key(n("CMP06"), "Usuario", {"Cod_Usuario"}, rt::kDuplicates)
      .Key(n("CMP07"), "Libro de IVA",
           {"Fecha_Contabilizacion", "LetraComprobante", "NroComprobante"}, rt::kDuplicates)
      .Key(n("CMP08"), "Cod. Orden de Compra", {"Cod_OrdenCompra"}, rt::kDuplicates)
      .Key(n("CMP09"), "Control Duplicados",
           {"Cod_Proveedor", "TipoComprobante", "LetraComprobante", "NroComprobante"},
           rt::kDuplicates)
      .Key(n("CMP10"), "Fecha Contabilizacion", {"Fecha_Contabilizacion"}, rt::kDuplicates)
      .Build();
}

}  // namespace

// Returns the same object on every call, so its address can stand for the file. The record type
// alone can't, because CopiaVentasDecl returns the same type.
const rt::FileDeclOf<VentasRecord>& VentasDecl() {
  // Built on the first call, not at program start, so the order in which source files initialise
  // their globals doesn't matter. Threads that arrive during the build wait for it to finish.
  static const rt::FileDeclOf<VentasRecord> decl = BuildVentas("Ventas", "VEN");
  return decl;
}

const rt::FileDeclOf<MediosFinancierosRecord>& MediosFinancierosDecl() {
  // The label and prefix are literals turned into temporary strings, which the builder takes by
  // value and moves onward.
  static const rt::FileDeclOf<MediosFinancierosRecord> decl =
      BuildMediosFinancieros("MediosFinancieros", "MED");
  return decl;
}

// The declaration is const and shared by all threads; what changes while records are read lives in
// the record buffers, not here.
const rt::FileDeclOf<ComprasRecord>& ComprasDecl() {
  static const rt::FileDeclOf<ComprasRecord> decl = BuildCompras("Compras", "CMP");
  return decl;
}

// Returns a separate object from VentasDecl, with the same disk name because the builder fixes it.
// A caller can thus hold one voucher in the Ventas buffer and read another through this one
// without overwriting the first. Both have the type FileDeclOf<VentasRecord>, so passing the wrong
// one compiles and would work on the other buffer.
const rt::FileDeclOf<VentasRecord>& CopiaVentasDecl() {
  // Only the label and prefix differ from the call in VentasDecl. Keys keep their own names under
  // the new prefix: the primary key is still VEN01, now labelled with C_VEN in place of VEN.
  static const rt::FileDeclOf<VentasRecord> decl = BuildVentas("Copia_Ventas", "C_VEN");
  return decl;
}

// Lets one payment means be looked up while another stays current in the MediosFinancieros buffer.
// Both records are MediosFinancierosRecord, so a whole record can be assigned from one to the
// other.
const rt::FileDeclOf<MediosFinancierosRecord>& CopiaMediosFinancierosDecl() {
  static const rt::FileDeclOf<MediosFinancierosRecord> decl =
      BuildMediosFinancieros("Copia_MediosFinancieros", "C_MED");
  return decl;
}

// The copy reads the disk file of Compras, so it isn't a snapshot: it has no data of its own, and
// a record written through one declaration belongs to the same file that the other reads.
const rt::FileDeclOf<ComprasRecord>& CopiaComprasDecl() {
  // The static is separate from the one in ComprasDecl, so either may be built first, and calling
  // one doesn't build the other.
  static const rt::FileDeclOf<ComprasRecord> decl = BuildCompras("Copia_Compras", "C_CMP");
  return decl;
}

}  // namespace merix::dictionary
