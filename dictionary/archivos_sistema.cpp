/*
 * Describes the system and work files to the data runtime: the disk name, the fields bound to
 * struct members and, for indexed files, the keys. A public accessor runs its builder on the first
 * call with a fixed label and prefix, keeps the result in a function-local static and returns a
 * const reference to it. The builder chains calls on rt::RecordDecl and finishes with Build. Field
 * and key labels are made from the prefix through FieldNames, while the parts of a key name fields
 * without it, so a renamed field has to be changed in both places.
 */
#include "dictionary/archivos_sistema.h"

#include <utility>

namespace merix::dictionary {
namespace {

// The owner password that seals every record of "config.dat": a constant of that file's format.
constexpr const char* kClaveConfiguracion = "tirsu7391";

// The compiler checks &R::COD_REPORTE but not the string "COD_REPORTE" in the key, so a misspelt
// key part still compiles. REP01 is the one key, hence the only declared order is that of the
// automatic number, not that of FECHA and HORA.
rt::FileDeclOf<ReporteRecord> BuildReporte(std::string label, std::string prefix) {
  using R = ReporteRecord;
  // Made before the next statement, which moves prefix away; building it afterwards could leave
  // the labels with an empty prefix.
  const FieldNames n{prefix};
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "C:\\Reporte.dat")
      .Field(n("COD_REPORTE"), &R::COD_REPORTE)
      .Date(n("FECHA"), &R::FECHA)
      .Time(n("HORA"), &R::HORA)
      .Field(n("LINEA"), &R::LINEA)
      .Key(n("REP01"), "Cod. Interno", {"COD_REPORTE"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Build();
}

// Only Cod_Usuario is declared unique: USU02 and USU03 carry kDuplicates, so as far as the keys go
// two accounts may share a name or a login. Cod_Usuario is a 16-bit number, which bounds the
// automatic numbering at 65535. Notas is a std::string with no width in its type, so its limit of
// 1000 is passed here, while the other text fields take theirs from FixedString.
rt::FileDeclOf<UsuariosRecord> BuildUsuarios(std::string label, std::string prefix) {
  using R = UsuariosRecord;
  const FieldNames n{prefix};
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "Usuario")
      .Field(n("Cod_Usuario"), &R::Cod_Usuario)
      .Field(n("Nombre_Usuario"), &R::Nombre_Usuario)
      .Field(n("Login_Usuario"), &R::Login_Usuario)
      .Field(n("PASSWORD_USUARIO"), &R::PASSWORD_USUARIO)
      .Field(n("NIVELACCESO"), &R::NIVELACCESO)
      .Field(n("Inactivo"), &R::Inactivo)
      .Memo(n("Notas"), &R::Notas, 1000)
      .Key(n("USU01"), "Codigo Interno", {"Cod_Usuario"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("USU02"), "Nombre", {"Nombre_Usuario"}, rt::kDuplicates)
      .Key(n("USU03"), "Login", {"Login_Usuario"}, rt::kDuplicates)
      .Build();
}

// IDENTIFICADOR is a single byte, so the automatic number of CFG01 can tell at most 256 records
// apart, 0 to 255.
rt::FileDeclOf<ConfiguracionRecord> BuildConfiguracion(std::string label, std::string prefix) {
  using R = ConfiguracionRecord;
  const FieldNames n{prefix};
  // Owner receives a constexpr pointer, ready before any code runs, so the first call may come
  // from another static's constructor.
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "config.dat")
      .Owner(kClaveConfiguracion)
      .Field(n("IDENTIFICADOR"), &R::IDENTIFICADOR)
      .Field(n("SUFIJONROCPTE"), &R::SUFIJONROCPTE)
      .Field(n("PREFIJONROCPTE"), &R::PREFIJONROCPTE)
      .Field(n("LETRACOMPROBANTE"), &R::LETRACOMPROBANTE)
      .Field(n("CANTIDAD_COPIAS"), &R::CANTIDAD_COPIAS)
      .Field(n("DESCRIPCION"), &R::DESCRIPCION)
      .Field(n("CANTMAXIMALINEAS"), &R::CANTMAXIMALINEAS)
      .Memo(n("TextoAdicional"), &R::TextoAdicional, 1000)
      .Key(n("CFG01"), "Codigo", {"IDENTIFICADOR"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("CFG02"), "Descripción", {"DESCRIPCION"}, rt::kDuplicates)
      .Build();
}

// Dates and times go through Date and Time instead of Field, which marks them as such in the
// declaration. LOG02 puts the date before the time because an index compares its parts from left
// to right: a login at 23:00 on one day sorts before one at 08:00 on the next. With the parts
// swapped, logins of different days would mix.
rt::FileDeclOf<LogSistemaRecord> BuildLogSistema(std::string label, std::string prefix) {
  using R = LogSistemaRecord;
  const FieldNames n{prefix};
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "LogInicio")
      .Field(n("COD_LOGIN"), &R::COD_LOGIN)
      .Date(n("FECHA_INICIO"), &R::FECHA_INICIO)
      .Time(n("HORA_INICIO"), &R::HORA_INICIO)
      .Field(n("COD_USUARIO"), &R::COD_USUARIO)
      .Field(n("NOMBRE_PC"), &R::NOMBRE_PC)
      .Date(n("FECHA_FINAL"), &R::FECHA_FINAL)
      .Time(n("HORA_FINAL"), &R::HORA_FINAL)
      .Key(n("LOG01"), "Codigo", {"COD_LOGIN"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("LOG02"), "Inicio", {"FECHA_INICIO", "HORA_INICIO"}, rt::kDuplicates)
      .Key(n("LOG03"), "Usuario", {"COD_USUARIO"}, rt::kDuplicates)
      .Build();
}

// kLastWithinOthers numbers ITEM separately for each ID: if list 7 holds items 1 to 3, its next
// one is 4, whatever the other lists hold. ITEM must therefore stay the last part of the primary
// key, after ID.
rt::FileDeclOf<ExpSaveDetRecord> BuildExpSaveDet(std::string label, std::string prefix) {
  using R = ExpSaveDetRecord;
  const FieldNames n{prefix};
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "ExpSaveD")
      .Field(n("ID"), &R::ID)
      .Field(n("ITEM"), &R::ITEM)
      .Field(n("FIELDNAME"), &R::FIELDNAME)
      .Field(n("FIELDORDER"), &R::FIELDORDER)
      .Field(n("FIELDORDERNRO"), &R::FIELDORDERNRO)
      .Field(n("FIELDTOTALING"), &R::FIELDTOTALING)
      .Field(n("FIELDID"), &R::FIELDID)
      .Key(n("EXPD_PORID"), "Por Id", {"ID", "ITEM"}, rt::kPrimary,
           rt::AutoNumber::kLastWithinOthers)
      .Key(n("EXPD_BYORDER"), "Exp_D:EXPD_ByOrder", {"ID", "FIELDORDER"}, rt::kDuplicates)
      .Build();
}

// EXPC_PORNOMBRE orders by EAPLICATION first, although EProcedure comes first in the record; the
// order of the key's parts is what counts. Lists of one procedure within one application thus lie
// together, sorted by ENAME.
rt::FileDeclOf<ExpSaveCRecord> BuildExpSaveC(std::string label, std::string prefix) {
  using R = ExpSaveCRecord;
  const FieldNames n{prefix};
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "ExpSaveC")
      .Field(n("ID"), &R::ID)
      .Field(n("EProcedure"), &R::EProcedure)
      .Field(n("EAPLICATION"), &R::EAPLICATION)
      .Field(n("ENAME"), &R::ENAME)
      .Key(n("EXPC_PORID"), "Por Id", {"ID"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("EXPC_PORNOMBRE"), "Por Nombre", {"EAPLICATION", "EProcedure", "ENAME"},
           rt::kDuplicates)
      .Build();
}

// The text driver is named explicitly, and the record is one field of up to 1024 characters with
// no key, so lines can't be looked up through an index.
rt::FileDeclOf<LogFileKVRecord> BuildLogFileKV(std::string label, std::string prefix) {
  using R = LogFileKVRecord;
  const FieldNames n{prefix};
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "", rt::DriverKind::kText)
      .Field(n("Linea"), &R::Linea)
      .Build();
}

// The byte driver with a one-character field makes the record exactly one character long; a second
// field or a wider one would change that.
rt::FileDeclOf<OneRecordRecord> BuildOneRecord(std::string label, std::string prefix) {
  using R = OneRecordRecord;
  const FieldNames n{prefix};
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "one.tmp", rt::DriverKind::kByte)
      .Field(n("FIRSTFIELD"), &R::FIRSTFIELD)
      .Build();
}

