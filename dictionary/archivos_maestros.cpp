/*
 * Declares nine master files, pairing a private builder for each record struct with a public
 * accessor that keeps the result in a static local. A builder turns its label, prefix and a fixed
 * disk name into a chain of field, memo and key calls ending in Build. The files refer to one
 * another by code: customers and suppliers hold postcodes, VAT categories and document types whose
 * records are declared here too, but these chains state no such link, so matching the codes is
 * left to the code that uses the files. Secondary keys all allow duplicates, so a name or
 * description never identifies a record by itself.
 */
#include "dictionary/archivos_maestros.h"

#include <utility>

namespace merix::dictionary {
namespace {

// Label and prefix come by value so that they can be moved into the declaration; the accessor's
// string literals become temporaries that nobody else needs.
rt::FileDeclOf<RubrosComercialesRecord> BuildRubrosComerciales(std::string label,
                                                               std::string prefix) {
  using R = RubrosComercialesRecord;
  // Made while prefix still holds its text, since the return statement moves it out. The names of
  // fields and keys go through n, but key components such as "Cod_RubComercial" are bare labels.
  const FieldNames n{prefix};
  // The disk name already has an extension, so StoredName leaves "RubComer.Dat" as it is, while
  // "Proveed" in the next builder becomes "Proveed.DAT". A different name here would point the
  // program at another disk file.
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "RubComer.Dat")
      .Field(n("Cod_RubComercial"), &R::Cod_RubComercial)
      .Field(n("Descripcion"), &R::Descripcion)
      .Field(n("Inactivo"), &R::Inactivo)
      .Memo(n("Notas"), &R::Notas, 1000)
      .Key(n("RCM01"), "Codigo", {"Cod_RubComercial"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("RCM02"), "Descripcion", {"Descripcion"}, rt::kDuplicates)
      .Build();
}

rt::FileDeclOf<ProveedoresRecord> BuildProveedores(std::string label, std::string prefix) {
  using R = ProveedoresRecord;
  const FieldNames n{prefix};
  // Decimal is given no size because the member's type carries it: StoredDecimal<7, 2> is 7 bytes
  // of packed decimal, 13 digits with 2 after the point, so a balance reaches 99999999999.99. Key
  // labels skip PRO07, so the number in a label is not its position: PRO08 is the seventh key and
  // PRO09 the eighth.
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "Proveed")
      .Field(n("Cod_Proveedor"), &R::Cod_Proveedor)
      .Field(n("Nombre_Proveedor"), &R::Nombre_Proveedor)
      .Field(n("Domicilio_Proveedor"), &R::Domicilio_Proveedor)
      .Field(n("COD_POSTAL"), &R::COD_POSTAL)
      .Field(n("Telefono1_Proveedor"), &R::Telefono1_Proveedor)
      .Field(n("TELEFONO2_PROVEEDOR"), &R::TELEFONO2_PROVEEDOR)
      .Field(n("TELEFONO3_PROVEEDOR"), &R::TELEFONO3_PROVEEDOR)
      .Field(n("COD_IVA"), &R::COD_IVA)
      .Field(n("NOMBRECONTACTO_PROVEEDOR"), &R::NOMBRECONTACTO_PROVEEDOR)
      .Field(n("CUIT_PROVEEDOR"), &R::CUIT_PROVEEDOR)
      .Field(n("EMAIL_PROVEEDOR"), &R::EMAIL_PROVEEDOR)
      .Field(n("NOENVIAEMAILS"), &R::NOENVIAEMAILS)
      .Field(n("Inactivo"), &R::Inactivo)
      .Decimal(n("MONTOSALDOCC"), &R::MONTOSALDOCC)
      .Decimal(n("MONTOSALDOCCMEDIO"), &R::MONTOSALDOCCMEDIO)
      .Field(n("NROCUENTA"), &R::NROCUENTA)
      .Field(n("EXCLUYEIVACOMPRAS"), &R::EXCLUYEIVACOMPRAS)
      .Field(n("CLIENTE_PROVEEDOR"), &R::CLIENTE_PROVEEDOR)
      .Field(n("COD_REDESPACHO"), &R::COD_REDESPACHO)
      .Field(n("Transportista"), &R::Transportista)
      .Field(n("OMITECONTROLDUPLICADOS"), &R::OMITECONTROLDUPLICADOS)
      .Field(n("WEB_PROVEEDOR"), &R::WEB_PROVEEDOR)
      .Field(n("CUENTA_BANCARIA"), &R::CUENTA_BANCARIA)
      .Field(n("NRO_CBU"), &R::NRO_CBU)
      .Decimal(n("AUX_MONTO"), &R::AUX_MONTO)
      .Field(n("COD_MEDIO"), &R::COD_MEDIO)
      .Field(n("IDTIPODOC"), &R::IDTIPODOC)
      .Memo(n("Notas"), &R::Notas, 1000)
      .Key(n("PRO01"), "Codigo Interno", {"Cod_Proveedor"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("PRO02"), "Nombre", {"Nombre_Proveedor"}, rt::kDuplicates)
      .Key(n("PRO03"), "Codigo Postal", {"COD_POSTAL"}, rt::kDuplicates)
      .Key(n("PRO04"), "Categoria de IVA", {"COD_IVA"}, rt::kDuplicates)
      .Key(n("PRO05"), "Nombre y Cuenta", {"Nombre_Proveedor"}, rt::kDuplicates)
      .Key(n("PRO06"), "IdTipoDoc", {"IDTIPODOC"}, rt::kDuplicates)
      .Key(n("PRO08"), "Redespacho", {"COD_REDESPACHO"}, rt::kDuplicates)
      .Key(n("PRO09"), "Medio", {"COD_MEDIO"}, rt::kDuplicates)
      .Build();
}

// The code this file numbers is a signed 16-bit value, at most 32767, and COD_IVA in customers and
// suppliers has the same type. Widening it means changing the three structs together.
rt::FileDeclOf<CategIVARecord> BuildCategIVA(std::string label, std::string prefix) {
  using R = CategIVARecord;
  const FieldNames n{prefix};
  // The rates are StoredDecimal<3, 2>, 5 digits with 2 after the point, so 21% fits as 21.00 and
  // the ceiling is 999.99. The description of IVA02 holds an accented letter, so saving this
  // source in another encoding changes the bytes of that text.
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "CatIVA")
      .Field(n("Cod_Iva"), &R::Cod_Iva)
      .Field(n("Descripcion"), &R::Descripcion)
      .Decimal(n("Alicuota1"), &R::Alicuota1)
      .Decimal(n("ALICUOTA2"), &R::ALICUOTA2)
      .Field(n("DiscriminaIVA"), &R::DiscriminaIVA)
      .Field(n("LETRACOMPROBANTE"), &R::LETRACOMPROBANTE)
      .Field(n("LETRACONTROLADORFISCAL"), &R::LETRACONTROLADORFISCAL)
      .Field(n("MONOTRIBUTO"), &R::MONOTRIBUTO)
      .Field(n("RESPONSABLEINSCRIPTO"), &R::RESPONSABLEINSCRIPTO)
      .Field(n("SoloArticulos"), &R::SoloArticulos)
      .Field(n("IVAEXENTO"), &R::IVAEXENTO)
      .Memo(n("Notas"), &R::Notas, 1000)
      .Key(n("IVA01"), "Codigo", {"Cod_Iva"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("IVA02"), "Descripcion de Categoría de IVA", {"Descripcion"}, rt::kDuplicates)
      .Build();
}

rt::FileDeclOf<LocalidadesRecord> BuildLocalidades(std::string label, std::string prefix) {
  using R = LocalidadesRecord;
  const FieldNames n{prefix};
  // LOC01 has no AutoNumber, because the postcode is itself the key and is typed in: the caller
  // must set Cod_Postal before adding, and a postcode already on file cannot be added again.
  // COD_PROVINCIA is two characters of text, while Cod_Provincia in Provincias is a 16-bit number,
  // so code that matches them has to convert.
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "Locali")
      .Field(n("Cod_Postal"), &R::Cod_Postal)
      .Field(n("NombreLocalidad"), &R::NombreLocalidad)
      .Field(n("COD_PROVINCIA"), &R::COD_PROVINCIA)
      .Field(n("POBLACION"), &R::POBLACION)
      .Key(n("LOC01"), "Codigo postal", {"Cod_Postal"}, rt::kPrimary)
      .Key(n("LOC02"), "Provincia", {"COD_PROVINCIA"}, rt::kDuplicates)
      .Key(n("LOC03"), "Nombre de Localidad", {"NombreLocalidad"}, rt::kDuplicates)
      .Build();
}

rt::FileDeclOf<ProvinciasRecord> BuildProvincias(std::string label, std::string prefix) {
  using R = ProvinciasRecord;
  const FieldNames n{prefix};
  // Unlike the postcode of a locality, this code is numbered automatically, so a new province
  // needs just its name from the user.
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "Provin")
      .Field(n("Cod_Provincia"), &R::Cod_Provincia)
      .Field(n("Provincia"), &R::Provincia)
      .Key(n("PRV01"), "Cód. de Provincia", {"Cod_Provincia"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("PRV02"), "Nombre de Provincia", {"Provincia"}, rt::kDuplicates)
      .Build();
}

// The largest record of the group. Besides the customer's own details it stores balances, order
// counts and AUX_ working values, so those are saved with the customer and are shared by whoever
// reads the record.
rt::FileDeclOf<ClientesRecord> BuildClientes(std::string label, std::string prefix) {
  using R = ClientesRecord;
  const FieldNames n{prefix};
  // CLI14 compares COD_ZONA, then COD_POSTAL, then ORDENLOCALIDADZONA: zone 2, postcode 1400,
  // order 1 comes after zone 2, postcode 1000, order 9, because the postcode decides first. In
  // CLI12 the minus is a sign on the component and not part of the label, as the field is declared
  // plain AUX_MONTO. Because that field is keyed, writing a new amount to a saved customer also
  // moves its entry in CLI12. CUIT_CLIENTE is a double since its 11 digits exceed 32 bits; a
  // double holds such whole numbers exactly, so equal numbers meet in CLI16.
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "Clientes")
      .Field(n("Cod_Cliente"), &R::Cod_Cliente)
      .Field(n("Nombre_Cliente"), &R::Nombre_Cliente)
      .Field(n("Domicilio_Cliente"), &R::Domicilio_Cliente)
      .Field(n("COD_POSTAL"), &R::COD_POSTAL)
      .Field(n("Telefono1_Cliente"), &R::Telefono1_Cliente)
      .Field(n("TELEFONO2_CLIENTE"), &R::TELEFONO2_CLIENTE)
      .Field(n("TELEFONO3_CLIENTE"), &R::TELEFONO3_CLIENTE)
      .Field(n("CELULAR_1"), &R::CELULAR_1)
      .Field(n("CONTACTO_CELULAR_1"), &R::CONTACTO_CELULAR_1)
      .Field(n("CELULAR_2"), &R::CELULAR_2)
      .Field(n("CONTACTO_CELULAR_2"), &R::CONTACTO_CELULAR_2)
      .Field(n("CELULAR_3"), &R::CELULAR_3)
      .Field(n("CONTACTO_CELULAR_3"), &R::CONTACTO_CELULAR_3)
      .Field(n("EMAIL_CLIENTE"), &R::EMAIL_CLIENTE)
      .Field(n("COD_IVA"), &R::COD_IVA)
      .Field(n("CUIT_CLIENTE"), &R::CUIT_CLIENTE)
      .Field(n("Inactivo"), &R::Inactivo)
      .Decimal(n("MONTOSALDOCC"), &R::MONTOSALDOCC)
      .Decimal(n("MONTOSALDOCCPEDIDOS"), &R::MONTOSALDOCCPEDIDOS)
      .Decimal(n("MONTOSALDOCCCPTES"), &R::MONTOSALDOCCCPTES)
      .Decimal(n("MONTOSALDOCCMEDIO"), &R::MONTOSALDOCCMEDIO)
      .Field(n("MOROSO"), &R::MOROSO)
      .Field(n("COD_LISTA"), &R::COD_LISTA)
      .Field(n("COD_CONDICIONESPAGO"), &R::COD_CONDICIONESPAGO)
      .Field(n("COD_ZONA"), &R::COD_ZONA)
      .Field(n("COD_VENDEDOR"), &R::COD_VENDEDOR)
      .Field(n("COD_PROVEEDOR"), &R::COD_PROVEEDOR)
      .Field(n("CLIENTE_PROVEEDOR"), &R::CLIENTE_PROVEEDOR)
      .Field(n("COD_CLASIFICADOR"), &R::COD_CLASIFICADOR)
      .Field(n("COD_RUBCOMERCIAL"), &R::COD_RUBCOMERCIAL)
      .Field(n("CATEGORIA_CLIENTE"), &R::CATEGORIA_CLIENTE)
      .Field(n("NOENVIAEMAILS"), &R::NOENVIAEMAILS)
      .Field(n("ORDENLOCALIDADZONA"), &R::ORDENLOCALIDADZONA)
      .Decimal(n("MONTOLIMITECREDITO"), &R::MONTOLIMITECREDITO)
      .Date(n("FECHA_UVTA"), &R::FECHA_UVTA)
      .Decimal(n("DCTOPREDETERMINADO_1"), &R::DCTOPREDETERMINADO_1)
      .Decimal(n("DCTOPREDETERMINADO_2"), &R::DCTOPREDETERMINADO_2)
      .Decimal(n("DCTOPREDETERMINADO_3"), &R::DCTOPREDETERMINADO_3)
      .Field(n("ORDENAMIENTO"), &R::ORDENAMIENTO)
      .Field(n("COD_DIRECCIONENTREGA"), &R::COD_DIRECCIONENTREGA)
      .Field(n("ARCHIVOLISTA"), &R::ARCHIVOLISTA)
      .Field(n("ARCHIVOAUXILIAR"), &R::ARCHIVOAUXILIAR)
      .Field(n("CANTIDAD_PEDIDOS_ABIERTO"), &R::CANTIDAD_PEDIDOS_ABIERTO)
      .Field(n("CANTIDAD_PEDIDOS_PENDIENTE"), &R::CANTIDAD_PEDIDOS_PENDIENTE)
      .Field(n("DIAS_DEUDA"), &R::DIAS_DEUDA)
      .Field(n("DIAS_PROMEDIO"), &R::DIAS_PROMEDIO)
      .Decimal(n("MONTO_DEUDA"), &R::MONTO_DEUDA)
      .Decimal(n("MONTO_PROMEDIO"), &R::MONTO_PROMEDIO)
      .Field(n("SIGNO"), &R::SIGNO)
      .Decimal(n("AUX_MONTO"), &R::AUX_MONTO)
      .Field(n("AUX_CANTUNIDADES"), &R::AUX_CANTUNIDADES)
      .Decimal(n("AUX_PORC"), &R::AUX_PORC)
      .Field(n("AUX_SELECCIONEMAIL"), &R::AUX_SELECCIONEMAIL)
      .Field(n("NUEVO"), &R::NUEVO)
      .Field(n("IDTIPODOC"), &R::IDTIPODOC)
      .Memo(n("Notas"), &R::Notas, 1000)
      .Memo(n("NotasFacturacion"), &R::NotasFacturacion, 1000)
      .Key(n("CLI01"), "Codigo de Cliente", {"Cod_Cliente"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("CLI02"), "Nombre del Cliente", {"Nombre_Cliente"}, rt::kDuplicates)
      .Key(n("CLI03"), "Codigo Postal", {"COD_POSTAL"}, rt::kDuplicates)
      .Key(n("CLI04"), "Condicion de IVA", {"COD_IVA"}, rt::kDuplicates)
      .Key(n("CLI05"), "Listas de Precios", {"COD_LISTA"}, rt::kDuplicates)
      .Key(n("CLI06"), "Cond. de Pago", {"COD_CONDICIONESPAGO"}, rt::kDuplicates)
      .Key(n("CLI07"), "Zona", {"COD_ZONA"}, rt::kDuplicates)
      .Key(n("CLI08"), "Vendedor", {"COD_VENDEDOR"}, rt::kDuplicates)
      .Key(n("CLI09"), "Vendedor, Localidad y Nombre", {"COD_POSTAL", "Nombre_Cliente"},
           rt::kDuplicates)
      .Key(n("CLI10"), "Proveedor", {"COD_PROVEEDOR"}, rt::kDuplicates)
      .Key(n("CLI11"), "Clasificador", {"COD_CLASIFICADOR"}, rt::kDuplicates)
      .Key(n("CLI12"), "Orden Ranking", {"-AUX_MONTO"}, rt::kDuplicates)
      .Key(n("CLI13"), "Rubro Comercial", {"COD_RUBCOMERCIAL"}, rt::kDuplicates)
      .Key(n("CLI14"), "Orden Zona", {"COD_ZONA", "COD_POSTAL", "ORDENLOCALIDADZONA"},
           rt::kDuplicates)
      .Key(n("CLI15"), "Ordenamiento", {"ORDENAMIENTO"}, rt::kDuplicates)
      .Key(n("CLI16"), "Nro.CUIT", {"CUIT_CLIENTE"}, rt::kDuplicates)
      .Key(n("CLI17"), "IdTipoDoc", {"IDTIPODOC"}, rt::kDuplicates)
      .Build();
}

rt::FileDeclOf<ClasificadorClienteRecord> BuildClasificadorCliente(std::string label,
                                                                   std::string prefix) {
  using R = ClasificadorClienteRecord;
  const FieldNames n{prefix};
  // AUX_MONTO is keyed here with the same signed component as in Clientes, so classifiers can be
  // walked by amount just as customers can. CLC12 is the third key in spite of its number.
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "ClasiCli.dat")
      .Field(n("COD_CLASIFICADOR"), &R::COD_CLASIFICADOR)
      .Field(n("DESCRIPCION"), &R::DESCRIPCION)
      .Decimal(n("AUX_MONTO"), &R::AUX_MONTO)
      .Decimal(n("AUX_PORC"), &R::AUX_PORC)
      .Memo(n("Notas"), &R::Notas, 1000)
      .Key(n("CLC01"), "Codigo", {"COD_CLASIFICADOR"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("CLC02"), "Descripcion", {"DESCRIPCION"}, rt::kDuplicates)
      .Key(n("CLC12"), "Aux_Monto", {"-AUX_MONTO"}, rt::kDuplicates)
      .Build();
}

rt::FileDeclOf<TiposDocumentoRecord> BuildTiposDocumento(std::string label, std::string prefix) {
  using R = TiposDocumentoRecord;
  const FieldNames n{prefix};
  // The codes are assigned by the tax authority, so TDO01 must not number them itself; the caller
  // supplies IdTipoDoc. FchDesde and FchHasta are declared as plain text fields of 11 characters,
  // not through Date, so they have to be parsed before any comparison with a DayNumber.
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "TiposDocumento.dat")
      .Field(n("IdTipoDoc"), &R::IdTipoDoc)
      .Field(n("Desc"), &R::Desc)
      .Field(n("FchDesde"), &R::FchDesde)
      .Field(n("FchHasta"), &R::FchHasta)
      .Key(n("TDO01"), "PorId", {"IdTipoDoc"}, rt::kPrimary)
      .Key(n("TDO02"), "PorDescripcion", {"Desc"}, rt::kDuplicates)
      .Build();
}

