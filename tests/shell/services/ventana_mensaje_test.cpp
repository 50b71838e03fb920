/*
 * Drives the message window as a user would: the tests show a message on a second thread, find the
 * window by its title through the headless driver, inspect its controls, answer or close it, and
 * compare the number the showing call returns. That call stays blocked until the window is
 * answered, so a test opens and settles the window first, acts on it, and asks for the result
 * last. The fixture also hooks the audit, which collects logged texts in a vector that the two
 * threads share under a mutex.
 */
#include "shell/services/ventana_mensaje.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/settings/ini.h"
#include "runtime/threads/events.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "tests/support/program_folders.h"

namespace merix::services {
namespace {

using namespace std::chrono_literals;
using rt::ControlState;

// A message shown on a thread of its own, as a procedure thread would show it.
class Mensaje {
 public:
  // The arguments are captured by value, so the thread keeps its own copy once the caller's
  // temporary is gone. The launch policy must stay async: a deferred call would not run until
  // get(), and wait_for would never report it ready.
  explicit Mensaje(rt::MessageArgs args)
      : result_(std::async(std::launch::async, [args] { return VentanaMensaje(args); })) {}
  // After five seconds without an answer this gives 999, which no test expects, so a stuck message
  // fails the comparison. Call it once per message, because get() leaves the future without a
  // state.
  unsigned Result() {
    return result_.wait_for(5s) == std::future_status::ready ? result_.get() : 999;
  }

 private:
  // A future from std::async waits in its destructor, so a message nobody answers holds the test
  // at the end of its scope.
  std::future<unsigned> result_;
};

// Omitted parts stay empty optionals, which differ from empty texts, and a default button of 0
// leaves the choice to the window, which then takes the first one.
rt::MessageArgs Args(std::string text, std::optional<std::string> caption = {},
                     std::optional<std::string> icon = {}, std::optional<std::string> buttons = {},
                     unsigned default_button = 0) {
  rt::MessageArgs a;
  a.text = std::move(text);
  a.caption = std::move(caption);
  a.icon = std::move(icon);
  a.buttons = std::move(buttons);
  a.default_button = default_button;
  return a;
}

class VentanaMensajeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAuditoriaMensaje([this](std::string_view line) {
      // The hook is called from the message's thread while the test may be reading the lines,
      // hence the lock.
      std::lock_guard lock(mutex_);
      audit_.emplace_back(line);
    });
  }
  // The hook captures this fixture, so it has to go before the fixture is destroyed.
  void TearDown() override { SetAuditoriaMensaje(nullptr); }

  // The shown buttons, in order, as "caption x,y" with "*" on the default one.
  std::vector<std::string> Buttons(int w) {
    std::vector<std::string> out;
    // Eight is the most the window shows; hidden ones are skipped, so the size of the result is
    // the number of visible buttons.
    for (int i = 1; i <= 8; ++i) {
      ControlState c = ui_.Control(w, "?BUTTON" + std::to_string(i));
      if (c.hidden) continue;
      out.push_back(c.text + " " + std::to_string(c.x) + "," + std::to_string(c.y) +
                    (c.is_default ? "*" : ""));
    }
    return out;
  }
  int Open(const std::string& title = "") {
    int w = ui_.WaitWindow(title);
    EXPECT_NE(w, 0);
    EXPECT_TRUE(ui_.Settle(w));
    return w;
  }
  std::vector<std::string> Audit() {
    std::lock_guard lock(mutex_);
    return audit_;
  }

  rt::HeadlessDriver ui_;
  std::mutex mutex_;
  std::vector<std::string> audit_;
};