// The fields are general-purpose slots, and each listing picks the key that suits the slots it
// filled. TMP03, TMP04 and TMP06 compare their parts from left to right, so a slot left at zero or
// empty in every record has no effect on the order. In TMP08 the minus before VALOR_02 belongs to
// the key part, not to the field's label, and asks for descending order: 300, 120, 5.
rt::FileDeclOf<TemporalListadosRecord> BuildTemporalListados(std::string label,
                                                             std::string prefix) {
  using R = TemporalListadosRecord;
  const FieldNames n{prefix};
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "C:\\Temporal.dat")
      .Field(n("COD_INTERNO"), &R::COD_INTERNO)
      .Field(n("COD_AUXILIAR"), &R::COD_AUXILIAR)
      .Field(n("CODIGO_1"), &R::CODIGO_1)
      .Field(n("CODIGO_2"), &R::CODIGO_2)
      .Field(n("CODIGO_3"), &R::CODIGO_3)
      .Field(n("CODIGO_4"), &R::CODIGO_4)
      .Date(n("FECHA_1"), &R::FECHA_1)
      .Date(n("FECHA_2"), &R::FECHA_2)
      .Field(n("DESCRIPCION_1"), &R::DESCRIPCION_1)
      .Field(n("DESCRIPCION_2"), &R::DESCRIPCION_2)
      .Field(n("DESCRIPCION_3"), &R::DESCRIPCION_3)
      .Field(n("DESCRIPCION_4"), &R::DESCRIPCION_4)
      .Decimal(n("VALOR_01"), &R::VALOR_01)
      .Decimal(n("VALOR_02"), &R::VALOR_02)
      .Decimal(n("VALOR_03"), &R::VALOR_03)
      .Decimal(n("VALOR_04"), &R::VALOR_04)
      .Decimal(n("VALOR_05"), &R::VALOR_05)
      .Decimal(n("VALOR_06"), &R::VALOR_06)
      .Decimal(n("VALOR_07"), &R::VALOR_07)
      .Decimal(n("VALOR_08"), &R::VALOR_08)
      .Decimal(n("VALOR_09"), &R::VALOR_09)
      .Decimal(n("VALOR_10"), &R::VALOR_10)
      .Field(n("ORDENAMIENTO"), &R::ORDENAMIENTO)
      .Key(n("TMP01"), "Cod. Interno", {"COD_INTERNO"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("TMP02"), "Codigo Auxiliar", {"COD_AUXILIAR"}, rt::kDuplicates)
      .Key(n("TMP03"), "Codigos", {"CODIGO_1", "CODIGO_2", "CODIGO_3", "CODIGO_4"}, rt::kDuplicates)
      .Key(n("TMP04"), "Descripciones",
           {"DESCRIPCION_1", "DESCRIPCION_2", "DESCRIPCION_3", "DESCRIPCION_4"}, rt::kDuplicates)
      .Key(n("TMP05"), "Fechas", {"FECHA_1", "FECHA_2"}, rt::kDuplicates)
      .Key(n("TMP06"), "Codigos 1,2,3 y Descripcion",
           {"CODIGO_1", "CODIGO_2", "CODIGO_3", "DESCRIPCION_1"}, rt::kDuplicates)
      .Key(n("TMP07"), "Ordenamiento", {"ORDENAMIENTO"}, rt::kDuplicates)
      .Key(n("TMP08"), "Ranking (Valor_2)", {"-VALOR_02"}, rt::kDuplicates)
      .Build();
}

}  // namespace

