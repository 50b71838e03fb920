// The appearance window: the colour back to its default at every opening, the font and colour
// dialogs answered through the headless back end, "&Ok" writing the four registry values and
// "&Cancelar" writing none, and sizes a byte cannot hold.
#include "shell/config_aspecto.h"

#include <gtest/gtest.h>

#include "dictionary/globales.h"
#include "runtime/core/text.h"
#include "runtime/settings/registry.h"
#include "tests/shell/usuarios/usuarios_fixture.h"

namespace merix::shell {
namespace {

namespace dic = merix::dictionary;

constexpr const char* kClave = "Software\\Tessavolta\\MERIX";

// A value that was never written reads as empty text, which is how the cancel test sees that
// nothing was saved.
std::string Registro(const char* nombre) {
  return rt::ReadRegistryText(rt::RegistryHive::kCurrentUser, kClave, nombre);
}

class AspectoTest : public UsuariosTest {
 protected:
  int Abrir() {
    // The window runs apart from the test, which goes on to find it by title and hands its number
    // to the caller.
    Correr([] { VentanaConfigAspecto(); });
    int w = ui_.WaitWindow(kTituloAspecto);
    EXPECT_NE(w, 0);
    EXPECT_TRUE(ui_.Settle(w));
    return w;
  }
  void Cerrar(int w, const char* boton) {
    ui_.Press(w, boton);
    ASSERT_TRUE(ui_.WaitClosed(w));
    Esperar();
  }
  // Blanks around the control's value are removed, so the tests compare only the text itself.
  std::string Campo(int w, const char* nombre) {
    return std::string(core::TrimBlanks(ui_.Value(w, nombre)));
  }
};

TEST_F(AspectoTest, AColourChosenInTheDialogIsWrittenAndTheNextOpeningPutsTheDefaultBack) {
  // A different colour is stored first, so that finding the default afterwards proves the opening
  // wrote it.
  ASSERT_TRUE(rt::WriteRegistryValue(rt::RegistryHive::kCurrentUser, kClave, "BackColor",
                                     rt::RegistryValue::Text("255")));
  int w = Abrir();
  // The default is in the registry before any button is pressed: opening alone replaces the 255.
  EXPECT_EQ(Registro("BackColor"), "16443110");
  EXPECT_EQ(Campo(w, "?GLO:KVSETALLBACKCOLOR"), "16443110");
  EXPECT_EQ(ui_.Control(w, "?GLO:KVSETALLBACKCOLOR").bg, 16443110);

  // The answer is prepared before the press because the dialog takes it when it opens. It serves
  // one dialog only, so the second press below finds none and counts as leaving without a choice.
  // 0x00FF00 is 255 * 256 = 65280, the text the field shows.
  ui_.AnswerDialog({}, 0x00FF00);
  ui_.Press(w, "?BUTTON:COLORDIALOG");
  ui_.Settle(w);
  EXPECT_EQ(Campo(w, "?GLO:KVSETALLBACKCOLOR"), "65280");
  EXPECT_EQ(ui_.Control(w, "?GLO:KVSETALLBACKCOLOR").bg, 0x00FF00);
  // A dialog left without a choice changes nothing.
  ui_.Press(w, "?BUTTON:COLORDIALOG");
  ui_.Settle(w);
  EXPECT_EQ(Campo(w, "?GLO:KVSETALLBACKCOLOR"), "65280");

  ui_.AnswerDialog({"DejaVu Sans", 12});
  ui_.Press(w, "?POPFONTSELECT");
  ui_.Settle(w);
  EXPECT_EQ(Campo(w, "?GLO:KVSETALLTIPOGRAFIANAME"), "DejaVu Sans");
  EXPECT_EQ(Campo(w, "?GLO:KVSETALLTIPOGRAFIASIZE"), "12");
  ui_.Press(w, "?GLO:KVSETALLMODTIPOGRAFIA");
  ui_.Settle(w);
  Cerrar(w, "?OK");

  EXPECT_EQ(Registro("BackColor"), "65280");
  EXPECT_EQ(Registro("ModTipografia"), "1");
  EXPECT_EQ(Registro("TipografiaName"), "DejaVu Sans");
  EXPECT_EQ(Registro("TipografiaSize"), "12");

  // The colour saved by Ok does not survive a new opening, neither in the field nor in the
  // registry.
  w = Abrir();
  EXPECT_EQ(Campo(w, "?GLO:KVSETALLBACKCOLOR"), "16443110");
  EXPECT_EQ(Registro("BackColor"), "16443110");
  // The typeface keeps what was chosen earlier in this run.
  EXPECT_EQ(Campo(w, "?GLO:KVSETALLTIPOGRAFIANAME"), "DejaVu Sans");
  Cerrar(w, "?CANCELBUTTON");
}

TEST_F(AspectoTest, CancelWritesNothingButTheOpeningsDefaultColour) {
  ASSERT_TRUE(rt::WriteRegistryValue(rt::RegistryHive::kCurrentUser, kClave, "BackColor",
                                     rt::RegistryValue::Text("255")));
  int w = Abrir();
  ui_.Type(w, "?GLO:KVSETALLBACKCOLOR", "128");
  ui_.Type(w, "?GLO:KVSETALLTIPOGRAFIANAME", "Arial");
  ui_.Settle(w);
  // The field's background follows the typed colour at once, without waiting for Ok.
  EXPECT_EQ(ui_.Control(w, "?GLO:KVSETALLBACKCOLOR").bg, 128);
  Cerrar(w, "?CANCELBUTTON");
  // Neither the earlier 255 nor the typed 128 remains: the opening replaced the first, and Cancel
  // never wrote the second.
  EXPECT_EQ(Registro("BackColor"), "16443110");
  EXPECT_EQ(Registro("TipografiaName"), "");
  EXPECT_EQ(Registro("ModTipografia"), "");
}

TEST_F(AspectoTest, SizesAndColoursOutsideTheirRangeAreRefused) {
  int w = Abrir();
  // Each number is one step outside its range: a size fits a byte, 0 to 255, and a colour ends at
  // 16777215. "rojo" is not a number at all.
  struct Case {
    const char* control;
    const char* texto;
  } cases[] = {
      {"?GLO:KVSETALLTIPOGRAFIASIZE", "256"},
      {"?GLO:KVSETALLTIPOGRAFIASIZE", "-1"},
      {"?GLO:KVSETALLBACKCOLOR", "16777216"},
      {"?GLO:KVSETALLBACKCOLOR", "rojo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texto);
    // Counting from here shows that each refused entry adds exactly one message.
    std::size_t antes = Mensajes().size();
    ui_.Type(w, c.control, c.texto);
    ui_.Settle(w);
    ASSERT_EQ(Mensajes().size(), antes + 1);
    EXPECT_EQ(Mensajes().back().caption, "Dato no válido");
  }
  EXPECT_EQ(dic::GLO.KVSETALLTIPOGRAFIASIZE.load(), 0);
  EXPECT_EQ(dic::BackColor.load(), 16443110);
  // Nor does the font dialog bring a size the byte cannot hold.
  ui_.AnswerDialog({"DejaVu Sans", 300});
  ui_.Press(w, "?POPFONTSELECT");
  ui_.Settle(w);
  EXPECT_EQ(Mensajes().back().caption, kTituloFuente);
  EXPECT_EQ(dic::GLO.KVSETALLTIPOGRAFIASIZE.load(), 0);
  // The typeface is refused together with its size; half of the dialog's answer is not kept.
  EXPECT_EQ(dic::GLO.KVSETALLTIPOGRAFIANAME.Get(), "");
  // The largest size a byte holds is still accepted and saved.
  ui_.Type(w, "?GLO:KVSETALLTIPOGRAFIASIZE", "255");
  Cerrar(w, "?OK");
  EXPECT_EQ(Registro("TipografiaSize"), "255");
}

}  // namespace
}  // namespace merix::shell