rt::FileDeclOf<CondicionesPagoRecord> BuildCondicionesPago(std::string label, std::string prefix) {
  using R = CondicionesPagoRecord;
  const FieldNames n{prefix};
  // The two percentages hold 5 digits and reach 999.99, while FACTORDIFERENCIA, one byte longer,
  // holds 7 and reaches 99999.99. CON01 numbers a 16-bit code, and COD_CONDICIONESPAGO in Clientes
  // has the same width.
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "ConPago")
      .Field(n("COD_CONDICIONESPAGO"), &R::COD_CONDICIONESPAGO)
      .Field(n("DESCRIPCION"), &R::DESCRIPCION)
      .Field(n("PRIMERRENGLON"), &R::PRIMERRENGLON)
      .Field(n("SEGUNDORENGLON"), &R::SEGUNDORENGLON)
      .Field(n("TERCERRENGLON"), &R::TERCERRENGLON)
      .Decimal(n("PORCENTAJEDESCUENTO"), &R::PORCENTAJEDESCUENTO)
      .Decimal(n("PORCENTAJERECARGO"), &R::PORCENTAJERECARGO)
      .Decimal(n("FACTORDIFERENCIA"), &R::FACTORDIFERENCIA)
      .Field(n("DIASVENCIMIENTO"), &R::DIASVENCIMIENTO)
      .Field(n("CONTADO"), &R::CONTADO)
      .Field(n("PAGOCONTRAENTREGA"), &R::PAGOCONTRAENTREGA)
      .Field(n("INACTIVO"), &R::INACTIVO)
      .Memo(n("Notas"), &R::Notas, 1000)
      .Key(n("CON01"), "Codigo", {"COD_CONDICIONESPAGO"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("CON02"), "Descripcion", {"DESCRIPCION"}, rt::kDuplicates)
      .Build();
}

}  // namespace

