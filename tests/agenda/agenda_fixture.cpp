/*
 * Runs the agenda's procedures on threads of their own while the test thread drives their windows
 * and reads the tables back. A test adds tasks, then starts either a whole scan or the window of
 * one task; the scan reports its end through escaneado_, the single window leaves its answer in
 * respuesta_. Both procedures write to the fixture, so they must have ended before it is
 * destroyed.
 */
#include "tests/agenda/agenda_fixture.h"

#include <gtest/gtest.h>

#include <thread>

#include "agenda/agenda.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "runtime/core/text.h"
#include "runtime/threads/procedures.h"
#include "shell/procedimientos_shell.h"

namespace merix::agenda {

using dictionary::AgendaRecordatoriaRecord;

void AgendaTest::SetUp() {
  MaestrosTest::SetUp();
  shell::RegistrarProcedimientosShell();
  RegistrarProcedimientosAgenda();
  dictionary::UsuarioActual.Set({});
  // AgendaEnUso is global and outlives a test, so a count left by a failed one would upset the
  // next.
  AgendaEnUso = 0;
}

void AgendaTest::TearDown() {
  // A failed test's scan may wait on a window: the procedures' end below closes it.
  if (!HasFailure()) {
    EXPECT_TRUE(EsperarEscaneo());
  }
  rt::UnregisterProcedure("EscaneoPrueba");
  rt::UnregisterProcedure("AlarmaPrueba");
  MaestrosTest::TearDown();
}

void AgendaTest::Tarea(std::uint16_t codigo, const char* asunto, long fecha, long hora, int alarma,
                       int completa, int usuario, int prioridad) {
  AgendaRecordatoriaRecord r;
  r.CODIGOINTERNO = codigo;
  r.Asunto = asunto;
  r.Fecha = fecha;
  r.Hora = hora;
  r.Alarma = static_cast<std::uint8_t>(alarma);
  r.Completa = static_cast<std::uint8_t>(completa);
  r.COD_USUARIO = static_cast<std::uint16_t>(usuario);
  r.Prioridad = static_cast<std::uint8_t>(prioridad);
  Agregar(dictionary::AgendaRecordatoriaDecl(), r);
}

std::vector<AgendaRecordatoriaRecord> AgendaTest::Tareas() {
  return Todos<AgendaRecordatoriaRecord>(dictionary::AgendaRecordatoriaDecl());
}

AgendaRecordatoriaRecord AgendaTest::Leida(std::uint16_t codigo) {
  for (const AgendaRecordatoriaRecord& r : Tareas())
    if (r.CODIGOINTERNO == codigo) return r;
  ADD_FAILURE() << "no está la tarea " << codigo;
  return {};
}

void AgendaTest::Cambiar(std::uint16_t codigo,
                         const std::function<void(AgendaRecordatoriaRecord&)>& cambio) {
  testing::WithOpenFile(dictionary::AgendaRecordatoriaDecl(), [&](dictionary::TableAccess& t) {
    // The key goes into the buffer, the fetch fills in the stored record, and only then is it
    // changed and written. For a missing task the ASSERT leaves the lambda, so nothing is put.
    auto& r = t.Buffer<AgendaRecordatoriaRecord>();
    r.CODIGOINTERNO = codigo;
    ASSERT_TRUE(t.FetchByKey("AGG:AGG00"));
    cambio(r);
    EXPECT_TRUE(t.File().Put());
  });
}

void AgendaTest::Borrar(std::uint16_t codigo) {
  testing::WithOpenFile(dictionary::AgendaRecordatoriaDecl(), [&](dictionary::TableAccess& t) {
    t.Buffer<AgendaRecordatoriaRecord>().CODIGOINTERNO = codigo;
    ASSERT_TRUE(t.FetchByKey("AGG:AGG00"));
    EXPECT_TRUE(t.File().Delete());
  });
}

void AgendaTest::Escanear() {
  // Cleared before the start, so that a wait cannot take the end of an earlier scan for this
  // one's. It begins as true, which lets TearDown pass at once in a test that ran no scan.
  escaneado_ = false;
  rt::RegisterProcedure("EscaneoPrueba", [this](const rt::ProcedureArgs&) {
    ProcesoAgenda();
    escaneado_ = true;
    return std::string();
  });
  rt::StartProcedure("EscaneoPrueba");
}

bool AgendaTest::EsperarEscaneo() {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!escaneado_ && std::chrono::steady_clock::now() < fin)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return escaneado_;
}

int AgendaTest::ProximaAlarma(int salvo) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!escaneado_) {
    if (std::chrono::steady_clock::now() > fin) {
      ADD_FAILURE() << "the scan neither raised an alarm nor ended within 60 s";
      return 0;
    }
    // The short wait lets the loop notice a scan that ended without a window. If the search gives
    // the window in salvo, the loop tries again. A result of 0 means a finished scan or a timeout,
    // and only the timeout records a failure.
    int w = ui_.WaitWindow(kAlarma, std::chrono::milliseconds(50));
    if (w && w != salvo && ui_.Settle(w)) return w;
  }
  return 0;
}

std::vector<std::string> AgendaTest::Alarmas(int salvo) {
  std::vector<std::string> asuntos;
  Escanear();
  while (int w = ProximaAlarma(salvo)) {
    asuntos.push_back(std::string(core::TrimBlanks(ui_.Value(w, "?AGG:Asunto"))));
    ui_.Press(w, "?CANCEL");
    // Closure is awaited so that the next search does not find this same window and list its
    // subject twice.
    EXPECT_TRUE(ui_.WaitClosed(w));
  }
  EXPECT_TRUE(EsperarEscaneo());
  return asuntos;
}

// Returns while the procedure is still inside the form call, so the code is captured by value. The
// answer is stored only after that call returns, so a test must wait for the procedure's end, not
// just for the window to close, before reading respuesta_.
int AgendaTest::AbrirAlarma(std::uint16_t codigo) {
  respuesta_ = -1;
  rt::RegisterProcedure("AlarmaPrueba", [this, codigo](const rt::ProcedureArgs&) {
    dictionary::TableAccess& t = dictionary::Access(dictionary::AgendaRecordatoriaDecl());
    EXPECT_TRUE(t.Open());
    t.Buffer<AgendaRecordatoriaRecord>().CODIGOINTERNO = codigo;
    EXPECT_TRUE(t.FetchByKey("AGG:AGG00"));
    rt::CallProcedure("FormularioAgendaAlarma", {std::to_string(codigo)});
    respuesta_ = dictionary::RespuestaGlobal();
    t.Close();
    return std::string();
  });
  rt::StartProcedure("AlarmaPrueba");
  return Ventana(kAlarma);
}

}  // namespace merix::agenda
