// The reminder scan as the frame's timer runs it: its notice in the frame's status bar while an
// alarm window is open, and an alarm window held past the idle limit that does not end the
// program; the task cancelled comes back at the next scan.
#include <gtest/gtest.h>

#include "agenda/agenda.h"
#include "dictionary/archivos_agenda.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "runtime/core/date.h"
#include "runtime/data/storage.h"
#include "shell/principal.h"
#include "tests/shell/marco_fixture.h"
#include "tests/support/table_records.h"
#include "tests/support/temporary_folders.h"

namespace merix::agenda {
namespace {

using namespace std::chrono_literals;

constexpr const char* kAlarma = "Actualizando un registro de Agenda";

class AgendaMarcoTest : public shell::MarcoTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(rt::ConfigureStorage(rt::DefaultStorageConfig()), "");
    MarcoTest::SetUp();
    dictionary::InstallThreadSetup();
    RegistrarProcedimientosAgenda();  // the real scan in place of the frame tests' stand-in
  }
  void TearDown() override {
    MarcoTest::TearDown();
    rt::UnregisterProcedure("FormularioAgendaAlarma");
    rt::UnregisterProcedure("FormularioAgenda");
  }
  // The alarm window the next timer raises, settled.
  int Alarma() {
    ui_.AdvanceClock(30s);
    int w = ui_.WaitWindow(kAlarma);
    if (w) {
      EXPECT_TRUE(ui_.Settle(w));
    }
    return w;
  }

  testing::TemporaryFolders carpetas_;
};

TEST_F(AgendaMarcoTest, AnAlarmHeldPastTheIdleLimitLeavesTheProgramRunning) {
  dictionary::AgendaRecordatoriaRecord r;
  r.CODIGOINTERNO = 1;
  r.Asunto = "Vencer el plazo";
  r.Fecha = core::Date(3, 2, 2026);
  r.Hora = core::TimeValue(11, 0);
  r.Alarma = 1;
  r.Prioridad = 3;
  testing::AddRecord(dictionary::AgendaRecordatoriaDecl(), r);
  ConfiguracionExistente();
  AbrirMarco();
  const rt::StatusZone aviso{
      .width = -1, .text = shell::kTextoProcesando, .weight = rt::kFontBold, .color = 255};

  int w = Alarma();
  ASSERT_NE(w, 0);
  EXPECT_EQ(ui_.Window(w).thread, hilo_marco_);
  EXPECT_EQ(ui_.Window(marco_).status.at(1), aviso);
  EXPECT_EQ(ui_.Sounds(), (std::vector<rt::Sound>{rt::Sound::Exclamation, rt::Sound::Exclamation}));
  ui_.AdvanceClock(11min);
  ui_.Press(w, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(w));
  ASSERT_TRUE(ui_.Settle(marco_));
  ASSERT_TRUE(ui_.IsOpen(marco_));
  EXPECT_EQ(ui_.Window(marco_).status.at(1).text,
            std::string(shell::kTextoTiempoSinUso) + "00:00:00");

  EXPECT_EQ(ui_.WaitWindow(kAlarma, 300ms), 0);  // not at once
  w = Alarma();                                  // the cancelled task, again 30 s later
  ASSERT_NE(w, 0);
  ui_.Press(w, "?AGG:Completa");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(w));
  ASSERT_TRUE(ui_.Settle(marco_));
  EXPECT_EQ(testing::AllRecords<dictionary::AgendaRecordatoriaRecord>(
                dictionary::AgendaRecordatoriaDecl())[0]
                .Completa,
            1);
  EXPECT_EQ(AgendaEnUso, 0);
}

}  // namespace
}  // namespace merix::agenda
