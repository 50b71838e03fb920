// The alarm window of one task: what OK stores and refuses, what Cancel leaves, the snooze, the
// audit words of a window called without a request, and a task deleted while its window is open.
#include <gtest/gtest.h>

#include "agenda/agenda.h"
#include "dictionary/globales.h"
#include "tests/agenda/agenda_fixture.h"

namespace merix::agenda {
namespace {

using Textos = std::vector<std::string>;

class AgendaAlarmaTest : public AgendaTest {
 protected:
  // Each test starts from task 7, due yesterday at 9:00, with its edit mark at 1 and a note, so
  // that a test can see the mark fall to 0 and the note survive.
  void SetUp() override {
    AgendaTest::SetUp();
    Tarea(7, "Llamar al contador", kHoy - 1, core::TimeValue(9, 0));
    Cambiar(7, [](dictionary::AgendaRecordatoriaRecord& r) {
      r.ENEDICION = 1;
      r.Notas = "Balance";
    });
  }
  // Settling first lets the window take in the typed values before OK is pressed. The ASSERTs
  // leave only this helper, so after a failure the calling test still runs on.
  void Aceptar(int w) {
    ASSERT_TRUE(ui_.Settle(w));
    ui_.Press(w, "?OK");
    ASSERT_TRUE(ui_.WaitClosed(w));
    EsperarFin();
  }
};

TEST_F(AgendaAlarmaTest, OkStoresWhatWasTypedAndCancelOnlyLeavesTheEditMark) {
  int w = AbrirAlarma(7);
  EXPECT_EQ(ui_.Value(w, "?AGG:Asunto"), "Llamar al contador");
  EXPECT_EQ(AgendaEnUso, 1);
  ui_.Type(w, "?AGG:Asunto", "Llamar al banco");
  ui_.Type(w, "?AGG:Hora", "11:45");
  Aceptar(w);
  auto r = Leida(7);
  EXPECT_EQ(std::string(r.Asunto.Text()).substr(0, 15), "Llamar al banco");
  EXPECT_EQ(r.Hora, core::TimeValue(11, 45));
  EXPECT_EQ(r.ENEDICION, 0);
  EXPECT_EQ(r.Notas, "Balance");
  EXPECT_EQ(respuesta_, rt::ResponseCancelled);  // the caller reads a cancel, as ever
  EXPECT_EQ(AgendaEnUso, 0);

  // OK has just stored the mark as 0; unless it is set to 1 again, the check after Cancel would
  // pass even if Cancel wrote nothing.
  Cambiar(7, [](dictionary::AgendaRecordatoriaRecord& t) { t.ENEDICION = 1; });
  w = AbrirAlarma(7);
  ui_.Type(w, "?AGG:Asunto", "Otra cosa");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(w, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  auto c = Leida(7);
  EXPECT_EQ(std::string(c.Asunto.Text()).substr(0, 15), "Llamar al banco");
  EXPECT_EQ(c.ENEDICION, 0);
  EXPECT_EQ(respuesta_, rt::ResponseCancelled);

  // The lines keep the date and time of the stopped clock.
  const std::string a = "10/03/2026 14:59:59 - FORMULARIOAGENDAALARMA - ";
  // On leaving, the window closed by OK still says Indeterminado and the cancelled one says
  // Cancelado, though both gave the caller ResponseCancelled.
  Textos esperadas = {a + "Indeterminado - Cod. 7 - Ingreso", a + "Indeterminado - Cod. 7 - Salida",
                      a + "Indeterminado - Cod. 7 - Ingreso", a + "Cancelado - Cod. 7 - Salida"};
  EXPECT_EQ(Auditoria(), esperadas);
}

TEST_F(AgendaAlarmaTest, APriorityOutsideOneToSixIsRefused) {
  int w = AbrirAlarma(7);
  EXPECT_EQ(ui_.Control(w, "?AGG:Prioridad").range_low, 1);  // its arrows stay within 1 to 6
  EXPECT_EQ(ui_.Control(w, "?AGG:Prioridad").range_high, 6);
  // Seven is the first value past the upper limit. OK must leave the window open with the range
  // message, and 6, the limit itself, must then be accepted and stored.
  ui_.Type(w, "?AGG:Prioridad", "7");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.Settle(w));
  ASSERT_TRUE(ui_.IsOpen(w));
  auto mostrados = Mostrados();
  ASSERT_FALSE(mostrados.empty());
  EXPECT_EQ(mostrados.back().caption, "Error de Rango");
  EXPECT_NE(mostrados.back().text.find("1 .. 6"), std::string::npos) << mostrados.back().text;
  ui_.Type(w, "?AGG:Prioridad", "6");
  Aceptar(w);
  EXPECT_EQ(Leida(7).Prioridad, 6);
}

TEST_F(AgendaAlarmaTest, TheSnoozeIsTenMinutesFromNow) {
  struct Caso {
    long fecha;
    long ahora;
    long fecha_guardada, hora_guardada;
  };
  // The ten minutes count from the clock, not from the task's own date or time: at 10:20 an
  // overdue task moves to today at 10:30, and 23:55 gives 24:05, stored as 0:05 of the next day.
  const Caso casos[] = {
      {kHoy, core::TimeValue(10, 20), kHoy, core::TimeValue(10, 30)},
      {kHoy - 1, core::TimeValue(10, 20), kHoy, core::TimeValue(10, 30)},  // overdue
      {kHoy, core::TimeValue(23, 55), kHoy + 1, core::TimeValue(0, 5)},    // past midnight
  };
  for (const Caso& c : casos) {
    Cambiar(7, [&](dictionary::AgendaRecordatoriaRecord& r) { r.Fecha = c.fecha; });
    reloj_.Set(kHoy, c.ahora);
    int w = AbrirAlarma(7);
    ui_.Press(w, "?BUTTON17");
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(ui_.FocusName(w), "?OK");
    EXPECT_EQ(Leida(7).Fecha, c.fecha);  // nothing is written before OK
    Aceptar(w);
    auto r = Leida(7);
    EXPECT_EQ(r.Fecha, c.fecha_guardada) << c.ahora;
    EXPECT_EQ(r.Hora, c.hora_guardada) << c.ahora;
  }
}

TEST_F(AgendaAlarmaTest, ATaskDeletedWhileItsWindowIsOpenIsNotWrittenBack) {
  int w = AbrirAlarma(7);
  // Cancel writes the task to clear its edit mark, which SetUp left at 1, so this closing has
  // something to write; the deleted row must not return through it.
  Borrar(7);
  ui_.Press(w, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_TRUE(Tareas().empty());

  Tarea(8, "Otra", kHoy, 0);
  w = AbrirAlarma(8);
  Borrar(8);
  ui_.Press(w, "?OK");  // the write fails, is reported, and nothing comes back
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_FALSE(Mostrados().empty());
  // A failed OK may close the window or leave it open; an open one is cancelled so that the
  // procedure's thread can end.
  if (ui_.IsOpen(w)) {
    ui_.Press(w, "?CANCEL");
    ASSERT_TRUE(ui_.WaitClosed(w));
  }
  EsperarFin();
  EXPECT_TRUE(Tareas().empty());
}

}  // namespace
}  // namespace merix::agenda
