// The customer, supplier and reference files: customers, suppliers, localities by postcode,
// provinces, VAT categories, commercial categories, identity-document types, customer
// classifiers and payment terms.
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

// RubrosComerciales (RCM, "RubComer.Dat"): commercial categories of customers.
struct RubrosComercialesRecord {
  std::uint16_t Cod_RubComercial = 0;
  core::FixedString<80> Descripcion;
  std::uint8_t Inactivo = 0;
  std::string Notas;  // memo, 1000 bytes
};

// Proveedores (PRO, "Proveed"): suppliers.
struct ProveedoresRecord {
  std::uint16_t Cod_Proveedor = 0;
  core::FixedString<60> Nombre_Proveedor;
  core::FixedString<60> Domicilio_Proveedor;
  std::uint32_t COD_POSTAL = 0;
  core::FixedString<20> Telefono1_Proveedor;
  core::FixedString<20> TELEFONO2_PROVEEDOR;
  core::FixedString<20> TELEFONO3_PROVEEDOR;
  std::int16_t COD_IVA = 0;
  core::FixedString<60> NOMBRECONTACTO_PROVEEDOR;
  double CUIT_PROVEEDOR = 0;
  core::FixedString<60> EMAIL_PROVEEDOR;
  std::uint8_t NOENVIAEMAILS = 0;
  std::uint8_t Inactivo = 0;
  core::StoredDecimal<7, 2> MONTOSALDOCC;
  core::StoredDecimal<7, 2> MONTOSALDOCCMEDIO;
  core::FixedString<20> NROCUENTA;
  std::uint8_t EXCLUYEIVACOMPRAS = 0;
  std::uint8_t CLIENTE_PROVEEDOR = 0;
  std::uint16_t COD_REDESPACHO = 0;
  std::uint8_t Transportista = 0;
  std::uint8_t OMITECONTROLDUPLICADOS = 0;
  core::FixedString<150> WEB_PROVEEDOR;
  core::FixedString<80> CUENTA_BANCARIA;
  core::FixedString<30> NRO_CBU;
  core::StoredDecimal<7, 2> AUX_MONTO;
  std::uint16_t COD_MEDIO = 0;
  std::int16_t IDTIPODOC = 0;
  std::string Notas;  // memo, 1000 bytes
};

// CategIVA (IVA, "CatIVA"): VAT categories with their rates and voucher letter.
struct CategIVARecord {
  std::int16_t Cod_Iva = 0;
  core::FixedString<30> Descripcion;
  core::StoredDecimal<3, 2> Alicuota1;
  core::StoredDecimal<3, 2> ALICUOTA2;
  std::uint8_t DiscriminaIVA = 0;
  core::FixedString<1> LETRACOMPROBANTE;
  core::FixedString<1> LETRACONTROLADORFISCAL;
  std::uint8_t MONOTRIBUTO = 0;
  std::uint8_t RESPONSABLEINSCRIPTO = 0;
  std::uint8_t SoloArticulos = 0;
  std::uint8_t IVAEXENTO = 0;
  std::string Notas;  // memo, 1000 bytes
};

// Localidades (LOC, "Locali"): localities by postcode, which the user enters.
struct LocalidadesRecord {
  std::uint32_t Cod_Postal = 0;
  core::FixedString<50> NombreLocalidad;
  core::FixedString<2> COD_PROVINCIA;
  std::uint32_t POBLACION = 0;
};

// Provincias (PRV, "Provin"): provinces.
struct ProvinciasRecord {
  std::int16_t Cod_Provincia = 0;
  core::FixedString<30> Provincia;
};

