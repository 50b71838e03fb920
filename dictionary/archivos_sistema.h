// The system and work files: users and their logins, the audit-log text file, the saved column
// lists of the browse export, and the files declared for their own sake (`Configuracion`, sealed
// under its owner password; `Reporte`; `TemporalListados`; the one-byte `OneRecord`).
//
// Each file is a record struct, whose members are the fields in declaration order named by their
// labels, and its declaration (declaration.h) built once for the whole process. Every thread
// keeps its own record buffers; the declarations are shared and never change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dictionary/record_types.h"
#include "runtime/core/text.h"
#include "runtime/data/declaration.h"

namespace merix::dictionary {

// Width of USU:PASSWORD_USUARIO, room for a hash with its scheme, rounds and salt.
inline constexpr std::size_t kPasswordHashChars = 128;

// Reporte (REP, "C:\\Reporte.dat"): lines of an event report; a per-user work file.
struct ReporteRecord {
  std::uint32_t COD_REPORTE = 0;
  DayNumber FECHA = 0;
  TimeValue HORA = 0;
  core::FixedString<255> LINEA;
};

// Usuarios (USU, "Usuario"): user accounts and their access levels.
struct UsuariosRecord {
  std::uint16_t Cod_Usuario = 0;
  core::FixedString<60> Nombre_Usuario;
  core::FixedString<20> Login_Usuario;
  // A salted PBKDF2 hash of the password, never the password itself; hence wider than the
  // STRING(20) that a typed password would need.
  core::FixedString<kPasswordHashChars> PASSWORD_USUARIO;
  std::uint8_t NIVELACCESO = 0;
  std::uint8_t Inactivo = 0;
  std::string Notas;  // memo, 1000 bytes
};

// Configuracion (CFG, "config.dat"): voucher-printing settings, sealed under the file's owner
// password.
struct ConfiguracionRecord {
  std::uint8_t IDENTIFICADOR = 0;
  double SUFIJONROCPTE = 0;
  double PREFIJONROCPTE = 0;
  core::FixedString<1> LETRACOMPROBANTE;
  std::uint8_t CANTIDAD_COPIAS = 0;
  core::FixedString<40> DESCRIPCION;
  std::uint8_t CANTMAXIMALINEAS = 0;
  std::string TextoAdicional;  // memo, 1000 bytes
};

// LogSistema (LOG, "LogInicio"): one record per login.
struct LogSistemaRecord {
  std::uint32_t COD_LOGIN = 0;
  DayNumber FECHA_INICIO = 0;
  TimeValue HORA_INICIO = 0;
  std::uint16_t COD_USUARIO = 0;
  core::FixedString<40> NOMBRE_PC;
  DayNumber FECHA_FINAL = 0;
  TimeValue HORA_FINAL = 0;
};

// exp::SaveDet (EXP_D, "ExpSaveD"): the columns of a saved export list, ITEM numbered within ID.
struct ExpSaveDetRecord {
  std::int32_t ID = 0;
  std::int16_t ITEM = 0;
  core::FixedString<50> FIELDNAME;
  core::FixedString<1> FIELDORDER;
  std::int16_t FIELDORDERNRO = 0;
  std::int16_t FIELDTOTALING = 0;
  std::int32_t FIELDID = 0;
};

// exp::SaveC (EXP_C, "ExpSaveC"): saved column lists of the browse export.
struct ExpSaveCRecord {
  std::int32_t ID = 0;
  core::FixedString<50> EProcedure;
  core::FixedString<50> EAPLICATION;
  core::FixedString<50> ENAME;
};

// LogFileKV (LOGKV, text driver): the audit log, one line per record. It has no fixed disk name:
// each open names the current audit-log file.
struct LogFileKVRecord {
  core::FixedString<1024> Linea;
};

// OneRecord (ONE, "one.tmp"): a one-byte file read and written as plain bytes.
struct OneRecordRecord {
  core::FixedString<1> FIRSTFIELD;
};

// TemporalListados (TMP, "C:\\Temporal.dat"): a work record for listings; a per-user work file.
struct TemporalListadosRecord {
  std::uint32_t COD_INTERNO = 0;
  std::uint32_t COD_AUXILIAR = 0;
  std::uint32_t CODIGO_1 = 0;
  std::uint32_t CODIGO_2 = 0;
  std::uint32_t CODIGO_3 = 0;
  std::uint32_t CODIGO_4 = 0;
  DayNumber FECHA_1 = 0;
  DayNumber FECHA_2 = 0;
  core::FixedString<80> DESCRIPCION_1;
  core::FixedString<80> DESCRIPCION_2;
  core::FixedString<80> DESCRIPCION_3;
  core::FixedString<80> DESCRIPCION_4;
  core::StoredDecimal<8, 3> VALOR_01;
  core::StoredDecimal<8, 3> VALOR_02;
  core::StoredDecimal<8, 3> VALOR_03;
  core::StoredDecimal<8, 3> VALOR_04;
  core::StoredDecimal<8, 3> VALOR_05;
  core::StoredDecimal<8, 3> VALOR_06;
  core::StoredDecimal<8, 3> VALOR_07;
  core::StoredDecimal<8, 3> VALOR_08;
  core::StoredDecimal<8, 3> VALOR_09;
  core::StoredDecimal<8, 3> VALOR_10;
  core::FixedString<255> ORDENAMIENTO;
};

const rt::FileDeclOf<ReporteRecord>& ReporteDecl();
const rt::FileDeclOf<UsuariosRecord>& UsuariosDecl();
const rt::FileDeclOf<ConfiguracionRecord>& ConfiguracionDecl();
const rt::FileDeclOf<LogSistemaRecord>& LogSistemaDecl();
const rt::FileDeclOf<ExpSaveDetRecord>& ExpSaveDetDecl();
const rt::FileDeclOf<ExpSaveCRecord>& ExpSaveCDecl();
const rt::FileDeclOf<LogFileKVRecord>& LogFileKVDecl();
const rt::FileDeclOf<OneRecordRecord>& OneRecordDecl();
const rt::FileDeclOf<TemporalListadosRecord>& TemporalListadosDecl();

}  // namespace merix::dictionary