const rt::FileDeclOf<ReporteRecord>& ReporteDecl() {
  // Since C++11 the initialisation of a local static runs once even when several threads arrive
  // together; the others wait until it is done. If the builder throws, the next call tries again.
  static const rt::FileDeclOf<ReporteRecord> decl = BuildReporte("Reporte", "REP");
  return decl;
}

const rt::FileDeclOf<UsuariosRecord>& UsuariosDecl() {
  static const rt::FileDeclOf<UsuariosRecord> decl = BuildUsuarios("Usuarios", "USU");
  return decl;
}

const rt::FileDeclOf<ConfiguracionRecord>& ConfiguracionDecl() {
  static const rt::FileDeclOf<ConfiguracionRecord> decl =
      BuildConfiguracion("Configuracion", "CFG");
  return decl;
}

const rt::FileDeclOf<LogSistemaRecord>& LogSistemaDecl() {
  static const rt::FileDeclOf<LogSistemaRecord> decl = BuildLogSistema("LogSistema", "LOG");
  return decl;
}

const rt::FileDeclOf<ExpSaveDetRecord>& ExpSaveDetDecl() {
  static const rt::FileDeclOf<ExpSaveDetRecord> decl = BuildExpSaveDet("exp::SaveDet", "EXP_D");
  return decl;
}

const rt::FileDeclOf<ExpSaveCRecord>& ExpSaveCDecl() {
  static const rt::FileDeclOf<ExpSaveCRecord> decl = BuildExpSaveC("exp::SaveC", "EXP_C");
  return decl;
}

const rt::FileDeclOf<LogFileKVRecord>& LogFileKVDecl() {
  static const rt::FileDeclOf<LogFileKVRecord> decl = BuildLogFileKV("LogFileKV", "LOGKV");
  return decl;
}

const rt::FileDeclOf<OneRecordRecord>& OneRecordDecl() {
  static const rt::FileDeclOf<OneRecordRecord> decl = BuildOneRecord("OneRecord", "ONE");
  return decl;
}

// The reference stays valid until static destruction at process exit, so callers may keep it but
// must not use it from code that runs later than that.
const rt::FileDeclOf<TemporalListadosRecord>& TemporalListadosDecl() {
  static const rt::FileDeclOf<TemporalListadosRecord> decl =
      BuildTemporalListados("TemporalListados", "TMP");
  return decl;
}

}  // namespace merix::dictionary
