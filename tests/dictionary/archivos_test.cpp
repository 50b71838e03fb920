// Every data file's declaration against the layouts the program's files have always had: disk
// names, fields in order with their types and sizes, record lengths, memos, and keys with their
// descriptions, components, order, uniqueness and numbering.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dictionary/archivos.h"
#include "dictionary/archivos_ventas_compras.h"
#include "runtime/data/backend.h"

namespace merix::dictionary {
namespace {

struct ExpectedKey {
  const char* name;
  const char* description;
  const char* components;  // "Fecha,Hora"; "-" before a descending component
  char kind;               // 'P' primary, 'U' unique, 'D' duplicates
  int auto_number;         // 0 none, 1 the component, 2 the second within the first
};

struct ExpectedFile {
  const char* label;
  const char* prefix;
  const char* disk_name;
  rt::DriverKind driver;
  int record_bytes;
  std::vector<std::string> fields;  // "Cod_Cliente USHORT", "Descripcion STRING(120)"
  std::vector<std::string> memos;   // "Notas 1000"
  std::vector<ExpectedKey> keys;
};

// The files of the program apart from the three copies, as their layouts give them.
const std::vector<ExpectedFile>& Expected() {
  static const std::vector<ExpectedFile> files = {
      {"Ventas",
       "VEN",
       "Ventas",
       rt::DriverKind::kIndexed,
       439,
       {"Cod_CpteVenta ULONG",
        "Fecha DATE",
        "Hora TIME",
        "Cod_Cliente USHORT",
        "Cod_Proveedor USHORT",
        "Cod_DireccionEntrega USHORT",
        "Cod_Vendedor USHORT",
        "Cod_CondicionesPago USHORT",
        "Descripcion STRING(120)",
        "TipoComprobante STRING(2)",
        "LetraComprobante STRING(1)",
        "NroComprobante REAL",
        "NroRemito REAL",
        "Presupuesto BYTE",
        "MontoGravado_1 DECIMAL(7,2)",
        "MontoGravado_2 DECIMAL(7,2)",
        "MontoGravado_3 DECIMAL(7,2)",
        "MontoGravado_4 DECIMAL(7,2)",
        "MontoGravado DECIMAL(7,2)",
        "Alicuota_Gravado_1 DECIMAL(3,2)",
        "Alicuota_Gravado_2 DECIMAL(3,2)",
        "Alicuota_Gravado_3 DECIMAL(3,2)",
        "Alicuota_Gravado_4 DECIMAL(3,2)",
        "Porc_Dcto_1 DECIMAL(3,2)",
        "Monto_Desc_1 DECIMAL(7,2)",
        "Porc_Rec_1 DECIMAL(3,2)",
        "Monto_Rec_1 DECIMAL(7,2)",
        "MontoSubtotalGravado_1 DECIMAL(7,2)",
        "MontoSubtotalGravado_2 DECIMAL(7,2)",
        "MontoSubtotalGravado_3 DECIMAL(7,2)",
        "MontoSubtotalGravado_4 DECIMAL(7,2)",
        "MontoExentos DECIMAL(7,2)",
        "MontoSubtotalExento DECIMAL(7,2)",
        "MontoSubtotal DECIMAL(7,2)",
        "Cod_Iva SHORT",
        "Alicuota1 DECIMAL(3,2)",
        "Alicuota2 DECIMAL(3,2)",
        "DiscriminaIVA BYTE",
        "MontoIVAInscripto_1 DECIMAL(7,2)",
        "MontoIVAInscripto_2 DECIMAL(7,2)",
        "MontoIVAInscripto_3 DECIMAL(7,2)",
        "MontoIVAInscripto_4 DECIMAL(7,2)",
        "MontoIVAInscripto DECIMAL(7,2)",
        "MontoIVANoInscripto DECIMAL(7,2)",
        "MontoTotal DECIMAL(7,2)",
        "CantidadItems USHORT",
        "CantidadRenglones BYTE",
        "CantidadArticulos BYTE",
        "Cod_Usuario USHORT",
        "Cod_CCCliente ULONG",
        "Cod_CCCliente_Pago ULONG",
        "Cod_Lista USHORT",
        "Cod_RemitoMovStk ULONG",
        "Inactivo BYTE",
        "ClienteConfirmado BYTE",
        "ListoParaImprimir BYTE",
        "ComprobanteImpreso BYTE",
        "ComprobanteCerrado BYTE",
        "EnEdicion BYTE",
        "Cod_Pedido ULONG",
        "Bultos USHORT",
        "Cod_Redespacho USHORT",
        "Cod_Movimiento ULONG",
        "Devolucion BYTE",
        "Descarte BYTE",
        "Cantidad_Bultos_Total DECIMAL(5,2)",
        "ExcedeSaldo BYTE",
        "ExcesoSaldoAutorizado BYTE",
        "Cod_CpteVenta_NC ULONG",
        "Cod_Usuario_Autorizo USHORT",
        "Flete_Cargo_Cliente BYTE",
        "ListadoCarga BYTE",
        "ListadoReparto BYTE",
        "Fecha_Pago DATE",
        "RetencionesImpuestosNacionales DECIMAL(7,2)",
        "RetencionesIngresosBrutos DECIMAL(7,2)",
        "RetencionesImpuestosMunicipales DECIMAL(7,2)",
        "CpteMIPyMEs BYTE",
        "RetencionesImpuestosMunicipales_Copy DECIMAL(7,2)",
        "RetencionesGanancias DECIMAL(7,2)",
        "RetencionesIVA DECIMAL(7,2)"},
       {"Notas 1000"},
       {{"VEN01", "Nro Interno", "Cod_CpteVenta", 'P', 1},
        {"VEN02", "Fecha, Tipo y nro.",
         "Inactivo,Fecha,TipoComprobante,LetraComprobante,NroComprobante", 'D', 0},
        {"VEN03", "Cliente", "Cod_Cliente", 'D', 0},
        {"VEN04", "Cod. Lista", "Cod_Lista", 'D', 0},
        {"VEN05", "Vendedor", "Cod_Vendedor", 'D', 0},
        {"VEN06", "Impresion", "TipoComprobante", 'D', 0},
        {"VEN07", "Usuario", "Cod_Usuario", 'D', 0},
        {"VEN08", "Condiciones de Pago", "Cod_CondicionesPago", 'D', 0},
        {"VEN09", "IVA", "Cod_Iva", 'D', 0},
        {"VEN10", "Tipo e Impreso", "TipoComprobante,ListoParaImprimir,Presupuesto", 'D', 0},
        {"VEN11", "Cta Cliente (MOV)", "Cod_CCCliente", 'D', 0},
        {"VEN12", "CCCliente (PAGO)", "Cod_CCCliente_Pago", 'D', 0},
        {"VEN13", "Comprobante", "TipoComprobante,LetraComprobante,NroComprobante", 'D', 0},
        {"VEN14", "Pedidos", "Cod_Pedido", 'D', 0},
        {"VEN15", "Proveedor", "Cod_Proveedor", 'D', 0},
        {"VEN16", "Fecha", "Fecha", 'D', 0},
        {"VEN17", "Vendedor-Fecha", "Fecha", 'D', 0},
        {"VEN18", "Libro de IVA", "Inactivo,Fecha,LetraComprobante,NroComprobante", 'D', 0},
        {"VEN19", "Dirección de Entrega", "Cod_DireccionEntrega", 'D', 0},
        {"VEN20", "Cpte. Relacionado (NC)", "Cod_CpteVenta_NC", 'D', 0},
        {"VEN21", "Listo para imprimir, Tipo, Letra y Nro.",
         "ListoParaImprimir,TipoComprobante,LetraComprobante,NroComprobante", 'D', 0},
        {"VEN22", "Redespacho", "Cod_Redespacho", 'D', 0}}},
      {"Reporte",
       "REP",
       "C:\\Reporte.dat",
       rt::DriverKind::kIndexed,
       267,
       {"COD_REPORTE ULONG", "FECHA DATE", "HORA TIME", "LINEA STRING(255)"},
       {},
       {{"REP01", "Cod. Interno", "COD_REPORTE", 'P', 1}}},
      {"Temas",
       "TEM",
       "TEMAS",
       rt::DriverKind::kIndexed,
       388,
       {"NROINTERNOTEMA ULONG", "Fecha DATE", "ARCHIVO_ADJUNTO STRING(255)", "Inactivo BYTE",
        "Hora TIME", "Asunto STRING(120)"},
       {"Notas 5000"},
       {{"TEM_001", "Codigo interno del Tema", "NROINTERNOTEMA", 'P', 0},
        {"TEM_002", "Fecha", "Fecha", 'D', 0},
        {"TEM_006", "Fecha y Hora", "Fecha,Hora", 'D', 0}}},
      {"AgendaRecordatoria",
       "AGG",
       "AGENDARE",
       rt::DriverKind::kIndexed,
       76,
       {"Asunto STRING(60)", "CODIGOINTERNO USHORT", "Prioridad BYTE", "Completa BYTE",
        "Fecha DATE", "Hora TIME", "Alarma BYTE", "COD_USUARIO USHORT", "ENEDICION BYTE"},
       {"Notas 1000"},
       {{"AGG01", "Por Fecha y Hora", "Fecha,Hora", 'D', 0},
        {"AGG00", "Por Codigo Interno", "CODIGOINTERNO", 'P', 1},
        {"AGG03", "Por Alarma", "Alarma", 'D', 0},
        {"AGG04", "Usuario", "COD_USUARIO", 'D', 0},
        {"AGG06", "Alarma y Completa", "Alarma,Completa", 'D', 0}}},
      {"Notas",
       "TEX",
       "NOTAS",
       rt::DriverKind::kIndexed,
       317,
       {"DESCRIPCION STRING(60)", "CODIGOINTERNO USHORT", "ARCHIVOADJUNTO STRING(255)"},
       {"Nota 10000"},
       {{"TEX01", "Por Codigo Interno", "CODIGOINTERNO", 'P', 1},
        {"TEX02", "Descripcion", "DESCRIPCION", 'U', 0}}},
      {"RubrosComerciales",
       "RCM",
       "RubComer.Dat",
       rt::DriverKind::kIndexed,
       83,
       {"Cod_RubComercial USHORT", "Descripcion STRING(80)", "Inactivo BYTE"},
       {"Notas 1000"},
       {{"RCM01", "Codigo", "Cod_RubComercial", 'P', 1},
        {"RCM02", "Descripcion", "Descripcion", 'D', 0}}},
      // The password column holds a salted hash: 128 characters where a typed password had 20.
      {"Usuarios",
       "USU",
       "Usuario",
       rt::DriverKind::kIndexed,
       104 - 20 + 128,
       {"Cod_Usuario USHORT", "Nombre_Usuario STRING(60)", "Login_Usuario STRING(20)",
        "PASSWORD_USUARIO STRING(128)", "NIVELACCESO BYTE", "Inactivo BYTE"},
       {"Notas 1000"},
       {{"USU01", "Codigo Interno", "Cod_Usuario", 'P', 1},
        {"USU02", "Nombre", "Nombre_Usuario", 'D', 0},
        {"USU03", "Login", "Login_Usuario", 'D', 0}}},
      {"Proveedores",
       "PRO",
       "Proveed",
       rt::DriverKind::kIndexed,
       629,
       {"Cod_Proveedor USHORT",
        "Nombre_Proveedor STRING(60)",
        "Domicilio_Proveedor STRING(60)",
        "COD_POSTAL ULONG",
        "Telefono1_Proveedor STRING(20)",
        "TELEFONO2_PROVEEDOR STRING(20)",
        "TELEFONO3_PROVEEDOR STRING(20)",
        "COD_IVA SHORT",
        "NOMBRECONTACTO_PROVEEDOR STRING(60)",
        "CUIT_PROVEEDOR REAL",
        "EMAIL_PROVEEDOR STRING(60)",
        "NOENVIAEMAILS BYTE",
        "Inactivo BYTE",
        "MONTOSALDOCC DECIMAL(7,2)",
        "MONTOSALDOCCMEDIO DECIMAL(7,2)",
        "NROCUENTA STRING(20)",
        "EXCLUYEIVACOMPRAS BYTE",
        "CLIENTE_PROVEEDOR BYTE",
        "COD_REDESPACHO USHORT",
        "Transportista BYTE",
        "OMITECONTROLDUPLICADOS BYTE",
        "WEB_PROVEEDOR STRING(150)",
        "CUENTA_BANCARIA STRING(80)",
        "NRO_CBU STRING(30)",
        "AUX_MONTO DECIMAL(7,2)",
        "COD_MEDIO USHORT",
        "IDTIPODOC SHORT"},
       {"Notas 1000"},
       {{"PRO01", "Codigo Interno", "Cod_Proveedor", 'P', 1},
        {"PRO02", "Nombre", "Nombre_Proveedor", 'D', 0},
        {"PRO03", "Codigo Postal", "COD_POSTAL", 'D', 0},
        {"PRO04", "Categoria de IVA", "COD_IVA", 'D', 0},
        {"PRO05", "Nombre y Cuenta", "Nombre_Proveedor", 'D', 0},
        {"PRO06", "IdTipoDoc", "IDTIPODOC", 'D', 0},
        {"PRO08", "Redespacho", "COD_REDESPACHO", 'D', 0},
        {"PRO09", "Medio", "COD_MEDIO", 'D', 0}}},
      {"CategIVA",
       "IVA",
       "CatIVA",
       rt::DriverKind::kIndexed,
       45,
       {"Cod_Iva SHORT", "Descripcion STRING(30)", "Alicuota1 DECIMAL(3,2)",
        "ALICUOTA2 DECIMAL(3,2)", "DiscriminaIVA BYTE", "LETRACOMPROBANTE STRING(1)",
        "LETRACONTROLADORFISCAL STRING(1)", "MONOTRIBUTO BYTE", "RESPONSABLEINSCRIPTO BYTE",
        "SoloArticulos BYTE", "IVAEXENTO BYTE"},
       {"Notas 1000"},
       {{"IVA01", "Codigo", "Cod_Iva", 'P', 1},
        {"IVA02", "Descripcion de Categoría de IVA", "Descripcion", 'D', 0}}},
      {"MediosFinancieros",
       "MED",
       "MedFin",
       rt::DriverKind::kIndexed,
       64,
       {"Cod_Medio USHORT", "Descripcion STRING(40)", "Sufijo STRING(3)", "EsCheque BYTE",
        "EsTransferencia BYTE", "EsDocumento BYTE", "Cotizacion DECIMAL(4,2)",
        "FechaActualizacion DATE", "Cod_Cuenta_1 USHORT", "Cod_Cuenta_2 USHORT", "Inactivo BYTE",
        "IdentMoneda STRING(3)"},
       {"Notas 1000"},
       {{"MED01", "Codigo Interno", "Cod_Medio", 'P', 1},
        {"MED02", "Descripción", "Descripcion", 'D', 0}}},
      {"Compras",
       "CMP",
       "Compras",
       rt::DriverKind::kIndexed,
       655,
       {"Cod_Compra ULONG",
        "Cod_Proveedor USHORT",
        "Fecha DATE",
        "Fecha_Pago DATE",
        "Fecha_Contabilizacion DATE",
        "Descripcion STRING(120)",
        "TipoComprobante STRING(2)",
        "LetraComprobante STRING(1)",
        "NroComprobante REAL",
        "Cod_Medio USHORT",
        "Cotizacion DECIMAL(7,2)",
        "MontoMedioCobroGravado21 DECIMAL(7,2)",
        "MontoGravado21 DECIMAL(7,2)",
        "MontoMedioCobroGravado10 DECIMAL(7,2)",
        "MontoGravado10 DECIMAL(7,2)",
        "MontoMedioCobroGravado27 DECIMAL(7,2)",
        "MontoGravado27 DECIMAL(7,2)",
        "MontoMedioCobroGravado05 DECIMAL(7,2)",
        "MontoGravado05 DECIMAL(7,2)",
        "MontoMedioCobroGravado025 DECIMAL(7,2)",
        "MontoGravado025 DECIMAL(7,2)",
        "MontoMedioCobroNoGravado DECIMAL(7,2)",
        "MontoNoGravado DECIMAL(7,2)",
        "MontoMonotributistas DECIMAL(7,2)",
        "MontoMonotributistasMedioCobro DECIMAL(7,2)",
        "MontoExentosMedioCobro DECIMAL(7,2)",
        "MontoExentos DECIMAL(7,2)",
        "MontoIInternos DECIMAL(7,2)",
        "MontoIInternosMedioCobro DECIMAL(7,2)",
        "MontoIVAMedioCobro DECIMAL(7,2)",
        "MontoIVA DECIMAL(7,2)",
        "MontoPercepIVAMedioCobro DECIMAL(7,2)",
        "MontoPercepIVA DECIMAL(7,2)",
        "MontoRetenIVAMedioCobro DECIMAL(7,2)",
        "MontoRetenIVA DECIMAL(7,2)",
        "MontoPercepGananMedioCobro DECIMAL(7,2)",
        "MontoPercepGanan DECIMAL(7,2)",
        "MontoPercIngBrutMedioCobro DECIMAL(7,2)",
        "MontoPercIngBrut DECIMAL(7,2)",
        "MontoRetenIngBrutMedioCobro DECIMAL(7,2)",
        "MontoRetenIngBrut DECIMAL(7,2)",
        "MontoConcNoGravMedioCobro DECIMAL(7,2)",
        "MontoConcNoGrav DECIMAL(7,2)",
        "MontoMedioCobro DECIMAL(7,2)",
        "Monto DECIMAL(7,2)",
        "Cod_CCProveedor ULONG",
        "FechaCarga DATE",
        "HoraCarga TIME",
        "Cod_Usuario USHORT",
        "Nro_Remito_Proveedor REAL",
        "NoAsiento BYTE",
        "EnEdicion BYTE",
        "Orden_Compra BYTE",
        "Cod_OrdenCompra ULONG",
        "TipoOCompra STRING(1)",
        "DescRec_1 DECIMAL(4,3)",
        "MontoRec_1 DECIMAL(7,2)",
        "DescRec_2 DECIMAL(4,3)",
        "MontoRec_2 DECIMAL(7,2)",
        "DescRec_3 DECIMAL(4,3)",
        "MontoRec_3 DECIMAL(7,2)",
        "DescRec_4 DECIMAL(4,3)",
        "MontoRec_4 DECIMAL(7,2)",
        "DescRec_5 DECIMAL(4,3)",
        "MontoRec_5 DECIMAL(7,2)",
        "DescRec_6 DECIMAL(4,3)",
        "MontoRec_6 DECIMAL(7,2)",
        "Monto_Subtotal_1 DECIMAL(7,2)",
        "Monto_Subtotal_2 DECIMAL(7,2)",
        "MontoGravado_1 DECIMAL(7,2)",
        "MontoGravado_2 DECIMAL(7,2)",
        "MontoGravado_3 DECIMAL(7,2)",
        "MontoGravado_4 DECIMAL(7,2)",
        "MontoGravado DECIMAL(7,2)",
        "Alicuota_Gravado_1 DECIMAL(3,2)",
        "Alicuota_Gravado_2 DECIMAL(3,2)",
        "Alicuota_Gravado_3 DECIMAL(3,2)",
        "Alicuota_Gravado_4 DECIMAL(3,2)",
        "MontoSubtotalGravado_1 DECIMAL(7,2)",
        "MontoSubtotalGravado_2 DECIMAL(7,2)",
        "MontoSubtotalGravado_3 DECIMAL(7,2)",
        "MontoSubtotalGravado_4 DECIMAL(7,2)",
        "MontoSubtotalExento DECIMAL(7,2)",
        "MontoSubtotal DECIMAL(7,2)",
        "MontoIVAInscripto_1 DECIMAL(7,2)",
        "MontoIVAInscripto_2 DECIMAL(7,2)",
        "MontoIVAInscripto_3 DECIMAL(7,2)",
        "MontoIVAInscripto_4 DECIMAL(7,2)",
        "MontoIVAInscripto DECIMAL(7,2)",
        "MontoIVANoInscripto DECIMAL(7,2)",
        "MontoTotal DECIMAL(7,2)",
        "Cod_Iva SHORT",
        "Alicuota1 DECIMAL(3,2)",
        "Alicuota2 DECIMAL(3,2)",
        "DiscriminaIVA BYTE",
        "OCAsignada BYTE",
        "GeneraPendientes BYTE"},
       {"Notas 1000"},
       {{"CMP01", "Codigo Interno", "Cod_Compra", 'P', 1},
        {"CMP02", "Proveedor", "Cod_Proveedor", 'D', 0},
        {"CMP03", "Cod. de Cuenta Corriente", "Cod_CCProveedor", 'D', 0},
        {"CMP04", "Fecha", "Fecha", 'D', 0},
        {"CMP05", "Medio Financiero", "Cod_Medio", 'D', 0},
        {"CMP06", "Usuario", "Cod_Usuario", 'D', 0},
        {"CMP07", "Libro de IVA", "Fecha_Contabilizacion,LetraComprobante,NroComprobante", 'D', 0},
        {"CMP08", "Cod. Orden de Compra", "Cod_OrdenCompra", 'D', 0},
        {"CMP09", "Control Duplicados",
         "Cod_Proveedor,TipoComprobante,LetraComprobante,NroComprobante", 'D', 0},
        {"CMP10", "Fecha Contabilizacion", "Fecha_Contabilizacion", 'D', 0}}},
      {"RubrosAgenda",
       "RAG",
       "RUBROSAG",
       rt::DriverKind::kIndexed,
       62,
       {"Cod_RubroAgenda USHORT", "Descripcion STRING(60)"},
       {"Notas 1000"},
       {{"RAG01", "Codigo Interno", "Cod_RubroAgenda", 'P', 1},
        {"RAG02", "Descripcion", "Descripcion", 'D', 0}}},
      {"Localidades",
       "LOC",
       "Locali",
       rt::DriverKind::kIndexed,
       60,
       {"Cod_Postal ULONG", "NombreLocalidad STRING(50)", "COD_PROVINCIA STRING(2)",
        "POBLACION ULONG"},
       {},
       {{"LOC01", "Codigo postal", "Cod_Postal", 'P', 0},
        {"LOC02", "Provincia", "COD_PROVINCIA", 'D', 0},
        {"LOC03", "Nombre de Localidad", "NombreLocalidad", 'D', 0}}},
      {"Provincias",
       "PRV",
       "Provin",
       rt::DriverKind::kIndexed,
       32,
       {"Cod_Provincia SHORT", "Provincia STRING(30)"},
       {},
       {{"PRV01", "Cód. de Provincia", "Cod_Provincia", 'P', 1},
        {"PRV02", "Nombre de Provincia", "Provincia", 'D', 0}}},
      {"Agenda",
       "AGE",
       "AGENDA",
       rt::DriverKind::kIndexed,
       269,
       {"COD_AGENDA USHORT", "Nombre STRING(40)", "Domicilio STRING(40)", "COD_POSTAL ULONG",
        "Telefono1 STRING(20)", "TELEFONO2 STRING(20)", "TELEFONO3 STRING(20)",
        "NombreContacto STRING(60)", "EMAIL STRING(60)", "Inactivo BYTE", "COD_RUBROAGENDA USHORT"},
       {"Notas 1000"},
       {{"AGE01", "Codigo", "COD_AGENDA", 'P', 1},
        {"AGE02", "Nombre", "Nombre", 'D', 0},
        {"AGE03", "Localidad", "COD_POSTAL", 'D', 0},
        {"AGE04", "Rubro", "COD_RUBROAGENDA", 'D', 0}}},
      {"Clientes",
       "CLI",
       "Clientes",
       rt::DriverKind::kIndexed,
       1222,
       {"Cod_Cliente USHORT",
        "Nombre_Cliente STRING(40)",
        "Domicilio_Cliente STRING(40)",
        "COD_POSTAL ULONG",
        "Telefono1_Cliente STRING(20)",
        "TELEFONO2_CLIENTE STRING(20)",
        "TELEFONO3_CLIENTE STRING(20)",
        "CELULAR_1 STRING(20)",
        "CONTACTO_CELULAR_1 STRING(40)",
        "CELULAR_2 STRING(20)",
        "CONTACTO_CELULAR_2 STRING(40)",
        "CELULAR_3 STRING(20)",
        "CONTACTO_CELULAR_3 STRING(40)",
        "EMAIL_CLIENTE STRING(60)",
        "COD_IVA SHORT",
        "CUIT_CLIENTE REAL",
        "Inactivo BYTE",
        "MONTOSALDOCC DECIMAL(7,2)",
        "MONTOSALDOCCPEDIDOS DECIMAL(7,2)",
        "MONTOSALDOCCCPTES DECIMAL(7,2)",
        "MONTOSALDOCCMEDIO DECIMAL(7,2)",
        "MOROSO BYTE",
        "COD_LISTA USHORT",
        "COD_CONDICIONESPAGO USHORT",
        "COD_ZONA USHORT",
        "COD_VENDEDOR USHORT",
        "COD_PROVEEDOR USHORT",
        "CLIENTE_PROVEEDOR BYTE",
        "COD_CLASIFICADOR USHORT",
        "COD_RUBCOMERCIAL USHORT",
        "CATEGORIA_CLIENTE BYTE",
        "NOENVIAEMAILS BYTE",
        "ORDENLOCALIDADZONA USHORT",
        "MONTOLIMITECREDITO DECIMAL(7,2)",
        "FECHA_UVTA DATE",
        "DCTOPREDETERMINADO_1 DECIMAL(4,2)",
        "DCTOPREDETERMINADO_2 DECIMAL(4,2)",
        "DCTOPREDETERMINADO_3 DECIMAL(4,2)",
        "ORDENAMIENTO STRING(200)",
        "COD_DIRECCIONENTREGA USHORT",
        "ARCHIVOLISTA STRING(255)",
        "ARCHIVOAUXILIAR STRING(255)",
        "CANTIDAD_PEDIDOS_ABIERTO USHORT",
        "CANTIDAD_PEDIDOS_PENDIENTE USHORT",
        "DIAS_DEUDA USHORT",
        "DIAS_PROMEDIO USHORT",
        "MONTO_DEUDA DECIMAL(7,2)",
        "MONTO_PROMEDIO DECIMAL(7,2)",
        "SIGNO STRING(1)",
        "AUX_MONTO DECIMAL(7,2)",
        "AUX_CANTUNIDADES LONG",
        "AUX_PORC DECIMAL(4,2)",
        "AUX_SELECCIONEMAIL BYTE",
        "NUEVO BYTE",
        "IDTIPODOC SHORT"},
       {"Notas 1000", "NotasFacturacion 1000"},
       {{"CLI01", "Codigo de Cliente", "Cod_Cliente", 'P', 1},
        {"CLI02", "Nombre del Cliente", "Nombre_Cliente", 'D', 0},
        {"CLI03", "Codigo Postal", "COD_POSTAL", 'D', 0},
        {"CLI04", "Condicion de IVA", "COD_IVA", 'D', 0},
        {"CLI05", "Listas de Precios", "COD_LISTA", 'D', 0},
        {"CLI06", "Cond. de Pago", "COD_CONDICIONESPAGO", 'D', 0},
        {"CLI07", "Zona", "COD_ZONA", 'D', 0},
        {"CLI08", "Vendedor", "COD_VENDEDOR", 'D', 0},
        {"CLI09", "Vendedor, Localidad y Nombre", "COD_POSTAL,Nombre_Cliente", 'D', 0},
        {"CLI10", "Proveedor", "COD_PROVEEDOR", 'D', 0},
        {"CLI11", "Clasificador", "COD_CLASIFICADOR", 'D', 0},
        {"CLI12", "Orden Ranking", "-AUX_MONTO", 'D', 0},
        {"CLI13", "Rubro Comercial", "COD_RUBCOMERCIAL", 'D', 0},
        {"CLI14", "Orden Zona", "COD_ZONA,COD_POSTAL,ORDENLOCALIDADZONA", 'D', 0},
        {"CLI15", "Ordenamiento", "ORDENAMIENTO", 'D', 0},
        {"CLI16", "Nro.CUIT", "CUIT_CLIENTE", 'D', 0},
        {"CLI17", "IdTipoDoc", "IDTIPODOC", 'D', 0}}},
      {"Configuracion",
       "CFG",
       "config.dat",
       rt::DriverKind::kIndexed,
       60,
       {"IDENTIFICADOR BYTE", "SUFIJONROCPTE REAL", "PREFIJONROCPTE REAL",
        "LETRACOMPROBANTE STRING(1)", "CANTIDAD_COPIAS BYTE", "DESCRIPCION STRING(40)",
        "CANTMAXIMALINEAS BYTE"},
       {"TextoAdicional 1000"},
       {{"CFG01", "Codigo", "IDENTIFICADOR", 'P', 1},
        {"CFG02", "Descripción", "DESCRIPCION", 'D', 0}}},
      {"ClasificadorCliente",
       "CLC",
       "ClasiCli.dat",
       rt::DriverKind::kIndexed,
       63,
       {"COD_CLASIFICADOR USHORT", "DESCRIPCION STRING(50)", "AUX_MONTO DECIMAL(7,2)",
        "AUX_PORC DECIMAL(4,2)"},
       {"Notas 1000"},
       {{"CLC01", "Codigo", "COD_CLASIFICADOR", 'P', 1},
        {"CLC02", "Descripcion", "DESCRIPCION", 'D', 0},
        {"CLC12", "Aux_Monto", "-AUX_MONTO", 'D', 0}}},
      {"LogSistema",
       "LOG",
       "LogInicio",
       rt::DriverKind::kIndexed,
       62,
       {"COD_LOGIN ULONG", "FECHA_INICIO DATE", "HORA_INICIO TIME", "COD_USUARIO USHORT",
        "NOMBRE_PC STRING(40)", "FECHA_FINAL DATE", "HORA_FINAL TIME"},
       {},
       {{"LOG01", "Codigo", "COD_LOGIN", 'P', 1},
        {"LOG02", "Inicio", "FECHA_INICIO,HORA_INICIO", 'D', 0},
        {"LOG03", "Usuario", "COD_USUARIO", 'D', 0}}},
      {"exp::SaveDet",
       "EXP_D",
       "ExpSaveD",
       rt::DriverKind::kIndexed,
       65,
       {"ID LONG", "ITEM SHORT", "FIELDNAME STRING(50)", "FIELDORDER STRING(1)",
        "FIELDORDERNRO SHORT", "FIELDTOTALING SHORT", "FIELDID LONG"},
       {},
       {{"EXPD_PORID", "Por Id", "ID,ITEM", 'P', 2},
        {"EXPD_BYORDER", "Exp_D:EXPD_ByOrder", "ID,FIELDORDER", 'D', 0}}},
      {"exp::SaveC",
       "EXP_C",
       "ExpSaveC",
       rt::DriverKind::kIndexed,
       154,
       {"ID LONG", "EProcedure STRING(50)", "EAPLICATION STRING(50)", "ENAME STRING(50)"},
       {},
       {{"EXPC_PORID", "Por Id", "ID", 'P', 1},
        {"EXPC_PORNOMBRE", "Por Nombre", "EAPLICATION,EProcedure,ENAME", 'D', 0}}},
      // The audit log takes its disk name from the current log file name at each open.
      {"LogFileKV", "LOGKV", "", rt::DriverKind::kText, 1024, {"Linea STRING(1024)"}, {}, {}},
      {"TiposDocumento",
       "TDO",
       "TiposDocumento.dat",
       rt::DriverKind::kIndexed,
       274,
       {"IdTipoDoc SHORT", "Desc STRING(250)", "FchDesde STRING(11)", "FchHasta STRING(11)"},
       {},
       {{"TDO01", "PorId", "IdTipoDoc", 'P', 0}, {"TDO02", "PorDescripcion", "Desc", 'D', 0}}},
      {"OneRecord", "ONE", "one.tmp", rt::DriverKind::kByte, 1, {"FIRSTFIELD STRING(1)"}, {}, {}},
      {"TemporalListados",
       "TMP",
       "C:\\Temporal.dat",
       rt::DriverKind::kIndexed,
       687,
       {"COD_INTERNO ULONG",
        "COD_AUXILIAR ULONG",
        "CODIGO_1 ULONG",
        "CODIGO_2 ULONG",
        "CODIGO_3 ULONG",
        "CODIGO_4 ULONG",
        "FECHA_1 DATE",
        "FECHA_2 DATE",
        "DESCRIPCION_1 STRING(80)",
        "DESCRIPCION_2 STRING(80)",
        "DESCRIPCION_3 STRING(80)",
        "DESCRIPCION_4 STRING(80)",
        "VALOR_01 DECIMAL(8,3)",
        "VALOR_02 DECIMAL(8,3)",
        "VALOR_03 DECIMAL(8,3)",
        "VALOR_04 DECIMAL(8,3)",
        "VALOR_05 DECIMAL(8,3)",
        "VALOR_06 DECIMAL(8,3)",
        "VALOR_07 DECIMAL(8,3)",
        "VALOR_08 DECIMAL(8,3)",
        "VALOR_09 DECIMAL(8,3)",
        "VALOR_10 DECIMAL(8,3)",
        "ORDENAMIENTO STRING(255)"},
       {},
       {{"TMP01", "Cod. Interno", "COD_INTERNO", 'P', 1},
        {"TMP02", "Codigo Auxiliar", "COD_AUXILIAR", 'D', 0},
        {"TMP03", "Codigos", "CODIGO_1,CODIGO_2,CODIGO_3,CODIGO_4", 'D', 0},
        {"TMP04", "Descripciones", "DESCRIPCION_1,DESCRIPCION_2,DESCRIPCION_3,DESCRIPCION_4", 'D',
         0},
        {"TMP05", "Fechas", "FECHA_1,FECHA_2", 'D', 0},
        {"TMP06", "Codigos 1,2,3 y Descripcion", "CODIGO_1,CODIGO_2,CODIGO_3,DESCRIPCION_1", 'D',
         0},
        {"TMP07", "Ordenamiento", "ORDENAMIENTO", 'D', 0},
        {"TMP08", "Ranking (Valor_2)", "-VALOR_02", 'D', 0}}},
      {"CondicionesPago",
       "CON",
       "ConPago",
       rt::DriverKind::kIndexed,
       377,
       {"COD_CONDICIONESPAGO USHORT", "DESCRIPCION STRING(120)", "PRIMERRENGLON STRING(80)",
        "SEGUNDORENGLON STRING(80)", "TERCERRENGLON STRING(80)", "PORCENTAJEDESCUENTO DECIMAL(3,2)",
        "PORCENTAJERECARGO DECIMAL(3,2)", "FACTORDIFERENCIA DECIMAL(4,2)", "DIASVENCIMIENTO USHORT",
        "CONTADO BYTE", "PAGOCONTRAENTREGA BYTE", "INACTIVO BYTE"},
       {"Notas 1000"},
       {{"CON01", "Codigo", "COD_CONDICIONESPAGO", 'P', 1},
        {"CON02", "Descripcion", "DESCRIPCION", 'D', 0}}},
  };
  return files;
}

std::string TypeText(const rt::FieldDecl& f) {
  switch (f.type) {
    case rt::FieldType::kByte:
      return "BYTE";
    case rt::FieldType::kShort:
      return "SHORT";
    case rt::FieldType::kUShort:
      return "USHORT";
    case rt::FieldType::kLong:
      return "LONG";
    case rt::FieldType::kULong:
      return "ULONG";
    case rt::FieldType::kReal:
      return "REAL";
    case rt::FieldType::kDate:
      return "DATE";
    case rt::FieldType::kTime:
      return "TIME";
    case rt::FieldType::kString:
      return "STRING(" + std::to_string(f.size) + ")";
    case rt::FieldType::kCString:
      return "CSTRING(" + std::to_string(f.size) + ")";
    case rt::FieldType::kDecimal:
      return "DECIMAL(" + std::to_string(f.size) + "," + std::to_string(f.decimals) + ")";
    case rt::FieldType::kMemo:
      return "MEMO";
  }
  return "?";
}

// Bytes of a field in the fixed record: DATE and TIME take 4, a DECIMAL(n,p) n, a STRING(n) n.
int Width(const rt::FieldDecl& f) {
  switch (f.type) {
    case rt::FieldType::kByte:
      return 1;
    case rt::FieldType::kShort:
    case rt::FieldType::kUShort:
      return 2;
    case rt::FieldType::kLong:
    case rt::FieldType::kULong:
    case rt::FieldType::kDate:
    case rt::FieldType::kTime:
      return 4;
    case rt::FieldType::kReal:
      return 8;
    case rt::FieldType::kMemo:
      return 0;
    default:
      return f.size * f.elements;
  }
}

struct Layout {
  std::vector<std::string> fields, memos;
  std::vector<std::string> keys;  // "VEN02|Fecha, Tipo y nro.|Inactivo,Fecha,...|D|0"
  int record_bytes = 0;
};

Layout Read(const rt::FileDecl& d) {
  Layout out;
  for (const auto& f : d.fields) {
    if (f.type == rt::FieldType::kMemo)
      out.memos.push_back(f.column + " " + std::to_string(f.size));
    else
      out.fields.push_back(f.column + " " + TypeText(f));
    out.record_bytes += Width(f);
  }
  for (const auto& k : d.keys) {
    std::string parts;
    for (const auto& p : k.parts) {
      if (!parts.empty()) parts += ",";
      parts += (p.descending ? "-" : "") + d.fields[static_cast<std::size_t>(p.field)].column;
    }
    char kind = k.primary ? 'P' : k.unique ? 'U' : 'D';
    out.keys.push_back(k.name + "|" + k.description + "|" + parts + "|" + kind + "|" +
                       std::to_string(static_cast<int>(k.auto_number)));
  }
  return out;
}

// Reports the first entry where two lists part, rather than both lists whole.
void ExpectSameList(const std::vector<std::string>& got, const std::vector<std::string>& want,
                    const char* what) {
  for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
    if (got[i] != want[i]) {
      ADD_FAILURE() << what << " " << i + 1 << ": \"" << got[i] << "\", expected \"" << want[i]
                    << "\"";
      return;
    }
  EXPECT_EQ(got.size(), want.size()) << what << " count";
}

void ExpectSameLayout(const Layout& got, const Layout& want) {
  ExpectSameList(got.fields, want.fields, "field");
  ExpectSameList(got.memos, want.memos, "memo");
  ExpectSameList(got.keys, want.keys, "key");
  EXPECT_EQ(got.record_bytes, want.record_bytes);
}

Layout Read(const ExpectedFile& e) {
  Layout out{e.fields, e.memos, {}, e.record_bytes};
  for (const auto& k : e.keys)
    out.keys.push_back(std::string(k.name) + "|" + k.description + "|" + k.components + "|" +
                       k.kind + "|" + std::to_string(k.auto_number));
  return out;
}

}  // namespace

TEST(Dictionary, ListsTheFilesInDeclarationOrderInTwoGroups) {
  const std::vector<std::string> first = {"Ventas",        "Reporte",
                                          "Temas",         "AgendaRecordatoria",
                                          "Notas",         "RubrosComerciales",
                                          "Usuarios",      "Proveedores",
                                          "CategIVA",      "MediosFinancieros",
                                          "Compras",       "RubrosAgenda",
                                          "Localidades",   "Provincias",
                                          "Agenda",        "Clientes",
                                          "Configuracion", "ClasificadorCliente",
                                          "LogSistema"};
  const std::vector<std::string> second = {"Copia_Ventas",     "Copia_MediosFinancieros",
                                           "Copia_Compras",    "exp::SaveDet",
                                           "exp::SaveC",       "LogFileKV",
                                           "TiposDocumento",   "OneRecord",
                                           "TemporalListados", "CondicionesPago"};
  std::vector<std::string> got[2];
  for (const auto& f : DataFiles()) {
    ASSERT_TRUE(f.group == 1 || f.group == 2) << f.decl->label;
    got[f.group - 1].push_back(f.decl->label);
  }
  EXPECT_EQ(got[0], first);
  EXPECT_EQ(got[1], second);
  EXPECT_EQ(FindDataFile("copia_ventas")->copy_of, &VentasDecl());
  EXPECT_EQ(FindDataFile("Ventas")->copy_of, nullptr);
  EXPECT_EQ(FindDataFile("Facturas"), nullptr);
}

TEST(Dictionary, EveryFileMatchesItsLayout) {
  ASSERT_EQ(Expected().size(), 26u);
  for (const auto& e : Expected()) {
    SCOPED_TRACE(e.label);
    const DataFileEntry* entry = FindDataFile(e.label);
    ASSERT_NE(entry, nullptr);
    const rt::FileDecl& d = *entry->decl;
    EXPECT_EQ(d.label, e.label);
    EXPECT_EQ(d.prefix, e.prefix);
    EXPECT_EQ(d.disk_name, e.disk_name);
    EXPECT_EQ(d.driver, e.driver);
    EXPECT_EQ(d.owner, d.label == "Configuracion" ? "tirsu7391" : "");
    ExpectSameLayout(Read(d), Read(e));
    for (const auto& f : d.fields) {
      EXPECT_EQ(f.label, std::string(e.prefix) + ":" + f.column);
      EXPECT_EQ(f.elements, 1) << f.label;  // no data file has arrays
    }
    for (const auto& k : d.keys) {
      EXPECT_EQ(k.label, std::string(e.prefix) + ":" + k.name);
      // Text components compare case-free in every key but the voucher type's print order.
      EXPECT_EQ(k.exact_case, k.label == "VEN:VEN10") << k.label;
    }
  }
}

// A copy reads the disk file of another: same table, columns and keys, under its own prefix.
TEST(Dictionary, CopyFilesReadTheTableOfTheFileTheyCopy) {
  struct Case {
    const char* copy;
    const char* prefix;
    const char* of;
  } cases[] = {{"Copia_Ventas", "C_VEN", "Ventas"},
               {"Copia_Compras", "C_CMP", "Compras"},
               {"Copia_MediosFinancieros", "C_MED", "MediosFinancieros"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    const DataFileEntry* copy = FindDataFile(c.copy);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->copy_of, FindDataFile(c.of)->decl);
    const rt::FileDecl &d = *copy->decl, &of = *copy->copy_of;
    EXPECT_EQ(d.prefix, c.prefix);
    EXPECT_EQ(d.disk_name, of.disk_name);
    EXPECT_EQ(d.record_size, of.record_size);
    ExpectSameLayout(Read(d), Read(of));
    EXPECT_EQ(d.fields.front().label, std::string(c.prefix) + ":" + of.fields.front().column);
    EXPECT_EQ(d.keys.front().label, std::string(c.prefix) + ":" + of.keys.front().name);
    rt::TableSpec sa = rt::TableSpecOf(d), sb = rt::TableSpecOf(of);
    EXPECT_EQ(sa.name, sb.name);
    ASSERT_EQ(sa.columns.size(), sb.columns.size());
    for (std::size_t i = 0; i < sa.columns.size(); ++i)
      EXPECT_EQ(sa.columns[i].name, sb.columns[i].name);
  }
}

TEST(Dictionary, StoredNamesAndDecimalShapes) {
  struct Case {
    const char* label;
    const char* stored;
  } cases[] = {{"CategIVA", "CatIVA.DAT"},     {"Ventas", "Ventas.DAT"},
               {"Copia_Ventas", "Ventas.DAT"}, {"RubrosComerciales", "RubComer.Dat"},
               {"Reporte", "C:\\Reporte.dat"}, {"Configuracion", "config.dat"},
               {"OneRecord", "one.tmp"},       {"TiposDocumento", "TiposDocumento.dat"}};
  for (const auto& c : cases) EXPECT_EQ(StoredName(*FindDataFile(c.label)->decl), c.stored);

  const rt::FileDecl& ven = VentasDecl();
  const auto& total = ven.fields[static_cast<std::size_t>(ven.FieldIndex("VEN:MontoTotal"))];
  const auto& rate = ven.fields[static_cast<std::size_t>(ven.FieldIndex("VEN:Alicuota1"))];
  EXPECT_EQ(DecimalTypeOf(total), (core::DecimalType{13, 2}));
  EXPECT_EQ(DecimalTypeOf(rate), (core::DecimalType{5, 2}));
  // The largest amount a voucher can hold, and one more cent that does not fit.
  EXPECT_TRUE(core::Decimal::Parse("99999999999.99")->Fits(DecimalTypeOf(total)));
  EXPECT_FALSE(core::Decimal::Parse("100000000000.00")->Fits(DecimalTypeOf(total)));
}

}  // namespace merix::dictionary
