// The procedures of the office agenda, started or called by name through the procedure registry:
// the reminder scan that the frame's timer runs with its alarm window, the tasks' browse and form,
// the contacts' categories and the address book.
//
//   RegistrarProcedimientosAgenda();   // at start-up, by app/
//   rt::StartProcedure("ExaminarAgenda");
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "runtime/core/clock.h"
#include "shell/services/browse.h"
#include "shell/services/update_form.h"

namespace merix::agenda {

// Registers every procedure of this subsystem with the procedure registry.
void RegistrarProcedimientosAgenda();

// 1 while the agenda browse, the agenda form or an alarm window is open, or the scan reads:
// the scan reads nothing meanwhile. Written by the browse's thread and the frame's.
extern std::atomic<std::uint8_t> AgendaEnUso;

// ---- the reminder scan and its alarm window ----
// Raises, one after the other, the current user's open tasks with their alarm on whose date and
// time have come (every user's while the current user is 0).
void ProcesoAgenda();
void FormularioAgendaAlarma(const std::string& codigo);
// Whether a task of `fecha` at `hora` is due at `ahora`: an earlier day, or today at a time
// not later than now (a task of today without a time is due at once).
bool Vencida(long fecha, long hora, core::DateTime ahora);
// The instant ten minutes after `ahora` for a task of `fecha`: the time wraps past midnight onto
// the next day, and an earlier date becomes that instant's day.
core::DateTime Demorada(long fecha, core::DateTime ahora);

// ---- the tasks ----
// The task's form, as the agenda form (`alarma` false) or as the alarm window.
const services::FormDecl& DeclFormularioAgenda(bool alarma);
const services::BrowseDecl& DeclExaminarAgenda();
void ExaminarAgenda();
void FormularioAgenda();
// The priority's spin box offers 1 to 6, the values the file accepts.
void RangoDePrioridad(services::UpdateForm& form);
// The subject's text colour of a task of `prioridad` (-1: the list's own).
rt::Color ColorPrioridad(int prioridad);

// ---- the contacts' categories ----
const services::BrowseDecl& DeclExaminarRubrosAgenda();
const services::FormDecl& DeclFormularioRubrosAgenda();
void ExaminarRubrosAgenda();
void FormularioRubrosAgenda();

// ---- the address book ----
const services::BrowseDecl& DeclExaminarAgendaDirecciones();
const services::FormDecl& DeclFormularioAgendaDirecciones();
void ExaminarAgendaDirecciones();
void FormularioAgendaDirecciones();

}  // namespace merix::agenda
