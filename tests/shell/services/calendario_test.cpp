// The calendar driven through the headless back end; the program's clock is 1 January 2026.
#include "shell/services/calendario.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"
#include "tests/support/wait_until.h"

namespace merix::services {
namespace {

namespace c = colores_calendario;

class CalendarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::SetMessageHook([this](const rt::MessageArgs& args) {
      std::lock_guard lock(mutex_);
      mensajes_.push_back(args.caption.value_or("") + ": " + args.text);
      return rt::button::Ok;
    });
  }
  void TearDown() override {
    if (hilo_.joinable()) hilo_.join();
    rt::SetMessageHook(nullptr);
  }
  // Opens the calendar on a thread of its own; its window.
  int Abrir(long fecha, std::string titulo = {}) {
    hilo_ = std::thread([this, fecha, titulo] { resultado_ = Calendario(fecha, titulo); });
    int w = ui_.WaitWindow(titulo.empty() ? "Calendario" : titulo);
    EXPECT_NE(w, 0);
    EXPECT_TRUE(ui_.Settle(w));
    return w;
  }
  long Cerrar(int w) {
    EXPECT_TRUE(ui_.WaitClosed(w));
    hilo_.join();
    return resultado_;
  }
  static std::string Boton(int, int i) { return "?BUTTON" + std::to_string(i); }
  // The texts of the 42 buttons, "" for a hidden one.
  std::vector<std::string> Grilla(int w) {
    std::vector<std::string> out;
    for (int i = 1; i <= 42; ++i) {
      rt::ControlState b = ui_.Control(w, Boton(w, i));
      out.push_back(b.hidden ? "" : b.text);
    }
    return out;
  }
  std::vector<std::string> Mensajes() {
    std::lock_guard lock(mutex_);
    return mensajes_;
  }

  rt::HeadlessDriver ui_;
  std::thread hilo_;
  std::atomic<long> resultado_{-1};
  std::mutex mutex_;
  std::vector<std::string> mensajes_;
};

TEST_F(CalendarioTest, EachMonthOnItsButtons) {
  struct Caso {
    int mes, anio;
    int primero;  // the button of day 1
    int dias;
  };
  const Caso casos[] = {
      {9, 2024, 1, 30},  // starts on a Sunday
      {3, 2025, 7, 31},  // 31 days from a Saturday: six hidden before, five after
      {2, 2024, 5, 29},  // leap February
      {2, 2025, 7, 28}, {1, 2026, 5, 31},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::to_string(k.mes) + "/" + std::to_string(k.anio));
    int w = Abrir(core::Date(k.mes, 1, k.anio));
    std::vector<std::string> grilla = Grilla(w);
    for (int i = 1; i <= 42; ++i) {
      int dia = i - k.primero + 1;
      std::string esperado = dia >= 1 && dia <= k.dias ? std::to_string(dia) : "";
      EXPECT_EQ(grilla[i - 1], esperado) << "button " << i;
    }
    EXPECT_EQ(ui_.FocusName(w), Boton(w, k.primero));  // the reference date's button
    ui_.CloseBox(w);
    EXPECT_EQ(Cerrar(w), 0);
  }
}

TEST_F(CalendarioTest, ColoursTodayAndTheReference) {
  int w = Abrir(core::Date(1, 15, 2026), "Fecha del Comprobante");
  EXPECT_EQ(ui_.Window(w).title, "Fecha del Comprobante");
  struct Caso {
    int boton;
    rt::Color color;
    const char* tip;
  };
  // 1 January 2026 is a Thursday: button 5.
  for (Caso k : {Caso{5, c::Hoy, kTipHoy}, Caso{19, c::Referencia, ""}, Caso{8, c::Domingo, ""},
                 Caso{6, c::Dia, ""}, Caso{35, c::Dia, ""}}) {
    rt::ControlState b = ui_.Control(w, Boton(w, k.boton));
    EXPECT_EQ(b.fg, k.color) << k.boton;
    EXPECT_EQ(b.tip, k.tip) << k.boton;
    EXPECT_EQ(b.font.name, "Times New Roman");
  }
  ui_.CloseBox(w);
  Cerrar(w);
}

// "Hoy" in another month shows today's, with today both green and the reference: blue wins.
TEST_F(CalendarioTest, HoyJumpsToTodaysMonth) {
  int w = Abrir(core::Date(3, 10, 2025));
  EXPECT_EQ(ui_.Value(w, "?LOC:MESMONTH"), "Marzo");
  ui_.Press(w, "?BUTTONHOY");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?LOC:MESMONTH"), "Enero");
  EXPECT_EQ(ui_.Value(w, "?LOC:YEAR"), "2026");
  EXPECT_EQ(ui_.Control(w, Boton(w, 5)).fg, c::Referencia);
  EXPECT_EQ(ui_.Control(w, Boton(w, 5)).tip, kTipHoy);
  ui_.Press(w, Boton(w, 5));
  EXPECT_EQ(Cerrar(w), core::Date(1, 1, 2026));
}

