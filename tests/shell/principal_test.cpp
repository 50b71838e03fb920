#include "shell/principal.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/core/date.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"
#include "shell/lanzador.h"
#include "shell/services/report_frame.h"
#include "shell/services/toolbar_state.h"
#include "tests/shell/marco_fixture.h"
#include "tests/shell/services/listado_provincias.h"
#include "tests/support/wait_until.h"

namespace merix::shell {
namespace {

using namespace std::chrono_literals;
namespace dic = merix::dictionary;

// Runs one table of controls against the procedures they start. A menu item and a toolbar button
// may lead to the same procedure and still differ: ?Login starts Relogin on a new thread, while
// ?Boton3022 runs it on the frame's own.
TEST_F(MarcoTest, MenusAndButtonsStartTheirProceduresOnANewThreadOrInPlace) {
  ConfiguracionExistente();
  AbrirMarco();
  struct Caso {
    const char* control;
    const char* procedimiento;
    // True when the procedure must run on the frame's thread, false when it must get another.
    bool en_lugar;
    // nullptr stands for a call without arguments; " " is one argument holding a blank, which is
    // not the same thing.
    const char* argumento;
  };
  const Caso casos[] = {
      {"?ConfiguracionSistema", "VentanaParametrosSistema", false, nullptr},
      {"?ConfiguracionAspecto", "VentanaConfigAspecto", false, nullptr},
      {"?Respaldo", "Respaldo", false, nullptr},
      {"?Archivos", "RuntimeFileManager", false, nullptr},
      {"?RubrosComerciales", "ExaminarRubrosComerciales", false, nullptr},
      {"?CategoriasIVA", "ExaminarCategIVA", false, " "},
      {"?Localidades", "ExaminarLocalidades", false, nullptr},
      {"?Provincias", "ExaminarProvincia", false, nullptr},
      {"?Usuarios", "ExaminarUsuarios", false, nullptr},
      {"?TiposDocumento", "ExaminarTiposDocumento", false, nullptr},
      {"?Clientes", "ExaminarClientes", false, nullptr},
      {"?Ventas", "ExaminarVentas", false, nullptr},
      {"?LibroVentas", "LibroIVAVentas", false, nullptr},
      {"?Proveedores", "ExaminarProveedores", false, " "},
      {"?Compras", "ExaminarCompras", false, nullptr},
      {"?LibroCompras", "LibroIVACompras", false, nullptr},
      {"?ExportacionSIAP", "ProcesoExportacionAFIPComprasVentas", false, nullptr},
      {"?Temas", "ExaminarTemas", false, nullptr},
      {"?Notas", "Notas", false, nullptr},
      {"?Recordatorio", "ExaminarAgenda", false, nullptr},
      {"?Agenda", "ExaminarAgendaDirecciones", false, nullptr},
      {"?Login", "Relogin", false, nullptr},
      {"?Historial", "WhatsNew", false, nullptr},
      {"?Boton3014", "ExaminarClientes", false, nullptr},
      {"?Boton3015", "ExaminarVentas", false, nullptr},
      {"?Boton3016", "ExaminarProveedores", false, " "},
      {"?Boton3017", "ExaminarCompras", false, nullptr},
      {"?Boton3018", "ExaminarAgendaDirecciones", false, nullptr},
      {"?Boton3019", "ExaminarTemas", false, nullptr},
      {"?Boton3020", "Notas", false, nullptr},
      {"?Boton3021", "ExaminarAgenda", false, nullptr},
      {"?Boton3022", "Relogin", true, nullptr},
      {"?Boton3023", "KVSoporte", false, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.control);
    // Several procedures appear twice in the table, so the wait is for one call more than before.
    // ExaminarClientes, called once from the menu, must reach two for ?Boton3014; a wait for the
    // first call would be met by the old one.
    int antes = llamadas_.Veces(c.procedimiento);
    ui_.Press(marco_, c.control);
    std::optional<Llamada> l = llamadas_.Esperar(c.procedimiento, antes + 1);
    ASSERT_TRUE(l.has_value());
    // Comparing the two booleans checks both directions: a call in place that should have had its
    // own thread fails just as the reverse does.
    EXPECT_EQ(l->hilo == hilo_marco_, c.en_lugar);
    EXPECT_EQ(l->args, c.argumento ? rt::ProcedureArgs{c.argumento} : rt::ProcedureArgs{});
    ASSERT_TRUE(ui_.Settle(marco_));
  }
}

TEST_F(MarcoTest, AProcedureNotBuiltYetSaysSoInAWindowOfItsOwn) {
  ConfiguracionExistente();
  AbrirMarco();
  rt::UnregisterProcedure("ExaminarCompras");
  ui_.Press(marco_, "?Boton3017");
  int aviso = ui_.WaitWindow(kTituloNoDisponible);
  ASSERT_NE(aviso, 0);
  // The notice must not run on the frame's thread, or the frame would be held until the user
  // accepted it.
  EXPECT_NE(ui_.Window(aviso).thread, hilo_marco_);
  EXPECT_NE(ui_.Text(aviso, "?Texto").find("\"Compras\""),
            std::string::npos);                    // as the user knows it
  EXPECT_TRUE(ui_.Enabled(marco_, "?Boton3014"));  // the frame goes on meanwhile
  ui_.Press(aviso, "?Aceptar");
  EXPECT_TRUE(ui_.WaitClosed(aviso));
}

// F12 in a message, while the support mail is not built, gives the same notice.
TEST_F(MarcoTest, FTwelveInAMessageSaysTheSupportMailIsNotAvailable) {
  rt::UnregisterProcedure("KVSoporte");
  // rt::Message holds this procedure's thread until it is answered, which keeps the message open
  // while the test sends the key and deals with the notice. No frame is opened in this test.
  rt::RegisterProcedure("PruebaMensaje", [](const rt::ProcedureArgs&) {
    rt::Message("Algo pasó", "Aviso");
    return std::string();
  });
  rt::StartProcedure("PruebaMensaje");
  int mensaje = ui_.WaitWindow("Aviso");
  ASSERT_NE(mensaje, 0);
  ASSERT_TRUE(ui_.Settle(mensaje));
  ui_.Key(mensaje, rt::key::F12);
  int aviso = ui_.WaitWindow(kTituloNoDisponible);
  ASSERT_NE(aviso, 0);
  EXPECT_NE(ui_.Text(aviso, "?Texto").find("\"Enviar Mail de Soporte a Tessavolta\""),
            std::string::npos);
  ui_.Press(aviso, "?Aceptar");
  ASSERT_TRUE(ui_.WaitClosed(aviso));
  ASSERT_TRUE(ui_.Settle(mensaje));  // the message still waits for its answer
  ui_.Press(mensaje, "?BUTTON1");
  ASSERT_TRUE(ui_.WaitClosed(mensaje));
  // The procedure goes on for a moment after its window has closed, so its thread is awaited
  // before the registration is removed.
  EXPECT_TRUE(rt::WaitForProcedureThreads(5s));
  rt::UnregisterProcedure("PruebaMensaje");
}

TEST_F(MarcoTest, SharedToolbarButtonsReachTheActiveChildsThread) {
  ConfiguracionExistente();
  AbrirMarco();
  // Written on the child's thread and read on the test's, hence atomic. The procedure below holds
  // it by reference, so the child has to be closed before this function returns.
  std::atomic<int> recibido{0};
  std::atomic<int> hilo_hijo{0};
  rt::RegisterProcedure("PruebaHija", [&](const rt::ProcedureArgs&) {
    rt::Window w(rt::WindowKind::MdiChild, "Hija");
    hilo_hijo = rt::ThreadNumber();
    w.Open();
    // Accept gives no event once the window is closed, which ends the loop and with it the
    // procedure.
    while (auto e = w.Accept()) {
      if (e->code == rt::ev::Accepted) recibido = e->control;
      if (e->code == rt::ev::CloseWindow || e->code == rt::ev::CloseDown) w.Close();
    }
    return std::string();
  });
  rt::StartProcedure("PruebaHija");
  int hija = ui_.WaitWindow("Hija");
  ASSERT_NE(hija, 0);
  // A click on the frame's toolbar leaves the child the active window.
  int insertar = ui_.Control(marco_, "?Boton3001").id;
  // The event is posted straight to the frame rather than made with Press, so that the child stays
  // the window the toolbar acts on.
  rt::PostToWindow(marco_, rt::FieldEvent(rt::ev::Accepted, insertar));
  // The order matters: the frame must first handle the click and pass it on, and only then can
  // settling the child show that it received it.
  ASSERT_TRUE(ui_.Settle(marco_));
  ASSERT_TRUE(ui_.Settle(hija));
  // The child sees the shared number barra::Insertar as the control, not the number that
  // ?Boton3001 has in the frame.
  EXPECT_EQ(recibido.load(), barra::Insertar);

  ui_.CloseBox(hija);
  ASSERT_TRUE(ui_.WaitClosed(hija));
  // Cleared so that the value left by the first click cannot be taken for an effect of the second,
  // which has no child to go to.
  recibido = 0;
  rt::PostToWindow(marco_, rt::FieldEvent(rt::ev::Accepted, insertar));
  ASSERT_TRUE(ui_.Settle(marco_));
  EXPECT_EQ(recibido.load(), 0);
  EXPECT_TRUE(ui_.IsOpen(marco_));
  rt::UnregisterProcedure("PruebaHija");
}

// A form that offers the shared toolbar by its request disables the other buttons while it is
// open.
TEST_F(MarcoTest, SharedToolbarShowsTheOfferOfAnOpenForm) {
  ConfiguracionExistente();
  AbrirMarco();
  constexpr int kFormulario = 1 << 30;  // no window of this test has that number
  // The offer holds insertion alone, so ?Boton3001 stays enabled and ?Boton3002 goes off until the
  // offer is withdrawn.
  services::RegistrarEnBarra(kFormulario, services::OfertaDeFormulario(rt::RequestInsert));
  ASSERT_TRUE(ui_.Settle(marco_));
  EXPECT_TRUE(ui_.Enabled(marco_, "?Boton3001"));
  EXPECT_FALSE(ui_.Enabled(marco_, "?Boton3002"));
  services::RetirarDeBarra(kFormulario);
  ASSERT_TRUE(ui_.Settle(marco_));
  EXPECT_TRUE(ui_.Enabled(marco_, "?Boton3002"));
}

TEST_F(MarcoTest, OutputModeButtonCyclesThroughTheFourModes) {
  ConfiguracionExistente();
  AbrirMarco();
  // The text on opening has no accent, while the one reached by cycling does ("Automático"). Both
  // stand for mode "A", and the comparisons are exact, so the two spellings are not
  // interchangeable here.
  EXPECT_EQ(ui_.Text(marco_, "?TIPOLISTADO"), "Automatico");
  EXPECT_EQ(dic::ModoListado.Get(), "A");
  struct Paso {
    const char* texto;
    const char* modo;
  };
  // Starts from "A" and makes four presses, so the last step proves that the cycle closes: A, N,
  // P, M and A again.
  for (Paso p :
       {Paso{"Normal", "N"}, Paso{"PDF", "P"}, Paso{"eMail", "M"}, Paso{"Automático", "A"}}) {
    ui_.Press(marco_, "?TIPOLISTADO");
    ASSERT_TRUE(ui_.Settle(marco_));
    EXPECT_EQ(ui_.Text(marco_, "?TIPOLISTADO"), p.texto);
    EXPECT_EQ(dic::ModoListado.Get(), p.modo);
  }
  // A report that put the mode back leaves the button showing the last chosen mode.
  ui_.Press(marco_, "?TIPOLISTADO");
  ASSERT_TRUE(ui_.Settle(marco_));
  // Changes the mode behind the button's back: the press before left it at "N".
  dic::ModoListado.Set("A");
  ui_.Press(marco_, "?TIPOLISTADO");
  ASSERT_TRUE(ui_.Settle(marco_));
  // The press counts from the "A" just set and so gives "N"; counting from the Normal chosen
  // before would have given "P".
  EXPECT_EQ(dic::ModoListado.Get(), "N");
}

// A report run to its end puts the mode back to automatic, and the button says so: the next
// report previews while the button reads "Automático", not "PDF".
TEST_F(MarcoTest, OutputModeButtonShowsTheModeAReportPutBack) {
  // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so these are
  // static and not locals that end with the test.
  static int argc = 1;
  static char name[] = "test_shell";
  static char* argv[] = {name, nullptr};
  // Qt allows one application object per process, so it is created only if no earlier test did so,
  // and it is left alive for later ones.
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  ConfiguracionExistente();
  AbrirMarco();
  for (const char* texto : {"Normal", "PDF"}) {
    ui_.Press(marco_, "?TIPOLISTADO");
    ASSERT_TRUE(ui_.Settle(marco_));
    ASSERT_EQ(ui_.Text(marco_, "?TIPOLISTADO"), texto);
  }
  dic::InstallThreadSetup();
  // -1 means that the report has not returned yet; the wait below ends as soon as another value is
  // stored.
  std::atomic<int> respuesta = -1;
  rt::RegisterProcedure("ListadoMarco", [&respuesta](const rt::ProcedureArgs&) {
    dic::TableAccess& t = dic::Access(dic::ProvinciasDecl());
    EXPECT_TRUE(t.Open());
    t.Buffer<dic::ProvinciasRecord>().Cod_Provincia = 1;
    t.Buffer<dic::ProvinciasRecord>().Provincia = "Chaco";
    static_cast<void>(t.File().Add());  // already there from an earlier run: as good
    t.Close();
    dic::FiltroListado().clear();
    respuesta = services::EjecutarListado(services::ListadoProvincias(), "+PRV:Provincia");
    return std::string();
  });
  rt::StartProcedure("ListadoMarco");
  // Polls for at most 2000 times 10 ms, about 20 seconds. If the report never ends, the value is
  // still -1 and the next assertion fails.
  for (int i = 0; i < 2000 && respuesta == -1; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(respuesta, 1);
  ASSERT_TRUE(ui_.Settle(marco_));
  // The two presses took the mode from "A" through "N" to "P", so an "A" here can only have been
  // put back by the report.
  EXPECT_EQ(dic::ModoListado.Get(), "A");
  EXPECT_EQ(ui_.Text(marco_, "?TIPOLISTADO"), "Automático");
  rt::UnregisterProcedure("ListadoMarco");
}

// The frame ends at the first timer event more than ten minutes after the first one that found
// it alone: the 22nd event, 630 seconds after the first.
TEST_F(MarcoTest, TenMinutesAloneEndTheProgramAlsoAcrossMidnight) {
  // The second start is five minutes before midnight. With 30-second periods the tenth event falls
  // on midnight itself, so a measure taken from the time of day alone would go wrong halfway
  // through.
  for (long hora : {core::TimeValue(12, 0), core::TimeValue(23, 55)}) {
    SCOPED_TRACE(hora);
    reloj_.Set(core::Date(3, 2, 2026), hora);
    ConfiguracionExistente();
    // The noted calls add up over both passes, so the scans of this pass are counted from here.
    int escaneos = llamadas_.Veces("ProcesoAgenda");
    AbrirMarco();
    UnTimer();
    // The first event that finds the frame alone only starts the measure, so it shows zero and not
    // the 30 seconds since opening.
    EXPECT_EQ(ui_.Window(marco_).status.at(1).text, "Tiempo Sin Uso: 00:00:00");
    UnTimer();
    EXPECT_EQ(ui_.Window(marco_).status.at(1).text, "Tiempo Sin Uso: 00:00:30");
    for (int i = 3; i <= 21; ++i) UnTimer();
    ASSERT_TRUE(ui_.IsOpen(marco_));
    // Event 21 comes 20 periods after the first, exactly 600 seconds. The limit has to be exceeded
    // and not just reached, so the frame is still open.
    EXPECT_EQ(ui_.Window(marco_).status.at(1).text, "Tiempo Sin Uso: 00:10:00");
    EXPECT_EQ(llamadas_.Veces("ProcesoAgenda") - escaneos, 21);
    // This event, at 630 seconds, closes the frame, so the test waits for the closing instead of
    // for the frame to settle.
    ui_.AdvanceClock(30s);
    EXPECT_TRUE(ui_.WaitClosed(marco_));
    EXPECT_TRUE(rt::WaitForProcedureThreads(5s));
    // The next pass opens another frame, so neither the fixture nor the shared global may go on
    // naming the one that has closed.
    marco_ = 0;
    dic::VentanaPrincipal.store(0);
  }
}

TEST_F(MarcoTest, AnotherWindowOpenKeepsTheProgramAliveAndRestartsTheMeasure) {
  ConfiguracionExistente();
  AbrirMarco();
  // Two events give two scans and start a measure, which the child opened next must cancel.
  UnTimer();
  UnTimer();
  rt::RegisterProcedure("PruebaHija", [&](const rt::ProcedureArgs&) {
    rt::Window w(rt::WindowKind::MdiChild, "Hija");
    w.Open();
    while (auto e = w.Accept())
      if (e->code == rt::ev::CloseWindow || e->code == rt::ev::CloseDown) w.Close();
    return std::string();
  });
  rt::StartProcedure("PruebaHija");
  int hija = ui_.WaitWindow("Hija");
  ASSERT_NE(hija, 0);
  for (int i = 0; i < 40; ++i) UnTimer();  // twenty minutes
  ASSERT_TRUE(ui_.IsOpen(marco_));
  // The zone is emptied while another window is open, not frozen at the last time shown.
  EXPECT_EQ(ui_.Window(marco_).status.at(1).text, "");
  EXPECT_EQ(llamadas_.Veces("ProcesoAgenda"), 2);  // the scan waits while a window is open
  ui_.CloseBox(hija);
  ASSERT_TRUE(ui_.WaitClosed(hija));
  // The measure starts at the first event that finds no other window. The runtime itself must
  // therefore have stopped counting the child before the clock moves, or the 21 events below would
  // come up short.
  ASSERT_TRUE(merix::testing::WaitUntil([] { return !rt::AnyWindowOtherThanFrame(); }));
  for (int i = 1; i <= 21; ++i) UnTimer();
  EXPECT_TRUE(ui_.IsOpen(marco_));
  // Zero at the first of these events and 600 seconds at the last. Had the earlier measure gone
  // on, the frame would have closed long before.
  EXPECT_EQ(ui_.Window(marco_).status.at(1).text, "Tiempo Sin Uso: 00:10:00");
  ui_.AdvanceClock(30s);
  EXPECT_TRUE(ui_.WaitClosed(marco_));
  rt::UnregisterProcedure("PruebaHija");
}

// The reminder scan's notice shows in bold red in the idle-time zone while the scan runs, also
// when it raises no window, and the zone is as before once it returns. Time the user spends in an
// alarm window is not idle time: closing one that stayed open past the idle limit does not end
// the program.
TEST_F(MarcoTest, TheScanShowsItsNoticeInBoldRedAndAnAlarmWaitedOnIsNotIdleTime) {
  ConfiguracionExistente();
  std::atomic<int> escaneos{0};
  std::optional<rt::StatusZone> durante;
  rt::RegisterProcedure("ProcesoAgenda", [&](const rt::ProcedureArgs&) {
    int n = ++escaneos;
    // The first scan opens no window and is over before UnTimer returns, so the zone is copied
    // from inside the scan, the one moment when the notice is showing.
    if (n == 1) durante = ui_.Window(dic::VentanaPrincipal.load()).status.at(1);
    if (n == 3) {  // an alarm window, as the scan opens for a due reminder
      rt::Window alarma(rt::WindowKind::Dialog, "Alarma");
      alarma.Open();
      while (auto e = alarma.Accept())
        if (e->code == rt::ev::CloseWindow || e->code == rt::ev::CloseDown) alarma.Close();
    }
    return std::string();
  });
  auto zona = [&] { return ui_.Window(marco_).status.at(1); };
  // Whole zones are compared, not just texts: weight and color are left at their defaults here, so
  // a notice whose bold or red stayed behind would fail.
  auto tiempo = [](const char* t) {
    return rt::StatusZone{.width = -1, .text = std::string(kTextoTiempoSinUso) + t};
  };
  const rt::StatusZone aviso{
      .width = -1, .text = kTextoProcesando, .weight = rt::kFontBold, .color = 255};
  AbrirMarco();
  UnTimer();
  ASSERT_TRUE(durante.has_value());
  EXPECT_EQ(*durante, aviso);
  EXPECT_EQ(zona(), tiempo("00:00:00"));
  UnTimer();
  EXPECT_EQ(zona(), tiempo("00:00:30"));
  // The clock is moved directly because the third scan stays inside its alarm window; the frame
  // cannot finish this event until the alarm is closed.
  ui_.AdvanceClock(30s);
  int alarma = ui_.WaitWindow("Alarma");
  ASSERT_NE(alarma, 0);
  ASSERT_TRUE(ui_.Settle(alarma));
  EXPECT_EQ(zona(), aviso);
  ui_.AdvanceClock(11min);  // the user leaves the alarm open past the idle limit
  ui_.CloseBox(alarma);
  ASSERT_TRUE(ui_.WaitClosed(alarma));
  ASSERT_TRUE(ui_.Settle(marco_));
  ASSERT_TRUE(ui_.IsOpen(marco_));
  // Back at zero although more than eleven minutes have passed since the last measure: it starts
  // afresh when the scan returns.
  EXPECT_EQ(zona(), tiempo("00:00:00"));
  UnTimer();
  EXPECT_EQ(zona(), tiempo("00:00:30"));
  // The timer event that came due behind the alarm is stale: the next scan is a period later.
  EXPECT_EQ(escaneos.load(), 4);
}

TEST_F(MarcoTest, FirstRunShowsTheMessageAndThenStartsTheSettings) {
  // No system INI is written beforehand, and that absence is what makes this a first run.
  AbrirMarco();
  int aviso = ui_.WaitWindow("Configuración Inicial del Software");
  ASSERT_NE(aviso, 0);
  // The settings must wait for the answer: the message holds the frame's thread, and only after
  // the press is the procedure started, on another thread.
  EXPECT_EQ(llamadas_.Veces("VentanaParametrosSistema"), 0);
  EXPECT_EQ(ui_.Window(aviso).thread, hilo_marco_);
  ui_.Press(aviso, "?BUTTON1");
  std::optional<Llamada> l = llamadas_.Esperar("VentanaParametrosSistema");
  ASSERT_TRUE(l.has_value());
  EXPECT_NE(l->hilo, hilo_marco_);
  std::vector<rt::Sound> sonidos = ui_.Sounds();
  EXPECT_NE(std::find(sonidos.begin(), sonidos.end(), rt::Sound::Exclamation), sonidos.end());
  EXPECT_TRUE(std::filesystem::is_directory(Archivo("PDF")));
  EXPECT_TRUE(std::filesystem::exists(Archivo("plovix.ini")));  // the defaults were written
}

TEST_F(MarcoTest, LoginWindowWhenLoginsAreOnAndTheTitleFollowsTheUser) {
  ConfiguracionExistente(true);
  AbrirMarco();
  std::optional<Llamada> login = llamadas_.Esperar("VentanaPresentacionLogin");
  ASSERT_TRUE(login.has_value());
  // The login runs in place, so the frame's thread is held until it returns.
  EXPECT_EQ(login->hilo, hilo_marco_);
  // A user or company change made on another thread reaches the title at once, with no other
  // event to carry it.
  const std::string base = dic::TituloSistema.Get();
  struct Caso {
    std::function<void()> cambio;
    std::string titulo;
  };
  // The changes build on each other: the second keeps ANA and level 5 from the first, and the
  // third keeps the company from the second, so the order of the rows matters.
  const Caso casos[] = {
      {[] {
         dic::UsuarioActual.Set({7, "ANA", 5});
       },
       base + " - ACME SA - USUARIO: ANA <5>"},
      {[] { dic::NombreEmpresa.Set("OTRA SRL"); }, base + " - OTRA SRL - USUARIO: ANA <5>"},
      {[] {
         dic::UsuarioActual.Set({1, "SUPERVISOR", 9});
       },
       base + " - OTRA SRL - USUARIO: SUPERVISOR <9>"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.titulo);
    // Joined at once, so the change is complete before Settle looks at what the frame still has to
    // handle.
    std::thread(c.cambio).join();
    ASSERT_TRUE(ui_.Settle(marco_));
    EXPECT_EQ(ui_.Window(marco_).title, c.titulo);
  }
}

TEST_F(MarcoTest, NoLoginGivesAnEmptyUserAtLevelNine) {
  ConfiguracionExistente();
  AbrirMarco();
  EXPECT_EQ(llamadas_.Veces("VentanaPresentacionLogin"), 0);
  // The two blanks before "<9>" are the ones around an empty user name.
  EXPECT_EQ(ui_.Window(marco_).title, dic::TituloSistema.Get() + " - ACME SA - USUARIO:  <9>");
  // WaitWindow gives 0 when the time runs out, so this short wait checks that the first-run
  // message stays away.
  EXPECT_EQ(ui_.WaitWindow("Configuración Inicial del Software", 100ms), 0);
}

TEST_F(MarcoTest, BackupReminderOnlyWhenOverdueAndRequired) {
  struct Caso {
    long dias_atras;  // -1: no backup recorded
    const char* habilitado;
    bool aviso;
  };
  // A backup two days old is overdue and one from yesterday is not. Only "1" requires backups:
  // with "0" or an empty value there is no reminder, not even when no backup was ever recorded.
  for (Caso c : {Caso{-1, "1", true}, Caso{2, "1", true}, Caso{1, "1", false}, Caso{0, "1", false},
                 Caso{-1, "0", false}, Caso{5, "", false}}) {
    SCOPED_TRACE(std::to_string(c.dias_atras) + " " + c.habilitado);
    ConfiguracionExistente();
    rt::IniFile sistema(rt::DataFolderText() + "\\plovix.ini");
    ASSERT_TRUE(sistema.Update("Respaldo", "Habilitado", c.habilitado));
    // A pass may find the file that the one before it wrote; without the removal the fifth case,
    // -1 after 0, would see a backup made today.
    std::filesystem::remove(Archivo("respaldo.ini"));
    if (c.dias_atras >= 0) {
      rt::IniFile respaldo(rt::DataFolderText() + "\\respaldo.ini");
      ASSERT_TRUE(respaldo.Update("Respaldo", "Dia", std::to_string(core::Today() - c.dias_atras)));
    }
    // Counted before the frame opens, since the reminder belongs to the opening.
    int antes = llamadas_.Veces("Respaldo");
    AbrirMarco();
    // Where a window is expected the long limit costs nothing, as the wait ends when it appears;
    // where none is expected the whole limit is spent, so it is short.
    int aviso = ui_.WaitWindow("Debe realizarse un respaldo", c.aviso ? 5000ms : 100ms);
    EXPECT_EQ(aviso != 0, c.aviso);
    if (aviso) {
      ui_.Press(aviso, "?BUTTON1");
      std::optional<Llamada> l = llamadas_.Esperar("Respaldo", antes + 1);
      ASSERT_TRUE(l.has_value());
      EXPECT_EQ(l->hilo, hilo_marco_);
    } else {
      EXPECT_EQ(llamadas_.Veces("Respaldo"), antes);
    }
    CerrarMarco();
    marco_ = 0;
    dic::VentanaPrincipal.store(0);
  }
}

TEST_F(MarcoTest, WindowsMenuArrangesTheChildWindows) {
  ConfiguracionExistente();
  AbrirMarco();
  for (const char* item : {"?Mosaico", "?Cascada", "?AcomodarIconos"}) {
    ui_.Press(marco_, item);
    ASSERT_TRUE(ui_.Settle(marco_));
  }
  // The driver keeps the arrangements in the order asked for, so this also catches a menu item
  // wired to its neighbour's arrangement.
  EXPECT_EQ(ui_.Arrangements(marco_),
            (std::vector<rt::Arrangement>{rt::Arrangement::Tile, rt::Arrangement::Cascade,
                                          rt::Arrangement::Icons}));
  CerrarMarco();
}

// "Configuración de Im&presora..." opens the printer set-up at the printer chosen last; what the
// user chooses there stays, and a cancelled set-up changes nothing.
TEST_F(MarcoTest, PrinterSetUpOpensAtThePrinterChosenLastAndKeepsTheChoice) {
  ConfiguracionExistente();
  AbrirMarco();
  // Leaves one answer for one set-up, so the second press below finds none.
  ui_.AnswerPrinterSetup({"Oficina", ""});
  ui_.Press(marco_, "?Impresora");
  ASSERT_TRUE(ui_.Settle(marco_));
  EXPECT_EQ(rt::ChosenPrinter(), (rt::Printer{"Oficina", ""}));
  ui_.Press(marco_, "?Impresora");  // without an answer: cancelled
  ASSERT_TRUE(ui_.Settle(marco_));
  // Lists the printer each set-up opened at, not the one chosen in it: none the first time, then
  // "Oficina" from the first answer.
  EXPECT_EQ(ui_.PrinterSetupsAsked(), (std::vector<rt::Printer>{{}, {"Oficina", ""}}));
  EXPECT_EQ(rt::ChosenPrinter(), (rt::Printer{"Oficina", ""}));
  CerrarMarco();
}

// "Cor&tar", "&Copiar" and "&Pegar" act on the selection of the focused field of the active
// window through the clipboard; on a button or a list they do nothing.
TEST_F(MarcoTest, EditMenuCutsCopiesAndPastesBetweenTheFieldsOfTheActiveWindow) {
  ConfiguracionExistente();
  AbrirMarco();
  rt::RegisterProcedure("PruebaCampos", [](const rt::ProcedureArgs&) {
    rt::Window w(rt::WindowKind::MdiChild, "Campos");
    w.Add(rt::ControlType::Entry, "?Origen");
    w.Add(rt::ControlType::Entry, "?Destino");
    w.Add(rt::ControlType::Button, "?Boton", "Aceptar");
    int lista = w.Add(rt::ControlType::List, "?Lista");
    w.Control(lista).rows = {rt::TextRow({"Chaco"}), rt::TextRow({"Salta"})};
    w.Open();
    while (auto e = w.Accept())
      if (e->code == rt::ev::CloseWindow || e->code == rt::ev::CloseDown) w.Close();
    return std::string();
  });
  rt::StartProcedure("PruebaCampos");
  int campos = ui_.WaitWindow("Campos");
  ASSERT_NE(campos, 0);
  ui_.Type(campos, "?Origen", "Buenos Aires");
  ASSERT_TRUE(ui_.Settle(campos));
  // ASSERT_TRUE can only be used in a function that returns void, so both helpers return nothing.
  auto menu = [&](const char* item) {
    ui_.Press(marco_, item);
    ASSERT_TRUE(ui_.Settle(marco_));
  };
  auto aceptar = [&] {  // the focus moves on: the text stays in the field
    ui_.Key(campos, rt::key::Tab);
    ASSERT_TRUE(ui_.Settle(campos));
  };

  // Start and length: 0 and 6 select "Buenos" in "Buenos Aires".
  ui_.SelectText(campos, "?Origen", 0, 6);
  menu("?Copiar");
  ui_.SelectText(campos, "?Destino");
  menu("?Pegar");
  aceptar();
  EXPECT_EQ(ui_.Value(campos, "?Origen"), "Buenos Aires");
  EXPECT_EQ(ui_.Value(campos, "?Destino"), "Buenos");

  // Without a length the selection runs to the end, here " Aires" with its leading blank, which is
  // why the clipboard is compared with the blank included.
  ui_.SelectText(campos, "?Origen", 6);
  menu("?Cortar");
  aceptar();
  EXPECT_EQ(ui_.Value(campos, "?Origen"), "Buenos");
  EXPECT_EQ(rt::ClipboardText(), " Aires");
  // A length of 0 only places the cursor, after "Buenos", so the paste inserts there and replaces
  // nothing.
  ui_.SelectText(campos, "?Destino", 6, 0);
  menu("?Pegar");
  aceptar();
  EXPECT_EQ(ui_.Value(campos, "?Destino"), "Buenos Aires");

  ui_.Press(campos, "?Boton");
  ASSERT_TRUE(ui_.Settle(campos));
  menu("?Pegar");
  ui_.PickRow(campos, "?Lista", 1);
  ASSERT_TRUE(ui_.Settle(campos));
  menu("?Cortar");
  // The cut on the list must leave the clipboard alone as well as the row; the lines below check
  // that the paste on the button reached neither the entries nor its caption.
  EXPECT_EQ(rt::ClipboardText(), " Aires");
  EXPECT_EQ(ui_.Value(campos, "?Origen"), "Buenos");
  EXPECT_EQ(ui_.Value(campos, "?Destino"), "Buenos Aires");
  EXPECT_EQ(ui_.Text(campos, "?Boton"), "Aceptar");

  ui_.CloseBox(campos);
  ASSERT_TRUE(ui_.WaitClosed(campos));
  rt::UnregisterProcedure("PruebaCampos");
  CerrarMarco();
}

TEST_F(MarcoTest, SalirClosesTheFrame) {
  ConfiguracionExistente();
  AbrirMarco();
  ui_.Press(marco_, "?Salir");
  EXPECT_TRUE(ui_.WaitClosed(marco_));
  // The window closes before its thread has finished, so the thread is awaited before the global
  // it leaves behind is read.
  EXPECT_TRUE(rt::WaitForProcedureThreads(5s));
  EXPECT_EQ(dic::VentanaPrincipal.load(), 0);
}

}  // namespace
}  // namespace merix::shell