TEST_F(VentanaMensajeTest, YesNoWithNoAsDefaultReturnsFour) {
  // "6" is a sum of bits, 2 for yes and 4 for no. The default is given as a bit too, and the
  // second button returns its bit, 4, not its position.
  Mensaje m(Args("¿ Está seguro que desea eliminar el registro seleccionado?", "Confirmar Borrado",
                 rt::kIconQuestion, "6", 4));
  int w = Open("Confirmar Borrado");
  std::vector<std::string> b = Buttons(w);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_TRUE(b[0].starts_with("&Si "));
  EXPECT_TRUE(b[1].starts_with("&No ")) << b[1];
  EXPECT_TRUE(b[1].ends_with("*"));
  EXPECT_FALSE(ui_.Window(w).hidden);
  ui_.Press(w, "?BUTTON2");
  EXPECT_EQ(m.Result(), 4u);
}

TEST_F(VentanaMensajeTest, EnterPressesTheDefaultButtonNotTheFirst) {
  Mensaje m(Args("¿ Está seguro que desea eliminar el registro seleccionado?", "Confirmar Borrado",
                 rt::kIconQuestion, "6", 4));
  int w = Open("Confirmar Borrado");
  // Had Enter gone to the first button, the result would be 2.
  EXPECT_EQ(ui_.FocusName(w), "?BUTTON2");
  ui_.Key(w, rt::key::Enter);
  EXPECT_EQ(m.Result(), 4u);
}

TEST_F(VentanaMensajeTest, ANumberWithoutButtonBitsStillShowsAceptar) {
  // Both texts are numbers, so they are read as bits and not as captions; neither holds a bit that
  // stands for a button.
  for (const char* buttons : {"0", "256"}) {
    SCOPED_TRACE(buttons);
    Mensaje m(Args("Sin botones", "Bits", {}, buttons));
    int w = Open("Bits");
    ASSERT_EQ(Buttons(w).size(), 1u);
    EXPECT_TRUE(Buttons(w)[0].starts_with("Aceptar "));
    ui_.Press(w, "?BUTTON1");
    EXPECT_EQ(m.Result(), 1u);
    // Every round uses the same title, so the old window must be gone before the next Open looks
    // for it.
    ASSERT_TRUE(ui_.WaitClosed(w));
  }
}

TEST_F(VentanaMensajeTest, NoButtonsGiveOneAceptarAndAnEmptyTitleWithoutIcon) {
  Mensaje m(Args("Proceso terminado."));
  int w = Open("");
  EXPECT_EQ(Buttons(w).size(), 1u);
  EXPECT_TRUE(Buttons(w)[0].starts_with("Aceptar "));
  EXPECT_TRUE(ui_.Control(w, "?IMAGE").hidden);
  EXPECT_EQ(ui_.Window(w).title, "");
  // A short line is laid out 160 wide, plus 35 of margins.
  EXPECT_EQ(ui_.Control(w, "?TEXT").width, 160);
  EXPECT_EQ(ui_.Window(w).width, 195);
  ui_.Press(w, "?BUTTON1");
  EXPECT_EQ(m.Result(), 1u);
  // It centres itself on every message, so it keeps no place in the program INI.
  EXPECT_EQ(rt::IniFile(".\\PRUEBA.INI").Fetch("VentanaMensaje", "xpos"), "");
}

TEST_F(VentanaMensajeTest, FiveCaptionsLayFourOnTheFirstRowAndTheFifthCentredBelow) {
  // A text with bars is a list of captions, and the result is then the position pressed: the third
  // button gives 3.
  Mensaje m(Args("Elija", {}, {}, "Uno|Dos|Tres|Cuatro|Cinco"));
  int w = Open();
  // Window 15 wide grows to 160 + 20 + 15 = 195; the first row is 4 * 50 + 3 * 5 = 215 wide, so
  // the window becomes 230 and the row starts at 115 - 107.5 = 7.5; text at y 3, rows at 33, 52.
  EXPECT_EQ(Buttons(w), (std::vector<std::string>{"Uno 7,33*", "Dos 62,33", "Tres 117,33",
                                                  "Cuatro 172,33", "Cinco 90,52"}));
  // The fifth button is centred alone: (230 - 50) / 2 = 90. Those above step by 55 from 7.5 and
  // lose the half, so 62.5 shows as 62. Rows are 19 apart, which puts the bottom at 52 + 19 = 71.
  EXPECT_EQ(ui_.Window(w).width, 230);
  EXPECT_EQ(ui_.Window(w).height, 71);
  ui_.Press(w, "?BUTTON3");
  EXPECT_EQ(m.Result(), 3u);
}