const rt::FileDeclOf<RubrosComercialesRecord>& RubrosComercialesDecl() {
  // If the builder throws, the static stays uninitialised and the next call tries again.
  static const rt::FileDeclOf<RubrosComercialesRecord> decl =
      BuildRubrosComerciales("RubrosComerciales", "RCM");
  return decl;
}

const rt::FileDeclOf<ProveedoresRecord>& ProveedoresDecl() {
  static const rt::FileDeclOf<ProveedoresRecord> decl = BuildProveedores("Proveedores", "PRO");
  return decl;
}

const rt::FileDeclOf<CategIVARecord>& CategIVADecl() {
  static const rt::FileDeclOf<CategIVARecord> decl = BuildCategIVA("CategIVA", "IVA");
  return decl;
}

const rt::FileDeclOf<LocalidadesRecord>& LocalidadesDecl() {
  static const rt::FileDeclOf<LocalidadesRecord> decl = BuildLocalidades("Localidades", "LOC");
  return decl;
}

const rt::FileDeclOf<ProvinciasRecord>& ProvinciasDecl() {
  static const rt::FileDeclOf<ProvinciasRecord> decl = BuildProvincias("Provincias", "PRV");
  return decl;
}

const rt::FileDeclOf<ClientesRecord>& ClientesDecl() {
  // Building on first use also lets a static object in another source file call this during
  // start-up, whatever order the files are initialised in.
  static const rt::FileDeclOf<ClientesRecord> decl = BuildClientes("Clientes", "CLI");
  return decl;
}

const rt::FileDeclOf<ClasificadorClienteRecord>& ClasificadorClienteDecl() {
  static const rt::FileDeclOf<ClasificadorClienteRecord> decl =
      BuildClasificadorCliente("ClasificadorCliente", "CLC");
  return decl;
}

const rt::FileDeclOf<TiposDocumentoRecord>& TiposDocumentoDecl() {
  static const rt::FileDeclOf<TiposDocumentoRecord> decl =
      BuildTiposDocumento("TiposDocumento", "TDO");
  return decl;
}

const rt::FileDeclOf<CondicionesPagoRecord>& CondicionesPagoDecl() {
  static const rt::FileDeclOf<CondicionesPagoRecord> decl =
      BuildCondicionesPago("CondicionesPago", "CON");
  // Callers should bind this to a reference: assigning it to a plain auto variable asks for a
  // copy, whose address differs from the one that lists of files hold.
  return decl;
}

}  // namespace merix::dictionary
