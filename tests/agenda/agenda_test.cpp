// The tasks' browse and form: the order by date, time and priority, the subject's colour and the
// marks' icons, the incomplete-only box, a new task's first values, the done box clearing the
// alarm, and the form as a child window of the frame.
#include <gtest/gtest.h>

#include "agenda/agenda.h"
#include "dictionary/archivos_sistema.h"
#include "dictionary/globales.h"
#include "runtime/core/text.h"
#include "tests/agenda/agenda_fixture.h"

namespace merix::agenda {
namespace {

using Textos = std::vector<std::string>;

constexpr const char* kExaminar = "Examinando el archivo de Agenda";
const long k0900 = core::TimeValue(9, 0), k1000 = core::TimeValue(10, 0);

class ExaminarAgendaTest : public AgendaTest {
 protected:
  void SetUp() override {
    AgendaTest::SetUp();
    dictionary::UsuariosRecord u;
    u.Cod_Usuario = 4;
    u.Nombre_Usuario = "Marta";
    Agregar(dictionary::UsuariosDecl(), u);
    // By date and time, then by priority; one done, one of no user.
    Tarea(1, "Tarde", kHoy, k1000, 0, 0, 4, 5);
    Tarea(2, "Temprano baja", kHoy, k0900, 1, 0, 4, 6);
    Tarea(3, "Temprano alta", kHoy, k0900, 0, 0, 0, 1);
    Tarea(4, "Ayer", kHoy - 1, k1000, 1, 0, 4, 2);
    Tarea(5, "Hecha", kHoy - 2, k1000, 1, 1, 4, 3);
    Tarea(6, "Violeta", kHoy + 1, k0900, 0, 0, 4, 4);
  }
};

TEST_F(ExaminarAgendaTest, RowsComeByDateTimeAndPriorityWithTheirColoursAndIcons) {
  int w = Abrir("ExaminarAgenda", kExaminar);
  rt::ControlState list = ui_.Control(w, "?List");
  EXPECT_EQ(list.choices, (Textos{"~BoxOff.ico", "~BoxOn.ico", "~l_husk.ico"}));
  EXPECT_EQ(Columna(w, 2), (Textos{"Ayer", "Temprano alta", "Temprano baja", "Tarde", "Violeta"}));
  struct Caso {
    const char* asunto;
    rt::Color color;
    int icono_c, icono_a;
    const char* usuario;
  };
  const Caso casos[] = {{"Ayer", 16711680, 1, 3, "Marta"},
                        {"Temprano alta", 255, 1, 0, ""},
                        {"Temprano baja", rt::kNoColor, 1, 3, "Marta"},
                        {"Tarde", 128, 1, 0, "Marta"},
                        {"Violeta", 8388736, 1, 0, "Marta"},
                        {"Hecha", 32768, 2, 3, "Marta"}};
  ui_.Press(w, "?SoloIncompletos");  // the done task shows too
  ASSERT_TRUE(ui_.Settle(w));
  list = ui_.Control(w, "?List");
  ASSERT_EQ(list.rows.size(), 6u);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.asunto);
    auto row = std::find_if(list.rows.begin(), list.rows.end(), [&](const rt::ListRow& r) {
      return core::TrimBlanks(r[2].text) == c.asunto;
    });
    ASSERT_NE(row, list.rows.end());
    EXPECT_EQ((*row)[2].colors.fg, c.color);
    EXPECT_EQ((*row)[2].colors.bg, rt::kNoColor);
    EXPECT_EQ((*row)[0].colors.fg, rt::kNoColor);  // the other columns keep the list's colour
    EXPECT_EQ((*row)[4].icon, c.icono_c);
    EXPECT_EQ((*row)[5].icon, c.icono_a);
    EXPECT_EQ(core::TrimBlanks((*row)[6].text), c.usuario);
  }
  Cerrar(w);
  EXPECT_EQ(AgendaEnUso, 0);
}

