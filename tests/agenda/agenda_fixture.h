// What the agenda tests share: the reference tables' harness (data folder, message answers, audit
// log, browse opener) with the frame's and the reference tables' procedures and this
// subsystem's registered, a clock standing at a fixed moment, and the reminder scan run on a
// procedure thread of its own as the frame's timer runs it.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "dictionary/archivos_agenda.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "tests/masters/maestros_fixture.h"

namespace merix::agenda {

inline constexpr const char* kAlarma = "Actualizando un registro de Agenda";
inline const long kHoy = core::Date(3, 10, 2026);

class AgendaTest : public masters::MaestrosTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds a task as it stands.
  void Tarea(std::uint16_t codigo, const char* asunto, long fecha, long hora, int alarma = 1,
             int completa = 0, int usuario = 0, int prioridad = 3);
  std::vector<dictionary::AgendaRecordatoriaRecord> Tareas();
  dictionary::AgendaRecordatoriaRecord Leida(std::uint16_t codigo);
  // Changes a stored task on a thread of its own.
  void Cambiar(std::uint16_t codigo,
               const std::function<void(dictionary::AgendaRecordatoriaRecord&)>& cambio);
  void Borrar(std::uint16_t codigo);

  // Starts the scan on a thread of its own; Escaneado() says when it has returned.
  void Escanear();
  bool Escaneado() const { return escaneado_; }
  bool EsperarEscaneo();
  // The next alarm window the scan raises, 0 when the scan ends without one; `salvo` is a window
  // of the same title open before the scan (the agenda form).
  int ProximaAlarma(int salvo = 0);
  // Runs a scan, cancelling every alarm window: the subjects raised, in order.
  std::vector<std::string> Alarmas(int salvo = 0);
  // The alarm window for one task, on a thread of its own (the scan's buffer holding it).
  int AbrirAlarma(std::uint16_t codigo);

  core::ManualTimeSource reloj_{kHoy, core::TimeValue(14, 59, 59)};

 private:
  core::ScopedTimeSource usar_{reloj_};
  std::atomic<bool> escaneado_{true};
};

}  // namespace merix::agenda