// A year outside 1801 to 2099 is refused, typed or stepped to, and the grid keeps its month; a
// day pressed then is a day of the month the grid shows.
TEST_F(CalendarioTest, TheYearLimits) {
  int w = Abrir(core::Date(6, 1, 2099));
  std::vector<std::string> junio = Grilla(w);
  ui_.StepSpin(w, "?LOC:YEAR", 1);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Grilla(w), junio);
  ui_.Type(w, "?LOC:YEAR", "1800");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Grilla(w), junio);
  EXPECT_EQ(ui_.FocusName(w), "?LOC:YEAR");
  EXPECT_EQ(Mensajes(),
            (std::vector<std::string>(2, "Mesage de Error: El año debe ser entre 1801 y 2099")));
  ui_.Press(w, Boton(w, 2));  // 1 June, a Monday
  EXPECT_EQ(Cerrar(w), core::Date(6, 1, 2099));

  w = Abrir(core::Date(6, 1, 2024));
  ui_.StepSpin(w, "?LOC:YEAR", 1);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Control(w, Boton(w, 1)).text, "1");  // June 2025 starts on a Sunday
  ui_.Choose(w, "?LOC:MESMONTH", "Febrero");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(w, Boton(w, 34));  // 28 February 2025, a Friday
  EXPECT_EQ(Cerrar(w), core::Date(2, 28, 2025));
}

// A small form with a date entry and its calendar button.
class FormularioFecha : public rt::ProcedureWindow {
 public:
  FormularioFecha() : rt::ProcedureWindow(rt::WindowKind::Dialog, "Fecha", "") {
    rt::Window& w = GetWindow();
    fecha_ = w.Add(rt::ControlType::Entry, "?Fecha");
    w.Bind(fecha_, valor, "@d6");
    boton_ = w.Add(rt::ControlType::Button, "?Calendario");
    w.Add(rt::ControlType::Button, "?Otro");
    AddButtonResponse(w.Add(rt::ControlType::Button, "?Cerrar"), rt::ResponseCompleted);
  }
  int OnAccepted(int control) override {
    if (control == fecha_) ++aceptada;
    if (control == boton_)
      ElegirFecha(
          *this, fecha_, "Fecha de Prueba", [this] { return valor; },
          [this](long f) { valor = f; });
    return rt::ProcedureWindow::OnAccepted(control);
  }
  long valor = 0;
  std::atomic<int> aceptada{0};
  int fecha_ = 0, boton_ = 0;
};

TEST_F(CalendarioTest, TheDateFieldKeepsItsDateWhenNothingIsPicked) {
  long guardada = 0;
  int aceptada = 0;
  hilo_ = std::thread([&] {
    FormularioFecha f;
    f.valor = core::Date(5, 20, 2025);
    f.Run();
    guardada = f.valor;
    aceptada = f.aceptada;
  });
  int w = ui_.WaitWindow("Fecha");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(w, "?Calendario");
  int cal = ui_.WaitWindow("Fecha de Prueba");
  ASSERT_NE(cal, 0);
  ASSERT_TRUE(ui_.Settle(cal));
  EXPECT_EQ(ui_.Value(cal, "?LOC:MESMONTH"), "Mayo");
  ui_.CloseBox(cal);
  ASSERT_TRUE(ui_.WaitClosed(cal));
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?Fecha"), "20/05/2025");
  EXPECT_EQ(ui_.FocusName(w), "?Fecha");

  ui_.Press(w, "?Calendario");
  int cal2 = 0;
  ASSERT_TRUE(merix::testing::WaitUntil([&] {
    cal2 = ui_.WaitWindow("Fecha de Prueba");
    return cal2 != 0 && cal2 != cal;
  })) << "no se abrió el calendario otra vez";
  ASSERT_TRUE(ui_.Settle(cal2));
  ui_.Press(cal2, "?BUTTON10");  // 1 May 2025 is a Thursday: button 10 is the 6th
  ASSERT_TRUE(ui_.WaitClosed(cal2));
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?Fecha"), "06/05/2025");
  ui_.Press(w, "?Cerrar");
  ASSERT_TRUE(ui_.WaitClosed(w));
  hilo_.join();
  EXPECT_EQ(guardada, core::Date(5, 6, 2025));
  EXPECT_EQ(aceptada, 2);  // the entry's own checks ran after each calendar
}

}  // namespace
}  // namespace merix::services