TEST_F(ExaminarAgendaTest, ANewTaskIsTodaysAtThisMomentAndTheUsers) {
  dictionary::Usuario u;
  u.codigo = 4;
  dictionary::UsuarioActual.Set(u);
  reloj_.Set(kHoy, core::TimeValue(11, 22, 33));
  int w = Abrir("ExaminarAgenda", kExaminar);
  ui_.Press(w, "?INSERT");
  int f = Ventana(kAlarma);
  ASSERT_NE(f, 0);
  EXPECT_EQ(ui_.Window(f).kind, rt::WindowKind::MdiChild);
  EXPECT_EQ(core::TrimBlanks(ui_.Value(f, "?AGG:Prioridad")), "3");
  EXPECT_EQ(core::TrimBlanks(ui_.Value(f, "?AGG:COD_USUARIO")), "4");
  EXPECT_EQ(core::TrimBlanks(ui_.Value(f, "?USU:NOMBRE_USUARIO")), "Marta");
  EXPECT_FALSE(ui_.Control(f, "?AGG:Completa").checked);
  EXPECT_FALSE(ui_.Control(f, "?AGG:Alarma").checked);
  ui_.Type(f, "?AGG:Asunto", "Nueva");
  ui_.Press(f, "?AGG:Alarma");
  ui_.Press(f, "?AGG:Completa");  // done: no alarm
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_FALSE(ui_.Control(f, "?AGG:Alarma").checked);
  ui_.Press(f, "?AGG:Completa");  // not done again: the alarm stays off
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_FALSE(ui_.Control(f, "?AGG:Alarma").checked);
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(f));
  Cerrar(w);
  auto nueva = Leida(7);
  EXPECT_EQ(core::TrimBlanks(nueva.Asunto.Text()), "Nueva");
  EXPECT_EQ(nueva.Fecha, kHoy);
  EXPECT_EQ(nueva.Hora, core::TimeValue(11, 22, 33));
  EXPECT_EQ(nueva.COD_USUARIO, 4);
  EXPECT_EQ(nueva.Alarma, 0);
}

TEST_F(ExaminarAgendaTest, OpeningADoneTaskClearsItsAlarmOnlyWhenSaved) {
  int w = Abrir("ExaminarAgenda", kExaminar);
  ui_.Press(w, "?SoloIncompletos");
  ASSERT_TRUE(ui_.Settle(w));
  Textos filas = Columna(w, 2);
  auto fila = std::find(filas.begin(), filas.end(), "Hecha");
  ASSERT_NE(fila, filas.end());
  ui_.PickRow(w, "?List", static_cast<int>(fila - filas.begin()) + 1);
  for (const char* boton : {"?CANCEL", "?OK"}) {
    ui_.Press(w, "?CHANGE");
    int f = Ventana(kAlarma);
    ASSERT_NE(f, 0);
    EXPECT_FALSE(ui_.Control(f, "?AGG:Alarma").checked);
    if (std::string(boton) == "?CANCEL") Responder({rt::button::No});
    ui_.Press(f, boton);
    ASSERT_TRUE(ui_.WaitClosed(f));
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(Leida(5).Alarma, std::string(boton) == "?OK" ? 0 : 1) << boton;
  }
  Cerrar(w);
}

// The agenda's own wording: its find hint ends in two dots where every other browse has three
// (the contacts' agenda here); its form's calendar button is "Elija Fecha", as every form's is,
// and its cancel button keeps its access key.
TEST_F(ExaminarAgendaTest, TheHintAndTheFormsButtonsReadAsTheirWindowsGiveThem) {
  int w = Abrir("ExaminarAgenda", kExaminar);
  EXPECT_EQ(ui_.Control(w, "?Ayuda").text, "Ctrl-B: Buscar - F3: Próximo..");
  EXPECT_FALSE(ui_.Control(w, "?Ayuda").hidden);
  ui_.Press(w, "?INSERT");
  int f = Ventana(kAlarma);
  ASSERT_NE(f, 0);
  EXPECT_EQ(ui_.Control(f, "?CalendarioFecha").tip, "Elija Fecha");
  EXPECT_EQ(ui_.Control(f, "?CANCEL").text, "&Cancelar");
  ui_.Press(f, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(f));
  Cerrar(w);
  int contactos = Abrir("ExaminarAgendaDirecciones", "Examinar la Agenda de Contactos");
  EXPECT_EQ(ui_.Control(contactos, "?Ayuda").text, "Ctrl-B: Buscar - F3: Próximo...");
  Cerrar(contactos);
}

}  // namespace
}  // namespace merix::agenda
