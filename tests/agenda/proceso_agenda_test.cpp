// The reminder scan: which tasks it raises and in what order, against the current user and one
// reading of the clock; the re-read of each task before its window; the flag it shares with the
// agenda's browse and form.
#include <gtest/gtest.h>

#include "agenda/agenda.h"
#include "dictionary/globales.h"
#include "runtime/ui/backend.h"
#include "tests/agenda/agenda_fixture.h"

namespace merix::agenda {
namespace {

using Textos = std::vector<std::string>;

// Dates are day numbers, so adding or subtracting one gives the neighbouring day, across month
// ends too.
const long kAyer = kHoy - 1, kManiana = kHoy + 1;
const long k1500 = core::TimeValue(15, 0), k2300 = core::TimeValue(23, 0);

TEST(Vencimiento, ByDateThenByTimeFromOneReading) {
  const core::DateTime ahora{kHoy, core::TimeValue(14, 59, 59)};
  struct Caso {
    long fecha, hora;
    bool vencida;
  };
  // The date decides first: yesterday at 23:00 is overdue although 23:00 is later than 14:59:59.
  // On the same day a task is due from its exact time on, so an equal time is true and 15:00, one
  // second ahead, is false. A zero time is due all day, and a zero date counts as past.
  const Caso casos[] = {{kAyer, k2300, true},     {kHoy, 0, true},      {kHoy, k1500, false},
                        {kHoy, ahora.time, true}, {kManiana, 1, false}, {0, 0, true}};
  for (const Caso& c : casos)
    EXPECT_EQ(Vencida(c.fecha, c.hora, ahora), c.vencida) << c.fecha << " " << c.hora;
}

TEST(Demora, TenMinutesOnAndPastMidnight) {
  struct Caso {
    long fecha, ahora, fecha_esperada, hora_esperada;
  };
  // The new time is ten minutes from now, not from the task's old time. 23:55 gives 0:05, and the
  // date moves on one day with it. A past date is brought up to today, while a future one is kept:
  // 9:05 gives 9:15 on that same later day.
  const Caso casos[] = {
      {kHoy, core::TimeValue(10, 20), kHoy, core::TimeValue(10, 30)},
      {kAyer, core::TimeValue(10, 20), kHoy, core::TimeValue(10, 30)},  // overdue: today
      {kHoy, core::TimeValue(23, 55), kManiana, core::TimeValue(0, 5)},
      {kManiana + 5, core::TimeValue(9, 5), kManiana + 5, core::TimeValue(9, 15)},
  };
  for (const Caso& c : casos) {
    core::DateTime d = Demorada(c.fecha, {kHoy, c.ahora});
    EXPECT_EQ(d.date, c.fecha_esperada) << c.ahora;
    EXPECT_EQ(d.time, c.hora_esperada) << c.ahora;
  }
}

class ProcesoAgendaTest : public AgendaTest {
 protected:
  // User 0 is reminded of everybody's tasks, as the first case below shows; another number only
  // sees the tasks that carry it.
  void Usuario(std::uint16_t codigo) {
    dictionary::Usuario u;
    u.codigo = codigo;
    dictionary::UsuarioActual.Set(u);
  }
};

TEST_F(ProcesoAgendaTest, RaisesTheDueOpenTasksOfTheUserInKeyOrder) {
  Tarea(1, "Ayer", kAyer, k2300);
  Tarea(2, "A las tres", kHoy, k1500);
  Tarea(3, "Hoy sin hora", kHoy, 0);
  Tarea(4, "Completa", kAyer, k2300, 1, 1);
  Tarea(5, "Sin alarma", kAyer, k2300, 0);
  Tarea(6, "Mañana", kManiana, 1);
  Tarea(7, "Del 3", kAyer, k2300, 1, 0, 3);
  Tarea(8, "Del 5", kAyer, k2300, 1, 0, 5);
  struct Caso {
    std::uint16_t usuario;
    Textos a_las_145959, a_las_1500;
  };
  // Tasks 4, 5 and 6 appear in no list: one is complete, one has its alarm off and one is for
  // tomorrow.
  const Caso casos[] = {
      {0,
       {"Ayer", "Hoy sin hora", "Del 3", "Del 5"},
       {"Ayer", "A las tres", "Hoy sin hora", "Del 3", "Del 5"}},
      {3, {"Del 3"}, {"Del 3"}},
      {5, {"Del 5"}, {"Del 5"}},
  };
  for (const Caso& c : casos) {
    Usuario(c.usuario);
    reloj_.Set(kHoy, core::TimeValue(14, 59, 59));
    // The back end keeps every sound since the test began, so the scan's own are the difference:
    // two for each task raised, hence eight for user 0's four tasks.
    std::size_t sonidos = ui_.Sounds().size();
    EXPECT_EQ(Alarmas(), c.a_las_145959) << c.usuario;
    EXPECT_EQ(ui_.Sounds().size() - sonidos, 2 * c.a_las_145959.size());
    // From 14:59:59 to 15:00:00 exactly one more task falls due, "A las tres", and only user 0
    // sees it.
    reloj_.Advance(std::chrono::seconds(1));
    EXPECT_EQ(Alarmas(), c.a_las_1500) << c.usuario;
    EXPECT_EQ(AgendaEnUso, 0);
  }
  for (rt::Sound s : ui_.Sounds()) EXPECT_EQ(s, rt::Sound::Exclamation);
}

TEST_F(ProcesoAgendaTest, EachTaskIsReadAgainBeforeItsWindow) {
  Tarea(1, "Primera", kAyer, k2300);
  Tarea(2, "Segunda", kAyer, k2300);
  Tarea(3, "Tercera", kAyer, k2300);
  Escanear();
  int w = ProximaAlarma();
  ASSERT_NE(w, 0);
  EXPECT_EQ(ui_.Value(w, "?AGG:Asunto"), "Primera");
  // The first window completes its task; meanwhile another station completes the third.
  ui_.Press(w, "?AGG:Completa");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(ui_.Control(w, "?AGG:Alarma").checked);  // the alarm window leaves the alarm as it is
  // Done while the first window is still open, so the scan is already under way when the third
  // task changes.
  Cambiar(3, [](dictionary::AgendaRecordatoriaRecord& r) { r.Completa = 1; });
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(w));
  w = ProximaAlarma();
  ASSERT_NE(w, 0);
  EXPECT_EQ(ui_.Value(w, "?AGG:Asunto"), "Segunda");
  ui_.Press(w, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(w));
  // The third task was due when the scan began; only the second reading of its record keeps its
  // window from opening.
  EXPECT_EQ(ProximaAlarma(), 0);
  EXPECT_EQ(Leida(1).Completa, 1);
  // Cancelling completed nothing, so a new scan raises the second task again and neither of the
  // others.
  EXPECT_EQ(Alarmas(), Textos{"Segunda"});
}

TEST_F(ProcesoAgendaTest, ReadsNothingWhileTheAgendaFormIsOpen) {
  Tarea(1, "Vencida", kAyer, k2300);
  int b = Abrir("ExaminarAgenda", "Examinando el archivo de Agenda");
  ASSERT_NE(b, 0);
  EXPECT_EQ(AgendaEnUso, 1);
  EXPECT_EQ(Alarmas(), Textos{});
  EXPECT_EQ(AgendaEnUso, 0);  // every scan ends by clearing it
  ui_.Press(b, "?INSERT");
  int f = Ventana(kAlarma);
  ASSERT_NE(f, 0);
  // The insert form and the alarm windows share one caption, so the form is passed along to keep
  // it from being counted as an alarm.
  EXPECT_EQ(Alarmas(f), Textos{});
  ui_.Press(f, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(f));
  ASSERT_TRUE(ui_.Settle(b));
  EXPECT_EQ(Alarmas(), Textos{"Vencida"});  // the browse is still open
  Cerrar(b);
}

}  // namespace
}  // namespace merix::agenda
