// The runtime's own message box, which shows every message until the program installs its own.
#include "runtime/ui/message.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "runtime/ui/headless/headless.h"

namespace merix::rt {
namespace {

using namespace std::chrono_literals;

TEST(RuntimeMessageBox, ShowsTheLocalesCaptionsPlaysTheIconsSoundAndAnswersTheBit) {
  HeadlessDriver ui;
  SetMessageButtonTexts(
      {"Continuar", "&Si", "&No", "&Abortar", "&Reintentar", "&Ignorar", "Cancelar", "&Ayuda"});
  // Message returns only once the box is answered, so it runs on another thread while this one
  // plays the user.
  auto answer = std::async(std::launch::async, [] {
    return Message("No se pudo abrir el archivo.|Intente de nuevo.", "Error", kIconHand,
                   button::Retry | button::Cancel, button::Cancel);
  });
  int w = ui.WaitWindow("Error");
  ASSERT_NE(w, 0);
  ASSERT_TRUE(ui.Settle(w));
  // The "|" in the message text becomes a line break.
  EXPECT_EQ(ui.Text(w, "?Texto"), "No se pudo abrir el archivo.\nIntente de nuevo.");
  EXPECT_EQ(ui.Text(w, "?Boton1"), "&Reintentar");
  EXPECT_EQ(ui.Text(w, "?Boton2"), "Cancelar");
  EXPECT_TRUE(ui.Control(w, "?Boton2").is_default);
  EXPECT_EQ(ui.FocusName(w), "?Boton2");  // Enter presses the default, not the first button
  EXPECT_EQ(ui.Sounds(), std::vector<Sound>{Sound::Hand});
  ui.Press(w, "?Boton1");
  EXPECT_EQ(answer.get(), button::Retry);
  // The captions are not tied to the driver, so they are set again for the tests that follow.
  SetMessageButtonTexts(
      {"Aceptar", "&Si", "&No", "&Abortar", "&Reintentar", "&Ignorar", "Cancelar", "&Ayuda"});
}

TEST(RuntimeMessageBox, ClosedWithoutAButtonAnswersCancelWhenOffered) {
  HeadlessDriver ui;
  // Closing the box answers Cancel if it is offered, Ok if that is the sole button, and 0 when
  // neither is there, as with Yes and No.
  for (auto [buttons, expected] :
       {std::pair{button::Yes | button::No | button::Cancel, button::Cancel},
        std::pair{button::Ok, button::Ok}, std::pair{button::Yes | button::No, 0u}}) {
    auto answer = std::async(std::launch::async, [b = buttons] {
      return Message("¿Continuar?", "Pregunta", kIconQuestion, b);
    });
    int w = ui.WaitWindow("Pregunta");
    ASSERT_NE(w, 0);
    ui.CloseBox(w);
    EXPECT_EQ(answer.get(), expected);
    // The next round looks for the same title, so this box must be gone or WaitWindow could find
    // it again.
    ASSERT_TRUE(ui.WaitClosed(w));
  }
}

}  // namespace
}  // namespace merix::rt
