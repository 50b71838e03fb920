// The files of the office agenda: dated tasks with alarms, the address book with its categories,
// free notes and topics.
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

// Temas (TEM, "TEMAS"): topics, numbered as they are primed.
struct TemasRecord {
  std::uint32_t NROINTERNOTEMA = 0;
  DayNumber Fecha = 0;
  core::FixedString<255> ARCHIVO_ADJUNTO;
  std::uint8_t Inactivo = 0;
  TimeValue Hora = 0;
  core::FixedString<120> Asunto;
  std::string Notas;  // memo, 5000 bytes
};

// AgendaRecordatoria (AGG, "AGENDARE"): dated tasks with alarms; key 1 orders by date and time,
// the primary key is the second.
struct AgendaRecordatoriaRecord {
  core::FixedString<60> Asunto;
  std::uint16_t CODIGOINTERNO = 0;
  std::uint8_t Prioridad = 0;
  std::uint8_t Completa = 0;
  DayNumber Fecha = 0;
  TimeValue Hora = 0;
  std::uint8_t Alarma = 0;
  std::uint16_t COD_USUARIO = 0;
  std::uint8_t ENEDICION = 0;
  std::string Notas;  // memo, 1000 bytes
};

// Notas (TEX, "NOTAS"): free notes, their titles unique.
struct NotasRecord {
  core::FixedString<60> DESCRIPCION;
  std::uint16_t CODIGOINTERNO = 0;
  core::FixedString<255> ARCHIVOADJUNTO;
  std::string Nota;  // memo, 10000 bytes
};

// RubrosAgenda (RAG, "RUBROSAG"): categories of agenda contacts.
struct RubrosAgendaRecord {
  std::uint16_t Cod_RubroAgenda = 0;
  core::FixedString<60> Descripcion;
  std::string Notas;  // memo, 1000 bytes
};

// Agenda (AGE, "AGENDA"): the address book of contacts.
struct AgendaRecord {
  std::uint16_t COD_AGENDA = 0;
  core::FixedString<40> Nombre;
  core::FixedString<40> Domicilio;
  std::uint32_t COD_POSTAL = 0;
  core::FixedString<20> Telefono1;
  core::FixedString<20> TELEFONO2;
  core::FixedString<20> TELEFONO3;
  core::FixedString<60> NombreContacto;
  core::FixedString<60> EMAIL;
  std::uint8_t Inactivo = 0;
  std::uint16_t COD_RUBROAGENDA = 0;
  std::string Notas;  // memo, 1000 bytes
};

const rt::FileDeclOf<TemasRecord>& TemasDecl();
const rt::FileDeclOf<AgendaRecordatoriaRecord>& AgendaRecordatoriaDecl();
const rt::FileDeclOf<NotasRecord>& NotasDecl();
const rt::FileDeclOf<RubrosAgendaRecord>& RubrosAgendaDecl();
const rt::FileDeclOf<AgendaRecord>& AgendaDecl();

}  // namespace merix::dictionary