TEST_F(VentanaMensajeTest, CaptionIconAndOmittedButtonsAsTheFindMessageUsesThem) {
  Mensaje m(Args("No hay más ocurrencias", "  Buscar  ", rt::kIconExclamation));
  // The blanks around the caption are not part of the title.
  int w = Open("Buscar");
  ControlState image = ui_.Control(w, "?IMAGE");
  ControlState text = ui_.Control(w, "?TEXT");
  EXPECT_FALSE(image.hidden);
  EXPECT_EQ(image.icon, rt::kIconExclamation);
  EXPECT_EQ(text.x, 39);  // right of the image
  // The image ends at 5 + 29 = 34, five short of the text.
  EXPECT_LT(image.x + image.width, text.x);
  EXPECT_EQ(image.x, 5);
  EXPECT_EQ(image.width, 29);
  EXPECT_EQ(image.height, 30);
  EXPECT_EQ(Buttons(w).size(), 1u);
  ui_.Press(w, "?BUTTON1");
  EXPECT_EQ(m.Result(), 1u);
}

TEST_F(VentanaMensajeTest, BarsBreakLinesOnScreenWhileTheAuditGetsTheRawText) {
  Mensaje m(Args("El registro que está intentando acceder||ya está en edición en otra terminal."));
  int w = Open();
  // Each bar becomes one line break, so two together leave an empty line between the sentences.
  EXPECT_EQ(ui_.Control(w, "?TEXT").text,
            "El registro que está intentando acceder\r\n\r\nya está en edición en otra terminal.");
  EXPECT_EQ(ui_.Control(w, "?TEXT").height, 24);  // three lines of 8
  ui_.Press(w, "?BUTTON1");
  EXPECT_EQ(m.Result(), 1u);
  EXPECT_EQ(Audit(), std::vector<std::string>{
                         "El registro que está intentando acceder||ya está en edición en otra "
                         "terminal."});
}

TEST_F(VentanaMensajeTest, DefaultButtonRules) {
  struct Case {
    const char* buttons;
    unsigned default_button;
    int expected;  // 1-based position of the default button
  };
  // 70 is 2 + 4 + 64, three buttons with Cancel last. Default 64 finds the third, 0 falls to the
  // first, and 8 matches none shown, so the last is taken. In a list the default is a position,
  // and 9 is past the end, so again the last.
  for (Case c : {Case{"70", 64, 3}, Case{"70", 0, 1}, Case{"70", 8, 3}, Case{"A|B|C", 2, 2},
                 Case{"A|B|C", 9, 3}}) {
    SCOPED_TRACE(std::string(c.buttons) + " default " + std::to_string(c.default_button));
    Mensaje m(Args("Texto", "Reglas", {}, c.buttons, c.default_button));
    int w = Open("Reglas");
    for (int i = 1; i <= 3; ++i)
      EXPECT_EQ(ui_.Control(w, "?BUTTON" + std::to_string(i)).is_default, i == c.expected);
    ui_.Press(w, "?BUTTON1");
    m.Result();
    ASSERT_TRUE(ui_.WaitClosed(w));
  }
}

// Closed through the close box: Cancel when shown, the only button, else 0 (never "yes").
TEST_F(VentanaMensajeTest, ClosedWithoutAButtonGivesADefinedResult) {
  struct Case {
    std::optional<std::string> buttons;
    unsigned expected;
  };
  // 70 includes Cancel, so 64 comes back; 6 and the two captions offer a choice without Cancel, so
  // 0; the omitted list and "Solo" leave a single button, so 1.
  for (const Case& c :
       {Case{"70", 64}, Case{"6", 0}, Case{{}, 1}, Case{"Reintentar|Salir", 0}, Case{"Solo", 1}}) {
    SCOPED_TRACE(c.buttons.value_or("(omitido)"));
    Mensaje m(Args("Texto", "Cerrar", {}, c.buttons));
    int w = Open("Cerrar");
    ui_.CloseBox(w);
    EXPECT_EQ(m.Result(), c.expected);
    ASSERT_TRUE(ui_.WaitClosed(w));
  }
}