// Clientes (CLI, "Clientes"): customers.
struct ClientesRecord {
  std::uint16_t Cod_Cliente = 0;
  core::FixedString<40> Nombre_Cliente;
  core::FixedString<40> Domicilio_Cliente;
  std::uint32_t COD_POSTAL = 0;
  core::FixedString<20> Telefono1_Cliente;
  core::FixedString<20> TELEFONO2_CLIENTE;
  core::FixedString<20> TELEFONO3_CLIENTE;
  core::FixedString<20> CELULAR_1;
  core::FixedString<40> CONTACTO_CELULAR_1;
  core::FixedString<20> CELULAR_2;
  core::FixedString<40> CONTACTO_CELULAR_2;
  core::FixedString<20> CELULAR_3;
  core::FixedString<40> CONTACTO_CELULAR_3;
  core::FixedString<60> EMAIL_CLIENTE;
  std::int16_t COD_IVA = 0;
  double CUIT_CLIENTE = 0;
  std::uint8_t Inactivo = 0;
  core::StoredDecimal<7, 2> MONTOSALDOCC;
  core::StoredDecimal<7, 2> MONTOSALDOCCPEDIDOS;
  core::StoredDecimal<7, 2> MONTOSALDOCCCPTES;
  core::StoredDecimal<7, 2> MONTOSALDOCCMEDIO;
  std::uint8_t MOROSO = 0;
  std::uint16_t COD_LISTA = 0;
  std::uint16_t COD_CONDICIONESPAGO = 0;
  std::uint16_t COD_ZONA = 0;
  std::uint16_t COD_VENDEDOR = 0;
  std::uint16_t COD_PROVEEDOR = 0;
  std::uint8_t CLIENTE_PROVEEDOR = 0;
  std::uint16_t COD_CLASIFICADOR = 0;
  std::uint16_t COD_RUBCOMERCIAL = 0;
  std::uint8_t CATEGORIA_CLIENTE = 0;
  std::uint8_t NOENVIAEMAILS = 0;
  std::uint16_t ORDENLOCALIDADZONA = 0;
  core::StoredDecimal<7, 2> MONTOLIMITECREDITO;
  DayNumber FECHA_UVTA = 0;
  core::StoredDecimal<4, 2> DCTOPREDETERMINADO_1;
  core::StoredDecimal<4, 2> DCTOPREDETERMINADO_2;
  core::StoredDecimal<4, 2> DCTOPREDETERMINADO_3;
  core::FixedString<200> ORDENAMIENTO;
  std::uint16_t COD_DIRECCIONENTREGA = 0;
  core::FixedString<255> ARCHIVOLISTA;
  core::FixedString<255> ARCHIVOAUXILIAR;
  std::uint16_t CANTIDAD_PEDIDOS_ABIERTO = 0;
  std::uint16_t CANTIDAD_PEDIDOS_PENDIENTE = 0;
  std::uint16_t DIAS_DEUDA = 0;
  std::uint16_t DIAS_PROMEDIO = 0;
  core::StoredDecimal<7, 2> MONTO_DEUDA;
  core::StoredDecimal<7, 2> MONTO_PROMEDIO;
  core::FixedString<1> SIGNO;
  core::StoredDecimal<7, 2> AUX_MONTO;
  std::int32_t AUX_CANTUNIDADES = 0;
  core::StoredDecimal<4, 2> AUX_PORC;
  std::uint8_t AUX_SELECCIONEMAIL = 0;
  std::uint8_t NUEVO = 0;
  std::int16_t IDTIPODOC = 0;
  std::string Notas;             // memo, 1000 bytes
  std::string NotasFacturacion;  // memo, 1000 bytes
};

// ClasificadorCliente (CLC, "ClasiCli.dat"): customer classifiers.
struct ClasificadorClienteRecord {
  std::uint16_t COD_CLASIFICADOR = 0;
  core::FixedString<50> DESCRIPCION;
  core::StoredDecimal<7, 2> AUX_MONTO;
  core::StoredDecimal<4, 2> AUX_PORC;
  std::string Notas;  // memo, 1000 bytes
};

// TiposDocumento (TDO, "TiposDocumento.dat"): the tax authority's identity-document types.
struct TiposDocumentoRecord {
  std::int16_t IdTipoDoc = 0;
  core::FixedString<250> Desc;
  core::FixedString<11> FchDesde;
  core::FixedString<11> FchHasta;
};

// CondicionesPago (CON, "ConPago"): payment terms.
struct CondicionesPagoRecord {
  std::uint16_t COD_CONDICIONESPAGO = 0;
  core::FixedString<120> DESCRIPCION;
  core::FixedString<80> PRIMERRENGLON;
  core::FixedString<80> SEGUNDORENGLON;
  core::FixedString<80> TERCERRENGLON;
  core::StoredDecimal<3, 2> PORCENTAJEDESCUENTO;
  core::StoredDecimal<3, 2> PORCENTAJERECARGO;
  core::StoredDecimal<4, 2> FACTORDIFERENCIA;
  std::uint16_t DIASVENCIMIENTO = 0;
  std::uint8_t CONTADO = 0;
  std::uint8_t PAGOCONTRAENTREGA = 0;
  std::uint8_t INACTIVO = 0;
  std::string Notas;  // memo, 1000 bytes
};

const rt::FileDeclOf<RubrosComercialesRecord>& RubrosComercialesDecl();
const rt::FileDeclOf<ProveedoresRecord>& ProveedoresDecl();
const rt::FileDeclOf<CategIVARecord>& CategIVADecl();
const rt::FileDeclOf<LocalidadesRecord>& LocalidadesDecl();
const rt::FileDeclOf<ProvinciasRecord>& ProvinciasDecl();
const rt::FileDeclOf<ClientesRecord>& ClientesDecl();
const rt::FileDeclOf<ClasificadorClienteRecord>& ClasificadorClienteDecl();
const rt::FileDeclOf<TiposDocumentoRecord>& TiposDocumentoDecl();
const rt::FileDeclOf<CondicionesPagoRecord>& CondicionesPagoDecl();

}  // namespace merix::dictionary