TEST_F(VentanaMensajeTest, ALongTextIsShownAndLoggedWhole) {
  std::string text = std::string(6000, 'x') + "|fin";
  Mensaje m(Args(text, "Largo"));
  int w = Open("Largo");
  EXPECT_TRUE(ui_.Text(w, "?TEXT").ends_with("\r\nfin"));
  // The layout counts four units a character, and the longest line sets the width.
  EXPECT_EQ(ui_.Control(w, "?TEXT").width, 6000 * 4);  // the window grows to hold it
  ui_.Press(w, "?BUTTON1");
  EXPECT_EQ(m.Result(), 1u);
  EXPECT_EQ(Audit(), std::vector<std::string>{text});
}

TEST_F(VentanaMensajeTest, LongListsAndCaptionsAreCut) {
  // The ninth caption is dropped and the eighth is cut to 20 characters, the accented letter
  // counting as one.
  Mensaje m(Args("Texto", "Largos", {}, "1|2|3|4|5|6|7|Un texto de botón muy largo para caber|9"));
  int w = Open("Largos");
  std::vector<std::string> b = Buttons(w);
  ASSERT_EQ(b.size(), 8u);
  EXPECT_EQ(ui_.Control(w, "?BUTTON8").text, "Un texto de botón mu");
  ui_.Press(w, "?BUTTON8");
  EXPECT_EQ(m.Result(), 8u);
}

TEST_F(VentanaMensajeTest, F12OpensTheSupportMailAndTheMessageStillWaits) {
  // The flag is global and stays set once F12 was used, so it is cleared before the test.
  SoporteDesdeMensaje = 0;
  std::atomic<int> calls{0};
  std::atomic<unsigned char> flag_seen{0};
  rt::RegisterProcedure(kProcedimientoSoporte, [&](const rt::ProcedureArgs&) {
    // Reading the flag inside the procedure shows that it was already set when the procedure
    // began.
    flag_seen = SoporteDesdeMensaje.load();
    ++calls;
    return std::string();
  });
  Mensaje m(Args("Error grave", "Error", rt::kIconHand));
  int w = Open("Error");
  ui_.Key(w, rt::key::F12);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(flag_seen, 1);
  EXPECT_TRUE(ui_.IsOpen(w));
  ui_.Press(w, "?BUTTON1");
  EXPECT_EQ(m.Result(), 1u);
  EXPECT_EQ(SoporteDesdeMensaje, 1);  // nothing sets it back
  // The procedure holds references to this test's locals, so it must not stay registered after
  // them.
  rt::UnregisterProcedure(kProcedimientoSoporte);
}

TEST_F(VentanaMensajeTest, InstalledItShowsEveryMessageBoxOfTheRuntime) {
  InstalarVentanaMensaje();
  auto result = std::async(std::launch::async, [] {
    return rt::Message("¿ Desea guardar los cambios?", "Guardar Registro", rt::kIconQuestion,
                       rt::button::Yes | rt::button::No | rt::button::Cancel, rt::button::Cancel);
  });
  int w = Open("Guardar Registro");
  EXPECT_TRUE(ui_.Control(w, "?BUTTON3").is_default);
  EXPECT_EQ(ui_.Text(w, "?BUTTON3"), "Cancelar");
  ui_.Press(w, "?BUTTON1");
  EXPECT_EQ(result.get(), rt::button::Yes);
  // The hook outlives the test unless it is removed, and later runtime messages would still go to
  // this window.
  rt::SetMessageHook(nullptr);
  EXPECT_EQ(Audit(), std::vector<std::string>{"¿ Desea guardar los cambios?"});
}

}  // namespace
}  // namespace merix::services
